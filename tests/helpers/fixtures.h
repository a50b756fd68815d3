// fixtures.h -- where the tests find their files: real media fetched from Debian
// packages (tests/fetch-fixtures.sh), our own small fixtures, and the source tree.
#pragma once
#include <string>
#include <vector>

std::string FixturePath(const std::string& relative);   // under the build's fixtures dir
std::string SourcePath(const std::string& relative);    // under the source tree
std::vector<unsigned char> ReadFileBytes(const std::string& path); // empty when unreadable
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::string MakeTempDir(const std::string& tag);         // a new empty directory under the build dir
// "FONTCONFIG_FILE=... " for a command line: a fontconfig configuration that finds only
// these font files (those of them that exist), with "sans-serif" the first, so what a
// test's child draws or refuses does not depend on the fonts the machine has.
std::string PinnedFontsEnv(const std::vector<std::string>& fontFiles);
// The project's own fonts for greetings: DejaVu Sans, the CJK fallback, the colour emoji.
std::string ProjectFontsEnv();
