// burst_patterns.h -- the 121 pattern pictures, read once at start-up into a table of
// spark colours that the bursts copy their particles from.
#pragma once
#include "common/message_limits.h"
#include <cstdint>

#define PATTERN_COLUMNS      128  // cells across a pattern's field
#define PATTERN_ROWS         48   // cells down
#define PATTERN_COUNT        121  // patterns 0..120
#define PATTERN_FIRST_SPRITE 1000 // pattern n is read from sprite 1000 + n
#define PATTERN_LAST_MESSAGE (MESSAGE_PATTERNS - 1) // 0..39: the message, in order
#define PATTERN_LAST_SMALL   82   // 40..82: small pictures in rotation; 83..120: big ones

// The spark colour classes: each is the first of the three spark quads of its colour.
enum SparkColourClass {
    SPARK_BLUE = 15,
    SPARK_RED = 18,
    SPARK_MAGENTA = 21,
    SPARK_GREEN = 24,
    SPARK_CYAN = 27,
    SPARK_YELLOW = 30,
    SPARK_ORANGE = 33,
    SPARK_WHITE = 36,
};

// Indexed [column][row][pattern]; room for 129 x 49 x 129, of which columns 0..127,
// rows 0..47 and patterns 0..120 are used. 0 is an empty cell, else a SparkColourClass.
extern int32_t BurstPatternTable[129][49][129];

int  SparkClassOfPixel(uint32_t pixel); // a read-back pixel 0x00BBGGRR -> its class, 0 for none
void LoadBurstPatterns();               // reads mess0.png .. mess120.png from the current directory
void BurstPatternsReset();              // the table back to zeros
