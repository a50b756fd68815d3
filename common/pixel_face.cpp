// pixel_face.cpp -- the face file's few line kinds into glyphs by code point.
#include "common/pixel_face.h"
#include "kit/text.h"
#include <cstdio>
#include <cstdlib>
#include <sstream>

// Reads a face file line by line into glyphs keyed by code point. A first word names each line's
// kind: glyph and mark open a block of rows, compose and same derive letters from glyphs already
// read, and the rest set the face's measures. The order of the file therefore matters, since a
// derived letter needs its base and its mark above it. The two compiled-in faces go through the
// same parser.
extern const unsigned char pixelFaceText[];   // common/pixel_face.txt, embedded by the build
extern const unsigned char pixelFaceNarrowText[];   // common/pixel_face_narrow.txt, the same way

uint32_t NextCodePoint(const std::string& text, size_t* at)
{
    uint32_t code;
    TextNextCharacter(text.data(), text.size(), at, &code);
    return code;
}

// The loop ends only because NextCodePoint moves `at` forward on each call.
static std::vector<uint32_t> CodePoints(const std::string& word)
{
    std::vector<uint32_t> out;
    for (size_t at = 0; at < word.size();)
        out.push_back(NextCodePoint(word, &at));
    return out;
}

bool ParsePixelFace(const char* text, PixelFace* out, std::string* error)
{
    struct Mark {
        int width = 0, height = 0;
        bool above = true;
        std::vector<std::pair<int, int>> cells;
    };
    std::map<std::string, Mark> marks;
    *out = PixelFace();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // `i` counts from 0, the message from 1. A refusal leaves in `out` whatever was read so far.
    auto fail = [&](size_t i) {
        *error = "pixel face line " + std::to_string(i + 1) + ": " + lines[i];
        return false;
    };
    for (size_t i = 0; i < lines.size(); i++) {
        std::istringstream words(lines[i]);
        std::string kind, a, b, c;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        words >> a >> b >> c;
        if (kind == "glyph" || kind == "mark") {
            size_t first = i;
            std::vector<std::pair<int, int>> cells;
            int width = -1, rows = 0;
            // Rows run up to a blank line or the end of the text. Moving `i` along here makes the
            // outer loop resume after the block, and a row starting with '#' counts as sparks, not
            // as a comment.
            for (; i + 1 < lines.size() && lines[i + 1].find_first_not_of(" \t\r") != std::string::npos; i++, rows++) {
                const std::string& row = lines[i + 1];
                if (width < 0)
                    width = (int)row.size();
                if ((int)row.size() != width || row.find_first_not_of(".#") != std::string::npos)
                    return fail(i + 1);
                for (int x = 0; x < width; x++)
                    if (row[x] == '#')
                        cells.push_back({x, rows});
            }
            if (rows == 0 || a.empty())
                return fail(first);
            if (kind == "glyph") {
                std::vector<uint32_t> code = CodePoints(a);
                if (code.size() != 1)
                    return fail(first);
                out->glyphs[code[0]] = PixelGlyph{width, cells};
            } else {
                marks[a] = Mark{width, rows, b == "above", cells};
            }
        } else if (kind == "compose" || kind == "same") {
            std::vector<uint32_t> made = CodePoints(a), from = CodePoints(b);
            // Letters pair up by position, so both words need equally many code points, counted
            // after decoding and not in bytes.
            if (made.size() != from.size() || (kind == "compose" && !marks.count(c)))
                return fail(i);
            for (size_t k = 0; k < made.size(); k++) {
                auto base = out->glyphs.find(from[k]);
                if (base == out->glyphs.end())
                    return fail(i);
                // A copy, so that the mark's cells don't end up in the base letter too.
                PixelGlyph glyph = base->second;
                if (kind == "compose") {
                    const Mark& m = marks[c];
                    // Centres the mark and keeps one empty row under an accent: over a letter 5
                    // wide, a mark 3 wide and 2 high gets dx 1 and dy -3, filling rows -3 and -2.
                    // A mark below starts at the face's height, so the height line must come
                    // before this one.
                    int dx = (glyph.width - m.width) / 2, dy = m.above ? -1 - m.height : out->height;
                    for (auto cell : m.cells)
                        glyph.cells.push_back({cell.first + dx, cell.second + dy});
                }
                out->glyphs[made[k]] = glyph;
            }
        } else if (kind == "height" || kind == "gap" || kind == "space" || kind == "line") {
            int value = std::atoi(a.c_str());
            (kind == "height" ? out->height : kind == "gap" ? out->gap : kind == "space" ? out->space : out->line) = value;
        } else {
            return fail(i);
        }
    }
    return true;
}

// The text must end in a null byte, as the parser takes it as a C string.
static PixelFace ReadCompiledFace(const unsigned char* text)
{
    PixelFace face;
    std::string error;
    if (!ParsePixelFace((const char*)text, &face, &error)) {
        std::fprintf(stderr, "nivaflare: the compiled-in %s\n", error.c_str());
        std::abort();                         // a broken face is a build fault, caught by the tests
    }
    return face;
}

const PixelFace& ThePixelFace()
{
    static const PixelFace face = ReadCompiledFace(pixelFaceText);
    return face;
}

const PixelFace& TheNarrowPixelFace()
{
    static const PixelFace face = ReadCompiledFace(pixelFaceNarrowText);
    return face;
}
