// fuzz_compose.cpp -- the launcher's greeting field: any bytes, as typed, pasted or read
// from the greeting file, through the path the field takes on every change (the greeting
// made, its short reason when refused, the preview of the first phrase when not).
#include "common/greeting_patterns.h"
#include "effects/burst_patterns.h"
#include "fuzz_kit.h"
#include "show/compose.h"
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzKitStart();
    if (size > 4096)
        return 0;                     // the field's text is short; longer is refused by its length alone
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<CellPicture> patterns;
    std::string reason;
    if (!ComposeGreeting(text, &patterns, &reason)) {
        FuzzCheck(!reason.empty(), "a refusal says why");
        FuzzCheck(patterns.empty(), "a refused greeting makes no pattern");
        return 0;
    }
    for (const CellPicture& p : patterns) {
        FuzzCheck(p.width > 0 && p.width <= PATTERN_COLUMNS && p.height > 0 && p.height <= PATTERN_ROWS,
                  "a pattern fits the field");
        FuzzCheck(p.cells.size() == (size_t)p.width * p.height, "a pattern's cells fill its box");
    }
    if (!patterns.empty()) {
        std::vector<uint8_t> rgb;
        ComposePreview(patterns[0], &rgb);
        FuzzCheck(rgb.size() == (size_t)PATTERN_COLUMNS * PATTERN_ROWS * 3, "the preview is the field's size");
    }
    return 0;
}
