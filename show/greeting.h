// greeting.h -- a greeting of one's own: phrases of UTF-8 text turned into message
// patterns, each sized to fill the 128 x 48 field in one or two lines.
#pragma once
#include "common/greeting_patterns.h"
#include <cstdint>
#include <string>
#include <vector>

#define GREETING_MIN_PIXELS 10   // the smallest em at which letters still read as sparks
#define GREETING_MAX_PIXELS 15   // above this hinted stems grow two cells wide
// Tried first: ems at which a CJK character stands 16 rows or more, so its strokes have
// a row between them; taken only where the line stays on the screen and the strokes stay
// apart.
#define GREETING_TALL_MIN_PIXELS 17
#define GREETING_TALL_MAX_PIXELS 22

// Phrases of a --greeting text (split on '|') or of a file (one a line), trimmed;
// blank ones are dropped.
std::vector<std::string> SplitPhrases(const std::string& text, char separator);

// The year "{year}" stands for: the coming one, which from 1 December is the next.
int ComingYear(int64_t date);
std::string ExpandYear(const std::string& phrase, int comingYear);

// Phrase k of a greeting as a pattern picture, in colour pair k: false with a message
// when a character has no glyph or the phrase does not fit at the smallest size.
bool MakeGreetingPattern(const std::string& phrase, int index, CellPicture* out, std::string* error);

// The first {name} in a phrase that is not {year}, braces included; empty when none.
std::string UnknownPlaceholder(const std::string& phrase);

// Text for a message: control characters escaped (\x1b, \u0085), a text longer than
// `most` characters cut. A file's name is shown whole: cut, it names no file.
std::string ShownText(const std::string& text, size_t most = 80);

// The whole greeting from its text: checks, {year}, one pattern per phrase. False with
// a one-line message naming the problem (and, in `shortWhy`, a few words of it);
// `source` names where the text came from.
bool MakeGreeting(const std::string& text, char separator, const std::string& source, int64_t date,
                  std::vector<CellPicture>* out, std::string* error, std::string* shortWhy = nullptr);
