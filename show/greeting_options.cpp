// greeting_options.cpp -- --greeting, --greeting-file, --midnight and the user's
// greeting file, turned into the show's message patterns before any window opens.
#include "show/greeting_options.h"
#include "show/greeting.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static bool SetGreeting(void* settings, const char* value, std::string*)
{
    GreetingOptions* o = static_cast<GreetingOptions*>(settings);
    o->textGiven = true;
    o->text = value;
    return true;
}

static bool SetGreetingFile(void* settings, const char* value, std::string*)
{
    static_cast<GreetingOptions*>(settings)->file = value;
    return *value != '\0';
}

static bool SetMidnight(void* settings, const char*, std::string*)
{
    return static_cast<GreetingOptions*>(settings)->midnight = true;
}

const OptionRow greetingRows[] = {
    {"greeting", "TEXT",
     "the message rocket spells these phrases, split on |,\n"
     "up to 40; {year} is the coming year (the next one\n"
     "from 1 December), e.g. 'HAPPY {year}|ANNA AND TOM'",
     SetGreeting},
    {"greeting-file", "FILE", "the same from a UTF-8 file, one phrase a line", SetGreetingFile},
    {"midnight", nullptr, "hold the snowfall so the cork pops at local\nmidnight, counted down", SetMidnight},
};
const int greetingRowCount = (int)(sizeof greetingRows / sizeof greetingRows[0]);
static_assert(GREETING_MAX_PHRASES == 40, "the help of --greeting gives the limit");

const char* GreetingConflict(const GreetingOptions& o)
{
    if (o.textGiven && !o.file.empty())
        return "--greeting and --greeting-file cannot be combined";
    return nullptr;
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

int ReadGreetingText(const std::string& path, std::string* text, std::string* error)
{
    // Opened without blocking, so a FIFO put in its place cannot hold the program up, and
    // judged by what was opened rather than by a name that could change in between.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int why = errno;
        *error = "cannot read the greeting file " + path + ": " + std::strerror(why);
        return why == ENOENT || why == ENOTDIR ? 0 : -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *error = "the greeting file " + path + " is not a regular file";
        return -1;
    }
    const size_t most = GREETING_FILE_MOST;
    std::string all;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = "cannot read the greeting file " + path + ": " + std::strerror(errno);
            close(fd);
            return -1;
        }
        if (n == 0)
            break;
        all.append(buf, (size_t)n);
        if (all.size() > most)
            break;
    }
    close(fd);
    if (all.size() > most) {
        *error = "the greeting file " + path + " is larger than 64 KiB";
        return -1;
    }
    *text = all;
    return 1;
}

// The whole of a regular file; false with the reason.
static bool ReadTextFile(const std::string& path, std::string* text, std::string* error)
{
    return ReadGreetingText(path, text, error) > 0;
}

// The greeting of a text: false with the message and a few words of it.
static bool GreetingOfText(const std::string& text, char separator, const std::string& source, int64_t date,
                           std::string* error, std::string* why)
{
    if (text.find('\0') != std::string::npos) {
        *error = source + " is not UTF-8 text";
        *why = "not UTF-8";
        return false;
    }
    return MakeGreeting(text, separator, source, date, &greetingPatterns, error, why);
}

// A greeting from the command line must be right (false, exit 2); the user's own file
// is only advice: when it cannot be used, `advice` says why and the show keeps its words.
bool PrepareGreeting(const GreetingOptions& o, bool readUserFile, int64_t date, std::string* error,
                     GreetingAdvice* advice)
{
    greetingPatterns.clear();
    std::string text, why;
    if (o.textGiven)
        return GreetingOfText(o.text, '|', "--greeting", date, error, &why);
    if (!o.file.empty())
        return ReadTextFile(o.file, &text, error) && GreetingOfText(text, '\n', o.file, date, error, &why);
    if (!readUserFile)
        return true;
    std::string path = UserGreetingFile();
    struct stat st;
    // No file of one's own, nor a folder for it: the show's own message.
    if (stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return true;
    bool read = ReadTextFile(path, &text, error);
    if (read && GreetingOfText(text, '\n', path, date, error, &why))
        return true;
    greetingPatterns.clear();
    if (advice) {
        advice->message = *error + "; the show plays its own greeting";
        advice->launcherLine = "greeting.txt: " + (read ? why : std::string("unreadable")) + ", not used";
    }
    error->clear();
    return true;
}
