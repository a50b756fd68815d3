// burst_patterns.cpp -- building the pattern table from the pattern pictures, read
// pixel by pixel through the kit so the 5-6-5 cut decides which pixels match.
#include "effects/burst_patterns.h"
#include "common/greeting_patterns.h"
#include "kit/canvas.h"
#include "kit/sprite.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t BurstPatternTable[129][49][129];

static const struct {
    uint32_t pixel; // as read back, 0x00BBGGRR
    int sparkClass;
} sparkColours[] = {
    {0xFF0000, SPARK_BLUE},   {0x0000FF, SPARK_RED},    {0xFF00FF, SPARK_MAGENTA}, {0x00FF00, SPARK_GREEN},
    {0xFFFF00, SPARK_CYAN},   {0x00FFFF, SPARK_YELLOW}, {0x0082FF, SPARK_ORANGE},  {0xFFFFFF, SPARK_WHITE},
};

int SparkClassOfPixel(uint32_t pixel)
{
    for (const auto& colour : sparkColours)
        if (colour.pixel == pixel)
            return colour.sparkClass;
    return 0;
}

// A picture made by the show, centred in the field as a pattern file would be.
static void PlaceCellPicture(int n, const CellPicture& picture)
{
    int ox = (PATTERN_COLUMNS - picture.width) >> 1;
    int oy = (PATTERN_ROWS - picture.height) >> 1;
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) {
            int column = ox + x, row = oy + y;
            if (column >= 0 && column < PATTERN_COLUMNS && row >= 0 && row < PATTERN_ROWS)
                BurstPatternTable[column][row][n] = picture.cells[(size_t)y * picture.width + x];
        }
}

void LoadBurstPatterns()
{
    for (int n = 0; n < PATTERN_COUNT; n++) {
        if (n < (int)greetingPatterns.size()) {
            PlaceCellPicture(n, greetingPatterns[n]);
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "mess%d.png", n);
        int sprite = PATTERN_FIRST_SPRITE + n;
        SpriteLoadFile(sprite, name, SPRITE_MODE_PLAIN);
        int w = SpriteWidthOf(sprite);
        int h = SpriteHeightOf(sprite);
        int ox = (PATTERN_COLUMNS - w) >> 1;
        int oy = (PATTERN_ROWS - h) >> 1;
        if (!CanvasBegin(CanvasOfSprite(sprite)))
            continue;
        // Only pixels that land inside the field can fill a cell, so a picture larger
        // than the field is read only where it overlaps it.
        int pyFirst = std::max(0, -oy), pyEnd = std::min(h, PATTERN_ROWS - oy);
        int pxFirst = std::max(0, -ox), pxEnd = std::min(w, PATTERN_COLUMNS - ox);
        for (int py = pyFirst; py < pyEnd; py++)
            for (int px = pxFirst; px < pxEnd; px++) {
                int sparkClass = SparkClassOfPixel(CanvasPixel(px, py));
                if (sparkClass)
                    BurstPatternTable[ox + px][oy + py][n] = sparkClass;
            }
        CanvasEnd();
    }
}

void BurstPatternsReset()
{
    std::memset(BurstPatternTable, 0, sizeof BurstPatternTable);
}
