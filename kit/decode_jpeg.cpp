// decode_jpeg.cpp -- JPEG from memory through the libjpeg API, into 8-bit RGB rows.
//
// Baseline and progressive; YCbCr, RGB and grey come out through the library's
// own RGB conversion (accurate integer IDCT, smooth upsampling: the library's
// defaults). CMYK and YCCK files are read as CMYK and turned into RGB here:
// R = (255 - C) (255 - K) / 255 and so on, with the samples of a file carrying
// an Adobe marker taken as inverted (stored as 255 - ink), as such files are
// written. Errors never print. The library only warns when data is missing or
// corrupt and pads the picture with grey; such a picture is incomplete, so a
// decode that raised one of those warnings fails.
#include "kit/internal.h"
#include <csetjmp>
#include <cstdio>
#include <vector>
#include <jpeglib.h>
#include <jerror.h>

namespace kit {

namespace {

#define JPEG_MAX_SCANS 1000               // a progressive file asking for more is hostile
#define JPEG_MAX_WORKING_BYTES (128L << 20) // the library's own buffers: a progressive picture's
                                          // coefficients take 2 to 6 bytes a pixel

struct ErrorManager {
    jpeg_error_mgr base;                  // first, so the library's pointer is ours
    jmp_buf escape;
    bool dataWarning;                     // missing or corrupt data seen
};

[[noreturn]] void OnErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

void OnOutputMessage(j_common_ptr) {}

void OnEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;                           // trace messages
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    switch (err->base.msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
        err->dataWarning = true;
        OnErrorExit(cinfo);               // the decode fails anyway: stop before decoding on
        break;
    default:
        break;                            // harmless: unknown JFIF revision, stray bytes, ICC
    }
}

void OnProgress(j_common_ptr cinfo)
{
    j_decompress_ptr dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > JPEG_MAX_SCANS)
        OnErrorExit(cinfo);
}

inline uint8_t Ink(int c, int k)         // both as amounts of white, 0..255
{
    return (uint8_t)((c * k + 127) / 255);
}

// The part that may longjmp; `image` and `row` belong to the caller.
bool ReadJpeg(jpeg_decompress_struct* cinfo, ErrorManager* err, jpeg_progress_mgr* progress,
              const uint8_t* data, size_t size, Image* image, std::vector<uint8_t>* row)
{
    if (setjmp(err->escape))
        return false;

    jpeg_create_decompress(cinfo);        // clears everything but the error manager
    cinfo->mem->max_memory_to_use = JPEG_MAX_WORKING_BYTES;
    cinfo->progress = progress;
    jpeg_mem_src(cinfo, data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
    if (cinfo->image_width == 0 || cinfo->image_height == 0 ||
        cinfo->image_width > IMAGE_MAX_SIDE || cinfo->image_height > IMAGE_MAX_SIDE)
        return false;

    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(cinfo);
    int width = (int)cinfo->output_width, height = (int)cinfo->output_height;
    if (cinfo->output_components != (cmyk ? 4 : 3))
        return false;

    image->width = width;
    image->height = height;
    // Reserved, and grown a row at a time: a header claiming more rows than the data
    // hold costs only the rows decoded before the data run out.
    image->rgb.reserve((size_t)width * height * 3);
    row->resize((size_t)width * 4);
    bool inverted = cmyk && cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        image->rgb.resize(((size_t)cinfo->output_scanline + 1) * width * 3);
        uint8_t* dest = image->rgb.data() + (size_t)cinfo->output_scanline * width * 3;
        if (!cmyk) {
            JSAMPROW rows[1] = {dest};
            jpeg_read_scanlines(cinfo, rows, 1);
            continue;
        }
        JSAMPROW rows[1] = {row->data()};
        jpeg_read_scanlines(cinfo, rows, 1);
        const uint8_t* s = row->data();
        for (int x = 0; x < width; x++, s += 4, dest += 3) {
            int c = s[0], m = s[1], y = s[2], k = s[3];
            if (!inverted) {
                c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
            }
            dest[0] = Ink(c, k);
            dest[1] = Ink(m, k);
            dest[2] = Ink(y, k);
        }
    }
    jpeg_finish_decompress(cinfo);      // reads on to the end marker
    return !err->dataWarning;
}

} // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Image* out)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnErrorExit;
    err.base.output_message = OnOutputMessage;
    err.base.emit_message = OnEmitMessage;
    err.dataWarning = false;
    jpeg_progress_mgr progress;
    progress.progress_monitor = OnProgress;

    Image image;
    std::vector<uint8_t> row;
    cinfo.mem = nullptr;                  // nothing to release if creation itself fails
    bool ok = ReadJpeg(&cinfo, &err, &progress, data, size, &image, &row);
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        return false;
    *out = std::move(image);
    return true;
}

} // namespace kit
