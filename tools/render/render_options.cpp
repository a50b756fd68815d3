// render_options.cpp -- the renderer's options as rows of the option table (with the
// greeting's rows), read strictly: anything unknown or malformed is an error, never a guess.
#include "render_options.h"
#include "kit/date.h"
#include "kit/input.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>

// Plain decimal digits only: no sign, no spaces, nothing after.
static bool ParseInt(const std::string& text, long lo, long hi, int* out)
{
    // The nine-character limit comes before strtol, so the largest text that gets through,
    // 999999999, fits both a 32-bit long and an int and the conversion cannot overflow. Leading
    // zeros count towards the limit: "007" reads as 7, but a ten-digit "0000000001" is refused.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < lo || v > hi)
        return false;
    *out = (int)v;
    // `out` is written only on success, so a refused value leaves the caller's default in place.
    return true;
}

// Items between commas; an empty list or an empty item ("1,", ",x", "a,,b") is malformed.
static bool SplitList(const std::string& text, std::vector<std::string>* parts)
{
    // The list is emptied first, so a second call replaces the earlier items instead of adding to
    // them. After a failure it still holds the items read before the bad one.
    parts->clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // For "a,,b" the first turn takes "a" and moves start to 2, where the next comma also
        // stands, so the item is empty and the list is refused. For "1," start ends up equal to
        // the length; substr allows that and gives an empty item, refused the same way.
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
    // The split is at the first dash. "-5" leaves an empty first half and "1-2-3" leaves "2-3" as
    // the second, and ParseInt refuses both. "7" alone becomes the range 7 to 7.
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

// Expands numbers and inclusive ranges into single frames: "1,150,2434-2440" gives nine entries.
// The set drops duplicates and keeps the frames sorted, which ParseRenderOptions relies on to find
// the highest. Frames are added to what the set already holds, and those read before a bad item
// stay in it.
bool ParseFrameList(const std::string& text, std::set<int>* frames)
{
    std::vector<std::string> items;
    if (!SplitList(text, &items))
        return false;
    for (const std::string& item : items) {
        int first, last;
        // ParseRange lets a range span ten million passes, but here each one becomes a set entry,
        // so the span of a single item is capped.
        if (!ParseRange(item, &first, &last) || last - first > 1000000)
            return false;
        for (int f = first; f <= last; f++)
            frames->insert(f);
    }
    return true;
}

// Checks the text in three stages: its shape, the range of each field, and then whether the moment
// exists in the local time zone. `clock` is written only when all three pass.
bool ParseClock(const std::string& text, int64_t* clock)
{
    int year, month, day, hour, minute, second;
    char tail;
    // sscanf's %d would accept a sign or leading blanks within its width, so the places outside
    // the separators must be digits beforehand.
    for (size_t i = 0; i < text.size(); i++)
        if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && !std::isdigit((unsigned char)text[i]))
            return false;             // digits only: no sign, no spaces
    // The length is tested first, which makes the fixed indexes that follow valid. Six conversions
    // mean that each field was read and that nothing was left over for `tail`.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &tail) != 6)
        return false;
    // Starting at 1971 keeps an accepted time above zero in any time zone. Zero has to stay free,
    // because RenderOptions::clock uses it for "not given".
    if (year < 1971 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59 || hour < 0 || minute < 0 || second < 0)
        return false;
    int64_t when = DateLocal(year, month, day, hour, minute, second);
    if (when <= 0)
        return false;                     // 31 April and the like
    // A time the clocks skip (the hour lost to summer time) comes back moved.
    std::time_t t = (std::time_t)when;
    // Converting back and comparing the time of day catches this: where clocks jump from 02:00 to
    // 03:00, 02:30 comes back with another hour and is refused.
    std::tm back{};
    if (!localtime_r(&t, &back) || back.tm_hour != hour || back.tm_min != minute || back.tm_sec != second)
        return false;
    *clock = when;
    return true;
}

