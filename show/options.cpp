// options.cpp -- the program's command line: one table row per option (its name, its
// value, its help line and what it sets), read by the option table's reader; the
// one-dash spellings xscreensaver gives its hacks (-root, -window-id ID) read as the
// two-dash ones.
#include "show/options.h"
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "show/data_folder.h"

#ifndef NIVA_VERSION
// Used when the build passes no version of its own; --version then prints "nivaflare 0".
#define NIVA_VERSION "0"
#endif

// The highest monitor index --screen takes: 63 is read, 64 is a bad value. Whether such a monitor
// exists is not checked here.
#define SCREEN_INDEX_MAX 63


namespace {

// A whole unsigned number, decimal or with a 0x prefix hexadecimal: no sign, no spaces.
bool ReadNumber(const char* text, int base, unsigned long max, unsigned long* out)
{
    // A null or empty text is no number, so callers may pass an option's value on unchecked. `out`
    // is written only on success; after a refusal it keeps what the caller put there.
    if (!text || !*text)
        return false;
    const char* digits = text;
    // Base 0 means "decimal or 0x hex" here, unlike strtoul's own base 0, which would take a
    // leading 0 as octal: "010" reads as ten, "0x10" as sixteen.
    if (base == 0 && (std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0)) {
        digits = text + 2;
        base = 16;
    } else if (base == 0) {
        base = 10;
    }
    // Catches a bare "0x", whose digits are gone once the prefix is skipped.
    if (!*digits)
        return false;
    // strtoul alone would let through leading spaces, a sign or, in base 16, a second 0x; checking
    // the characters first refuses " 5", "-1" and "0x0x1". The cast matters because the ctype
    // functions are undefined for negative char values.
    for (const char* p = digits; *p; p++)
        if (!(base == 16 ? std::isxdigit((unsigned char)*p) : std::isdigit((unsigned char)*p)))
            return false;
    // strtoul reports overflow through errno and never clears it, so an old error left there would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    unsigned long n = std::strtoul(digits, &end, base);
    if (errno || *end || n > max)
        return false;
    *out = n;
    return true;
}

// The table's rows carry their settings as void*, so this cast holds only for rows whose group
// points at a ShowOptions. The greeting's rows get a GreetingOptions instead and must not use
// these setters.
ShowOptions* Show(void* settings) { return static_cast<ShowOptions*>(settings); }

// The setters return whether the value was accepted. A switch has nothing to refuse, so the
// assignment's own value, true, is the answer.
bool SetWindow(void* s, const char*, std::string*) { return Show(s)->window = true; }
bool SetMute(void* s, const char*, std::string*) { return Show(s)->mute = true; }
bool SetSound(void* s, const char*, std::string*) { return Show(s)->sound = true; }
bool SetRoot(void* s, const char*, std::string*) { return Show(s)->root = true; }
bool SetCompose(void* s, const char*, std::string*) { return Show(s)->compose = true; }

bool SetScreen(void* s, const char* value, std::string*)
{
    unsigned long n = 0;
    if (!ReadNumber(value, 10, SCREEN_INDEX_MAX, &n))
        return false;
    // The cast cannot overflow, the number being 63 at most. As ReadNumber refuses a sign, the
    // default of -1 cannot be typed in.
    Show(s)->screen = (int)n;
    return true;
}

bool SetWindowId(void* s, const char* value, std::string*)
{
    unsigned long id = 0;
    // Zero is refused because windowId 0 stands for "no window given", both in ScreensaverMode and
    // where the environment is consulted. The upper bound keeps the ID within 32 bits.
    if (!ReadNumber(value, 0, 0xFFFFFFFFul, &id) || id == 0)
        return false;
    Show(s)->windowId = id;
    return true;
}

bool SetData(void* s, const char* value, std::string*)
{
    // Stored before the check, which does no harm: on a refusal ParseOptions returns without
    // copying its parsed options to the caller.
    Show(s)->dataFolder = value;
    return IsFolder(value);
}

bool SetScale(void* s, const char* value, std::string*)
{
    if (std::strcmp(value, "smooth") != 0 && std::strcmp(value, "nearest") != 0)
        return false;
    // Reached only with one of the two words, so anything but "smooth" means nearest here.
    Show(s)->smooth = std::strcmp(value, "smooth") == 0;
    Show(s)->scaleGiven = true;
    return true;
}

const OptionRow table[] = {
    {"window", nullptr, "play in an 800 x 600 resizable window\n(F11 or Alt+Enter: full screen)", SetWindow},
    {"screen", "N", "full screen on monitor N (0 is the first);\ndefault: the launcher's", SetScreen},
    {"scale", "HOW", "smooth (where the scale is not whole: filtered, the\ndefault) or nearest (every pixel a sharp block)",
     SetScale},
    {"mute", nullptr, "start with the sound off (M switches it)", SetMute},
    {"root", nullptr, "as a screensaver: play in the root window,\nor xscreensaver's", SetRoot},
    {"window-id", "ID", "as a screensaver: play inside the X window ID\n(decimal or 0x hex)", SetWindowId},
    {"sound", nullptr, "as a screensaver: with sound (silent otherwise)", SetSound},
    {"compose", nullptr, "a field in the launcher for your own greeting,\n"
                         "and Save video (the menu entry starts the show so)",
     SetCompose},
    {"data", "DIR", "read the music, sounds and patterns from DIR\n(default: the installed ones, else the\ncurrent folder)",
     SetData},
};
const int tableSize = (int)(sizeof table / sizeof table[0]);
// --help and --version have no setting of their own; the parser answers them.
const OptionRow answered[] = {
    {"help", nullptr, "show this help and exit", nullptr},
    {"version", nullptr, "show the version and exit", nullptr},
};

// The show's rows, the greeting's, then the two the parser answers itself.
int Groups(ShowOptions* parsed, OptionGroup groups[3])
{
    // The groups keep pointers into `parsed`, which must therefore stay alive and in place while
    // they are used.
    groups[0] = {table, tableSize, parsed};
    groups[1] = {greetingRows, greetingRowCount, &parsed->greeting};
    groups[2] = {answered, (int)(sizeof answered / sizeof answered[0]), nullptr};
    return 3;
}

void PrintHelp(FILE* out, const char* program)
{
    std::fprintf(out, "Usage: %s [OPTION]...\n", program);
    std::fprintf(out, "A New-Year greeting show: snow, a popping cork and fireworks.\n"
                      "Without options a launcher opens; START plays the show full screen.\n\n");
    // Printing needs groups and groups need settings to point at, so a default set stands in and
    // is dropped afterwards.
    ShowOptions none;
    OptionGroup groups[3];
    PrintOptionHelp(out, groups, Groups(&none, groups));
    std::fprintf(out, "\nWithout --greeting or --greeting-file, the phrases of\n  %s\nare used"
                      " when it exists and can be shown.\n",
                 UserGreetingFile().c_str());
    std::fprintf(out, "\nKeys: Escape ends the show, F11 or Alt+Enter switches full screen and window,\n"
                      "M mutes, + and - change the volume, F shows the frame rate.\n"
                      "SIGTERM, SIGINT and the window's close box end the show too.\n"
                      "The XSCREENSAVER_WINDOW environment variable, when set, names the window\n"
                      "to play in, as --window-id does; NIVAFLARE_SCALE=smooth or nearest sets\n"
                      "the scaling as --scale does. Every option may be written with one dash.\n");
}

// "-name" or "-name=value" as "--name...", for the names of these tables only; any
// other word stays as written, so a complaint names it as the user wrote it.
std::vector<std::string> TwoDashed(int argc, char** argv, const OptionGroup* groups, int groupCount,
                                   std::vector<std::pair<std::string, std::string>>* spelt)
{
    std::vector<std::string> words(argv, argv + argc);
    for (int i = 1; i < argc; i++) {
        const std::string& w = words[i];
        if (w == "--")
            break;
        // Skips a lone "-", plain words and those already written with two dashes.
        if (w.size() < 2 || w[0] != '-' || w[1] == '-')
            continue;
        // The name without its dash and without any value: in "-screen=1" the '=' is at 7, so six
        // characters from 1 give "screen".
        std::string name = w.substr(1, w.find('=') == std::string::npos ? std::string::npos : w.find('=') - 1);
        bool known = false;
        for (int g = 0; g < groupCount; g++)
            for (int r = 0; r < groups[g].count; r++)
                known = known || name == groups[g].rows[r].name;
        if (known) {
            // This must come before the assignment below: `w` refers to words[i] itself and would
            // already have its second dash.
            spelt->push_back({"-" + w, w});
            words[i] = "-" + w;
        }
        // The value of an option that takes one is the next word: leave it alone.
        for (int g = 0; known && g < groupCount; g++)
            for (int r = 0; r < groups[g].count; r++)
                if (name == groups[g].rows[r].name && groups[g].rows[r].value && w.find('=') == std::string::npos)
                    i++;
    }
    return words;
}

} // namespace

