// program_path.cpp -- finding a program by name on PATH.
#include "program_path.h"
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Tries the PATH entries from left to right, makes each one absolute and returns the first that
// holds a match.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    char* here = getcwd(nullptr, 0);
    std::string cwd = here ? here : "";
    std::free(here);
    size_t start = 0;
    // The <= lets an empty last entry count: for "/bin:" start becomes 5, the size, and gives the
    // current folder.
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        std::string dir = dirs.substr(start, colon - start);
        start = colon + 1;
        if (dir.empty() || dir[0] != '/') {
            // With no known current folder such an entry cannot be made absolute.
            if (cwd.empty())
                continue;
            dir = dir.empty() ? cwd : cwd + "/" + dir;
        }
        std::string candidate = dir + "/" + name;
        struct stat st;
        // Folders can pass the X_OK test too, hence the regular-file test.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}
