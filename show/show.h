// show.h -- the show's entry point, shared by the program and the offscreen tools.
#pragma once

#include "show/state.h" // launcherNotes, showOptions, midnightMode: set before ShowMain

int ShowMain();  // start-up, launcher, frame loop, shutdown; always returns 0
