// font_faces.cpp -- FreeType started once, fontconfig asked once for the sans font and
// once per character the font lacks; every face opened stays open for the run.
#include "kit/internal/font_faces.h"
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include <fontconfig/fontconfig.h>
#include <map>
#include <string>

namespace kit {

namespace {

// Faces are looked up through caches that also keep failures. FontPrimaryFace starts FreeType and
// picks the sans face on its first call; FontFaceFor tries that face first and asks MatchFace only
// for a character it lacks. MatchFace gets a file and index from fontconfig and passes them here,
// where one face is opened per pair, so characters that resolve to the same font share it.
FT_Face OpenFace(const char* file, int index)
{
    std::string key = std::string(file) + "#" + std::to_string(index);
    auto found = groups.faces.byFile.find(key);
    if (found != groups.faces.byFile.end())
        return found->second;
    FT_Face face = nullptr;
    if (!IsRegularFile(file) || FT_New_Face(groups.faces.library, file, index, &face) != 0)
        face = nullptr;
    // A failed open is stored as well, so the same file is not tried again.
    groups.faces.byFile[key] = face;
    return face;
}

// The best sans match; with `character`, a font whose character set holds it.
FT_Face MatchFace(uint32_t character)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern)
        return nullptr;
    FcCharSet* set = nullptr;
    if (character) {
        set = FcCharSetCreate();
        FcCharSetAddChar(set, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
    }
    // Both substitutions must be done before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FT_Face face = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file string belongs to the match, so the face is opened before the match is
        // destroyed.
        face = OpenFace(reinterpret_cast<const char*>(file), index);
    }
    if (match)
        FcPatternDestroy(match);
    if (set)
        FcCharSetDestroy(set);
    FcPatternDestroy(pattern);
    return face;
}

} // namespace

FT_Face FontPrimaryFace()
{
    if (!groups.faces.tried) {
        // Set before the attempt, so a failure is final and later calls return nullptr at once.
        groups.faces.tried = true;
        if (FT_Init_FreeType(&groups.faces.library) != 0)
            groups.faces.library = nullptr;
        else
            groups.faces.primary = MatchFace(0);
    }
    return groups.faces.primary;
}

FT_Face FontFaceFor(uint32_t c)
{
    FT_Face primary = FontPrimaryFace();
    if (!primary)
        return nullptr;
    // Glyph index 0 means the face has no glyph for the character.
    if (FT_Get_Char_Index(primary, c) != 0)
        return primary;
    auto found = groups.faces.byCharacter.find(c);
    if (found != groups.faces.byCharacter.end())
        return found->second;
    FT_Face face = MatchFace(c);
    // Fontconfig returns its closest font even when none holds the character, so the face itself
    // is asked.
    if (face && FT_Get_Char_Index(face, c) == 0)
        face = nullptr;
    groups.faces.byCharacter[c] = face;
    return face;
}

bool FontSetPixels(FT_Face face, int pixels)
{
    int& current = groups.faces.pixels[face];
    if (current == pixels)
        return true;
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixels) != 0) {
        // Zero matches no real size, so the next call sets the size again.
        current = 0;
        return false;
    }
    current = pixels;
    return true;
}

} // namespace kit
