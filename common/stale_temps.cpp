// stale_temps.cpp -- hidden names with the writer's pid, and removing those of dead writers.
#include "common/stale_temps.h"
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Puts the process id into a temporary file name, so that a later run can read it back and delete
// what a dead process left. The cleanup scans one folder, parses each entry from its end, asks the
// kernel whether that pid exists and removes the entry if not. Builder and parser share only the
// name's layout, so a change to one needs the same change in the other.
std::string TempNameWithPid(const std::string& path, int* suffixLength)
{
    size_t slash = path.find_last_of('/');
    // Without a slash, npos + 1 wraps to 0: dir is empty and base is the whole path.
    std::string dir = path.substr(0, slash + 1), base = path.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    std::string stem = base, ext;
    if (dot != std::string::npos && dot > 0) {
        stem = base.substr(0, dot);
        ext = base.substr(dot);
    }
    std::string pid = "-" + std::to_string(getpid());
    // "." , "-PID" and "-XXXXXX" are added; a name near the limit gives up the end of its stem.
    const size_t added = 1 + pid.size() + 7, limit = NAME_MAX;
    // Dropping an oversized extension leaves room for at least one stem character, so the
    // subtraction below cannot wrap.
    if (ext.size() > limit - added - 1)
        ext.clear();
    if (stem.size() + ext.size() + added > limit)
        stem.resize(limit - added - ext.size());
    *suffixLength = (int)ext.size();
    return dir + "." + stem + pid + "-XXXXXX" + ext;
}

// The writer's pid in a hidden temporary name, 0 when the name is not one.
static pid_t WriterOf(const std::string& name, const std::string& prefix, bool exact)
{
    if (name.size() < 2 || name[0] != '.' || name.compare(1, prefix.size(), prefix) != 0)
        return 0;
    // From the end: the extension (no '-' in it), "-XXXXXX", "-PID".
    size_t dot = name.find_last_of('.');
    // A dash after the last dot means that dot belongs to the stem, so the name has no extension.
    // For ".show-123-abcdef.mp4", end is 16, pidEnd 9 and pidStart 5.
    size_t end = dot == 0 || (dot != std::string::npos && name.find('-', dot) != std::string::npos) ? name.size() : dot;
    if (end < 9 || name[end - 7] != '-')
        return 0;
    size_t pidEnd = end - 7, pidStart = name.find_last_of('-', pidEnd - 1);
    // An exact stem is all that comes before "-PID"; a prefix begins it.
    if (pidStart == std::string::npos || pidStart + 1 >= pidEnd ||
        (exact ? pidStart != 1 + prefix.size() : pidStart < prefix.size()))
        return 0;
    std::string digits = name.substr(pidStart + 1, pidEnd - pidStart - 1);
    // Nine digits at most keep the value within a 32-bit pid_t.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return (pid_t)std::atol(digits.c_str());
}

static void RemoveTree(const std::string& path)
{
    struct stat st;
    // lstat does not follow symbolic links, so a link is unlinked and its target left alone.
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string name = e->d_name;
                if (name != "." && name != "..")
                    RemoveTree(path + "/" + name);
            }
            closedir(dir);
        }
        // rmdir removes only empty folders, hence the contents go first.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

static void RemoveStale(const std::string& folder, const std::string& prefix, bool exact)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        pid_t pid = WriterOf(name, prefix, exact);
        // Signal 0 only tests for existence. EPERM means a live process of another user, so ESRCH
        // alone counts as dead.
        if (pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH)
            RemoveTree(folder + "/" + name);
    }
    closedir(dir);
}

void RemoveStaleTemps(const std::string& folder, const std::string& prefix) { RemoveStale(folder, prefix, false); }

void RemoveStaleTempsOf(const std::string& target)
{
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = base.find_last_of('.');
    std::string stem = dot != std::string::npos && dot > 0 ? base.substr(0, dot) : base;
    // A target such as "/show.mp4" leaves an empty folder, meaning the root.
    if (folder.empty())
        folder = "/";
    RemoveStale(folder, stem, true);
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveStale(target, "nivaflare-render", true);
}
