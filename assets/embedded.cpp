// embedded.cpp -- finding a compiled-in picture by name or by sprite number.
#include "assets/embedded.h"
#include <cstdio>
#include <cstring>

// A linear search by exact name that stops at the table's null-named last entry; a sprite number
// is turned into a file name and goes through the same search.
const EmbeddedImage* EmbeddedImageNamed(const char* name)
{
    for (const EmbeddedImage* image = embeddedImages; image->name; image++)
        if (std::strcmp(image->name, name) == 0)
            return image;
    return nullptr;
}

const EmbeddedImage* EmbeddedSprite(int sprite)
{
    char name[32];
    std::snprintf(name, sizeof name, "sprite-%d.jpg", sprite);
    if (const EmbeddedImage* image = EmbeddedImageNamed(name))
        return image;
    // Tried only when no .jpg has this number, so the .jpg wins.
    std::snprintf(name, sizeof name, "sprite-%d.png", sprite);
    return EmbeddedImageNamed(name);
}
