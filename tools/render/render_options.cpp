// render_options.cpp -- parsing the renderer's options, strictly: anything unknown or
// malformed is an error, never a guess.
#include "render_options.h"
#include "kit/date.h"
#include "kit/input.h"
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>

const char* renderUsage =
    "usage: nivaflare-render [options]\n"
    "Runs the show offscreen with START pressed at once, then Escape.\n"
    "  --frames N           passes of the frame loop to run (default 6933: the fireworks' first minute)\n"
    "  --png DIR            write frames as DIR/frame-NNNNN.png (800 x 600 RGB)\n"
    "  --png-frames LIST    which frames, e.g. 1,150,2434-2440 (default: all with --png)\n"
    "  --wav FILE           write the mixed sound, 44,100 Hz stereo 16-bit\n"
    "  --video FILE         encode frames and sound with ffmpeg\n"
    "  --trace FILE         write every kit call the show makes as JSON Lines\n"
    "  --trace-only LIST    keep only calls whose names begin with these prefixes, e.g. Sound,Music\n"
    "  --year YYYY          the year the show sees\n"
    "  --keys LIST          keys held over passes, e.g. F:50-60,ESC:5000\n"
    "  --data DIR           run in DIR (default: the installed or source data/)\n"
    "  --clock YYYY-MM-DDTHH:MM:SS  the local date and time at start; it then advances 1/75 s a frame\n"
    "                       (--midnight --clock 2026-12-31T23:59:00 pops the cork in frame 4500)\n"
    "  --patterns-out DIR   write the 121 patterns the show uses as DIR/mess0.png .. mess120.png\n"
    "  --greeting TEXT      the message rocket spells these phrases, split on |; {year} is the\n"
    "                       coming year (the next one from 1 December), e.g. 'HAPPY {year}|ANNA AND TOM'\n"
    "  --greeting-file FILE the same from a UTF-8 file, one phrase a line\n"
    "  --midnight           hold the snowfall so the cork pops at midnight, counted down\n"
    "  --help               this text\n"
    "Exit status: 0 written, 1 a write or ffmpeg failed, 2 a bad option, 128+N stopped by signal N.\n";

// Plain decimal digits only: no sign, no spaces, nothing after.
static bool ParseInt(const std::string& text, long lo, long hi, int* out)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < lo || v > hi)
        return false;
    *out = (int)v;
    return true;
}

// Items between commas; an empty list or an empty item ("1,", ",x", "a,,b") is malformed.
static bool SplitList(const std::string& text, std::vector<std::string>* parts)
{
    parts->clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty())
            return false;
        parts->push_back(item);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// "A" or "A-B", passes from 0 to 10,000,000.
static bool ParseRange(const std::string& text, int* first, int* last)
{
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseInt(text, 0, 10000000, first))
            return false;
        *last = *first;
        return true;
    }
    return ParseInt(text.substr(0, dash), 0, 10000000, first) &&
           ParseInt(text.substr(dash + 1), 0, 10000000, last) && *first <= *last;
}

bool ParseFrameList(const std::string& text, std::set<int>* frames)
{
    std::vector<std::string> items;
    if (!SplitList(text, &items))
        return false;
    for (const std::string& item : items) {
        int first, last;
        if (!ParseRange(item, &first, &last) || last - first > 1000000)
            return false;
        for (int f = first; f <= last; f++)
            frames->insert(f);
    }
    return true;
}

bool ParseClock(const std::string& text, int64_t* clock)
{
    int year, month, day, hour, minute, second;
    char tail;
    for (size_t i = 0; i < text.size(); i++)
        if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && !std::isdigit((unsigned char)text[i]))
            return false;             // digits only: no sign, no spaces
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &tail) != 6)
        return false;
    if (year < 1971 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59 || hour < 0 || minute < 0 || second < 0)
        return false;
    int64_t when = DateLocal(year, month, day, hour, minute, second);
    if (when <= 0)
        return false;                     // 31 April and the like
    // A time the clocks skip (the hour lost to summer time) comes back moved.
    std::time_t t = (std::time_t)when;
    std::tm back{};
    if (!localtime_r(&t, &back) || back.tm_hour != hour || back.tm_min != minute || back.tm_sec != second)
        return false;
    *clock = when;
    return true;
}

