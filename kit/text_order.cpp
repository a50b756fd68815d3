// text_order.cpp -- a line of text in the order it reads on the screen, for the launcher's
// field: FriBidi's bidirectional algorithm lays right-to-left runs out right to left (and
// joins Arabic into its presentation forms), so Hebrew typed in reads as it should.
#include "kit/text.h"
#include <fribidi.h>

TextVisualLine TextVisualOrder(const std::string& text, size_t cursor, uint32_t separator)
{
    TextVisualLine line;
    line.text = text;
    line.caret = cursor;
    bool plain = true;
    for (unsigned char c : text)
        plain = plain && c < 0x80;
    // ASCII reads left to right as stored; bytes that are no UTF-8 are shown as they are.
    if (plain || !TextIsUtf8(text.data(), text.size()))
        return line;
    std::vector<FriBidiChar> logical;
    std::vector<size_t> starts;             // each character's first byte
    for (size_t at = 0; at < text.size();) {
        starts.push_back(at);
        uint32_t c;
        TextNextCharacter(text.data(), text.size(), &at, &c);
        logical.push_back(c);
    }
    const FriBidiStrIndex n = (FriBidiStrIndex)logical.size();
    std::vector<FriBidiChar> visual((size_t)n + 1);
    std::vector<FriBidiStrIndex> toVisual((size_t)n);
    std::vector<FriBidiLevel> levels((size_t)n);
    // Each part between separators on its own, the parts left to right in their order, so
    // the phrases of a greeting keep theirs whatever their scripts; each part's direction
    // comes from its first strong letter.
    for (FriBidiStrIndex from = 0; from < n;) {
        FriBidiStrIndex to = from;
        while (to < n && logical[(size_t)to] != separator)
            to++;
        FriBidiParType base = FRIBIDI_PAR_ON;
        if (to > from && !fribidi_log2vis(&logical[(size_t)from], to - from, &base, &visual[(size_t)from],
                                          &toVisual[(size_t)from], nullptr, &levels[(size_t)from]))
            return line;
        for (FriBidiStrIndex k = from; k < to; k++)
            toVisual[(size_t)k] += from;
        if (to < n) {
            visual[(size_t)to] = logical[(size_t)to];
            toVisual[(size_t)to] = to;
            levels[(size_t)to] = 0;
        }
        from = to + 1;
    }
    // The caret before the character at the cursor: on its left when it runs left to right,
    // on its right when right to left; at the end, beside the last character likewise.
    size_t k = 0;
    while (k < starts.size() && starts[k] < cursor)
        k++;
    size_t caretChars = 0;
    if (k < (size_t)n)
        caretChars = (size_t)toVisual[k] + ((levels[k] & 1) ? 1 : 0);
    else if (n > 0)
        caretChars = (size_t)toVisual[n - 1] + ((levels[n - 1] & 1) ? 0 : 1);
    line.text.clear();
    for (FriBidiStrIndex v = 0; v < n; v++) {
        if ((size_t)v == caretChars)
            line.caret = line.text.size();
        uint32_t c = visual[(size_t)v];
        if (c < 0x80) {
            line.text += (char)c;
        } else if (c < 0x800) {
            line.text += (char)(0xC0 | (c >> 6));
            line.text += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            line.text += (char)(0xE0 | (c >> 12));
            line.text += (char)(0x80 | ((c >> 6) & 0x3F));
            line.text += (char)(0x80 | (c & 0x3F));
        } else {
            line.text += (char)(0xF0 | (c >> 18));
            line.text += (char)(0x80 | ((c >> 12) & 0x3F));
            line.text += (char)(0x80 | ((c >> 6) & 0x3F));
            line.text += (char)(0x80 | (c & 0x3F));
        }
    }
    if (caretChars >= (size_t)n)
        line.caret = line.text.size();
    return line;
}
