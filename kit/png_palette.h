// png_palette.h -- writing 8-bit palette PNG files, the format of the pattern files.
#pragma once
#include <cstdint>
#include <string>

namespace kit {
// Rows of palette indices; `palette` holds `colours` RGB triples. No transparency.
bool WritePngPalette(const std::string& path, const uint8_t* indices, int width, int height,
                     const uint8_t* palette, int colours);
}
