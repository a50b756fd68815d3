// option_table.h -- the command lines of both programs (nivaflare, nivaflare-render) as
// tables: one row per option, with its name, its value's placeholder, its help and what it
// sets. One reader for every table, strict: names are whole (never abbreviated), a value
// follows its option as the next word or after '='; each program words its own complaints.
#pragma once
#include <cstdio>
#include <string>

struct OptionRow {
    const char* name;                  // without the leading "--"
    const char* value;                 // its placeholder in the help, or nullptr: it takes none
    const char* help;                  // the help; a '\n' starts a continuation line
    // Sets what the option sets in the group's settings; false for a bad value, with the
    // complaint in `why` (left empty: the reader's own "bad value" line). Null: the
    // program answers the option itself (--help, --version).
    bool (*apply)(void* settings, const char* value, std::string* why);
};

// One table and the record its rows set.
struct OptionGroup {
    const OptionRow* rows;
    int count;
    void* settings;
};

enum OptionOutcome {
    OPTIONS_READ,                      // every word taken
    OPTION_ANSWERED,                   // `row` is one without `apply`: the program answers it
    OPTION_UNKNOWN,                    // `word` is no option of these tables
    OPTION_NEEDS_VALUE,                // `row` came last, without its value
    OPTION_BAD_VALUE,                  // `row` refused `value`; `why` may say why
    OPTION_UNEXPECTED,                 // `word` is not an option at all
};

struct OptionReading {
    OptionOutcome outcome = OPTIONS_READ;
    const OptionRow* row = nullptr;
    std::string word, value, why;
};

// Reads argv[1..] against the groups, in order, stopping at the first word it cannot take.
OptionReading ReadOptions(int argc, char** argv, const OptionGroup* groups, int groupCount);

// The groups' help lines, "  --name VALUE         help", continuation lines under the help.
void PrintOptionHelp(FILE* out, const OptionGroup* groups, int groupCount);
