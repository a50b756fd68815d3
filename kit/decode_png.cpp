// decode_png.cpp -- PNG from memory through libpng, into 8-bit RGB rows.
//
// Every PNG kind comes out as 8-bit RGB: palettes and low-depth grey are
// expanded, 16-bit samples keep their high byte, grey is copied to all three
// channels. Pictures have no alpha here: an alpha channel is stripped and the
// tRNS chunk is ignored, so a transparent pixel keeps the colour stored under
// it. No gamma correction. The file must be whole, up to its IEND chunk; a bad
// critical-chunk CRC, bad zlib data, a palette index past the palette or a
// short file all fail, silently.
#include "kit/internal.h"
#include <csetjmp>
#include <cstring>
#include <png.h>

namespace kit {

namespace {

#define DEFLATE_MAX_RATIO 1032

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep dest, size_t length)
{
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->pos)
        png_error(png, "truncated");       // longjmps; never returns
    std::memcpy(dest, reader->data + reader->pos, length);
    reader->pos += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The part that may longjmp: no C++ objects with destructors live in here;
// `image`, `rows` and `indices` belong to the caller.
bool ReadPng(png_structp png, png_infop info, Image* image, png_bytep* rows, std::vector<uint8_t>* indices)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        return false;
    // Deflate expands at most about 1032 to 1, so a header claiming more pixels than
    // the rest of the file could hold is refused before the picture is allocated.
    const MemoryReader* reader = static_cast<const MemoryReader*>(png_get_io_ptr(png));
    uint64_t packedBits = (uint64_t)width * png_get_channels(png, info) * (unsigned)depth;
    if ((packedBits + 7) / 8 * height / DEFLATE_MAX_RATIO > reader->size - reader->pos)
        return false;

    // Palette pictures are read as one index byte per pixel and looked up
    // here, so that an index past the palette is caught and tRNS never applies.
    bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    png_colorp entries = nullptr;
    int entryCount = 0;
    if (palette && !png_get_PLTE(png, info, &entries, &entryCount))
        return false;
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t pixelBytes = palette ? 1 : 3;
    if (png_get_channels(png, info) != pixelBytes || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != (size_t)width * pixelBytes)
        return false;

    image->width = (int)width;
    image->height = (int)height;
    image->rgb.resize((size_t)width * height * 3);
    uint8_t* target = image->rgb.data();
    if (palette) {
        indices->resize((size_t)width * height);
        target = indices->data();
    }
    for (png_uint_32 y = 0; y < height; y++)
        rows[y] = target + (size_t)y * width * pixelBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    if (palette) {
        uint8_t* out = image->rgb.data();
        for (uint8_t index : *indices) {
            if (index >= entryCount)
                return false;
            *out++ = entries[index].red;
            *out++ = entries[index].green;
            *out++ = entries[index].blue;
        }
    }
    return true;
}

// libpng allocates a text or profile chunk's claimed length before reading it, so a
// few bytes claiming a gigabyte would cost a gigabyte. Every chunk must lie within
// the data, up to IEND, before libpng sees any of it.
bool ChunksLieWithinTheData(const uint8_t* data, size_t size)
{
    size_t at = 8;                         // past the signature
    while (size - at >= 12) {
        uint32_t length = (uint32_t)data[at] << 24 | (uint32_t)data[at + 1] << 16 | (uint32_t)data[at + 2] << 8 | data[at + 3];
        if (length > size - at - 12)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + (size_t)length;
    }
    return false;
}

} // namespace

bool DecodePng(const uint8_t* data, size_t size, Image* out)
{
    if (size < 8 || !ChunksLieWithinTheData(data, size))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader = {data, size, 0};
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);

    Image image;
    // Row pointers live outside ReadPng so a longjmp cannot leak them.
    std::vector<png_bytep> rows(IMAGE_MAX_SIDE);
    std::vector<uint8_t> indices;
    bool ok = ReadPng(png, info, &image, rows.data(), &indices);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return false;
    *out = std::move(image);
    return true;
}

} // namespace kit
