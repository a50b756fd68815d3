// greeting.cpp -- phrases into message patterns: the kit renders each line one bit
// per pixel at a small em, so a pixel is a cell and a hinted stem is one cell wide;
// the largest em at which the phrase fits the field, on one line or two, wins.
#include "show/greeting.h"
#include "effects/burst_patterns.h"
#include "kit/date.h"
#include "kit/text.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#define GREETING_LINE_GAP 3      // empty rows between two lines, as in the drawn message

// Colour pairs, one per phrase in turn: on one line the letters alternate between the
// two, on two lines each line takes one.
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

// The places a phrase may break into two lines: at each space, or, with no space,
// between any two characters (text in scripts written without spaces).
static std::vector<std::pair<std::string, std::string>> LineBreaks(const std::string& phrase)
{
    std::vector<std::pair<std::string, std::string>> breaks;
    bool spaced = phrase.find(' ') != std::string::npos;
    for (size_t i = 1; i < phrase.size(); i++) {
        unsigned char c = (unsigned char)phrase[i];
        if ((c & 0xC0) == 0x80)
            continue;                         // inside a character
        if (spaced && phrase[i] != ' ')
            continue;
        std::string first = Trim(phrase.substr(0, i)), second = Trim(phrase.substr(i));
        if (!first.empty() && !second.empty())
            breaks.push_back({first, second});
    }
    return breaks;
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

// The letter number of each character of a line, blanks not counted, so the colours
// alternate letter by letter across the spaces.
static std::vector<int> LetterNumbers(const std::string& line)
{
    std::vector<int> numbers;
    int letter = 0;
    for (size_t i = 0; i < line.size(); i++) {
        unsigned char c = (unsigned char)line[i];
        if ((c & 0xC0) == 0x80)
            continue;
        bool blank = c == ' ' || c == '\t';
        numbers.push_back(blank ? -1 : letter);
        if (!blank)
            letter++;
    }
    return numbers;
}

bool MakeGreetingPattern(const std::string& phrase, int index, CellPicture* out, std::string* error)
{
    uint32_t missing = TextMissingCharacter(phrase.c_str());
    if (missing) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", (unsigned)missing);
        *error = std::string("no installed font has the character ") + code + " in \"" + phrase + "\"";
        return false;
    }
    // Largest em first; at one em, one line before two, and of two the best balanced.
    Layout best;
    std::vector<std::string> bestLines;
    for (int pixels = GREETING_MAX_PIXELS; pixels >= GREETING_MIN_PIXELS && bestLines.empty(); pixels--) {
        Layout layout;
        if (LayOut({phrase}, pixels, &layout)) {
            best = std::move(layout);
            bestLines = {phrase};
            break;
        }
        for (const auto& split : LineBreaks(phrase)) {
            if (!LayOut({split.first, split.second}, pixels, &layout))
                continue;
            if (bestLines.empty() || layout.width < best.width) {
                best = std::move(layout);
                bestLines = {split.first, split.second};
            }
        }
    }
    if (bestLines.empty()) {
        *error = "\"" + phrase + "\" does not fit a burst even in two lines at the smallest size; shorten it";
        return false;
    }
    const int* pair = colourPairs[index % COLOUR_PAIRS];
    out->width = best.width;
    out->height = best.height;
    out->cells.assign((size_t)best.width * best.height, 0);
    int top = 0;
    for (size_t k = 0; k < best.lines.size(); k++) {
        const TextMask& mask = best.lines[k];
        std::vector<int> letters = LetterNumbers(bestLines[k]);
        int left = (best.width - mask.width) / 2;
        for (int y = 0; y < mask.height; y++)
            for (int x = 0; x < mask.width; x++) {
                size_t at = (size_t)y * mask.width + x;
                if (!mask.ink[at])
                    continue;
                int colour;
                if (best.lines.size() == 1) {
                    int c = mask.character[at] - 1;
                    int letter = c >= 0 && c < (int)letters.size() ? letters[c] : 0;
                    colour = pair[(letter < 0 ? 0 : letter) % 2];
                } else {
                    colour = pair[k % 2];
                }
                out->cells[(size_t)(top + y) * best.width + left + x] = colour;
            }
        top += mask.height + GREETING_LINE_GAP;
    }
    return true;
}

bool MakeGreeting(const std::string& text, char separator, const std::string& source, int64_t date,
                  std::vector<CellPicture>* out, std::string* error)
{
    out->clear();
    if (!TextIsUtf8(text.data(), text.size())) {
        *error = source + " is not UTF-8 text";
        return false;
    }
    std::vector<std::string> phrases = SplitPhrases(text, separator);
    if (phrases.empty()) {
        *error = source + " holds no phrase";
        return false;
    }
    if (phrases.size() > GREETING_MAX_PHRASES) {
        *error = source + " holds " + std::to_string(phrases.size()) + " phrases; a greeting has at most " +
                 std::to_string(GREETING_MAX_PHRASES);
        return false;
    }
    int year = ComingYear(date);
    for (size_t k = 0; k < phrases.size(); k++) {
        CellPicture picture;
        std::string why;
        if (!MakeGreetingPattern(ExpandYear(phrases[k], year), (int)k, &picture, &why)) {
            *error = source + ": " + why;
            return false;
        }
        out->push_back(std::move(picture));
    }
    return true;
}
