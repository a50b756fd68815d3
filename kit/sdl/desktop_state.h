// desktop_state.h -- the desktop back end's state, all of it in one record: what its
// files keep from one call to the next, a part per file. Defined once (backend_sdl.cpp)
// and seen only inside kit/sdl/; constant tables stay in their own files.
#pragma once
#include "kit/internal/backend.h"
#include "kit/sdl/events_sdl.h"
#include "kit/sdl/present_convert.h"
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

#define VOLUME_STEPS 10                   // + and - move a tenth of the way; the top is full volume

namespace kit {

enum PresentKind { PRESENT_NONE, PRESENT_SURFACE, PRESENT_TEXTURE, PRESENT_WAYLAND };
struct ReopenTry;                         // audio_sdl.cpp: one open of the default device on a thread of its own
struct WaylandPresentState;               // present_wayland.cpp: the show's frames in shared memory
struct WaylandWindowLinks;                // window_wayland.cpp: the launcher's windows in shared memory

struct DesktopState {
    struct Audio {                        // audio_sdl.cpp: the device, the volume, silent play
        SDL_AudioDeviceID device = 0;
        std::string deviceProblem;        // why the last open failed
        std::atomic<int> volumeStep{VOLUME_STEPS}; // read by SDL's audio thread
        std::atomic<bool> muted{false};
        bool alsaQuieted = false;         // ALSA's own error lines turned off
        bool silentChosen = false;        // SoundChooseSilent: never open a device
        bool silentRunning = false;       // playing without a device
        Uint64 silentStart = 0;           // performance counter when it began
        uint64_t silentFrames = 0;        // mixed and dropped since
    } audio;

    // audio_sdl.cpp: watching the device and looking for one again; the callback of a device
    // let go mixes nothing more.
    struct Reopen {
        std::shared_ptr<ReopenTry> pending; // the open in flight, or its result not yet taken
        std::thread thread;
        SDL_AudioDeviceID lost = 0;       // let go, still to be closed by the next try
        Uint64 nextTryMs = 0;
        uintptr_t generations = 1;        // the first device is generation 1
        bool abandoned = false;           // a try left stuck at the end: SDL's audio is its own
        // A server that hangs, or a driver that never says its device went, just stops pulling.
        std::atomic<Uint64> lastPull{0};  // performance counter of the feeding callback's last mix, 0: none yet
        Uint64 quietFrom = 0;             // since when no pull means a stall: taken, or a long hold ended
        Uint64 lockedAt = 0;
        Uint64 lastWatch = 0;             // the last present's check
        uint64_t owed = 0;                // frames silent play makes up for a stalled device's last pulls
        std::atomic<uintptr_t> feeding{0}; // the generation whose callback mixes
    } reopen;

    struct X11 {                          // desktop_x11.cpp: the kit's own connection, error notes
        Display* held = nullptr;          // kept for the run
        bool heldTried = false;           // opened (or given up on) once
        bool connectionLost = false;      // the IO error handler ran
        bool badWindow = false;           // the error handler saw a bad window id
        XErrorHandler beforeForgiving = nullptr; // the handler ForgiveLateWakeup passes other errors to
        bool forgiving = false;           // ForgiveLateWakeup installed
    } x11;

    struct Events {                       // events_sdl.cpp: the listeners of the one pump
        EventHandler handlers[16] = {};
        int count = 0;
    } events;

    struct Keys {                         // input_sdl.cpp: the key table
        bool down[KEY_COUNT] = {};        // live state, from events
        bool pressed[KEY_COUNT] = {};     // went down since the last poll
        bool quitRequested = false;
    } keys;

    struct Screen {                       // video_sdl.cpp: the screen's window and the choices for it
        SDL_Window* window = nullptr;
        int logicalWidth = 0, logicalHeight = 0;
        bool windowed = false;            // start in a window rather than full screen
        int display = -1;                 // the monitor; -1: the launcher's
        unsigned long foreign = 0;        // an X window to play inside; 0: our own
        // Kept here rather than read from SDL_WINDOW_FULLSCREEN: without a window manager
        // SDL 3 (under sdl2-compat) never sets that flag, and the show would never get its
        // window back.
        bool fullScreen = false;
        std::vector<uint16_t> frozen;     // NIVAFLARE_FREEZE_FRAME's frame
        std::string videoProblem, desktopProblem; // the texts SdlVideoProblem, SdlDesktopProblem return
    } screen;

    long long lastPresentNs = 0;          // frame_cap.cpp: 0, no present yet

    struct Present {                      // present_sdl.cpp: the path a frame takes to the window
        PresentKind kind = PRESENT_NONE;
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        PixelLayout layout;
        SDL_Surface* lastSurface = nullptr; // the surface the bars were painted into
        ScaledPresent scaled;
        long long presents = 0;
        bool stats = false;               // NIVAFLARE_PRESENT_STATS=1
        double opened = 0, reported = 0;  // monotonic seconds
        bool smooth = true;               // filter where the scale is not a whole number
        bool linearTexture = false;       // the texture's scale mode as last set
    } present;

    bool widenAvx2 = true;                // present_convert.cpp: the AVX2 widening allowed (tests turn it off)

    struct Bands {                        // present_bands_sdl.cpp: the picture in bands through MIT-SHM
        SDL_Window* sdlWindow = nullptr;
        Display* display = nullptr;
        Window window = 0;
        Visual* visual = nullptr;
        int depth = 0;
        GC gc = nullptr;
        unsigned long black = 0;
        XImage* image[2] = {};
        XShmSegmentInfo shm[2] = {};
        int width = 0, rows = 0;          // of the images
        int barsWidth = 0, barsHeight = 0; // the window size the bars were filled for; 0: due
        bool attachFailed = false;        // the server refused the last segment
    } bands;

    struct Probe {                        // present_probe.cpp: the child that asks GL
        pid_t child = -1;
        int answer = -1;                  // read end of the pipe
        int known = -1;                   // -1 not asked, 0 software or unknown, 1 hardware
    } probe;

    bool launcherVideo = false;           // window_sdl.cpp: the launcher holds SDL's video subsystem
    // window_sdl.cpp: NIVAFLARE_NOTES's lines last told, by (window, control)
    std::map<std::pair<int, int>, std::string> notesTold;

    struct Wayland {                      // native Wayland's own objects, made when first used
        std::shared_ptr<WaylandPresentState> present;
        std::shared_ptr<WaylandWindowLinks> windows;
    } wayland;
};

extern DesktopState desktop;

} // namespace kit
