// date.h -- the local date, for the year the show greets.
#pragma once
#include <cstdint>
#include <string>

// ---- Date ----
int64_t     DateNow();                                          // seconds since 1970 (or the date fixed in offscreen mode)
std::string DateFormat(const char* format, int64_t date);       // local time; "%yyyy" year, "%mm" month, "%dd" day, "%hh", "%ii", "%ss"
