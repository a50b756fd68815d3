// greeting_patterns.h -- the user's own message patterns, made by the show before the
// screen opens and read by the burst table: phrase k takes the place of message
// pattern k, and the message rocket spells only these.
#pragma once
#include "common/message_limits.h"
#include <cstdint>
#include <vector>

#define GREETING_MAX_PHRASES MESSAGE_PATTERNS // a phrase takes a message pattern's place

struct CellPicture {
    int width = 0, height = 0;          // cells, at most 128 x 48
    std::vector<int32_t> cells;         // width * height, rows top to bottom: 0 empty or a spark class
};

extern std::vector<CellPicture> greetingPatterns;   // empty: the message comes from the pattern files

// How many message patterns the rocket spells: the greeting's phrases, or all MESSAGE_PATTERNS.
int MessagePatternCount();
