// weak_defaults.cpp -- stand-ins for the kit's shared internals while their groups
// are still being written; each real definition overrides its stand-in at link time.
#include "kit/internal.h"
#include <cstring>

namespace kit {
__attribute__((weak)) Surface* Screen() { return nullptr; }
__attribute__((weak)) Sprite* SpriteSlot(int) { return nullptr; }
__attribute__((weak)) Sprite* SpriteCreate(int, int, int, int) { return nullptr; }
__attribute__((weak)) bool DecodeImage(const uint8_t*, size_t, Image*) { return false; }
__attribute__((weak)) int FontTextWidth(const char*, int) { return 0; }
__attribute__((weak)) int FontLineHeight(int) { return 0; }
__attribute__((weak)) int FontDrawText(uint16_t*, int, int, int, int, const char*, int, uint32_t, uint32_t, bool) { return 0; }
__attribute__((weak)) int FontDrawTextRgb(uint8_t*, int, int, int, int, const char*, int, uint32_t) { return 0; }
// Silence has to be written, since the caller's buffer would otherwise keep its old samples. A
// frame is two 16-bit values, so 512 frames clear 2048 bytes; frames must not be negative, as the
// cast would make it huge.
__attribute__((weak)) void MixRender(int16_t* stereo, int frames) { std::memset(stereo, 0, sizeof(int16_t) * 2 * (size_t)frames); }
__attribute__((weak)) void SoundShutdown() {}
__attribute__((weak)) void MusicShutdown() {}
__attribute__((weak)) void QuadShutdown() {}
__attribute__((weak)) void VideoShutdown() {}
__attribute__((weak)) void WindowShutdown() {}
}

// Public operations, until their groups land.
#include "kit/kit.h"
#define WEAK __attribute__((weak))
WEAK int VideoInit() { return 0; }
WEAK int VideoOpenScreen(int, int, int, const char*) { return 0; }
WEAK void VideoSetFrameCap(int) {}
// Counts the pass as the real present does first, so pass numbers advance with no screen.
WEAK void VideoPresent() { kit::CountPresent(); }
WEAK void VideoClear(int, int, int) {}
WEAK int SpriteLoadMemory(int, const void*, size_t, int) { return 0; }
WEAK int SpriteLoadFile(int, const char*, int) { return 0; }
WEAK void SpriteSetKeyColour(int, int, int, int) {}
WEAK void SpriteDraw(int, int, int) {}
WEAK void SpriteDrawKeyed(int, int, int) {}
// Agrees with the loaders above: a failed load leaves an empty slot, whose size is 0.
WEAK int SpriteWidthOf(int) { return 0; }
WEAK int SpriteHeightOf(int) { return 0; }
WEAK int QuadInit() { return 0; }
WEAK int QuadCreate(int, int) { return 0; }
WEAK void QuadSetFiltering(int) {}
WEAK void QuadBegin() {}
WEAK void QuadEnd() {}
WEAK void QuadSetBlend(int, int) {}
WEAK void QuadSetSize(int, int, int) {}
WEAK void QuadDraw(int, int, int, int) {}
WEAK int CanvasOfScreen() { return 0; }
WEAK int CanvasOfSprite(int) { return 0; }
WEAK int CanvasBegin(int) { return 0; }
WEAK void CanvasEnd() {}
WEAK void CanvasSetMode(int) {}
WEAK void CanvasSetPaper(int, int, int) {}
WEAK void CanvasSetInk(int, int, int) {}
WEAK void CanvasMoveTo(int, int) {}
WEAK void CanvasText(const char*) {}
WEAK uint32_t CanvasPixel(int, int) { return 0; }
WEAK int SoundInit() { return 0; }
WEAK int SoundLoadFile(int, const char*) { return 0; }
WEAK void SoundPlay(int) {}
WEAK void SoundStop(int) {}
WEAK void SoundSetFrequency(int, int) {}
WEAK void SoundSetPan(int, int) {}
WEAK int MusicInit() { return 0; }
WEAK int MusicLoadFile(int, const char*) { return 0; }
WEAK void MusicPlay(int) {}
WEAK int WindowOpen(int, int, int, int, int, int, const char*) { return 0; }
WEAK uintptr_t WindowHandle(int) { return 0; }
WEAK void WindowUseForControls(uintptr_t) {}
WEAK int ControlAddLabel(int, int, int, int, int, const char*, int) { return 0; }
WEAK int ControlAddButton(int, int, int, int, int, const char*, int) { return 0; }
// Returns at once instead of blocking, with the same value on each call.
WEAK int WindowWaitEvent() { return 16; }
WEAK int WindowEventControl() { return 0; }
WEAK void MessageShow(const char*, const char*, int) {}
WEAK int MessageBoxA(void*, const char*, const char*, unsigned) { return 1; }
// The clock stands still: two readings always differ by 0.
WEAK uint32_t GetTickCount() { return 0; }
