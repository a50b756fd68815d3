// date.h -- the local date, for the year the show greets.
#pragma once
#include <cstdint>
#include <string>

// ---- Date ----
int64_t     DateNow();                                          // seconds since 1970 (or the date fixed in offscreen mode)
int64_t     DateNowMilliseconds();                              // the same clock, in milliseconds
int64_t     DateNextMidnight(int64_t date);                     // the first local midnight after a date, seconds since 1970
int64_t     DateLocal(int year, int month, int day, int hour, int minute, int second); // local time as seconds since 1970; -1 for a day that does not exist (31 April)
std::string DateFormat(const char* format, int64_t date);       // local time; "%yyyy" year, "%mm" month, "%dd" day, "%hh", "%ii", "%ss"
