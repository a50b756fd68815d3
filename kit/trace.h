// trace.h -- how each public kit operation records itself (internal to kit/).
// Public operations call KIT_TRACE once at entry and call only internal
// functions, never another public operation, so each call is recorded once.
#pragma once
#include "kit/offscreen.h"
#include <initializer_list>

namespace kit {
extern bool tracing;                                           // true while onTrace is set
void Trace(const char* call, std::initializer_list<TraceArg> args);
}

#define KIT_TRACE(call, ...) \
    do { if (kit::tracing) kit::Trace(call, {__VA_ARGS__}); } while (0)
