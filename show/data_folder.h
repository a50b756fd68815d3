// data_folder.h -- where the installed program's music, sounds and patterns are.
#pragma once
#include <string>

// ../share/nivaflare/data beside the folder of the running program, when it exists
// (the installed package); empty otherwise.
std::string InstalledDataFolder();

// The folder of the running program (from /proc/self/exe); empty when it cannot be read.
std::string ProgramFolder();

bool IsFolder(const std::string& path);
