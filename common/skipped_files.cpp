// skipped_files.cpp -- one line on standard error for each data file left out.
#include "common/skipped_files.h"
#include <cerrno>
#include <cstdio>

void ReportSkippedDataFile(const char* path, const char* why)
{
    std::fprintf(stderr, "%s: data file %s skipped: %s\n", program_invocation_short_name, path, why);
}