bool ParseKeyList(const std::string& text, std::vector<KeyHold>* keys)
{
    std::vector<std::string> items;
    if (!SplitList(text, &items))
        return false;
    for (const std::string& item : items) {
        size_t colon = item.find(':');
        if (colon == std::string::npos)
            return false;
        KeyHold hold;
        hold.scanCode = KeyScanCodeOfName(item.substr(0, colon).c_str());
        if (!hold.scanCode || !ParseRange(item.substr(colon + 1), &hold.first, &hold.last))
            return false;
        keys->push_back(hold);
    }
    return true;
}

// Options naming a file or folder: an empty name is never what was meant.
static bool IsPathOption(const std::string& arg)
{
    static const char* paths[] = {"--png", "--wav", "--video", "--trace", "--data", "--patterns-out"};
    for (const char* name : paths)
        if (arg == name)
            return true;
    return false;
}

bool ParseRenderOptions(int argc, char** argv, RenderOptions* o, std::string* error)
{
    bool pngFramesGiven = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o->help = true;
            continue;
        }
        int greeting = TakeGreetingOption(argc, argv, &i, &o->greeting, error);
        if (greeting < 0)
            return false;
        if (greeting > 0)
            continue;
        static const char* withValue[] = {"--frames", "--png", "--png-frames", "--wav", "--video", "--trace",
                                          "--trace-only", "--year", "--keys", "--data", "--clock", "--patterns-out"};
        bool known = false;
        for (const char* name : withValue)
            known = known || arg == name;
        if (!known) {
            *error = "unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= argc) {
            *error = "option " + arg + " needs a value";
            return false;
        }
        std::string value = argv[++i];
        if (value.empty() && IsPathOption(arg)) {
            *error = "option " + arg + " needs a file or folder name, not an empty one";
            return false;
        }
        if (arg == "--frames") {
            if (!ParseInt(value, 1, 10000000, &o->frames)) {
                *error = "--frames takes a number of frames from 1 to 10000000, not '" + value + "'";
                return false;
            }
        } else if (arg == "--png") {
            o->pngDir = value;
        } else if (arg == "--png-frames") {
            pngFramesGiven = true;
            if (!ParseFrameList(value, &o->pngFrames)) {
                *error = "--png-frames takes a list such as 1,150,2434-2440, not '" + value + "'";
                return false;
            }
        } else if (arg == "--wav") {
            o->wavFile = value;
        } else if (arg == "--video") {
            o->videoFile = value;
        } else if (arg == "--trace") {
            o->traceFile = value;
        } else if (arg == "--trace-only") {
            if (!SplitList(value, &o->traceOnly)) {
                *error = "--trace-only takes a list of call-name prefixes such as Sound,Music, not '" + value + "'";
                return false;
            }
        } else if (arg == "--year") {
            if (!ParseInt(value, 1970, 9999, &o->year)) {
                *error = "--year takes a year from 1970 to 9999, not '" + value + "'";
                return false;
            }
        } else if (arg == "--keys") {
            if (!ParseKeyList(value, &o->keys)) {
                *error = "--keys takes a list such as F:50-60,ESC:5000, not '" + value + "'";
                return false;
            }
        } else if (arg == "--data") {
            o->dataDir = value;
        } else if (arg == "--clock") {
            if (!ParseClock(value, &o->clock)) {
                *error = "--clock takes a local date and time that exists, such as 2026-12-31T23:59:00, not '" +
                         value + "'";
                return false;
            }
        } else if (arg == "--patterns-out") {
            o->patternsDir = value;
        }
    }
    if (o->clock && o->year) {
        *error = "--clock and --year cannot be combined: the clock sets the year";
        return false;
    }
    if (pngFramesGiven && o->pngDir.empty()) {
        *error = "--png-frames needs --png DIR";
        return false;
    }
    if (!o->pngFrames.empty() && *o->pngFrames.rbegin() > o->frames) {
        *error = "--png-frames asks for frame " + std::to_string(*o->pngFrames.rbegin()) + ", past the last of " +
                 std::to_string(o->frames) + " (--frames)";
        return false;
    }
    if (!o->pngDir.empty() && !pngFramesGiven)
        for (int f = 1; f <= o->frames; f++)
            o->pngFrames.insert(f);
    return true;
}
