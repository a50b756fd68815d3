// option_table.cpp -- the one reader of the programs' option tables.
#include "common/option_table.h"
#include <cstring>

// Walks the command line once, matching each word against the rows and letting the matched row
// write into its own group's settings. Reading ends at the first word that cannot be taken, but
// what earlier words set stays set. The help is printed from the same tables, in the same order.
#define HELP_COLUMN 20                    // the width of "--name VALUE" in the help

// The first match in group order wins; `settings` is written only on a match, so the row and its
// record always belong together.
static const OptionRow* FindRow(const OptionGroup* groups, int groupCount, const std::string& name, void** settings)
{
    for (int g = 0; g < groupCount; g++)
        for (int r = 0; r < groups[g].count; r++)
            if (name == groups[g].rows[r].name) {
                *settings = groups[g].settings;
                return &groups[g].rows[r];
            }
    return nullptr;
}

OptionReading ReadOptions(int argc, char** argv, const OptionGroup* groups, int groupCount)
{
    OptionReading reading;
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i];
        reading.word = word;
        if (word == "--") {               // the end of the options: whatever follows is an argument
            if (i + 1 < argc) {
                reading.outcome = OPTION_UNEXPECTED;
                reading.word = argv[i + 1];
            }
            return reading;
        }
        // A lone "-" counts as an argument here, as does an empty word.
        if (word.size() < 2 || word[0] != '-') {
            reading.outcome = OPTION_UNEXPECTED;
            return reading;
        }
        if (word.compare(0, 2, "--") != 0) {
            reading.outcome = OPTION_UNKNOWN;
            return reading;
        }
        size_t equals = word.find('=');
        // For "--frames=10" the '=' is at 8, so the name is the 6 characters from index 2.
        std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        void* settings = nullptr;
        const OptionRow* row = FindRow(groups, groupCount, name, &settings);
        // A value given to an option that takes none makes a word no option answers to.
        if (!row || (equals != std::string::npos && !row->value)) {
            reading.outcome = OPTION_UNKNOWN;
            return reading;
        }
        reading.row = row;
        // Words after such an option are never looked at, while the rows before it have already
        // been applied.
        if (!row->apply) {
            reading.outcome = OPTION_ANSWERED;
            return reading;
        }
        const char* value = nullptr;
        if (row->value) {
            if (equals != std::string::npos) {
                // Points into argv, not into `word`, which dies with this pass. The value may be
                // empty or hold further '=' signs.
                value = argv[i] + equals + 1;
            } else if (i + 1 < argc) {
                // The next word is taken whatever it looks like, even with a leading "--"; the
                // increment keeps the loop from reading it again as an option.
                value = argv[++i];
            } else {
                reading.outcome = OPTION_NEEDS_VALUE;
                return reading;
            }
            reading.value = value;
        }
        if (!row->apply(settings, value, &reading.why)) {
            reading.outcome = OPTION_BAD_VALUE;
            return reading;
        }
    }
    // Drops the word, row and value left by the last option, so a full read returns only the
    // defaults.
    reading = OptionReading();
    return reading;
}

void PrintOptionHelp(FILE* out, const OptionGroup* groups, int groupCount)
{
    for (int g = 0; g < groupCount; g++)
        for (int r = 0; r < groups[g].count; r++) {
            const OptionRow& o = groups[g].rows[r];
            std::string left = std::string("--") + o.name + (o.value ? std::string(" ") + o.value : "");
            const char* help = o.help;
            const char* end = std::strchr(help, '\n');
            int firstLength = end ? (int)(end - help) : (int)std::strlen(help);
            // The precision cuts the text at its line break; a left part longer than the column is
            // not cut but pushes its help to the right.
            std::fprintf(out, "  %-*s %.*s\n", HELP_COLUMN, left.c_str(), firstLength, help);
            while (end) {
                help = end + 1;
                end = std::strchr(help, '\n');
                int length = end ? (int)(end - help) : (int)std::strlen(help);
                std::fprintf(out, "  %-*s %.*s\n", HELP_COLUMN, "", length, help);
            }
        }
}