// Reads items of the form NAME:PASS or NAME:FIRST-LAST. "F:50-60,ESC:5000" gives two holds, the
// second with first and last both 5000. Holds are appended to `keys` without clearing it.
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
        // A scan code of 0 is taken as an unknown key name, so it is tested before the passes are
        // read.
        if (!hold.scanCode || !ParseRange(item.substr(colon + 1), &hold.first, &hold.last))
            return false;
        keys->push_back(hold);
    }
    return true;
}

namespace {

// The setters get their target as a void pointer. The cast is right only while Groups pairs
// `table` with a RenderOptions, so a row that fills another struct belongs in a group of its own.
RenderOptions* Render(void* settings) { return static_cast<RenderOptions*>(settings); }

// Options naming a file or folder: an empty name is never what was meant.
bool NamesAPath(const char* option, const char* value, std::string* why)
{
    // ParseRenderOptions reads an empty path as "option not given", so an empty name let through
    // here would be silently ignored instead of reported.
    if (*value)
        return true;
    *why = std::string("option --") + option + " needs a file or folder name, not an empty one";
    return false;
}

bool SetFrames(void* s, const char* value, std::string* why)
{
    // The default frame count is a valid value too, so only this flag tells a typed --frames from
    // the default. The GIF rules in ParseRenderOptions depend on it.
    Render(s)->framesGiven = true;
    if (ParseInt(value, 1, 10000000, &Render(s)->frames))
        return true;
    *why = std::string("--frames takes a number of frames from 1 to 10000000, not '") + value + "'";
    return false;
}

bool SetPng(void* s, const char* value, std::string* why)
{
    Render(s)->pngDir = value;
    return NamesAPath("png", value, why);
}

bool SetPngFrames(void* s, const char* value, std::string* why)
{
    // ParseRenderOptions later fills pngFrames by itself when only --png was given; this flag
    // keeps that case apart from a typed list.
    Render(s)->pngFramesGiven = true;
    if (ParseFrameList(value, &Render(s)->pngFrames))
        return true;
    *why = std::string("--png-frames takes a list such as 1,150,2434-2440, not '") + value + "'";
    return false;
}

bool SetWav(void* s, const char* value, std::string* why)
{
    Render(s)->wavFile = value;
    return NamesAPath("wav", value, why);
}

bool SetVideo(void* s, const char* value, std::string* why)
{
    Render(s)->videoFile = value;
    return NamesAPath("video", value, why);
}

bool SetTrace(void* s, const char* value, std::string* why)
{
    Render(s)->traceFile = value;
    return NamesAPath("trace", value, why);
}

bool SetTraceOnly(void* s, const char* value, std::string* why)
{
    if (SplitList(value, &Render(s)->traceOnly))
        return true;
    *why = std::string("--trace-only takes a list of call-name prefixes such as Sound,Music, not '") + value + "'";
    return false;
}

bool SetYear(void* s, const char* value, std::string* why)
{
    // The lowest year accepted is above 0, which leaves 0 to mean "not given" when --clock and
    // --year are checked against each other.
    if (ParseInt(value, 1970, 9999, &Render(s)->year))
        return true;
    *why = std::string("--year takes a year from 1970 to 9999, not '") + value + "'";
    return false;
}

bool SetKeys(void* s, const char* value, std::string* why)
{
    if (ParseKeyList(value, &Render(s)->keys))
        return true;
    *why = std::string("--keys takes a list such as F:50-60,ESC:5000, not '") + value + "'";
    return false;
}

bool SetData(void* s, const char* value, std::string* why)
{
    Render(s)->dataDir = value;
    return NamesAPath("data", value, why);
}

bool SetClock(void* s, const char* value, std::string* why)
{
    if (ParseClock(value, &Render(s)->clock))
        return true;
    *why = std::string("--clock takes a local date and time that exists, such as 2026-12-31T23:59:00, not '") +
           value + "'";
    return false;
}

bool SetPatternsOut(void* s, const char* value, std::string* why)
{
    Render(s)->patternsDir = value;
    return NamesAPath("patterns-out", value, why);
}

bool SetCard(void* s, const char* value, std::string* why)
{
    Render(s)->cardFile = value;
    return NamesAPath("card", value, why);
}

bool SetFps(void* s, const char* value, std::string* why)
{
    // The number goes into a local first, so the option's field receives only a rate that
    // VideoFpsAllowed accepts; 45 is within ParseInt's bounds but still has to pass that second
    // test.
    int fps = 0;
    if (ParseInt(value, 1, 1000, &fps) && VideoFpsAllowed(fps)) {
        Render(s)->fps = fps;
        return true;
    }
    *why = std::string("--fps takes 75, 60, 50 or 30, not '") + value + "'";
    return false;
}

bool SetFrom(void* s, const char* value, std::string* why)
{
    // Frames count from 1 here, so a typed value cannot be mistaken for the -1 that stands for
    // "not given".
    if (ParseInt(value, 1, 10000000, &Render(s)->from))
        return true;
    *why = std::string("--from takes a frame from 1 to 10000000, not '") + value + "'";
    return false;
}

bool SetTo(void* s, const char* value, std::string* why)
{
    if (ParseInt(value, 1, 10000000, &Render(s)->to))
        return true;
    *why = std::string("--to takes a frame from 1 to 10000000, not '") + value + "'";
    return false;
}

bool SetGifLimit(void* s, const char* value, std::string* why)
{
    if (ParseInt(value, 1, 1000, &Render(s)->gifLimitMb))
        return true;
    *why = std::string("--gif-limit takes megabytes from 1 to 1000, not '") + value + "'";
    return false;
}

bool SetQuiet(void* s, const char*, std::string*)
{
    Render(s)->quiet = true;
    return true;
}

bool SetProgressLines(void* s, const char*, std::string*)
{
    Render(s)->progressLines = true;
    return true;
}

// Each row holds the option's name, the placeholder for its value (null for a plain switch), the
// help text and the setter. The defaults quoted in the help text are typed by hand and must be
// changed together with RenderOptions and the GIF constants.
const OptionRow table[] = {
    {"frames", "N", "passes of the frame loop to run\n(default 6933: the fireworks' first minute)", SetFrames},
    {"png", "DIR", "write frames as DIR/frame-NNNNN.png (800 x 600 RGB)", SetPng},
    {"png-frames", "LIST", "which frames, e.g. 1,150,2434-2440\n(default: all with --png)", SetPngFrames},
    {"wav", "FILE", "write the mixed sound, 44,100 Hz stereo 16-bit", SetWav},
    {"video", "FILE",
     "encode frames and sound with ffmpeg: .mp4 (H.264, AAC,\n"
     "ready to stream), .webm (VP9, Opus), .mkv or .mov\n"
     "(H.264, AAC), .gif (a short silent loop)",
     SetVideo},
    {"fps", "N", "the video's frames a second: 75, 60, 50 or 30, frames\n"
                 "dropped evenly (default 60; .mkv and .mov 75; .gif 25)",
     SetFps},
    {"from", "N", "a .gif's first frame (default 2560: the first greetings)", SetFrom},
    {"to", "N", "a .gif's last frame (default 3010)", SetTo},
    {"gif-limit", "MB", "a .gif is made smaller until it fits in this (default 10)", SetGifLimit},
    {"quiet", nullptr, "no progress line on a terminal", SetQuiet},
    {"progress-lines", nullptr, "progress as lines 'DONE TOTAL' on standard output,\nfor a program that runs this one",
     SetProgressLines},
    {"trace", "FILE", "write every kit call the show makes as JSON Lines", SetTrace},
    {"trace-only", "LIST", "keep only calls whose names begin with these prefixes,\ne.g. Sound,Music", SetTraceOnly},
    {"year", "YYYY", "the year the show sees", SetYear},
    {"keys", "LIST", "keys held over passes, e.g. F:50-60,ESC:5000", SetKeys},
    {"data", "DIR", "run in DIR (default: the installed or source data/)", SetData},
    {"clock", "YYYY-MM-DDTHH:MM:SS",
     "\nthe local date and time at start; it then advances\n"
     "1/75 s a frame (--midnight --clock 2026-12-31T23:59:00\n"
     "pops the cork in frame 4500)",
     SetClock},
    {"patterns-out", "DIR", "write the 121 patterns the show uses as\nDIR/mess0.png .. mess120.png", SetPatternsOut},
    {"card", "FILE.html", "write a greeting card instead: one HTML file that plays\n"
                          "the show in a browser, offline, with the greeting\n"
                          "and --midnight given here", SetCard},
};
// These rows have no setter: they change no settings and come back as OPTION_ANSWERED, where
// ParseRenderOptions tells them apart by name.
const OptionRow answered[] = {
    {"help", nullptr, "this text (-h too)", nullptr},
    {"version", nullptr, "the version", nullptr},
};

// Joins each row array with the object its setters fill and returns the number of groups. The
// groups point into `o`, so it must outlive them.
int Groups(RenderOptions* o, OptionGroup groups[3])
{
    groups[0] = {table, (int)(sizeof table / sizeof table[0]), o};
    groups[1] = {greetingRows, greetingRowCount, &o->greeting};
    groups[2] = {answered, (int)(sizeof answered / sizeof answered[0]), nullptr};
    return 3;
}

} // namespace

