// greeting.cpp -- phrases into message patterns, in the show's pixel face whenever it
// has every letter of the phrase (Latin, Cyrillic, Greek), on one line or two; otherwise
// the kit renders each line one bit per pixel at a small em, so a pixel is a cell and a
// hinted stem is one cell wide, and the largest em at which the phrase fits wins.
#include "show/greeting.h"
#include "common/pixel_face.h"
#include "effects/burst_patterns.h"
#include "kit/date.h"
#include "kit/text.h"
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define GREETING_LINE_GAP 3      // empty rows between two lines, as in the drawn message

// Colour pairs, one per phrase in turn: a line is one colour, the first line the pair's
// first, a second line its second, so the sparks of a word add up in one hue.
static const int colourPairs[][2] = {
    {SPARK_YELLOW, SPARK_ORANGE}, {SPARK_CYAN, SPARK_WHITE},  {SPARK_WHITE, SPARK_YELLOW},
    {SPARK_RED, SPARK_YELLOW},    {SPARK_GREEN, SPARK_CYAN},  {SPARK_MAGENTA, SPARK_WHITE},
    {SPARK_ORANGE, SPARK_RED},    {SPARK_CYAN, SPARK_GREEN},
};
#define COLOUR_PAIRS (int)(sizeof colourPairs / sizeof colourPairs[0])

static std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n\f\v"), b = s.find_last_not_of(" \t\r\n\f\v");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> SplitPhrases(const std::string& text, char separator)
{
    std::vector<std::string> phrases;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        std::string phrase = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!phrase.empty())
            phrases.push_back(phrase);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return phrases;
}

int ComingYear(int64_t date)
{
    int year = std::atoi(DateFormat("%yyyy", date).c_str());
    int month = std::atoi(DateFormat("%mm", date).c_str());
    return month == 12 ? year + 1 : year;
}

std::string ExpandYear(const std::string& phrase, int comingYear)
{
    std::string out = phrase, token = "{year}", year = std::to_string(comingYear);
    for (size_t at = out.find(token); at != std::string::npos; at = out.find(token, at + year.size()))
        out.replace(at, token.size(), year);
    return out;
}

struct Layout {
    std::vector<TextMask> lines;
    std::vector<int> firstCharacter;          // characters before each line in the phrase (letters counted)
    int width = 0, height = 0, sparks = 0;
};

static int InkCount(const TextMask& mask)
{
    int n = 0;
    for (uint8_t v : mask.ink)
        n += v;
    return n;
}

static bool LayOut(const std::vector<std::string>& lines, int pixels, Layout* layout)
{
    *layout = Layout();
    for (const std::string& line : lines) {
        TextMask mask;
        if (!TextRenderLine(line.c_str(), pixels, &mask) || mask.width == 0)
            return false;
        layout->width = std::max(layout->width, mask.width);
        layout->height += (layout->lines.empty() ? 0 : GREETING_LINE_GAP) + mask.height;
        layout->sparks += InkCount(mask);
        layout->lines.push_back(std::move(mask));
    }
    return layout->width <= PATTERN_COLUMNS && layout->height <= PATTERN_ROWS &&
           layout->sparks <= BURST_SPARKS;
}

std::string ShownText(const std::string& text, size_t most)
{
    // Control characters (and the ones that turn text around) as escapes, so a message
    // cannot move the terminal's cursor, colour it or reverse what follows; a long text cut.
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        if ((c & 0xC0) != 0x80 && ++shown > most) {
            out += "...";
            break;
        }
        char code[16];
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else if (c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 &&
                   (unsigned char)text[i + 1] <= 0x9F) {
            std::snprintf(code, sizeof code, "\\u%04x", (unsigned char)text[i + 1]);
            out += code;
            i++;
        } else if (c == 0xE2 && i + 2 < text.size() && (unsigned char)text[i + 1] == 0x80 &&
                   (unsigned char)text[i + 2] >= 0xAA && (unsigned char)text[i + 2] <= 0xAE) {
            std::snprintf(code, sizeof code, "\\u%04x", 0x2000 + ((unsigned char)text[i + 2] & 0x3F));
            out += code;
            i += 2;
        } else if (c == 0xE2 && i + 2 < text.size() && (unsigned char)text[i + 1] == 0x81 &&
                   (unsigned char)text[i + 2] >= 0xA6 && (unsigned char)text[i + 2] <= 0xA9) {
            std::snprintf(code, sizeof code, "\\u%04x", 0x2040 + ((unsigned char)text[i + 2] & 0x3F));
            out += code;
            i += 2;
        } else {
            out += (char)c;
        }
    }
    return out;
}

