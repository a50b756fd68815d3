// png_palette.cpp -- 8-bit palette PNG files through libpng, unfiltered and packed
// hard, as the pattern files are made.
#include "kit/png_palette.h"
#include "kit/internal/png_file.h"
#include <png.h>
#include <cerrno>
#include <csetjmp>
#include <cstdio>

namespace kit {

// Writes one-byte palette indices as a PNG, with libpng's output going through callbacks to a
// stdio stream. The callbacks share this record, which keeps the errno of a failed write. A libpng
// error jumps back into WritePngPalette, which frees libpng's structs and hands the stream and
// that cause to PngFileFailed.
struct PaletteSink {
    FILE* file;
    int error;
};

// Every write checked, so a full disk is reported with its cause and the cut file removed.
static void PaletteWrite(png_structp png, png_bytep data, size_t size)
{
    PaletteSink* sink = (PaletteSink*)png_get_io_ptr(png);
    if (std::fwrite(data, 1, size, sink->file) != size) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write");
    }
}

static void PaletteFlush(png_structp png)
{
    PaletteSink* sink = (PaletteSink*)png_get_io_ptr(png);
    if (std::fflush(sink->file) != 0) {
        sink->error = errno ? errno : EIO;
        png_error(png, "flush");
    }
}

// libpng's error handler must not return, so it jumps to the setjmp in WritePngPalette.
static void PaletteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void PaletteWarning(png_structp, png_const_charp) {}

bool WritePngPalette(const std::string& path, const uint8_t* indices, int width, int height,
                     const uint8_t* palette, int colours)
{
    // One byte can index at most 256 colours, which is also the size of entries below.
    if (width <= 0 || height <= 0 || colours <= 0 || colours > 256) {
        errno = EINVAL;
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f)
        return false;
    PaletteSink sink = {f, 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PaletteError, PaletteWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Entered when a struct could not be made, or later by the jump; without a recorded write
    // error the cause becomes ENOMEM.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return PngFileFailed(f, path, sink.error ? sink.error : ENOMEM);
    }
    png_set_write_fn(png, &sink, PaletteWrite, PaletteFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    // Three bytes per colour: entry 2 comes from palette bytes 6, 7 and 8.
    for (int i = 0; i < colours; i++)
        entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    png_set_PLTE(png, info, entries, colours);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Rows lie end to end without padding: at width 100, row 3 starts at index 300.
    for (int y = 0; y < height; y++)
        png_write_row(png, indices + (size_t)y * width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return PngFileClose(f, path);
}

} // namespace kit
