// resources.h -- what the program gives the kit from its own resources.
#pragma once
#include <cstddef>

// The program's icon as the complete bytes of a PNG file (32 x 32), or nullptr.
// Defined by the program (assets/); weak here so the kit links without it.
__attribute__((weak)) const void* ProgramIconPng(size_t* size);
