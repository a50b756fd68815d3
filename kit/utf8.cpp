// utf8.cpp -- one UTF-8 sequence at a time, for the text the kit draws and measures.
#include "kit/internal/groups.h"

namespace kit {

// Decodes one UTF-8 sequence; false on anything malformed.
bool Utf8Decode(const unsigned char*& s, const unsigned char* end, uint32_t* out)
{
    uint32_t c = *s++;
    if (c < 0x80) {
        *out = c;
        return true;
    }
    int extra = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : -1;
    if (extra < 0 || end - s < extra)
        return false;
    uint32_t code = c & (0x3F >> extra);
    for (int i = 0; i < extra; i++) {
        if ((s[i] & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (s[i] & 0x3F);
    }
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return false;
    s += extra;
    *out = code;
    return true;
}

} // namespace kit
