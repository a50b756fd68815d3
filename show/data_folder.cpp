// data_folder.cpp -- the installed data found from the program's own place, so that
// nothing has to change the working folder.
#include "show/data_folder.h"
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The data folder is derived from the running executable's location and kept only if it exists; a
// separate check words what a given folder lacks. No state is shared, so each call asks the file
// system again.
#define PATTERN_FILES 121

bool IsFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramFolder()
{
    char self[4096];
    // readlink adds no terminator, so one byte is held back for the zero written at self[n].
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

static bool IsFileIn(const std::string& folder, const std::string& name)
{
    struct stat st;
    std::string path = folder + "/" + name;
    // stat follows links, so a link to a regular file counts; a folder of that name or an
    // unreadable file does not.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string MissingDataFiles(const std::string& folder, bool midnight)
{
    std::vector<std::string> missing;
    std::vector<std::string> sounds = {"music.xm", "bang.ogg", "silbido.ogg", "bang1.ogg"};
    if (midnight) {
        sounds.push_back("tick.ogg");
        sounds.push_back("chime.ogg");
    }
    for (const std::string& name : sounds)
        if (!IsFileIn(folder, name))
            missing.push_back(name);
    int patterns = 0;
    // Absent patterns are only counted, so they make one entry however many there are.
    for (int k = 0; k < PATTERN_FILES; k++)
        patterns += IsFileIn(folder, "mess" + std::to_string(k) + ".png") ? 0 : 1;
    if (patterns > 0)
        missing.push_back(std::to_string(patterns) + " of the " + std::to_string(PATTERN_FILES) +
                          " patterns (mess0.png .. mess" + std::to_string(PATTERN_FILES - 1) + ".png)");
    std::string text;
    // Testing k == 0 first keeps "and" off a lone entry; three entries read "a, b and c".
    for (size_t k = 0; k < missing.size(); k++)
        text += (k == 0 ? "" : k + 1 == missing.size() ? " and " : ", ") + missing[k];
    return text;
}
