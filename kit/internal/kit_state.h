// kit_state.h -- the groups' state, all of it in one record: what the group files keep
// from one call to the next, a part per file, the kit's mode first. Defined once
// (kit_state.cpp) and seen only inside kit/; constant tables stay in their own files, and
// so does the PNG frame writer's per-thread scratch (png_write_565.cpp).
//
// The record is built by kit_state.cpp's static initialiser (its maps cannot be built at
// compile time), so no static initialiser may call the kit: none does, and the sanitizer
// run's strict initialisation-order check would report one that did.
#pragma once
#include "kit/canvas.h"
#include "kit/internal/backend.h"
#include "kit/internal/font_faces.h"
#include "kit/internal/groups.h"
#include "kit/internal/launcher.h"
#include "kit/internal/limiter.h"
#include "kit/quad.h"
#include "kit/text.h"
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct openmpt_module;                    // libopenmpt's, held by the music part

namespace kit {

#define QUAD_MEMO 4                       // scaled copies a quad remembers (a burst spark is drawn at four sizes in turn)

struct KitState {
    KitMode mode;                         // core.cpp: offscreen or not, the trace, the present counter

    struct Canvas {                       // canvas.cpp: the drawing target and its pen
        bool drawing = false;
        std::shared_ptr<Sprite> sprite;   // the target while drawing on a sprite
        int mode = CANVAS_MODE_OPAQUE;
        uint32_t ink = 0xFFFFFF, paper = 0; // 0x00RRGGBB
        int x = 0, y = 0;
    } canvas;

    std::chrono::steady_clock::time_point lastBusyPump; // events_busy.cpp: the last pump during a long load

    struct Files {                        // file_read.cpp: where data files are, who hears of a skipped one
        std::string dataFolder;           // where bare data file names are looked for; empty: here
        void (*skippedReporter)(const char* path, const char* why) = nullptr;
        std::set<std::string> warned;     // the paths already reported
    } files;

    struct Font {                         // font.cpp: grey glyphs, per pixel size and character
        struct Glyph {
            int left = 0, top = 0;        // bitmap offset from the pen on the baseline, pixels (top upwards)
            int width = 0, rows = 0;
            int advance = 0;              // pixels
            std::vector<uint8_t> coverage; // width * rows, 0..255
        };
        struct SizeCache {
            int ascender = 0, descender = 0; // pixels above and below (descender <= 0) the baseline
            std::map<uint32_t, Glyph> glyphs;
        };
        std::map<int, SizeCache> sizes;   // by pixel size, metrics of the primary face
    } font;

    struct Faces {                        // font_faces.cpp: FreeType and fontconfig's faces (the browser keeps its own)
        bool tried = false;
        FT_Library library = nullptr;
        FT_Face primary = nullptr;
        std::map<std::string, FT_Face> byFile;   // file + "#" + index -> face; nullptr: it would not open
        std::map<uint32_t, FT_Face> byCharacter; // the fallback chosen for a character; nullptr: none has it
        std::map<FT_Face, int> pixels;    // each face's size as last set
    } faces;

    struct Input {                        // input.cpp: the keyboard's snapshot
        bool keyboardOpen = false;
        bool snapshot[KEY_COUNT] = {};    // as of the last KeyboardPoll
        bool seenDown[KEY_COUNT] = {};    // KeyboardReleased saw the key down
    } input;

    struct Message {                      // message.cpp: where boxes go, how many, why a service failed
        bool toStandardError = false;
        int shown = 0;
        std::string serviceFailure;
    } message;

    struct Mixer {                        // mixer.cpp: the sound slots' voices and the output stage
        struct Voice {
            std::vector<int16_t> pcm;     // interleaved when stereo
            int channels = 1;             // 1 or 2
            int ownRate = MIX_RATE;       // Hz, the recording's rate
            int rate = MIX_RATE;          // Hz, the playback rate
            int pan = 0;
            float gainLeft = 1, gainRight = 1;
            bool playing = false;
            uint64_t position = 0;        // 32.32 source frames
            size_t Frames() const { return pcm.size() / (size_t)channels; }
        };
        std::map<int, Voice> voices;      // touched only with the audio lock held
        LimiterState limiter;             // the output stage's gain, carried from one mix to the next
    } mixer;

