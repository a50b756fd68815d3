// platform.cpp -- the millisecond tick count: the monotonic clock on the desktop, the
// present counter at 75 presents a second offscreen.
#include "kit/internal.h"
#include "kit/platform.h"
#include "kit/trace.h"
#include <time.h>

#define OFFSCREEN_PRESENTS_PER_SECOND 75

uint32_t GetTickCount()
{
    KIT_TRACE("GetTickCount");
    if (kit::OffscreenActive())
        return kit::offscreen.tickStart +
               (uint32_t)((unsigned long long)kit::CurrentPass() * 1000ull / OFFSCREEN_PRESENTS_PER_SECOND);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long ms = (unsigned long long)now.tv_sec * 1000ull + (unsigned long long)now.tv_nsec / 1000000ull;
    return (uint32_t)ms; // wraps every 49.7 days, as a 32-bit counter does
}