// Characters that could be a burst's letters: the blanks and the combining marks, which
// take no column of their own, are not counted.
static int LetterCount(const std::string& phrase)
{
    int n = 0;
    for (size_t i = 0; i < phrase.size(); i++) {
        unsigned char c = (unsigned char)phrase[i];
        if ((c & 0xC0) == 0x80 || c == ' ' || c == '\t')
            continue;
        // U+0300-U+036F combining marks: CC 80 .. CD AF
        if ((c == 0xCC || (c == 0xCD && i + 1 < phrase.size() && (unsigned char)phrase[i + 1] <= 0xAF)))
            continue;
        n++;
    }
    return n;
}

// Every line break of the phrase at one em, judged by its exact ink box from the glyphs'
// measures (prefix and suffix extremes, so each break costs the same whatever the length),
// and only those that fit rendered; the narrowest that fits wins, the first of equals.
static bool BestAtSize(const std::string& phrase, int pixels, int maxWidth, bool oneLine, Layout* best,
                       std::vector<std::string>* bestLines)
{
    std::vector<TextGlyphInk> glyphs;
    if (!TextMeasureLine(phrase.c_str(), pixels, &glyphs))
        return false;
    size_t n = glyphs.size();
    struct Box {
        int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
        bool Empty() const { return right == INT_MIN; }
        int Width() const { return Empty() ? 0 : right - left; }
        int Height() const { return Empty() ? 0 : bottom - top; }
        void Add(int pen, const TextGlyphInk& g)
        {
            if (!g.inked)
                return;
            left = std::min(left, pen + g.left);
            right = std::max(right, pen + g.right);
            top = std::min(top, g.top);
            bottom = std::max(bottom, g.bottom);
        }
    };
    std::vector<int> pen(n + 1, 0);
    for (size_t i = 0; i < n; i++)
        pen[i + 1] = pen[i] + glyphs[i].advance;
    std::vector<Box> before(n + 1), after(n + 1);   // characters [0, i) and [i, n)
    for (size_t i = 0; i < n; i++) {
        before[i + 1] = before[i];
        before[i + 1].Add(pen[i], glyphs[i]);
    }
    for (size_t i = n; i-- > 0;) {
        after[i] = after[i + 1];
        after[i].Add(pen[i], glyphs[i]);
    }
    const Box& whole = after[0];
    if (!whole.Empty() && whole.Width() <= maxWidth && whole.Height() <= PATTERN_ROWS) {
        Layout layout;
        if (LayOut({phrase}, pixels, &layout) && layout.width <= maxWidth) {
            *best = std::move(layout);
            *bestLines = {phrase};
            return true;
        }
    }
    if (oneLine)
        return false;
    struct Candidate {
        int width;
        size_t at;                            // byte of the break
    };
    std::vector<Candidate> candidates;
    bool spaced = phrase.find(' ') != std::string::npos;
    size_t character = 0;
    for (size_t i = 1; i < phrase.size(); i++) {
        unsigned char c = (unsigned char)phrase[i];
        if ((c & 0xC0) == 0x80)
            continue;                         // inside a character
        character++;
        if (character >= n)
            break;                            // the glyphs end where the decoder stopped
        if (spaced && phrase[i] != ' ')
            continue;
        const Box& first = before[character];
        const Box& second = after[character];
        if (first.Empty() || second.Empty())
            continue;
        int width = std::max(first.Width(), second.Width());
        if (width <= maxWidth && first.Height() + GREETING_LINE_GAP + second.Height() <= PATTERN_ROWS)
            candidates.push_back({width, i});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.width < b.width; });
    for (const Candidate& k : candidates) {
        std::string first = Trim(phrase.substr(0, k.at)), second = Trim(phrase.substr(k.at));
        if (first.empty() || second.empty())
            continue;
        Layout layout;
        if (LayOut({first, second}, pixels, &layout) && layout.width <= maxWidth) {
            *best = std::move(layout);
            *bestLines = {first, second};
            return true;
        }
    }
    return false;
}

