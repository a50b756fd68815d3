// desktop.cpp -- the program on the desktop: a display to show on (else one line and an
// end), the command line's choices and the icon handed to the kit, the show, and a quick end on
// SIGTERM or SIGINT while a message box is up.
#include "show/desktop.h"
#include "assets/catalogue.h"
#include "kit/kit.h"
#include "show/data_folder.h"
#include "show/show.h"
#include <string>
#include <cstdio>

int RunOnDesktop(const ShowOptions& options)
{
    if (const char* problem = VideoDesktopProblem()) {
        std::fprintf(stderr, "nivaflare: %s; start it from a terminal inside a desktop session\n", problem);
        return 1;
    }
    if (options.screen >= 0) {
        int count = VideoDisplayCount();
        if (options.screen >= count) {
            std::fprintf(stderr, "nivaflare: bad value '%d' for --screen: the monitors are 0 to %d\n", options.screen,
                         count - 1);
            return 2;
        }
    }
    // A window to play in that is not there is named, before anything opens.
    if (options.windowId && !VideoWindowExists(options.windowId)) {
        std::fprintf(stderr, "nivaflare: there is no X window 0x%lx to play in\n", options.windowId);
        return 1;
    }
    unsigned long inside = options.windowId;
    if (!inside && options.root) {
        inside = VideoRootWindow();
        if (!inside) {
            std::fprintf(stderr, "nivaflare: --root needs an X display\n");
            return 1;
        }
    }
    // The data are read where they are, by their installed place or --data; the working
    // folder stays the user's, for the relative paths of the options.
    std::string data = options.dataFolder.empty() ? InstalledDataFolder() : options.dataFolder;
    // A folder given for the data that lacks some plays without them, but says so.
    if (!options.dataFolder.empty()) {
        std::string missing = MissingDataFiles(options.dataFolder, options.greeting.midnight);
        if (!missing.empty())
            std::fprintf(stderr, "nivaflare: --data %s lacks %s; the show plays without them\n",
                         options.dataFolder.c_str(), missing.c_str());
    }
    KitSetDataFolder(data.c_str());
    VideoChooseScale(options.smooth);
    VideoChooseScreen(options.window, options.screen, inside);
    // A screensaver keeps quiet unless asked; the show itself is the same.
    if (ScreensaverMode(options) && !options.sound)
        SoundChooseSilent(1);
    if (options.mute)
        SoundSetMuted(1);
    size_t iconSize = 0;
    const void* icon = ProgramIconPng(&iconSize);
    WindowSetIcon(icon, iconSize);
    // A screensaver has nobody to click a box away: its errors are lines, and exit 1.
    if (ScreensaverMode(options))
        MessageUseStandardError(1);
    int code = ShowMain();
    return ScreensaverMode(options) && MessageCount() > 0 ? 1 : code;
}
