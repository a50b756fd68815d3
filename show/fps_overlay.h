// fps_overlay.h -- the frame rate, measured over blocks of 100 frames, shown at the
// top left once F has been released.
#pragma once

void FpsOverlayStep();               // once per frame, after the scene handler
float FpsShownOf(float measured);    // rounding half up: 74.5 -> 75, 74.49 -> 74
