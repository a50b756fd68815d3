// data_folder.h -- where the installed program's music, sounds and patterns are.
#pragma once
#include <string>

// ../share/nivaflare/data beside the folder of the running program, when it exists
// (the installed package); empty otherwise.
std::string InstalledDataFolder();

// The folder of the running program (from /proc/self/exe); empty when it cannot be read.
std::string ProgramFolder();

bool IsFolder(const std::string& path);

// What of the show's data `folder` lacks, for a one-line warning: "music.xm, bang.ogg and
// 121 of the 121 patterns (mess0.png .. mess120.png)"; with `midnight` the tick and the
// chime too. Empty when everything is there.
std::string MissingDataFiles(const std::string& folder, bool midnight);
