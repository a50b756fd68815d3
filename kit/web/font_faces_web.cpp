// font_faces_web.cpp -- the faces in the browser: the sans font the player carries
// (the desktop's DejaVu Sans, so the launcher reads as it does there) and no fallback;
// a greeting character the pixel face and that font lack is refused with its reason.
#include "kit/internal/font_faces.h"
#include "kit/internal/groups.h"
#include "kit/web/web_state.h"

namespace kit {

#ifndef WEB_SANS_FONT                  // the renderer under Node reads the machine's own file
#define WEB_SANS_FONT "/fonts/DejaVuSans.ttf"
#endif

FT_Face FontPrimaryFace()
{
    WebState::Fonts& fonts = web.fonts;
    if (!fonts.tried) {
        fonts.tried = true;
        if (FT_Init_FreeType(&fonts.library) != 0)
            fonts.library = nullptr;
        else if (!IsRegularFile(WEB_SANS_FONT) || FT_New_Face(fonts.library, WEB_SANS_FONT, 0, &fonts.primary) != 0)
            fonts.primary = nullptr;
    }
    return fonts.primary;
}

FT_Face FontFaceFor(uint32_t c)
{
    FT_Face face = FontPrimaryFace();
    return face && FT_Get_Char_Index(face, c) != 0 ? face : nullptr;
}

bool FontSetPixels(FT_Face face, int size)
{
    int& current = web.fonts.pixels[face];
    if (current == size)
        return true;
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size) != 0) {
        current = 0;
        return false;
    }
    current = size;
    return true;
}

} // namespace kit
