// web_state.h -- the browser back end's state, all of it in one record: what its files
// keep from one call to the next, a part per file. Defined once (web_state.cpp) and seen
// only inside kit/web/; constant tables stay in their own files.
#pragma once
#include "kit/internal/backend.h"
#include "kit/internal/font_faces.h"
#include <cstdint>
#include <map>
#include <vector>

#define VOLUME_STEPS 10                   // + and - move a tenth of the way; the top is full volume

namespace kit {

struct WebState {
    struct Audio {                        // audio_web.cpp: the mix, its volume, play without a context
        bool open = false;
        bool silentChosen = false;        // SoundChooseSilent: never push to the page's context
        bool muted = false;
        int volumeStep = VOLUME_STEPS;
        double silentFrom = 0;            // when the mix without a context was last advanced
    } audio;

    struct Keys {                         // events_web.cpp: the key table
        bool down[KEY_COUNT] = {};        // live state, from the page's events
        bool pressed[KEY_COUNT] = {};     // went down since the last poll
        bool quitRequested = false;       // full screen left, or the page going away
    } keys;

    struct Fonts {                        // font_faces_web.cpp: the one sans face
        bool tried = false;               // opened (or given up on) once
        FT_Library library = nullptr;
        FT_Face primary = nullptr;
        std::map<FT_Face, int> pixels;    // each face's size as last set
    } fonts;

    struct Canvas {                       // present_web.cpp: the canvas's frames and their clock
        // The last pass in the canvas's bytes; the page reads it when it next draws, so it
        // stays where it is until the next pass is widened into it.
        std::vector<uint32_t> widened;
        double due = 0;                   // when the next pass is due; 0: no pass yet
        bool smooth = true;
        int frozenPass = -1;              // the pass the canvas holds, or -1
    } canvas;

    struct Launcher {                     // window_web.cpp: the launcher's picture for the page
        uintptr_t nextHandle = 1;
        std::vector<uint8_t> rgba;
    } launcher;
};

extern WebState web;

} // namespace kit
