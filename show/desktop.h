// desktop.h -- the program on the desktop: the command line's choices handed to the kit,
// then the show.
#pragma once
#include "show/options.h"

// Checks the display, hands the options to the kit and runs the show; the exit code.
int RunOnDesktop(const ShowOptions& options);
