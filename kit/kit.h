// kit.h -- the whole media kit: every group of operations, and the shutdown that releases them.
#pragma once
#include "kit/canvas.h"
#include "kit/date.h"
#include "kit/input.h"
#include "kit/music.h"
#include "kit/platform.h"
#include "kit/quad.h"
#include "kit/random.h"
#include "kit/sound.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include "kit/window.h"

// ---- Kit ----
void KitSetDataFolder(const char* folder);                      // relative data file names are read from here ("": the current folder)
// Called once for each data file that is there but is left out (not a regular file, too
// large, empty, cut short, not decodable), with where it is and why; none: the kit is quiet.
void KitSetSkippedFileReporter(void (*report)(const char* path, const char* why));
void KitShutdown();                                             // releases sounds, music, keyboard, quads, screen, mouse and every window
