// stale_temps.h -- the hidden temporary names of the outputs, which carry the pid of the
// process writing them, so what a killed writer left can be told from what a live one is
// still writing, and removed.
#pragma once
#include <string>

// "/a/b/.show-PID-XXXXXX.mp4" for mkstemps, beside "/a/b/show.mp4": hidden, in the same
// folder (so the final rename is atomic), the extension kept, a long stem cut so the name
// fits the folder's limit. *suffixLength: the length of the kept extension.
std::string TempNameWithPid(const std::string& path, int* suffixLength);

// Removes, in `folder`, the hidden names ".<prefix>...-PID-XXXXXX<ext>" (files, and
// folders with what is in them) whose PID is no process now. `prefix` "" takes any.
void RemoveStaleTemps(const std::string& folder, const std::string& prefix);
// The same for the names a target's writer would use: beside it, and inside it when it is
// a folder of frames (its hidden ".nivaflare-render-PID-XXXXXX" folders).
void RemoveStaleTempsOf(const std::string& target);
