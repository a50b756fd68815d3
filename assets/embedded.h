// embedded.h -- the picture files compiled into the program (made by tools/embed.cpp).
#pragma once
#include <cstddef>

struct EmbeddedImage {
    const char* name;           // file name in assets/images, e.g. "sprite-100.jpg", "icon.png"
    const unsigned char* data;  // the complete bytes of the file
    size_t size;                // bytes
};

extern const EmbeddedImage embeddedImages[];  // ends with a null entry
extern const int embeddedImageCount;

const EmbeddedImage* EmbeddedImageNamed(const char* name);  // nullptr when absent
const EmbeddedImage* EmbeddedSprite(int sprite);            // "sprite-N.jpg" or "sprite-N.png"; nullptr when absent
