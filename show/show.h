// show.h -- the show's entry point, shared by the program and the offscreen tools.
#pragma once

int ShowMain();  // start-up, launcher, frame loop, shutdown; always returns 0

#include <string>
#include <vector>

// Lines the launcher shows below its own, each in a row of its own: the program's
// notes (when the cork pops, a greeting file left out). None in the offscreen tools.
extern std::vector<std::string> launcherNotes;
