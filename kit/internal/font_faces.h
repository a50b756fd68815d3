// font_faces.h -- the kit's one FreeType library and its faces, shared by every text it
// draws (the canvas and the launcher through font.cpp, the greetings through text.cpp):
// fontconfig names the desktop's sans font and, character by character, a fallback for
// what that font lacks; only regular files are opened (FreeType would block on a FIFO).
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdint>

namespace kit {

FT_Face FontPrimaryFace();                          // the sans font; nullptr without one
FT_Face FontFaceFor(uint32_t character);            // the primary face if it has the character, else the fallback that has it; nullptr: none
bool    FontSetPixels(FT_Face face, int pixels);    // the face's size (the em) in pixels; kept per face, set only on a change

} // namespace kit
