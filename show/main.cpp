// main.cpp -- the program: the command line, the greeting, then the show on the desktop.
#include "kit/date.h"
#include "show/desktop.h"
#include "show/midnight.h"
#include "show/options.h"
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    int code = ParseOptions(argc, argv, &showOptions, stdout, stderr);
    if (code >= 0)
        return code;
    // The greeting's patterns are made here, so a bad greeting is reported before any
    // window opens.
    std::string error;
    // With --compose the launcher reads the greeting file into its field, and a phrase that
    // cannot be drawn is shown there rather than ending the program.
    if (!PrepareGreeting(showOptions.greeting, !showOptions.compose, DateNow(), &error)) {
        std::fprintf(stderr, "nivaflare: %s\n", error.c_str());
        return 2;
    }
    midnightMode = showOptions.greeting.midnight ? 1 : 0;
    return RunOnDesktop(showOptions);
}