// Whether a rendering keeps its strokes apart: two strokes that touch make full 2 x 2
// blocks of ink, which blur into one as the sparks fly apart. The fonts' hinting draws
// some CJK stems two cells wide at these ems, which makes blocks too; a quarter of the
// sparks in blocks is where strokes start to merge.
static bool StrokesApart(const Layout& layout)
{
    int blocks = 0;
    for (const TextMask& mask : layout.lines)
        for (int y = 0; y + 1 < mask.height; y++)
            for (int x = 0; x + 1 < mask.width; x++) {
                const uint8_t* row = &mask.ink[(size_t)y * mask.width + x];
                blocks += row[0] && row[1] && row[mask.width] && row[mask.width + 1];
            }
    return blocks * 4 <= layout.sparks;
}

// One line in the pixel face: its sparks with x from the pen's start and y from the
// capitals' top; false when the face lacks a letter.
struct FaceLine {
    std::vector<std::pair<int, int>> cells;
    int width = 0, top = 0, bottom = 0;       // columns; ink rows [top, bottom)
};

static bool FaceLayOut(const PixelFace& face, const std::string& line, FaceLine* out)
{
    *out = FaceLine();
    int pen = 0, top = 1 << 20, bottom = -(1 << 20);
    bool first = true;
    for (size_t at = 0; at < line.size();) {
        uint32_t code = NextCodePoint(line, &at);
        if (!first)
            pen += face.gap;
        first = false;
        if (code == ' ' || code == '\t') {
            pen += face.space;
            continue;
        }
        auto glyph = face.glyphs.find(code);
        if (glyph == face.glyphs.end())
            return false;
        for (auto cell : glyph->second.cells) {
            out->cells.push_back({pen + cell.first, cell.second});
            top = std::min(top, cell.second);
            bottom = std::max(bottom, cell.second + 1);
        }
        pen += glyph->second.width;
    }
    if (out->cells.empty())
        return false;
    int left = 1 << 20, right = -(1 << 20);
    for (auto cell : out->cells) {
        left = std::min(left, cell.first);
        right = std::max(right, cell.first + 1);
    }
    for (auto& cell : out->cells)
        cell.first -= left;
    out->width = right - left;
    out->top = top;
    out->bottom = bottom;
    return true;
}

