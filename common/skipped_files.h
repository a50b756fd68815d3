// skipped_files.h -- how the programs say that a data file was left out.
#pragma once

// The kit's reporter of skipped data files (KitSetSkippedFileReporter): one line on standard
// error, "PROGRAM: data file PATH skipped: WHY".
void ReportSkippedDataFile(const char* path, const char* why);