bool ScreensaverMode(const ShowOptions& options) { return options.root || options.windowId != 0; }

int ParseOptions(int argc, char** argv, ShowOptions* options, FILE* out, FILE* err)
{
    const char* program = argc > 0 && argv[0] ? argv[0] : "nivaflare";
    if (const char* slash = std::strrchr(program, '/'))
        program = slash + 1;
    ShowOptions parsed;
    OptionGroup groups[3];
    int groupCount = Groups(&parsed, groups);
    std::vector<std::pair<std::string, std::string>> spelt; // (as read, as written)
    std::vector<std::string> words = TwoDashed(argc, argv, groups, groupCount, &spelt);
    // These point into the strings of `words`, which must not change or go away while the pointers
    // are in use. The closing null mirrors argv.
    std::vector<char*> wordPointers;
    for (std::string& w : words)
        wordPointers.push_back(&w[0]);
    wordPointers.push_back(nullptr);
    OptionReading r = ReadOptions(argc, wordPointers.data(), groups, groupCount);
    for (const auto& w : spelt)                    // complaints name the word as written
        if (r.word == w.first)
            r.word = w.second;
    switch (r.outcome) {
    case OPTIONS_READ: break;
    case OPTION_ANSWERED:
        if (std::strcmp(r.row->name, "help") == 0)
            PrintHelp(out, program);
        else
            std::fprintf(out, "nivaflare %s\n", NIVA_VERSION);
        return 0;
    case OPTION_UNKNOWN:
        std::fprintf(err, "%s: unknown option '%s'; try '%s --help'\n", program, r.word.c_str(), program);
        return 2;
    case OPTION_NEEDS_VALUE:
        std::fprintf(err, "%s: option '%s' needs a value; try '%s --help'\n", program, r.word.c_str(), program);
        return 2;
    case OPTION_BAD_VALUE:
        std::fprintf(err, "%s: bad value '%s' for --%s; try '%s --help'\n", program, r.value.c_str(), r.row->name,
                     program);
        return 2;
    case OPTION_UNEXPECTED:
        std::fprintf(err, "%s: unexpected argument '%s'; try '%s --help'\n", program, r.word.c_str(), program);
        return 2;
    }
    // Combinations are judged after all the words are read, so the order of the options on the
    // command line makes no difference.
    if (const char* conflict = GreetingConflict(parsed.greeting)) {
        std::fprintf(err, "%s: %s\n", program, conflict);
        return 2;
    }
    if (parsed.compose && (parsed.greeting.textGiven || !parsed.greeting.file.empty())) {
        std::fprintf(err, "%s: --compose takes the greeting in the launcher, not from --greeting or --greeting-file\n",
                     program);
        return 2;
    }
    // The environment's choice of scaling, unless the command line made one.
    const char* scale = std::getenv("NIVAFLARE_SCALE");
    // An empty variable counts as unset. The setter is called directly with a null message
    // pointer, which it never touches. Since --help and --version have returned by now, a bad
    // value here cannot block them.
    if (!parsed.scaleGiven && scale && *scale && !SetScale(&parsed, scale, nullptr)) {
        std::fprintf(err, "%s: bad value '%s' in NIVAFLARE_SCALE (smooth or nearest)\n", program, scale);
        return 2;
    }
    // xscreensaver names its own window for the hacks it starts.
    const char* saverWindow = std::getenv("XSCREENSAVER_WINDOW");
    // A --window-id on the command line wins over the variable. Storing the ID here also turns
    // ScreensaverMode on, with no option given.
    if (!parsed.windowId && saverWindow && *saverWindow && !SetWindowId(&parsed, saverWindow, nullptr)) {
        std::fprintf(err, "%s: bad window id '%s' in XSCREENSAVER_WINDOW\n", program, saverWindow);
        return 2;
    }
    *options = parsed;
    // `*options` is written just before this, on the one path that goes on to play; after help or
    // a complaint the caller's options are unchanged.
    return -1;
}
