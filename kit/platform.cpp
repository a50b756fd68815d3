// platform.cpp -- the millisecond tick count, from the back end's clock: the monotonic
// clock on the desktop, the present counter offscreen.
#include "kit/internal/backend.h"
#include "kit/platform.h"
#include "kit/internal/trace.h"

uint32_t GetTickCount()
{
    KIT_TRACE("GetTickCount");
    return kit::Backend().ticks();
}
