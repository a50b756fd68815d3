// test_field_drawing.cpp -- the launcher's field draws what it holds as it reads: Hebrew
// right to left (the insertion point at its left end once typed), and a character that
// only a colour picture has as the missing-glyph box rather than a blank. Each runs in a
// fresh process that sees only the project's fonts.
#include "helpers/fixtures.h"
#include "kit/internal/groups.h"
#include "kit/internal/window_draw.h"
#include "kit/text.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

#define FIELD_W 164
#define FIELD_H 20

// The pinned fonts' variables set here, before the kit opens its first font.
void UseProjectFonts()
{
    std::string env = ProjectFontsEnv();
    for (size_t at = 0; at < env.size();) {
        size_t end = env.find(' ', at);
        std::string pair = env.substr(at, end - at);
        size_t eq = pair.find('=');
        if (eq != std::string::npos)
            setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
        at = end == std::string::npos ? env.size() : end + 1;
    }
}

// The field alone, holding `text` with the insertion point at its end.
kit::WindowPicture Field(const std::string& text, bool focused = false)
{
    kit::WindowControl edit;
    edit.kind = kit::CONTROL_KIND_EDIT;
    edit.width = FIELD_W;
    edit.height = FIELD_H;
    edit.text = text;
    edit.cursor = text.size();
    kit::WindowPicture p;
    p.width = FIELD_W;
    p.height = FIELD_H;
    kit::DrawWindow(&p, {edit}, focused ? 0 : -1);
    return p;
}

// The empty field with `text` put where the field puts its text, by the font alone: its
// characters left to right in the order they are given.
kit::WindowPicture AsGiven(const std::string& text)
{
    kit::WindowPicture p = Field("");
    int size = WINDOW_FONT_PIXELS;
    kit::FontDrawTextRgb(p.rgb.data(), p.width, p.height, 3, (FIELD_H - kit::FontLineHeight(size)) / 2, text.c_str(),
                         size, WINDOW_TEXT_RGB);
    return p;
}

const char* const SHALOM = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";            // shin lamed vav final-mem
const char* const SHALOM_BACKWARDS = "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9";  // as stored, reversed

// What a fresh process draws for Hebrew: 0, or the checks that failed as bits; 3 without Hebrew in the fonts.
int DrawRightToLeft()
{
    UseProjectFonts();
    int failed = 0;
    if (TextMissingCharacter(SHALOM) != 0)
        return 3;           // the pinned fonts lack Hebrew
    if (Field(SHALOM).rgb != AsGiven(SHALOM_BACKWARDS).rgb)
        failed |= 1;
    if (Field(SHALOM).rgb == AsGiven(SHALOM).rgb)
        failed |= 2;
    std::string mixed = std::string("HELLO ") + SHALOM, shown = std::string("HELLO ") + SHALOM_BACKWARDS;
    if (Field(mixed).rgb != AsGiven(shown).rgb)
        failed |= 4;
    // Two phrases keep their order, each read right to left on its own.
    std::string two = std::string(SHALOM) + "|\xD7\x90\xD7\x91", twoShown = std::string(SHALOM_BACKWARDS) + "|\xD7\x91\xD7\x90";
    if (Field(two).rgb != AsGiven(twoShown).rgb)
        failed |= 32;
    // Typed last, the Hebrew word's last letter is its leftmost: the insertion point
    // goes there, at the text's left edge.
    kit::WindowPicture plain = Field(SHALOM), caret = Field(SHALOM, true);
    for (int y = 0; y < FIELD_H; y++)
        for (int x = 0; x < FIELD_W; x++)
            for (int k = 0; k < 3; k++) {
                size_t i = ((size_t)y * FIELD_W + x) * 3 + k;
                if (plain.rgb[i] != caret.rgb[i] && x != 3)
                    failed |= 8;
            }
    if (plain.rgb == caret.rgb)
        failed |= 16;
    return failed ? 10 + failed : 0;
}

// What a fresh process draws for a colour-only emoji, as DrawRightToLeft answers.
int DrawColourOnly()
{
    UseProjectFonts();
    int why = 0;
    const char* fireworks = "\xF0\x9F\x8E\x86";            // U+1F386
    if (TextUndrawableCharacter(fireworks, &why) == 0 || why != TEXT_COLOUR_ONLY)
        return 3;           // the pinned emoji font is not the colour-only one
    int failed = 0;
    if (Field(fireworks).rgb == Field("").rgb)
        failed |= 1;            // blank
    if (Field(fireworks).rgb != Field("\xF4\x8F\xBF\xBD").rgb)
        failed |= 2;            // not the box of U+10FFFD, which no font has
    return failed ? 10 + failed : 0;
}

} // namespace

// Hebrew, alone or after Latin words, reads right to left: the field shows its letters in
// the reverse of the order they were typed, and the Latin ones as typed; phrases (the
// field's '|' parts) stay in their order.
TEST(FieldDrawingDeathTest, RightToLeftTextReadsRightToLeft)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::exit(DrawRightToLeft());
        },
        testing::ExitedWithCode(0), "");
}

// An emoji that only a colour picture has leaves no blank in the field: it is the
// missing-glyph box, as a character that no font has is, which the note beside names.
TEST(FieldDrawingDeathTest, AColourOnlyCharacterIsTheMissingGlyphBox)
{
    if (access("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", R_OK) != 0)
        GTEST_SKIP() << "no colour emoji font installed (fonts-noto-color-emoji)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::exit(DrawColourOnly());
        },
        testing::ExitedWithCode(0), "");
}
