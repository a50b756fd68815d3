// main_web.cpp -- the program in the browser: the options the page made of its link's
// fragment, the greeting (the fragment's, else the card's own patterns), the show. A greeting the browser cannot draw is named in the
// launcher, and the show plays its own words.
#include "assets/catalogue.h"
#include "common/greeting_cells.h"
#include "kit/date.h"
#include "kit/kit.h"
#include "show/greeting_options.h"
#include "show/midnight.h"
#include "show/options.h"
#include "show/show.h"
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#define CARD_CELLS "/card/greeting.cells"

static bool LoadCardCells()
{
    std::ifstream in(CARD_CELLS, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return GreetingCellsParse(bytes, &greetingPatterns);
}

int main(int argc, char** argv)
{
    int code = ParseOptions(argc, argv, &showOptions, stdout, stderr);
    if (code >= 0)
        return code;
    std::string error;
    if (!PrepareGreeting(showOptions.greeting, false, DateNow(), &error)) {
        std::fprintf(stderr, "nivaflare: %s\n", error.c_str());
        launcherNotes.push_back("The greeting was not used: " + error);
        GreetingOptions none;
        none.midnight = showOptions.greeting.midnight;
        PrepareGreeting(none, false, DateNow(), &error);
    } else if (!showOptions.greeting.textGiven) {
        LoadCardCells();
    }
    midnightMode = showOptions.greeting.midnight ? 1 : 0;
    if (showOptions.greeting.midnight) {
        std::string when = MidnightWhen(DateNowMilliseconds());
        if (!when.empty())
            launcherNotes.push_back(when);
    }
    KitSetDataFolder(showOptions.dataFolder.c_str());
    VideoChooseScale(showOptions.smooth);
    size_t iconSize = 0;
    const void* icon = ProgramIconPng(&iconSize);
    WindowSetIcon(icon, iconSize);
    // KitShutdown, at the end of the show, hands the page back its launcher.
    return ShowMain();
}