void PrintRenderHelp(FILE* out)
{
    std::fputs("usage: nivaflare-render [options]\n"
               "Runs the show offscreen with START pressed at once, then Escape.\n",
               out);
    // A throwaway object: Groups needs somewhere to point, though printing the help sets no
    // options.
    RenderOptions none;
    OptionGroup groups[3];
    PrintOptionHelp(out, groups, Groups(&none, groups));
    std::fputs("Exit status: 0 written, 1 a write or ffmpeg failed, 2 a bad option,\n"
               "128+N stopped by signal N.\n",
               out);
}

bool ParseRenderOptions(int argc, char** argv, RenderOptions* o, std::string* error)
{
    // -h is --help's short name; it may stand anywhere.
    std::vector<char*> words;
    // "-h" is taken out before ReadOptions sees the words, since the tables know only the long
    // name. argv[0] is kept even if it should read "-h".
    for (int i = 0; i < argc; i++) {
        if (i > 0 && std::strcmp(argv[i], "-h") == 0)
            o->help = true;
        else
            words.push_back(argv[i]);
    }
    OptionGroup groups[3];
    OptionReading r = ReadOptions((int)words.size(), words.data(), groups, Groups(o, groups));
    // A setter's own message in `why` is preferred; the general wording serves only when it left
    // none.
    switch (r.outcome) {
    case OPTIONS_READ: break;
    case OPTION_ANSWERED:
        if (std::strcmp(r.row->name, "version") == 0)
            o->version = true;
        else
            o->help = true;
        return true;
    case OPTION_UNKNOWN: *error = "unknown option '" + r.word + "'"; return false;
    case OPTION_NEEDS_VALUE: *error = "option " + r.word + " needs a value"; return false;
    case OPTION_BAD_VALUE:
        *error = !r.why.empty() ? r.why : "bad value '" + r.value + "' for --" + r.row->name;
        return false;
    case OPTION_UNEXPECTED: *error = "unexpected argument '" + r.word + "'"; return false;
    }
    // Reading errors have already returned by now, so -h skips just the checks between options
    // below.
    if (o->help)
        return true;
    if (const char* conflict = GreetingConflict(o->greeting)) {
        *error = conflict;
        return false;
    }
    // Zero means "not given" for both fields, and neither parser accepts a value that would store
    // zero.
    if (o->clock && o->year) {
        *error = "--clock and --year cannot be combined: the clock sets the year";
        return false;
    }
    if (!o->cardFile.empty() && (!o->pngDir.empty() || !o->wavFile.empty() || !o->videoFile.empty() ||
                                 !o->traceFile.empty() || !o->patternsDir.empty())) {
        *error = "--card writes a card alone: no --png, --wav, --video, --trace or --patterns-out with it";
        return false;
    }
    if (o->pngFramesGiven && o->pngDir.empty()) {
        *error = "--png-frames needs --png DIR";
        return false;
    }
    // A name of no kind we write is refused once the paths are checked (render_main.cpp),
    // after the refusals that say more (a folder, a stream, a list of files).
    const VideoFormat* format = o->videoFile.empty() ? nullptr : VideoFormatOf(o->videoFile);
    if (o->fps && o->videoFile.empty()) {
        *error = "--fps needs --video FILE";
        return false;
    }
    // `format` is null without --video and also for a name VideoFormatOf doesn't know; both count
    // as no GIF here.
    bool gif = format && format->kind == VIDEO_GIF;
    if ((o->from >= 0 || o->to >= 0) && !gif) {
        *error = "--from and --to choose the stretch of a --video FILE.gif";
        return false;
    }
    // The order in this block matters: first the typed rate, then the missing ends of the stretch,
    // then its length, and last the frame count, which needs the final `to`.
    if (gif) {
        if (o->fps > 50) {
            *error = "a .gif shows at most 50 frames a second (players slow down faster ones), not " +
                     std::to_string(o->fps);
            return false;
        }
        // The default stretch spans 450 frames, and a single given end keeps that span: --to 3500
        // starts at 3050, --from 100 ends at 550. With --to 300 the start would be -150, so it is
        // raised to 1.
        const int length = GIF_DEFAULT_TO - GIF_DEFAULT_FROM;
        if (o->from < 0)
            o->from = o->to >= 0 ? std::max(1, o->to - length) : GIF_DEFAULT_FROM;
        // This must follow the step for `from`, which needs to see whether `to` was typed and has
        // by now settled the value added to here.
        if (o->to < 0)
            o->to = o->from + length;
        // Both ends are included, so a difference of GIF_LONGEST would be one frame too many. At
        // 75 frames a second the limit is 2250: 1 to 2250 passes, 1 to 2251 doesn't.
        if (o->to < o->from || o->to - o->from >= GIF_LONGEST) {
            *error = "a .gif's stretch runs forwards and lasts at most 30 s (" + std::to_string(GIF_LONGEST) +
                     " frames), not --from " + std::to_string(o->from) + " --to " + std::to_string(o->to);
            return false;
        }
        // Without --frames the run stops at the GIF's last frame, 3010 by default, instead of
        // going on to the usual 6933. The PNG checks below use this adjusted count.
        if (!o->framesGiven)
            o->frames = o->to;
        else if (o->frames < o->to) {
            *error = "--frames " + std::to_string(o->frames) + " ends before the .gif's last frame " +
                     std::to_string(o->to);
            return false;
        }
    }
    // The format's own rate is filled in only now, because the checks above read a non-zero fps as
    // one the user typed.
    if (!o->fps && format)
        o->fps = format->defaultFps;
    // The set is sorted, so its last element is the highest frame asked for, and testing that one
    // covers the rest.
    if (!o->pngFrames.empty() && *o->pngFrames.rbegin() > o->frames) {
        *error = "--png-frames asks for frame " + std::to_string(*o->pngFrames.rbegin()) + ", past the last of " +
                 std::to_string(o->frames) + " (--frames)";
        return false;
    }
    // With --png alone the set is filled with frames 1 to the final count, so later code can go by
    // pngFrames in either case.
    if (!o->pngDir.empty() && !o->pngFramesGiven)
        for (int f = 1; f <= o->frames; f++)
            o->pngFrames.insert(f);
    return true;
}
