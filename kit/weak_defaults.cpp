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
__attribute__((weak)) void MixRender(int16_t* stereo, int frames) { std::memset(stereo, 0, sizeof(int16_t) * 2 * (size_t)frames); }
__attribute__((weak)) void SoundShutdown() {}
__attribute__((weak)) void MusicShutdown() {}
__attribute__((weak)) void QuadShutdown() {}
__attribute__((weak)) void VideoShutdown() {}
__attribute__((weak)) void WindowShutdown() {}
}
