// decode.cpp -- picks the picture decoder by the data's signature; the whole-picture
// RGB sink.
#include "kit/internal/groups.h"
#include <cstring>

namespace kit {

bool DecodePng(const uint8_t* data, size_t size, ImageSink* sink);   // decode_png.cpp
bool DecodeJpeg(const uint8_t* data, size_t size, ImageSink* sink);  // decode_jpeg.cpp

bool DecodeImageRows(const uint8_t* data, size_t size, ImageSink* sink)
{
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t jpegSignature[3] = {0xFF, 0xD8, 0xFF};
    if (!data || !sink)
        return false;
    if (size >= sizeof pngSignature && std::memcmp(data, pngSignature, sizeof pngSignature) == 0)
        return DecodePng(data, size, sink);
    if (size >= sizeof jpegSignature && std::memcmp(data, jpegSignature, sizeof jpegSignature) == 0)
        return DecodeJpeg(data, size, sink);
    return false;
}

namespace {

// Rows into one RGB picture. The picture grows a row at a time (reserved, not
// touched, at the start): a header claiming more rows than the data hold costs only
// the rows decoded before the data run out.
struct RgbSink : ImageSink {
    Image image;
    bool Begin(int width, int height) override
    {
        if ((uint64_t)width * (uint64_t)height > IMAGE_MAX_PIXELS)
            return false;
        image.width = width;
        image.height = height;
        image.rgb.clear();
        image.rgb.reserve((size_t)width * height * 3);
        return true;
    }
    uint8_t* Row(int y)
    {
        size_t end = ((size_t)y + 1) * image.width * 3;
        if (image.rgb.size() < end)
            image.rgb.resize(end);
        return image.rgb.data() + (size_t)y * image.width * 3;
    }
    void PutRow(int y, const uint8_t* rgb) override { std::memcpy(Row(y), rgb, (size_t)image.width * 3); }
    void GetRow(int y, uint8_t* rgb) override { std::memcpy(rgb, Row(y), (size_t)image.width * 3); }
};

} // namespace

bool DecodeImage(const uint8_t* data, size_t size, Image* out)
{
    if (!out)
        return false;
    RgbSink sink;
    if (!DecodeImageRows(data, size, &sink) || sink.image.rgb.size() != (size_t)sink.image.width * sink.image.height * 3)
        return false;
    *out = std::move(sink.image);
    return true;
}

} // namespace kit
