// options.cpp -- the program's command line: one table row per option (its name, its
// value, its help line and what it sets), read by GNU's rules, or with one dash.
#include "show/options.h"
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include "show/data_folder.h"
#include <vector>

#ifndef NIVA_VERSION
#define NIVA_VERSION "0"
#endif

#define SCREEN_INDEX_MAX 63

ShowOptions showOptions;

namespace {

enum Outcome { PLAY, DONE, BAD };

struct Option {
    const char* name;
    const char* value;             // its placeholder in the help, or nullptr: takes none
    const char* help;
    bool (*apply)(ShowOptions* options, const char* value); // false: a bad value
};

// A whole unsigned number, decimal or with a 0x prefix hexadecimal: no sign, no spaces.
bool ReadNumber(const char* text, int base, unsigned long max, unsigned long* out)
{
    if (!text || !*text)
        return false;
    const char* digits = text;
    if (base == 0 && (std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0)) {
        digits = text + 2;
        base = 16;
    } else if (base == 0) {
        base = 10;
    }
    if (!*digits)
        return false;
    for (const char* p = digits; *p; p++)
        if (!(base == 16 ? std::isxdigit((unsigned char)*p) : std::isdigit((unsigned char)*p)))
            return false;
    errno = 0;
    char* end = nullptr;
    unsigned long n = std::strtoul(digits, &end, base);
    if (errno || *end || n > max)
        return false;
    *out = n;
    return true;
}

bool SetWindow(ShowOptions* o, const char*) { return o->window = true; }
bool SetMute(ShowOptions* o, const char*) { return o->mute = true; }
bool SetSound(ShowOptions* o, const char*) { return o->sound = true; }
bool SetRoot(ShowOptions* o, const char*) { return o->root = true; }

bool SetScreen(ShowOptions* o, const char* value)
{
    unsigned long n = 0;
    if (!ReadNumber(value, 10, SCREEN_INDEX_MAX, &n))
        return false;
    o->screen = (int)n;
    return true;
}

bool SetGreeting(ShowOptions* o, const char* value)
{
    o->greeting.textGiven = true;
    o->greeting.text = value;
    return true;
}

bool SetGreetingFile(ShowOptions* o, const char* value)
{
    o->greeting.file = value;
    return *value != '\0';
}

bool SetData(ShowOptions* o, const char* value)
{
    o->dataFolder = value;
    return IsFolder(value);
}

bool SetScale(ShowOptions* o, const char* value)
{
    if (std::strcmp(value, "smooth") != 0 && std::strcmp(value, "nearest") != 0)
        return false;
    o->smooth = std::strcmp(value, "smooth") == 0;
    return true;
}

bool SetMidnight(ShowOptions* o, const char*) { return o->greeting.midnight = true; }

bool SetWindowId(ShowOptions* o, const char* value)
{
    unsigned long id = 0;
    if (!ReadNumber(value, 0, 0xFFFFFFFFul, &id) || id == 0)
        return false;
    o->windowId = id;
    return true;
}

// --help and --version have no setting of their own; the parser answers them.
const Option table[] = {
    {"window", nullptr, "play in an 800 x 600 resizable window\n(F11 or Alt+Enter: full screen)", SetWindow},
    {"screen", "N", "full screen on monitor N (0 is the first);\ndefault: the launcher's", SetScreen},
    {"scale", "HOW", "smooth (where the scale is not whole: filtered, the\ndefault) or nearest (every pixel a sharp block)", SetScale},
    {"mute", nullptr, "start with the sound off (M switches it)", SetMute},
    {"root", nullptr, "as a screensaver: play in the root window,\nor xscreensaver's", SetRoot},
    {"window-id", "ID", "as a screensaver: play inside the X window ID\n(decimal or 0x hex)", SetWindowId},
    {"sound", nullptr, "as a screensaver: with sound (silent otherwise)", SetSound},
    {"greeting", "TEXT", "the message rocket spells these phrases, split on |", SetGreeting},
    {"greeting-file", "FILE", "the same from a UTF-8 file, one phrase a line", SetGreetingFile},
    {"midnight", nullptr, "hold the snowfall so the cork pops at local\nmidnight, counted down", SetMidnight},
    {"data", "DIR", "read the music, sounds and patterns from DIR\n(default: the installed ones, else the\ncurrent folder)", SetData},
    {"help", nullptr, "show this help and exit", nullptr},
    {"version", nullptr, "show the version and exit", nullptr},
};
const int tableSize = (int)(sizeof table / sizeof table[0]);

void PrintHelp(FILE* out, const char* program)
{
    std::fprintf(out, "Usage: %s [OPTION]...\n", program);
    std::fprintf(out, "A New-Year greeting show: snow, a popping cork and fireworks.\n"
                      "Without options a launcher opens; START plays the show full screen.\n\n");
    for (const Option& o : table) {
        std::string left = std::string("--") + o.name + (o.value ? std::string(" ") + o.value : "");
        std::string help = o.help;
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, std::string(23, ' '));   // continued under the first line
        std::fprintf(out, "  %-20s %s\n", left.c_str(), help.c_str());
    }
    std::fprintf(out, "\nA greeting: up to 40 phrases; {year} in a phrase is the coming year (the next\n"
                      "one from 1 December), e.g. --greeting 'HAPPY {year}|ANNA AND TOM'. Without\n"
                      "--greeting or --greeting-file, the phrases of\n  %s\nare used when it exists"
                      " and can be shown.\n",
                 UserGreetingFile().c_str());
    std::fprintf(out, "\nKeys: Escape ends the show, F11 or Alt+Enter switches full screen and window,\n"
                      "M mutes, + and - change the volume, F shows the frame rate.\n"
                      "SIGTERM, SIGINT and the window's close box end the show too.\n"
                      "The XSCREENSAVER_WINDOW environment variable, when set, names the window\n"
                      "to play in, as --window-id does; NIVAFLARE_SCALE=smooth or nearest sets\n"
                      "the scaling as --scale does.\n");
}