    struct Music {                        // music.cpp: the loaded modules
        std::map<int, ::openmpt_module*> modules; // changed only with the audio lock held
        ::openmpt_module* playing = nullptr; // the module MixRender renders, or none
    } music;

    struct Quads {                        // quad.cpp: the quads and the cache of their scaled samples
        struct ScaledKey {
            const Sprite* texture;
            uint32_t version;
            int width, height;
            bool bilinear;
            bool operator==(const ScaledKey& o) const
            {
                return texture == o.texture && version == o.version && width == o.width && height == o.height &&
                       bilinear == o.bilinear;
            }
        };
        struct ScaledKeyHash {
            size_t operator()(const ScaledKey& k) const
            {
                uint64_t h = (k.version ^ (uint64_t)(uintptr_t)k.texture) * 0x9E3779B97F4A7C15ull;
                h ^= ((uint64_t)(uint32_t)k.width << 32 | (uint32_t)k.height) * 0xC2B2AE3D27D4EB4Full;
                return (size_t)(h ^ (h >> 29) ^ (uint64_t)k.bilinear);
            }
        };
        struct Scaled {
            std::vector<uint16_t> colour, mask; // width * height samples (quad_raster.h)
            uint64_t lastUse = 0;
            bool opaqueBlack = false;     // every sample black and opaque: blending only scales the screen
            int left = 0, top = 0, right = 0, bottom = 0; // the samples with their mask set lie inside; none when empty
        };
        // A quad remembers the last few scaled copies it drew with, valid while the cache
        // has dropped nothing since.
        struct Quad {
            bool used = false;
            std::shared_ptr<Sprite> texture;
            int width = 0, height = 0;
            struct Memo {
                ScaledKey key{};
                Scaled* scaled = nullptr;
                uint64_t generation = 0;
            } memo[QUAD_MEMO];
            int memoNext = 0;
            int memoHit = 0;              // the last memo that matched: sizes come round in turn, so the next is tried first
        };
        std::vector<Quad> direct;         // quads 0 .. QUAD_DIRECT_SLOTS - 1, grown on demand
        std::unordered_map<int, Quad> others; // the rest
        uint64_t generation = 1;          // changes whenever cache entries are dropped
        std::unordered_map<ScaledKey, Scaled, ScaledKeyHash> cache;
        size_t cacheBytes = 0;
        uint64_t useClock = 0;
        bool bilinear = false;
        int source = BLEND_SRC_ALPHA, dest = BLEND_INV_SRC_ALPHA;
    } quad;

    bool blendAvx2 = true;                // quad_fast.cpp: the AVX2 blend allowed where the processor has it (tests turn it off)

    struct Generator {                    // random.cpp: xoshiro128**'s state
        uint32_t state[4] = {};
        bool seeded = false;
    } generator;

    struct Sprites {                      // sprite.cpp: the slots, shared with the quads made from them
        std::unordered_map<int, std::shared_ptr<Sprite>> slots;
        uint32_t lastVersion = 0;
    } sprites;

    struct Text {                         // text.cpp: one-bit glyphs, rendered once per em and character
        struct Glyph {
            bool loaded = false;          // a face drew it (the pen moves by advance)
            int left = 0, top = 0, width = 0, rows = 0, advance = 0;
            std::vector<uint8_t> bits;    // width * rows, 0/1; empty when not a one-bit bitmap
            TextGlyphInk ink;
        };
        std::map<std::pair<int, uint32_t>, Glyph> glyphs; // (em, character)
    } text;

    struct Video {                        // video.cpp: the screen's back buffer
        bool initialised = false;         // VideoInit succeeded
        bool open = false;                // VideoOpenScreen succeeded
        int frameCap = 0;                 // frames per second; 0: no cap
        Surface screen;
    } video;

    struct Launcher {                     // window.cpp: the launcher's windows and their events
        std::map<int, LauncherWindow> windows; // by id
        uintptr_t controlTarget = 0;      // WindowUseForControls
        std::deque<std::pair<int, int>> pending; // (kit event, control id) not yet returned
        int lastControl = 0;              // WindowEventControl
    } launcher;

    struct Icon {                         // window.cpp: WindowSetIcon's, the program's, for the life of the process
        const void* png = nullptr;
        size_t size = 0;
    } icon;
};

extern KitState groups;

} // namespace kit
