// decode.cpp -- picks the picture decoder by the data's signature.
#include "kit/internal.h"
#include <cstring>

namespace kit {

bool DecodePng(const uint8_t* data, size_t size, Image* out);   // decode_png.cpp
bool DecodeJpeg(const uint8_t* data, size_t size, Image* out);  // decode_jpeg.cpp

bool DecodeImage(const uint8_t* data, size_t size, Image* out)
{
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t jpegSignature[3] = {0xFF, 0xD8, 0xFF};
    if (!data || !out)
        return false;
    if (size >= sizeof pngSignature && std::memcmp(data, pngSignature, sizeof pngSignature) == 0)
        return DecodePng(data, size, out);
    if (size >= sizeof jpegSignature && std::memcmp(data, jpegSignature, sizeof jpegSignature) == 0)
        return DecodeJpeg(data, size, out);
    return false;
}

} // namespace kit
