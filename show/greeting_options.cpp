// greeting_options.cpp -- --greeting, --greeting-file, --midnight and the user's
// greeting file, turned into the show's message patterns before any window opens.
#include "show/greeting_options.h"
#include "show/greeting.h"
#include "show/midnight.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

const char* greetingUsage =
    "  --greeting TEXT      the message rocket spells your phrases, split on |, e.g.\n"
    "                       --greeting 'HAPPY {year}|ANNA AND TOM' ({year}: the coming year,\n"
    "                       the next one from 1 December); up to 40 phrases\n"
    "  --greeting-file FILE the same from a UTF-8 file, one phrase a line\n"
    "  --midnight           hold the snowfall so the cork pops at local midnight, with the\n"
    "                       last ten seconds counted down\n";

int TakeGreetingOption(int argc, char** argv, int* i, GreetingOptions* o, std::string* error)
{
    std::string arg = argv[*i];
    if (arg == "--midnight") {
        o->midnight = true;
        return 1;
    }
    if (arg != "--greeting" && arg != "--greeting-file")
        return 0;
    if (*i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return -1;
    }
    std::string value = argv[++*i];
    if (arg == "--greeting") {
        o->textGiven = true;
        o->text = value;
    } else {
        if (value.empty()) {
            *error = "option --greeting-file needs a file name, not an empty one";
            return -1;
        }
        o->file = value;
    }
    if (o->textGiven && !o->file.empty()) {
        *error = "--greeting and --greeting-file cannot be combined";
        return -1;
    }
    return 1;
}

std::string UserGreetingFile()
{
    // A relative XDG_CONFIG_HOME is invalid, and ignored as if unset.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/nivaflare/greeting.txt";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/nivaflare/greeting.txt";
}

// The whole of a regular file; false with the reason.
static bool ReadTextFile(const std::string& path, std::string* text, std::string* error)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *error = "cannot read the greeting file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "the greeting file " + path + " is not a regular file";
        return false;
    }
    if (st.st_size > 64 * 1024) {
        *error = "the greeting file " + path + " is larger than 64 KiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the greeting file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) {
        *error = "cannot read the greeting file " + path;
        return false;
    }
    *text = all.str();
    return true;
}

bool PrepareGreeting(const GreetingOptions& o, bool readUserFile, int64_t date, std::string* error)
{
    greetingPatterns.clear();
    midnightMode = o.midnight ? 1 : 0;
    std::string text, source;
    char separator = '\n';
    if (o.textGiven) {
        text = o.text;
        source = "--greeting";
        separator = '|';
    } else if (!o.file.empty()) {
        if (!ReadTextFile(o.file, &text, error))
            return false;
        source = o.file;
    } else if (readUserFile) {
        std::string path = UserGreetingFile();
        struct stat st;
        // No file of one's own, nor a folder for it: the show's own message.
        if (stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            return true;
        if (!ReadTextFile(path, &text, error))
            return false;
        source = path;
    } else {
        return true;
    }
    if (text.find('\0') != std::string::npos) {
        *error = source + " is not UTF-8 text";
        return false;
    }
    return MakeGreeting(text, separator, source, date, &greetingPatterns, error);
}
