// file_read.cpp -- whole data files read into memory, regular files only: a FIFO, a
// device or a folder under a data file's name is left out like a missing file, and
// opening it never blocks. Bare names are found in the data folder.
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

void KitSetDataFolder(const char* folder) { kit::groups.files.dataFolder = folder ? folder : ""; }

void KitSetSkippedFileReporter(void (*report)(const char* path, const char* why))
{
    kit::groups.files.skippedReporter = report;
}

namespace kit {

// A relative name is taken inside the data folder, so the show never has to change
// the working folder (whose relative paths belong to the user).
static std::string InDataFolder(const char* path)
{
    const std::string& folder = groups.files.dataFolder;
    if (folder.empty() || path[0] == '/')
        return path;
    return folder + "/" + path;
}

void WarnSkippedDataFile(const char* path, const std::string& why)
{
    // Once a file, however many slots load it.
    if (!groups.files.skippedReporter || !path || !groups.files.warned.insert(path).second)
        return;
    // Named where it is, so the line says which file to look at.
    std::string where = InDataFolder(path);
    if (where[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here))
            where = std::string(here) + "/" + where;
    }
    groups.files.skippedReporter(where.c_str(), why.c_str());
}

bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<unsigned char>* out)
{
    out->clear();
    if (!path || !*path)
        return false;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    int fd = open(InDataFolder(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is the quiet case (the show runs without its data); anything else is said.
        if (errno != ENOENT && errno != ENOTDIR)
            WarnSkippedDataFile(path, std::strerror(errno));
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && (uint64_t)st.st_size <= maxBytes;
    if (!ok)
        WarnSkippedDataFile(path, !S_ISREG(st.st_mode) ? "not a regular file"
                                  : st.st_size == 0    ? "empty"
                                                       : "larger than " + std::to_string(maxBytes >> 20) + " MiB");
    if (ok) {
        // The size is the size as opened; a file that grows meanwhile is read only so far,
        // one that shrinks is refused as cut short.
        out->resize((size_t)st.st_size);
        size_t got = 0;
        while (got < out->size()) {
            ssize_t n = read(fd, out->data() + got, out->size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        ok = got == out->size();
        if (!ok)
            WarnSkippedDataFile(path, "cut short while read");
    }
    close(fd);
    if (!ok)
        out->clear();
    return ok;
}

bool IsRegularFile(const char* path)
{
    int fd = path && *path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

} // namespace kit
