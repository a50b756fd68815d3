// png_write.cpp -- PNG files through libpng, 8-bit RGB, non-interlaced.
#include "kit/png_write.h"
#include "kit/internal.h"
#include <png.h>
#include <cstdio>
#include <vector>

namespace kit {

void Widen565Rows(const uint16_t* pixels, size_t count, uint8_t* rgb)
{
    for (size_t i = 0; i < count; i++) {
        uint32_t c = Widen565(pixels[i]);
        rgb[i * 3] = (uint8_t)(c & 255);
        rgb[i * 3 + 1] = (uint8_t)((c >> 8) & 255);
        rgb[i * 3 + 2] = (uint8_t)((c >> 16) & 255);
    }
}

// Writes rows fetched one at a time, so a 5-6-5 picture needs no full RGB copy.
template <typename RowOf>
static bool WritePng(const std::string& path, int width, int height, RowOf rowOf)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, rowOf(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height)
{
    return WritePng(path, width, height, [&](int y) { return rgb + (size_t)y * width * 3; });
}

bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height)
{
    std::vector<uint8_t> row((size_t)width * 3);
    return WritePng(path, width, height, [&](int y) {
        Widen565Rows(pixels + (size_t)y * width, (size_t)width, row.data());
        return row.data();
    });
}

} // namespace kit
