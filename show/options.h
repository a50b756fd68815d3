// options.h -- the program's command line: what each option sets, and the parser.
#pragma once
#include "show/greeting_options.h"
#include <cstdio>
#include <string>

struct ShowOptions {
    bool window = false;        // --window: an 800 x 600 resizable window instead of full screen
    int screen = -1;            // --screen N: the monitor, from 0; -1: the one the launcher is on
    bool mute = false;          // --mute: start with the sound muted (M toggles)
    bool sound = false;         // --sound: as a screensaver, play the sound too
    bool root = false;          // --root: as a screensaver, in the root window (or xscreensaver's)
    unsigned long windowId = 0; // --window-id ID or XSCREENSAVER_WINDOW: inside this X window
    int smooth = 1;             // --scale smooth|nearest or NIVAFLARE_SCALE: filtered where the scale is not whole
    bool scaleGiven = false;    // --scale given: it wins over NIVAFLARE_SCALE
    std::string dataFolder;     // --data DIR; empty: the installed data, else the current folder
    GreetingOptions greeting;   // --greeting, --greeting-file, --midnight
    bool compose = false;       // --compose: the launcher takes a greeting typed in, and saves videos
};

// Plays inside a window the program did not make, with no launcher.
bool ScreensaverMode(const ShowOptions& options);

// Parses argv (and XSCREENSAVER_WINDOW) into *options. -1: go on and play; otherwise
// the exit code: 0 after --help or --version (printed to `out`), 2 after a one-line
// complaint on `err`.
int ParseOptions(int argc, char** argv, ShowOptions* options, FILE* out, FILE* err);
