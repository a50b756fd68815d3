// data_folder.cpp -- the installed data found from the program's own place, so that
// nothing has to change the working folder.
#include "show/data_folder.h"
#include <sys/stat.h>
#include <unistd.h>

bool IsFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramFolder()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = '\0';
    std::string dir(self);
    return dir.substr(0, dir.find_last_of('/'));
}

std::string InstalledDataFolder()
{
    std::string dir = ProgramFolder();
    if (dir.empty())
        return "";
    std::string installed = dir + "/../share/nivaflare/data";
    return IsFolder(installed) ? installed : "";
}
