// png_write.cpp -- PNG files of any size through libpng, row by row, with libpng's default
// compression: the writer for test pictures. (Frames take the fast writer, png_write_565.cpp.)
#include "kit/png_write.h"
#include "kit/internal/png_file.h"
#include <png.h>
#include <cerrno>
#include <csetjmp>
#include <cstdio>

namespace kit {

struct PngSink {
    FILE* file;
    int error;
};

static void SinkWrite(png_structp png, png_bytep data, size_t size)
{
    PngSink* sink = (PngSink*)png_get_io_ptr(png);
    if (std::fwrite(data, 1, size, sink->file) != size) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write");
    }
}

static void SinkFlush(png_structp png)
{
    PngSink* sink = (PngSink*)png_get_io_ptr(png);
    if (std::fflush(sink->file) != 0) {
        sink->error = errno ? errno : EIO;
        png_error(png, "flush");
    }
}

// libpng's own handlers print to stderr; the caller reports the failure instead.
static void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void QuietWarning(png_structp, png_const_charp) {}

bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height)
{
    FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f)
        return false;
    PngSink sink = {f, 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return PngFileFailed(f, path, sink.error ? sink.error : ENOMEM);
    }
    png_set_write_fn(png, &sink, SinkWrite, SinkFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, rgb + (size_t)y * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return PngFileClose(f, path);
}

} // namespace kit
