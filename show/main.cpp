// main.cpp -- the program: the command line, the greeting, then the show on the desktop.
#include "common/skipped_files.h"
#include "kit/date.h"
#include "kit/kit.h"
#include "show/compose.h"
#include "show/desktop.h"
#include "show/midnight.h"
#include "show/show.h"
#include "show/options.h"
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    KitSetSkippedFileReporter(ReportSkippedDataFile);   // a data file left out is said, once
    int code = ParseOptions(argc, argv, &showOptions, stdout, stderr);
    if (code >= 0)
        return code;
    // The greeting's patterns are made here, so a bad greeting is reported before any
    // window opens.
    std::string error;
    // With --compose the launcher reads the greeting file into its field, and a phrase that
    // cannot be drawn is shown there rather than ending the program.
    GreetingAdvice advice;
    greetingDate = DateNow();
    if (!PrepareGreeting(showOptions.greeting, !showOptions.compose, greetingDate, &error, &advice)) {
        std::fprintf(stderr, "nivaflare: %s\n", error.c_str());
        return 2;
    }
    if (showOptions.compose)
        PrepareComposeGreeting(&launcherNotes);
    midnightMode = showOptions.greeting.midnight ? 1 : 0;
    if (!advice.message.empty()) {
        std::fprintf(stderr, "nivaflare: %s\n", advice.message.c_str());
        launcherNotes.push_back(advice.launcherLine);
    }
    // A hold of hours looks like a hang unless the show says what it waits for.
    if (showOptions.greeting.midnight) {
        std::string when = MidnightWhen(DateNowMilliseconds());
        if (!when.empty()) {
            std::fprintf(stderr, "nivaflare: %s\n", when.c_str());
            launcherNotes.push_back(when);
        }
    }
    return RunOnDesktop(showOptions);
}
