// png_write.h -- writing pictures as PNG files, for the kit's tools and tests (the show writes nothing).
// Every writer returns false with errno telling why, and leaves no cut file behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {
// ---- PNG files: 8-bit RGB, non-interlaced ----
bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height);   // any size, well compressed
bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height); // 5-6-5 widened; fast, for frames

// ---- 5-6-5 to 8-bit, each channel's top bits repeated into its low ones ----
void Widen565Rows(const uint16_t* pixels, size_t count, uint8_t* rgb);                  // R, G, B bytes
void Widen565RowsBgr(const uint16_t* pixels, size_t count, uint8_t* bgr);               // B, G, R bytes
}
