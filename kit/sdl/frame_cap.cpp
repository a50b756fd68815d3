// frame_cap.cpp -- the frame cap on the desktop: a sleep to an absolute deadline on the
// monotonic clock, so that the time the frame took counts, woken a little early and
// spinning the last 0.2 ms at most, as the scheduler wakes late. Where vsync already
// spaced the presents by more than the period, nothing waits.
#include "kit/sdl/video_sdl.h"
#include "kit/sdl/desktop_state.h"
#include <cerrno>
#include <time.h>

namespace kit {

#define SPIN_NS 200000LL

static long long NowNs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long FrameCapNowNs() { return NowNs(); }

// Just over 1/(n + 1) s after the last present; 0: no wait at all.
static long long Deadline(int framesPerSecond)
{
    if (framesPerSecond <= 0 || desktop.lastPresentNs == 0)
        return 0;
    return desktop.lastPresentNs + 1000000000LL / (framesPerSecond + 1) + 1;
}

long long FrameCapWaitNs(int framesPerSecond, long long nowNs)
{
    long long deadline = Deadline(framesPerSecond);
    return deadline > nowNs ? deadline - nowNs : 0;
}

void SdlHoldFrameCap(int framesPerSecond)
{
    long long now = NowNs();
    if (FrameCapWaitNs(framesPerSecond, now) > 0) {
        long long deadline = Deadline(framesPerSecond);
        long long wake = deadline - SPIN_NS;
        if (now < wake) {
            struct timespec at = {(time_t)(wake / 1000000000LL), (long)(wake % 1000000000LL)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            now = NowNs();
        }
        while (now < deadline)
            now = NowNs();
    }
    desktop.lastPresentNs = now;
}

void SdlResetFrameCap() { desktop.lastPresentNs = 0; }

} // namespace kit
