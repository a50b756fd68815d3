// events_busy.cpp -- window events kept flowing while the kit is busy loading: a long
// decode calls in now and then, and at most every few hundredths of a second the
// pending events go through the usual pump, so the windows repaint, a key pressed
// meanwhile reaches the key table and a close request waits in its queue.
#include "kit/internal/backend.h"
#include "kit/internal/kit_state.h"
#include <chrono>

#define BUSY_PUMP_INTERVAL_MS 40

namespace kit {

void KeepEventsFlowing()
{
    auto now = std::chrono::steady_clock::now();
    if (now - groups.lastBusyPump < std::chrono::milliseconds(BUSY_PUMP_INTERVAL_MS))
        return;
    groups.lastBusyPump = now;
    Backend().pumpEvents();               // nothing to do offscreen or before the desktop's events are up
}

} // namespace kit