// The phrase in the pixel face: of the layouts (one line, or a two-line break at a blank,
// or between any two letters of a phrase without one) in either face, first those whose
// lines stay on the screen for most of the burst (SKY_COLUMNS): one line before two, the
// wide face before the narrow, of two-line breaks the narrowest; then the others in the
// wide face, one line first. False when the face lacks a letter or no layout fits the
// field and the sparks of a burst.
static bool FacePattern(const std::string& phrase, int index, CellPicture* out)
{
    const PixelFace* faces[] = {&ThePixelFace(), &TheNarrowPixelFace()};
    std::vector<std::vector<std::string>> layouts = {{phrase}};
    bool spaced = phrase.find(' ') != std::string::npos;
    for (size_t i = 1; i < phrase.size(); i++) {
        if (((unsigned char)phrase[i] & 0xC0) == 0x80 || (spaced && phrase[i] != ' '))
            continue;
        std::string first = Trim(phrase.substr(0, i)), second = Trim(phrase.substr(i));
        if (!first.empty() && !second.empty())
            layouts.push_back({first, second});
    }
    struct Candidate {
        const PixelFace* face;
        std::vector<FaceLine> laid;
        int width, height, sparks;
        std::vector<int> rank;
    };
    std::vector<Candidate> candidates;
    for (int f = 0; f < 2; f++)
        for (const std::vector<std::string>& lines : layouts) {
            Candidate c{faces[f], std::vector<FaceLine>(lines.size()), 0, 0, 0, {}};
            bool ok = true;
            for (size_t k = 0; k < lines.size() && ok; k++) {
                ok = FaceLayOut(*c.face, lines[k], &c.laid[k]);
                c.width = std::max(c.width, c.laid[k].width);
                c.height += (k ? c.face->line : 0) + c.laid[k].bottom - c.laid[k].top;
                c.sparks += (int)c.laid[k].cells.size();
            }
            if (!ok || c.width > PATTERN_COLUMNS || c.height > PATTERN_ROWS || c.sparks > BURST_SPARKS)
                continue;
            if (c.width <= SKY_COLUMNS)
                c.rank = {0, (int)lines.size(), f, c.width};
            else if (f == 0)
                c.rank = {1, (int)lines.size(), c.width};
            else
                continue;
            candidates.push_back(std::move(c));
        }
    if (candidates.empty())
        return false;
    const Candidate& best = *std::min_element(candidates.begin(), candidates.end(),
                                              [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
    const int* pair = colourPairs[index % COLOUR_PAIRS];
    out->width = best.width;
    out->height = best.height;
    out->cells.assign((size_t)best.width * best.height, 0);
    int top = 0;
    for (size_t k = 0; k < best.laid.size(); k++) {
        const FaceLine& line = best.laid[k];
        int left = (best.width - line.width) / 2;
        for (auto cell : line.cells)
            out->cells[(size_t)(top + cell.second - line.top) * best.width + left + cell.first] = pair[k % 2];
        top += line.bottom - line.top + best.face->line;
    }
    return true;
}

bool MakeGreetingPattern(const std::string& phrase, int index, CellPicture* out, std::string* error)
{
    std::string tooLong = "\"" + ShownText(phrase) + "\" does not fit a burst even in two lines at the smallest size; shorten it";
    // Two lines of 128 columns hold fewer letters than this whatever the font: refused
    // before any font is asked.
    if (LetterCount(phrase) > 2 * PATTERN_COLUMNS) {
        *error = tooLong;
        return false;
    }
    // Layout counts characters as the strict decoder does: text it refuses is never laid out.
    if (!TextIsUtf8(phrase.data(), phrase.size())) {
        *error = "\"" + ShownText(phrase) + "\" is not UTF-8 text";
        return false;
    }
    // A control is refused before any face or font is asked, whatever glyph one may have.
    int why = TEXT_DRAWABLE;
    uint32_t bad = 0;
    for (size_t at = 0; at < phrase.size() && !bad;) {
        uint32_t c = NextCodePoint(phrase, &at);
        if (TextIsControl(c)) {
            bad = c;
            why = TEXT_CONTROL;
        }
    }
    if (!bad && FacePattern(phrase, index, out))
        return true;
    if (!bad)
        bad = TextUndrawableCharacter(phrase.c_str(), &why);
    if (bad) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", (unsigned)bad);
        std::string in = " in \"" + ShownText(phrase) + "\"";
        if (why == TEXT_COLOUR_ONLY)
            *error = std::string("the character ") + code + in +
                     " has only a colour picture in the installed fonts, which sparks cannot draw";
        else if (why == TEXT_CONTROL)
            *error = std::string("the character ") + code + in + " is a control character, which a burst cannot draw";
        else if (why == TEXT_RIGHT_TO_LEFT)
            *error = std::string("the character ") + code + in +
                     " is of a right-to-left script, which a burst would draw backwards and unjoined";
        else
            *error = std::string("no installed font has the character ") + code + in;
        return false;
    }
    // The fonts' metrics bound the width from below with no glyph rendered.
    if (TextWidthBound(phrase.c_str(), GREETING_MIN_PIXELS) > 2 * PATTERN_COLUMNS) {
        *error = tooLong;
        return false;
    }
    // Largest em first; at one em, one line before two, and of two the best balanced.
    Layout best;
    std::vector<std::string> bestLines;
    // First every em at which the lines stay on the screen for most of the burst and
    // the glyphs are tall enough for their strokes to stand apart, then every em at which
    // the phrase fits the field at all.
    // One line before two at these ems: two lines are twice as tall, and a burst high in
    // the sky soon spreads them past the top.
    for (bool oneLine : {true, false})
        for (int pixels = GREETING_TALL_MAX_PIXELS; pixels >= GREETING_TALL_MIN_PIXELS && bestLines.empty(); pixels--)
            if (BestAtSize(phrase, pixels, SKY_COLUMNS, oneLine, &best, &bestLines) && !StrokesApart(best))
                bestLines.clear();
    for (int pixels = GREETING_MAX_PIXELS; pixels >= GREETING_MIN_PIXELS && bestLines.empty(); pixels--)
        BestAtSize(phrase, pixels, SKY_COLUMNS, false, &best, &bestLines);
    for (int pixels = GREETING_MAX_PIXELS; pixels >= GREETING_MIN_PIXELS && bestLines.empty(); pixels--)
        BestAtSize(phrase, pixels, PATTERN_COLUMNS, false, &best, &bestLines);
    if (bestLines.empty()) {
        *error = tooLong;
        return false;
    }
    const int* pair = colourPairs[index % COLOUR_PAIRS];
    out->width = best.width;
    out->height = best.height;
    out->cells.assign((size_t)best.width * best.height, 0);
    int top = 0;
    for (size_t k = 0; k < best.lines.size(); k++) {
        const TextMask& mask = best.lines[k];
        int left = (best.width - mask.width) / 2;
        for (int y = 0; y < mask.height; y++)
            for (int x = 0; x < mask.width; x++) {
                size_t at = (size_t)y * mask.width + x;
                if (!mask.ink[at])
                    continue;
                out->cells[(size_t)(top + y) * best.width + left + x] = pair[k % 2];
            }
        top += mask.height + GREETING_LINE_GAP;
    }
    return true;
}

std::string UnknownPlaceholder(const std::string& phrase)
{
    for (size_t open = phrase.find('{'); open != std::string::npos; open = phrase.find('{', open + 1)) {
        size_t close = open + 1;
        while (close < phrase.size() && (std::isalnum((unsigned char)phrase[close]) || phrase[close] == '_'))
            close++;
        if (close == open + 1 || close >= phrase.size() || phrase[close] != '}')
            continue;                         // a brace that names nothing is drawn as it stands
        std::string name = phrase.substr(open, close - open + 1);
        if (name != "{year}")
            return name;
    }
    return "";
}

bool MakeGreeting(const std::string& text, char separator, const std::string& source, int64_t date,
                  std::vector<CellPicture>* out, std::string* error, std::string* shortWhy)
{
    std::string unused;
    std::string& why = shortWhy ? *shortWhy : unused;
    out->clear();
    if (!TextIsUtf8(text.data(), text.size())) {
        *error = source + " is not UTF-8 text";
        why = "not UTF-8";
        return false;
    }
    std::vector<std::string> phrases = SplitPhrases(text, separator);
    if (phrases.empty()) {
        *error = source + " holds no phrase";
        why = "no phrase";
        return false;
    }
    if (phrases.size() > GREETING_MAX_PHRASES) {
        *error = source + " holds " + std::to_string(phrases.size()) + " phrases; a greeting has at most " +
                 std::to_string(GREETING_MAX_PHRASES);
        why = "too many phrases";
        return false;
    }
    for (const std::string& phrase : phrases) {
        std::string name = UnknownPlaceholder(phrase);
        if (!name.empty()) {
            *error = ShownText(source, SIZE_MAX) + ": unknown placeholder " + ShownText(name) + " in \"" + ShownText(phrase) +
                     "\"; the only one is {year}";
            why = "unknown " + ShownText(name);
            return false;
        }
    }
    int year = ComingYear(date);
    for (size_t k = 0; k < phrases.size(); k++) {
        CellPicture picture;
        std::string message;
        if (!MakeGreetingPattern(ExpandYear(phrases[k], year), (int)k, &picture, &message)) {
            *error = ShownText(source, SIZE_MAX) + ": " + message;
            why = message.find("does not fit") != std::string::npos ? "a phrase too long"
                  : message.rfind("no installed font", 0) == 0         ? "a letter no font has"
                                                                       : "a letter sparks cannot draw";
            return false;
        }
        out->push_back(std::move(picture));
    }
    return true;
}
