// png_file.h -- how the PNG writers end a file (internal to kit/): a failed file is removed
// when it is a regular one (never a device a path led to), and errno keeps the cause.
#pragma once
#include <cstdio>
#include <string>

namespace kit {
bool PngFileFailed(FILE* file, const std::string& path, int error);   // closes; always false
bool PngFileClose(FILE* file, const std::string& path);               // flushes and closes; false as above
}
