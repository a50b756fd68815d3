// trace.h -- how each public kit operation records itself (internal to kit/).
// Public operations call KIT_TRACE once at entry and call only internal
// functions, never another public operation, so each call is recorded once.
#pragma once
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include <initializer_list>

namespace kit {
void Trace(const char* call, std::initializer_list<TraceArg> args);
}

// The record is made out of line, so that an operation called thousands of times a
// frame (QuadDraw) pays one test when nothing traces.
#define KIT_TRACE(call, ...) \
    do { \
        if (__builtin_expect(kit::groups.mode.tracing, 0)) \
            [&]() __attribute__((noinline, cold)) { kit::Trace(call, {__VA_ARGS__}); }(); \
    } while (0)
