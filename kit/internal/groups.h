// groups.h -- what the kit's groups share among themselves; not for the show.
#pragma once
#include "kit/frame_rate.h"
#include "kit/offscreen.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// ---- Mode (core.cpp): the first part of the groups' record (kit_state.h) ----
struct KitMode {
    OffscreenOptions offscreen;           // valid while active; read by the offscreen back end and the trace
    bool active = false;                  // offscreen mode on: Backend() is the offscreen table
    bool tracing = false;                 // offscreen.onTrace is set
    int presents = 0;                     // presents so far (FrameNumber)
};
bool Failing(unsigned failBit);           // offscreen mode asked this service to fail
void CountPresent();                      // called by VideoPresent first thing

// ---- Messages (message.cpp) ----
// Why the service start that just failed did (the back end's own words, SDL's error); the
// next message's line on standard error carries it beside the show's text.
void NoteServiceFailure(const std::string& why);
std::string TakeServiceFailure();         // "" when none is pending; cleared

// ---- Data files (file_read.cpp) ----
// Reads a whole regular file of 1..maxBytes bytes; false, and `out` empty, when it is
// missing, not a regular file (FIFO, device, folder), unreadable, empty or larger.
// A relative path is looked for in the data folder (KitSetDataFolder).
bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<unsigned char>* out);
// Tells the program (once a file, through its reporter) that a data file there was left out, and why.
void WarnSkippedDataFile(const char* path, const std::string& why);
// The same test alone, for files a library opens by name itself (the font).
bool IsRegularFile(const char* path);

// ---- 5-6-5 pixels ----
inline uint16_t Pack565(int r, int g, int b)
{
    return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3));
}
inline uint32_t Widen565(uint16_t p)       // 0x00BBGGRR, top bits repeated
{
    uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (b << 16) | (g << 8) | r;
}

// ---- The back buffer (video.cpp) ----
struct Surface {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;         // width * height, rows top to bottom
};
Surface* Screen();                        // nullptr before VideoOpenScreen

// ---- Sprite store (sprite.cpp) ----
struct Sprite {
    int width = 0, height = 0, mode = 0;
    uint16_t key = 0;                     // key colour in 5-6-5 (black at load)
    uint32_t version = 0;                 // changes whenever pixels or key change (quad caches watch it)
    std::vector<uint16_t> pixels;
};
Sprite* SpriteSlot(int n);                // nullptr for an empty or out-of-range slot
Sprite* SpriteCreate(int n, int width, int height, int mode); // a new black sprite in slot n (tests, canvas)

// ---- Image decoding (decode.cpp) ----
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;             // width * height * 3, rows top to bottom
};
// A picture may be as large as the sprites' whole pixel budget, in any shape; one side
// is capped only so that a row stays a sane buffer.
#define IMAGE_MAX_PIXELS (96L << 20)
#define IMAGE_MAX_SIDE 65535
// The decoders hand their rows to a sink. It hears the size as soon as the header is
// read and may refuse it, before anything is allocated for the picture.
struct ImageSink {
    virtual ~ImageSink() = default;
    virtual bool Begin(int width, int height) = 0;      // false refuses the picture
    virtual void PutRow(int y, const uint8_t* rgb) = 0; // row y, 8-bit RGB, any order
    virtual void GetRow(int y, uint8_t* rgb) = 0;       // row y as put so far (interlaced passes)
};
bool DecodeImageRows(const uint8_t* data, size_t size, ImageSink* sink); // PNG or JPEG by signature; false on any fault
bool DecodeImage(const uint8_t* data, size_t size, Image* out); // the same into one RGB picture of at most IMAGE_MAX_PIXELS

// ---- UTF-8 (utf8.cpp) ----
bool Utf8Decode(const unsigned char*& s, const unsigned char* end, uint32_t* out); // one character, s moved past it; false on anything malformed

// ---- Text (font.cpp, on the faces of font_faces.cpp): grey glyphs in the desktop's sans font ----
#define FONT_DEFAULT_PIXELS 13            // the drawing target's default font size
int  FontTextWidth(const char* text, int pixelSize);
int  FontLineHeight(int pixelSize);
// Draws text with its top-left at (x, y) into a 5-6-5 surface, clipped; an opaque
// paper box of the text's extent first when `opaque`. Returns the width drawn.
// Colours are 0x00RRGGBB; text is UTF-8 (a stray byte reads as Latin-1).
int  FontDrawText(uint16_t* pixels, int width, int height, int x, int y, const char* text,
                  int pixelSize, uint32_t inkRgb, uint32_t paperRgb, bool opaque);
// The same into 8-bit RGB (the launcher window draws in 24-bit).
int  FontDrawTextRgb(uint8_t* rgb, int width, int height, int x, int y, const char* text,
                     int pixelSize, uint32_t inkRgb);

// ---- The mix (mixer.cpp) ----
#define MIX_RATE 44100
#define MIX_FRAMES_PER_PRESENT (MIX_RATE / FRAMES_PER_SECOND) // 588: a frame of sound offscreen
static_assert(MIX_RATE % FRAMES_PER_SECOND == 0, "a frame holds a whole number of samples");
void MixRender(int16_t* stereo, int frames); // every voice and the music, interleaved L R

// ---- Long loads (events_busy.cpp) ----
void KeepEventsFlowing();                 // the back end's events pumped, at most every 40 ms

// ---- Shutdown of each group (called by KitShutdown, in this order) ----
void SoundShutdown();
void MusicShutdown();
void InputShutdown();
void QuadShutdown();
void VideoShutdown();                     // sprites too
void WindowShutdown();

} // namespace kit
