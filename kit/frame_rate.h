// frame_rate.h -- the show's pace, in one place: the frame cap the show asks for, and the
// presents a second of offscreen mode, whose tick count, clock and sound keep to it.
#pragma once

#define FRAMES_PER_SECOND 75              // frames a second at most; every speed is counted in frames
