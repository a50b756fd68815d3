// startup.cpp -- the program's spine: first values, the service checks, the sounds and
// music, the launcher, the screen, the assets, the snowfall warm-up, the frame loop
// and the shutdown.
#include "assets/catalogue.h"
#include "common/screen.h"
#include "effects/burst_patterns.h"
#include "effects/fireworks.h"
#include "effects/snowfall.h"
#include "kit/kit.h"
#include "show/compose.h"
#include "show/fps_overlay.h"
#include "show/midnight.h"
#include "show/options.h"
#include "show/scenes.h"
#include "show/settings.h"
#include "show/show.h"
#include "show/state.h"
#include <cerrno>
#include <cstdio>
#include <string>

#define LAUNCHER_WINDOW  0
#define CONTROL_START    1
#define SCREEN_DEPTH     16
#define WARM_UP_STEPS    501
#define LAUNCHER_WIDTH   180
#define LAUNCHER_HEIGHT  170
#define NOTE_HEIGHT      16


static void SetFirstValues()
{
    sparkBlendSource = BLEND_ONE;
    sparkBlendDest = BLEND_ONE;
    snowLevel = 1.0f;
    fadeLevel = 255.0f;
    SceneId = SCENE_SNOWFALL;
    titleText = "Nivaflare 2oo6";
    fpsIntervalStart = GetTickCount();
    yearText = DateFormat("%yyyy", DateNow());
    corkX = 594;
    corkY = 256;
    corkSize = 64;
}

static void CreateLists()
{
    for (int i = 0; i < SNOWFLAKE_COUNT; i++) {
        SnowflakeAppend();
        SnowflakeRespawn();
    }
    for (int i = 0; i < ROCKET_COUNT; i++) {
        RocketAppend();
        RocketArm();
    }
}

// The services the show cannot run without; false after the message of the first
// that fails.
static bool CheckServices()
{
    if (!VideoInit() || !KeyboardInit() || !MouseInit()) {
        MessageShow("Error", "Can't open DirectX 7 Or later", 0);
        return false;
    }
    if (!QuadInit()) {
        MessageShow("Error", "Direct3D system can't be initialized correctly", 0);
        return false;
    }
    if (!SoundInit()) {
        MessageShow("Error", "Can't open DirectX or Sound Card is not present", 0);
        return false;
    }
    return true;
}

static void LoadSounds()
{
    MusicInit();
    MusicLoadFile(MUSIC_SOUNDTRACK, "music.xm");
    SoundLoadFile(0, "bang.ogg");
    SoundLoadFile(3, "silbido.ogg");
    SoundLoadFile(1, "bang.ogg");
    SoundLoadFile(4, "silbido.ogg");
    SoundLoadFile(2, "bang.ogg");
    SoundLoadFile(5, "silbido.ogg");
    SoundLoadFile(SOUND_POP, "bang1.ogg");
}

// True when the user pressed START; false when the launcher was closed or could
// not be opened.
static bool RunLauncher()
{
    // Composing, the greeting's rows go below the credits and the rest moves down; each
    // note adds a row below the contact line.
    const int grow = showOptions.compose ? COMPOSE_HEIGHT : 0;
    int height = LAUNCHER_HEIGHT + grow + NOTE_HEIGHT * (int)launcherNotes.size();
    int opened = WindowOpen(LAUNCHER_WINDOW, 0, 0, LAUNCHER_WIDTH, height, WINDOW_FLAGS_LAUNCHER, titleText.c_str());
    uintptr_t handle = WindowHandle(LAUNCHER_WINDOW);
    WindowUseForControls(handle);
    if (!opened || !handle)
        return false;
    std::string contact = std::string("mailto: ") + CONTACT_ADDRESS;
    ControlAddButton(CONTROL_START, 60, 115 + grow, 60, 20, "START", CONTROL_BUTTON_TOGGLE);
    ControlAddLabel(2, 0, 8, LAUNCHER_WIDTH, 16, titleText.c_str(), CONTROL_LABEL_CENTRED);
    ControlAddLabel(3, 0, 40, LAUNCHER_WIDTH, 16, "Orvane - Graphics, Idea", CONTROL_LABEL_CENTRED);
    ControlAddLabel(4, 0, 60, LAUNCHER_WIDTH, 16, "Tessik - Code, Idea, add Graphics", CONTROL_LABEL_CENTRED);
    ControlAddLabel(5, 0, 80, LAUNCHER_WIDTH, 16, "Brumel - Music", CONTROL_LABEL_CENTRED);
    ControlAddLabel(6, 0, 150 + grow, LAUNCHER_WIDTH, 16, contact.c_str(), CONTROL_LABEL_CENTRED);
    for (size_t k = 0; k < launcherNotes.size(); k++)
        ControlAddLabel(7 + (int)k, 0, LAUNCHER_HEIGHT - 2 + grow + NOTE_HEIGHT * (int)k, LAUNCHER_WIDTH, NOTE_HEIGHT,
                        launcherNotes[k].c_str(), CONTROL_LABEL_CENTRED);
    if (showOptions.compose) {
        AddComposeControls();
        return RunComposeLauncher();
    }

    int lastControl = 0;
    for (;;) {
        int event = WindowWaitEvent();
        if (event == EVENT_CONTROL)
            lastControl = WindowEventControl();
        if (event == EVENT_CLOSE || lastControl == CONTROL_START)
            break;
    }
    return lastControl == CONTROL_START;
}

static void FrameLoop()
{
    for (;;) {
        VideoPresent();
        KeyboardPoll();
        MousePoll();
        if (midnightMode)
            MidnightClockStep();
        RunScene();
        if (midnightMode)
            MidnightCountdownStep();
        FpsOverlayStep();
        if (KeyboardHeld(KEY_ESCAPE))
            break;
    }
}

static void RunShow()
{
    if (!VideoOpenScreen(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH, titleText.c_str())) {
        std::string text = "Could not open " + std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x" +
                           std::to_string(SCREEN_DEPTH) + "screen";
        MessageBoxA(nullptr, text.c_str(), titleText.c_str(), MB_ICONINFORMATION);
        return;
    }
    VideoSetFrameCap(FRAMES_PER_SECOND);
    LoadAssets();
    for (int i = 0; i < WARM_UP_STEPS; i++)
        SnowfallStep();
    VideoClear(0, 0, 0);
    MusicPlay(MUSIC_SOUNDTRACK);
    if (midnightMode) {
        std::string notice = MidnightBegin();
        if (!notice.empty())
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, notice.c_str());
    }
    FrameLoop();
}

int ShowMain()
{
    ResetShowState();
    SetFirstValues();
    // The tables start zero-filled (ResetShowState); the generator is reseeded before
    // any effect draws, so every run shows the same snow and fireworks.
    RandomReseed(0);
    CreateLists();
    if (CheckServices()) {
        LoadSounds();
        // A screensaver plays at once, in the window it was given.
        if (ScreensaverMode(showOptions) || RunLauncher())
            RunShow();
    }
    KitShutdown();
    return 0;
}
