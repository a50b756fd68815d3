// greeting_options.h -- the greeting's and the midnight's command-line options, shared
// by nivaflare and nivaflare-render: their rows of the option table, and their one rule.
#pragma once
#include "common/option_table.h"
#include <cstdint>
#include <string>

struct GreetingOptions {
    bool textGiven = false;
    std::string text;            // --greeting TEXT, phrases split on '|'
    std::string file;            // --greeting-file FILE, one phrase a line
    bool midnight = false;       // --midnight
};

// --greeting, --greeting-file and --midnight: rows that set a GreetingOptions.
extern const OptionRow greetingRows[];
extern const int greetingRowCount;

// Why the options cannot go together, or nullptr when they can.
const char* GreetingConflict(const GreetingOptions& options);

// The user's own greeting file: $XDG_CONFIG_HOME/nivaflare/greeting.txt, or
// ~/.config/nivaflare/greeting.txt when that is unset or not an absolute path.
std::string UserGreetingFile();

// A greeting file read whole, never blocking (a FIFO is refused, not waited on): 1 with
// `text`; 0 when there is none (no such file or folder); -1 when it is there but cannot be
// used (unreadable, not a regular file, over 64 KiB). Below 1, `error` says why.
#define GREETING_FILE_MOST (64 * 1024)
int ReadGreetingText(const std::string& path, std::string* text, std::string* error);

// Why the user's own greeting file was not used: a line for standard error and a
// shorter one for the launcher; both empty when it was used or is not there.
struct GreetingAdvice {
    std::string message;
    std::string launcherLine;
};

// Makes the greeting's patterns before any window opens.
// With neither option, the user's file when `readUserFile` and it exists. `date` is the
// moment {year} is measured from. False with a one-line message when an option's
// greeting cannot be shown; a user's file that cannot is left out, with `advice`
// filled in, and true. Files are only read.
bool PrepareGreeting(const GreetingOptions& options, bool readUserFile, int64_t date, std::string* error,
                     GreetingAdvice* advice = nullptr);
