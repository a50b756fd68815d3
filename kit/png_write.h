// png_write.h -- writing pictures as PNG files, for the kit's tools and tests (the show writes nothing).
#pragma once
#include <cstdint>
#include <string>

namespace kit {
bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height);   // 8-bit RGB rows
bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height); // 5-6-5, widened
void Widen565Rows(const uint16_t* pixels, size_t count, uint8_t* rgb);                  // 5-6-5 to 8-bit RGB
}
