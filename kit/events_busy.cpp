// events_busy.cpp -- window events kept flowing while the kit is busy loading: a long
// decode calls in now and then, and at most every few hundredths of a second the
// pending events go through the usual pump, so the windows repaint, a key pressed
// meanwhile reaches the key table and a close request waits in its queue.
#include "kit/internal/backend.h"
#include <chrono>

#define BUSY_PUMP_INTERVAL_MS 40

namespace kit {

void KeepEventsFlowing()
{
    static std::chrono::steady_clock::time_point last;
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(BUSY_PUMP_INTERVAL_MS))
        return;
    last = now;
    Backend().pumpEvents();               // nothing to do offscreen or before the desktop's events are up
}

} // namespace kit
