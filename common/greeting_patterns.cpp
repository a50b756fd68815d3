// greeting_patterns.cpp -- the user's own message patterns.
#include "common/greeting_patterns.h"

std::vector<CellPicture> greetingPatterns;

int MessagePatternCount()
{
    return greetingPatterns.empty() ? MESSAGE_PATTERNS : (int)greetingPatterns.size();
}
