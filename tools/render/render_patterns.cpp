// render_patterns.cpp -- writing the burst table back out as pattern files.
#include "render_patterns.h"
#include "effects/burst_patterns.h"
#include "kit/png_palette.h"
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

// Palette index 0 black, then the spark colours in the order the data tools use.
static const int paletteClasses[] = {SPARK_BLUE,  SPARK_RED,    SPARK_MAGENTA, SPARK_GREEN,
                                     SPARK_CYAN,  SPARK_YELLOW, SPARK_ORANGE,  SPARK_WHITE};
// Nine RGB triples, black first; triple i + 1 is the colour of paletteClasses[i], so the two
// tables must keep the same order.
static const uint8_t palette[] = {0,   0, 0,   0,   0,   255, 255, 0,   0,   255, 0,   255, 0,   255,
                                  0,   0, 255, 255, 255, 255, 0,   255, 130, 0,   255, 255, 255};

// Shifts by one because index 0 is black, which is also the answer for a class not in the table.
static uint8_t PaletteIndex(int sparkClass)
{
    for (int i = 0; i < 8; i++)
        if (paletteClasses[i] == sparkClass)
            return (uint8_t)(i + 1);
    return 0;
}

bool WritePatternFiles(const std::string& dir, const std::function<std::string(const std::string&)>& pathOf,
                       std::string* error)
{
    for (int n = 0; n < PATTERN_COUNT; n++) {
        // The box starts inside out, so the first lit cell sets all four edges and x1 stays -1 if
        // there is none.
        int x0 = PATTERN_COLUMNS, y0 = PATTERN_ROWS, x1 = -1, y1 = -1;
        for (int y = 0; y < PATTERN_ROWS; y++)
            for (int x = 0; x < PATTERN_COLUMNS; x++)
                if (BurstPatternTable[x][y][n]) {
                    x0 = x < x0 ? x : x0;
                    y0 = y < y0 ? y : y0;
                    x1 = x > x1 ? x : x1;
                    y1 = y > y1 ? y : y1;
                }
        if (x1 < 0)
            x0 = y0 = x1 = y1 = 0;
        // The edges are inclusive: lit columns 3 to 5 give a width of 3.
        int w = x1 - x0 + 1, h = y1 - y0 + 1;
        std::vector<uint8_t> indices((size_t)w * h);
        // The table is indexed column first, while the image is stored row by row.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                indices[(size_t)y * w + x] = PaletteIndex(BurstPatternTable[x0 + x][y0 + y][n]);
        std::string name = "mess" + std::to_string(n) + ".png";
        // The first failure ends the run; the patterns before it have already been written where
        // pathOf put them.
        if (!kit::WritePngPalette(pathOf(name), indices.data(), w, h, palette, 9)) {
            *error = "cannot write " + dir + "/" + name + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}
