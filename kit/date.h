// date.h -- the local date, for the year the show greets.
#pragma once
#include <cstdint>
#include <string>

// ---- Date ----
int64_t     DateNow();                                          // seconds since 1970 (or the date fixed in offscreen mode)
int64_t     DateNowMilliseconds();                              // the same clock, in milliseconds
int64_t     DateNextMidnight(int64_t date);                     // the first local midnight after a date, seconds since 1970
std::string DateFormat(const char* format, int64_t date);       // local time; "%yyyy" year, "%mm" month, "%dd" day, "%hh", "%ii", "%ss"
