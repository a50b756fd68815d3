// date.cpp -- local dates: now (from the back end's clock, which offscreen mode can fix),
// the next midnight, a local date's seconds, and their formatting.
#include "kit/date.h"
#include "kit/internal/backend.h"
#include "kit/internal/trace.h"
#include <cstdio>
#include <cstring>
#include <ctime>

// Asks the back end for the current time and does calendar work on dates the caller passes in.
// Dates travel as seconds since 1970, are split into local fields by localtime_r and joined again
// by mktime, so results depend on the process's time zone. No state is kept between calls.
int64_t DateNow()
{
    KIT_TRACE("DateNow");
    return kit::Backend().dateNow();
}

int64_t DateNowMilliseconds()
{
    KIT_TRACE("DateNowMilliseconds");
    return kit::Backend().dateNowMilliseconds();
}

int64_t DateNextMidnight(int64_t date)
{
    KIT_TRACE("DateNextMidnight", (long long)date);
    std::time_t when = (std::time_t)date;
    std::tm t{};
    if (!localtime_r(&when, &t))
        return date + 86400;
    // Day 32 of January is fine here: mktime carries it into 1 February. Stepping the calendar
    // day, not adding 86400, stays right on days of 23 or 25 hours.
    t.tm_mday += 1;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    t.tm_isdst = -1;
    return (int64_t)std::mktime(&t);
}

int64_t DateLocal(int year, int month, int day, int hour, int minute, int second)
{
    KIT_TRACE("DateLocal", year, month, day, hour, minute, second);
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets mktime work out whether summer time applies.
    t.tm_isdst = -1;
    std::time_t when = std::mktime(&t);
    // 31 April comes back as 1 May, so the day differs. Minute 90 merely carries into the hour and
    // is accepted.
    if (when == (std::time_t)-1 || t.tm_mday != day || t.tm_mon != month - 1)
        return -1;                        // mktime rolled the day over
    return (int64_t)when;
}

std::string DateFormat(const char* format, int64_t date)
{
    KIT_TRACE("DateFormat", format ? format : "", (long long)date);
    if (!format)
        return "";
    std::time_t when = (std::time_t)date;
    std::tm t{};
    if (!localtime_r(&when, &t))
        return "";
    struct Token {
        const char* name;
        int value;
        int digits;
    } tokens[] = {
        {"%yyyy", t.tm_year + 1900, 4}, {"%yy", (t.tm_year + 1900) % 100, 2},
        {"%mm", t.tm_mon + 1, 2},       {"%dd", t.tm_mday, 2},
        {"%hh", t.tm_hour, 2},          {"%ii", t.tm_min, 2},
        {"%ss", t.tm_sec, 2},
    };
    std::string out;
    for (const char* p = format; *p;) {
        bool matched = false;
        // The first match wins, so "%yyyy" must stand before "%yy", which would otherwise match
        // its start and leave "yy" as text.
        for (const Token& token : tokens) {
            size_t len = std::strlen(token.name);
            if (std::strncmp(p, token.name, len) == 0) {
                char buf[16];
                // Pads with zeros: 7 in two digits gives "07".
                std::snprintf(buf, sizeof buf, "%0*d", token.digits, token.value);
                out += buf;
                p += len;
                matched = true;
                break;
            }
        }
        if (!matched)
            out += *p++;
    }
    return out;
}
