// program_path.h -- finding a program by name on PATH, as a shell would.
#pragma once
#include <string>

// The absolute path of the regular, executable file `name` in the first PATH folder
// that holds one ("/usr/local/bin:/usr/bin:/bin" when PATH is unset or empty); "" when
// none does. An empty or relative entry is taken against the current folder at the time
// of the call, so the answer stays right after the caller changes folder.
std::string FindOnPath(const std::string& name);
