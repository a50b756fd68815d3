// greeting_options.h -- the greeting's and the midnight's command-line options, shared
// by nivaflare and nivaflare-render: one option at a time, so any parser can call it.
#pragma once
#include <cstdint>
#include <string>

struct GreetingOptions {
    bool textGiven = false;
    std::string text;            // --greeting TEXT, phrases split on '|'
    std::string file;            // --greeting-file FILE, one phrase a line
    bool midnight = false;       // --midnight
};

// Takes argv[*i] if it is one of these options (and its value, advancing *i): 1 taken,
// 0 not one of them, -1 malformed with a message in `error`.
int TakeGreetingOption(int argc, char** argv, int* i, GreetingOptions* options, std::string* error);

// The user's own greeting file: $XDG_CONFIG_HOME/nivaflare/greeting.txt, or
// ~/.config/nivaflare/greeting.txt when that is unset or not an absolute path.
std::string UserGreetingFile();

// Makes the greeting's patterns and sets the midnight flag before any window opens.
// With neither option, the user's file when `readUserFile` and it exists. `date` is the
// moment {year} is measured from. False with a one-line message. Files are only read.
bool PrepareGreeting(const GreetingOptions& options, bool readUserFile, int64_t date, std::string* error);

extern const char* greetingUsage;  // the options' lines for --help
