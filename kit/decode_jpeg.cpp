// decode_jpeg.cpp -- JPEG from memory through the libjpeg API, row by row into 8-bit RGB.
//
// Baseline and progressive; YCbCr, RGB and grey come out through the library's
// own RGB conversion (accurate integer IDCT, smooth upsampling: the library's
// defaults). CMYK and YCCK files are read as CMYK and turned into RGB here:
// R = (255 - C) (255 - K) / 255 and so on, with the samples of a file carrying
// an Adobe marker taken as inverted (stored as 255 - ink), as such files are
// written. Errors never print. The library only warns when data is missing or
// corrupt and pads the picture with grey; such a picture is incomplete, so a
// decode that raised one of those warnings fails.
#include "kit/internal/groups.h"
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <vector>
#include <jpeglib.h>
#include <jerror.h>

namespace kit {

namespace {

#define JPEG_MAX_SCANS 1000               // a progressive file asking for more is hostile
#define JPEG_ROW_WORKING_BYTES (16L << 20) // the library's row buffers, on top of the coefficients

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

// What the library needs for this picture: a progressive (or any multi-scan) file holds
// every coefficient of the picture until its last scan, a 128-byte block per 8 x 8
// samples of each component (2 to 8 bytes a pixel); then a few rows of samples.
long WorkingBytes(const jpeg_decompress_struct* cinfo)
{
    uint64_t bytes = JPEG_ROW_WORKING_BYTES + (uint64_t)cinfo->image_width * 64 * (unsigned)cinfo->num_components;
    if (jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(cinfo))) {
        for (int c = 0; c < cinfo->num_components; c++) {
            const jpeg_component_info& comp = cinfo->comp_info[c];
            uint64_t across = ((uint64_t)comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor * comp.h_samp_factor;
            uint64_t down = ((uint64_t)comp.height_in_blocks + comp.v_samp_factor - 1) / comp.v_samp_factor * comp.v_samp_factor;
            bytes += across * down * sizeof(JBLOCK);
        }
    }
    return (long)std::min<uint64_t>(bytes, (uint64_t)LONG_MAX);
}

// The part that may longjmp; `row` belongs to the caller.
bool ReadJpeg(jpeg_decompress_struct* cinfo, ErrorManager* err, jpeg_progress_mgr* progress,
              const uint8_t* data, size_t size, ImageSink* sink, std::vector<uint8_t>* row)
{
    if (setjmp(err->escape))
        return false;

    jpeg_create_decompress(cinfo);        // clears everything but the error manager
    cinfo->progress = progress;
    jpeg_mem_src(cinfo, data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
    if (cinfo->image_width == 0 || cinfo->image_height == 0 ||
        cinfo->image_width > IMAGE_MAX_SIDE || cinfo->image_height > IMAGE_MAX_SIDE)
        return false;
    // Refused by the sink (the pixel budget) before the library allocates anything for
    // the picture; admitted, it may use what this picture needs and no more.
    if (!sink->Begin((int)cinfo->image_width, (int)cinfo->image_height))
        return false;
    cinfo->mem->max_memory_to_use = WorkingBytes(cinfo);

    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(cinfo);
    int width = (int)cinfo->output_width;
    if (cinfo->output_components != (cmyk ? 4 : 3) || cinfo->output_width != cinfo->image_width ||
        cinfo->output_height != cinfo->image_height)
        return false;

    row->resize((size_t)width * 4);
    bool inverted = cmyk && cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        int line = (int)cinfo->output_scanline;
        JSAMPROW rows[1] = {row->data()};
        jpeg_read_scanlines(cinfo, rows, 1);
        if (cmyk) {
            const uint8_t* s = row->data();
            uint8_t* dest = row->data();  // in place: each pixel shrinks from 4 bytes to 3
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
        sink->PutRow(line, row->data());
    }
    jpeg_finish_decompress(cinfo);      // reads on to the end marker
    return !err->dataWarning;
}

} // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, ImageSink* sink)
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

    std::vector<uint8_t> row;
    cinfo.mem = nullptr;                  // nothing to release if creation itself fails
    bool ok = ReadJpeg(&cinfo, &err, &progress, data, size, sink, &row);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace kit
