// fps_overlay.cpp -- the frame rate: the tick count read every 100 frames, the figure
// drawn at the top left once F has been pressed and released.
#include "show/fps_overlay.h"
#include "kit/canvas.h"
#include "kit/input.h"
#include "kit/platform.h"
#include "show/state.h"
#include <string>

#define FPS_BLOCK 100 // frames per measurement

float FpsShownOf(float measured)
{
    float whole = (float)(long long)measured; // cut toward zero
    if (measured - whole >= 0.5f)
        return whole + 1.0f;
    return whole;
}

void FpsOverlayStep()
{
    fpsFrameCount = fpsFrameCount + 1;
    if (fpsFrameCount == FPS_BLOCK) {
        fpsFrameCount = 0;
        fpsIntervalMs = (int32_t)(GetTickCount() - fpsIntervalStart);
        fpsIntervalStart = GetTickCount();
        // A block measured as 0 ms (or as a wrapped, negative span) keeps the last figure.
        if (fpsIntervalMs > 0)
            fpsMeasured = 100000.0f / (float)fpsIntervalMs;
    }

    if (!CanvasBegin(CanvasOfScreen()))
        return;
    CanvasSetMode(CANVAS_MODE_OPAQUE);
    CanvasSetPaper(0, 0, 0);
    CanvasSetInk(255, 255, 255);
    CanvasMoveTo(4, 4);
    fpsShown = FpsShownOf(fpsMeasured);
    if (fpsOverlayOn == 1) {
        CanvasMoveTo(4, 4);
        std::string text = "FPS: " + std::to_string((long long)fpsShown);
        CanvasText(text.c_str());
    }
    if (KeyboardReleased(KEY_F))
        fpsOverlayOn = 1;
    CanvasEnd();
}
