// greeting_cells.h -- a greeting's patterns as bytes, so that a card made on the desktop
// carries them to the browser: "NVCELLS1", the count, then each picture's width and
// height (16 bits, little end first) and its cells, one byte each.
#pragma once
#include "common/greeting_patterns.h"
#include <cstdint>
#include <vector>

std::vector<uint8_t> GreetingCellsBytes(const std::vector<CellPicture>& pictures);
// False (and `out` untouched) for bytes that are not such a list.
bool GreetingCellsParse(const std::vector<uint8_t>& bytes, std::vector<CellPicture>* out);
