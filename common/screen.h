// screen.h -- the size of the show's screen, in one place: the start-up opens it, the
// fade overlay covers it, the snowfall keeps to it, the renderer writes its frames.
#pragma once

#define SCREEN_WIDTH  800                 // pixels
#define SCREEN_HEIGHT 600