// The table's row for an option word without its dashes: the whole name, or a prefix
// of exactly one name; nullptr otherwise.
const Option* FindOption(const std::string& name)
{
    const Option* found = nullptr;
    int prefixes = 0;
    for (const Option& o : table) {
        if (name == o.name)
            return &o;
        if (!name.empty() && std::strncmp(o.name, name.c_str(), name.size()) == 0) {
            found = &o;
            prefixes++;
        }
    }
    return prefixes == 1 ? found : nullptr;
}

} // namespace

bool ScreensaverMode(const ShowOptions& options) { return options.root || options.windowId != 0; }

int ParseOptions(int argc, char** argv, ShowOptions* options, FILE* out, FILE* err)
{
    const char* program = argc > 0 && argv[0] ? argv[0] : "nivaflare";
    if (const char* slash = std::strrchr(program, '/'))
        program = slash + 1;

    // GNU long options (--name, --name=value, --name value, unique prefixes), and the
    // same with one dash, as xscreensaver spells its hacks' options (-root, -window-id).
    ShowOptions parsed;
    bool idGiven = false, scaleGiven = false;
    const char* stray = nullptr;
    bool optionsEnd = false;
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if (optionsEnd || word[0] != '-' || word[1] == '\0') {
            if (!stray)
                stray = word;
            continue;
        }
        if (std::strcmp(word, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        std::string name = word + (word[1] == '-' ? 2 : 1);
        const char* value = nullptr;
        size_t equals = name.find('=');
        std::string inlineValue;
        if (equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        const Option* o = FindOption(name);
        if (!o || (!o->value && equals != std::string::npos)) {
            std::fprintf(err, "%s: unknown option '%s'; try '%s --help'\n", program, word, program);
            return 2;
        }
        if (o->value) {
            if (equals != std::string::npos) {
                value = inlineValue.c_str();
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                std::fprintf(err, "%s: option '%s' needs a value; try '%s --help'\n", program, word, program);
                return 2;
            }
        }
        if (std::strcmp(o->name, "help") == 0) {
            PrintHelp(out, program);
            return 0;
        }
        if (std::strcmp(o->name, "version") == 0) {
            std::fprintf(out, "nivaflare %s\n", NIVA_VERSION);
            return 0;
        }
        if (!o->apply(&parsed, value)) {
            std::fprintf(err, "%s: bad value '%s' for --%s; try '%s --help'\n", program, value ? value : "",
                         o->name, program);
            return 2;
        }
        idGiven = idGiven || std::strcmp(o->name, "window-id") == 0;
        scaleGiven = scaleGiven || std::strcmp(o->name, "scale") == 0;
    }
    if (parsed.greeting.textGiven && !parsed.greeting.file.empty()) {
        std::fprintf(err, "%s: --greeting and --greeting-file cannot be combined\n", program);
        return 2;
    }
    if (stray) {
        std::fprintf(err, "%s: unexpected argument '%s'; try '%s --help'\n", program, stray, program);
        return 2;
    }
    // The environment's choice of scaling, unless the command line made one.
    const char* scale = std::getenv("NIVAFLARE_SCALE");
    if (!scaleGiven && scale && *scale && !SetScale(&parsed, scale)) {
        std::fprintf(err, "%s: bad value '%s' in NIVAFLARE_SCALE (smooth or nearest)\n", program, scale);
        return 2;
    }
    // xscreensaver names its own window for the hacks it starts.
    const char* saverWindow = std::getenv("XSCREENSAVER_WINDOW");
    if (!idGiven && saverWindow && *saverWindow && !SetWindowId(&parsed, saverWindow)) {
        std::fprintf(err, "%s: bad window id '%s' in XSCREENSAVER_WINDOW\n", program, saverWindow);
        return 2;
    }
    *options = parsed;
    return -1;
}
