// show.h -- the show's entry point, shared by the program and the offscreen tools.
#pragma once

int ShowMain();  // start-up, launcher, frame loop, shutdown; always returns 0
