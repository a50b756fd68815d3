// main.cpp -- the program: the show on the desktop.
#include "kit/date.h"
#include "show/greeting_options.h"
#include "show/show.h"
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // The greeting's options; its patterns are made here, so a bad greeting is
    // reported before any window opens.
    GreetingOptions greeting;
    std::string error;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: nivaflare [options]\n%s"
                        "Without --greeting or --greeting-file, the phrases of %s are used when it exists.\n",
                        greetingUsage, UserGreetingFile().c_str());
            return 0;
        }
        int taken = TakeGreetingOption(argc, argv, &i, &greeting, &error);
        if (taken == 0)
            error = "unknown option '" + arg + "'";
        if (taken <= 0) {
            std::fprintf(stderr, "nivaflare: %s\n", error.c_str());
            return 2;
        }
    }
    if (!PrepareGreeting(greeting, true, DateNow(), &error)) {
        std::fprintf(stderr, "nivaflare: %s\n", error.c_str());
        return 2;
    }
    return ShowMain();
}
