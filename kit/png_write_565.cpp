// png_write_565.cpp -- the fast PNG writer for 5-6-5 frames: the rows widened into one
// reused buffer, the whole picture deflated in one call by libdeflate, then the four
// chunks a PNG needs. zlib (libpng's only compressor) cost two to three times more per
// frame even at its fastest level, with larger files.
#include "kit/internal/png_file.h"
#include "kit/png_write.h"
#include <libdeflate.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace kit {

// libdeflate's fastest level, and no PNG filter: on the show's frames (painted scenes, flat
// sky, fireworks) both are faster and smaller than any filter tried, Sub, Up or per row.
#define FRAME_DEFLATE_LEVEL 1
#define FRAME_PNG_FILTER 0

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A buffer that grows and is never cleared: every byte used is written first.
struct Scratch {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    uint8_t* Hold(size_t n)
    {
        if (n > size) {
            bytes.reset(new (std::nothrow) uint8_t[n]);
            size = bytes ? n : 0;
        }
        return bytes.get();
    }
};

// Per thread, kept between frames: nothing is allocated or cleared per frame, nor cleared
// for the first.
struct FrameBuffers {
    std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor;
    Scratch rows, file;
};

static void Put32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Length, type, data (already in place after them), CRC of type and data.
static size_t Chunk(uint8_t* at, const char* type, size_t length)
{
    Put32(at, (uint32_t)length);
    std::memcpy(at + 4, type, 4);
    Put32(at + 8 + length, libdeflate_crc32(0, at + 4, length + 4));
    return length + 12;
}

bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height)
{
    static thread_local FrameBuffers buffers;
    FrameBuffers& b = buffers;
    if (!b.compressor)
        b.compressor.reset(libdeflate_alloc_compressor(FRAME_DEFLATE_LEVEL));
    size_t stride = (size_t)width * 3 + 1, size = stride * height;
    if (!b.compressor || width <= 0 || height <= 0 || width > 65535 || size > (1u << 30)) {
        errno = b.compressor ? EINVAL : ENOMEM;
        return false;
    }
    uint8_t* rows = b.rows.Hold(size);
    size_t bound = libdeflate_zlib_compress_bound(b.compressor.get(), size);
    uint8_t* at = b.file.Hold(8 + 25 + 12 + bound + 12);
    if (!rows || !at) {
        errno = ENOMEM;
        return false;
    }
    for (int y = 0; y < height; y++) {
        uint8_t* out = rows + stride * y;
        out[0] = FRAME_PNG_FILTER;
        Widen565Rows(pixels + (size_t)y * width, width, out + 1);
    }

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::memcpy(at, signature, 8);
    size_t used = 8;
    uint8_t* header = at + used + 8;
    Put32(header, (uint32_t)width);
    Put32(header + 4, (uint32_t)height);
    const uint8_t rest[5] = {8, 2, 0, 0, 0};   // 8 bits, RGB, deflate, filters per row, not interlaced
    std::memcpy(header + 8, rest, 5);
    used += Chunk(at + used, "IHDR", 13);
    size_t packed = libdeflate_zlib_compress(b.compressor.get(), rows, size, at + used + 8, bound);
    if (packed == 0) {
        errno = ENOMEM;
        return false;
    }
    used += Chunk(at + used, "IDAT", packed);
    used += Chunk(at + used, "IEND", 0);

    FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f)
        return false;
    if (std::fwrite(at, 1, used, f) != used)
        return PngFileFailed(f, path, errno ? errno : EIO);
    return PngFileClose(f, path);
}

} // namespace kit
