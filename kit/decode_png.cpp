// decode_png.cpp -- PNG from memory through libpng, row by row into 8-bit RGB.
//
// Every PNG kind comes out as 8-bit RGB: palettes and low-depth grey are
// expanded, 16-bit samples keep their high byte, grey is copied to all three
// channels. Pictures have no alpha here: an alpha channel is stripped and the
// tRNS chunk is ignored, so a transparent pixel keeps the colour stored under
// it. No gamma correction. The file must be whole, up to its IEND chunk; a bad
// critical-chunk CRC, bad zlib data, a palette index past the palette or a
// short file all fail, silently.
#include "kit/internal/groups.h"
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

// Buffers that must outlive a longjmp out of ReadPng: they belong to the caller.
struct PngBuffers {
    std::vector<uint8_t> row;             // one row of RGB
    std::vector<uint8_t> indices;         // palette indices: one row, or the whole picture if interlaced
};

// Looks row `indexRow`'s palette indices up into RGB; false on an index past the palette.
bool LookUp(const uint8_t* indexRow, png_uint_32 width, png_colorp entries, int entryCount, uint8_t* rgb)
{
    for (png_uint_32 x = 0; x < width; x++) {
        uint8_t index = indexRow[x];
        if (index >= entryCount)
            return false;
        *rgb++ = entries[index].red;
        *rgb++ = entries[index].green;
        *rgb++ = entries[index].blue;
    }
    return true;
}

// The part that may longjmp: no C++ objects with destructors live in here.
bool ReadPng(png_structp png, png_infop info, ImageSink* sink, PngBuffers* buffers)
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
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t pixelBytes = palette ? 1 : 3;
    if (png_get_channels(png, info) != pixelBytes || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != (size_t)width * pixelBytes)
        return false;
    // The size is known and believable: the sink may still refuse it, before any row.
    if (!sink->Begin((int)width, (int)height))
        return false;

    bool interlaced = passes > 1;
    uint8_t* rgb = nullptr;
    buffers->row.resize((size_t)width * 3);
    rgb = buffers->row.data();
    if (palette)
        buffers->indices.resize((size_t)width * (interlaced ? height : 1));
    for (int pass = 0; pass < passes; pass++) {
        for (png_uint_32 y = 0; y < height; y++) {
            bool inPass = !interlaced || PNG_ROW_IN_INTERLACE_PASS(y, pass);
            if (palette) {
                uint8_t* indexRow = buffers->indices.data() + (interlaced ? (size_t)y * width : 0);
                png_read_row(png, indexRow, nullptr);
                if (!interlaced) {
                    if (!LookUp(indexRow, width, entries, entryCount, rgb))
                        return false;
                    sink->PutRow((int)y, rgb);
                }
                continue;
            }
            // An interlaced pass fills some pixels of its rows and leaves the others as
            // the earlier passes left them: the row is fetched back from the sink first.
            if (interlaced && inPass && pass > 0)
                sink->GetRow((int)y, rgb);
            png_read_row(png, rgb, nullptr);
            if (inPass)
                sink->PutRow((int)y, rgb);
        }
    }
    png_read_end(png, nullptr);

    if (palette && interlaced)
        for (png_uint_32 y = 0; y < height; y++) {
            if (!LookUp(buffers->indices.data() + (size_t)y * width, width, entries, entryCount, rgb))
                return false;
            sink->PutRow((int)y, rgb);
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

bool DecodePng(const uint8_t* data, size_t size, ImageSink* sink)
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

    PngBuffers buffers;                   // outside ReadPng, so a longjmp cannot leak them
    bool ok = ReadPng(png, info, sink, &buffers);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

} // namespace kit
