// png_file.cpp -- closing PNG files, and removing the ones that failed.
#include "kit/internal/png_file.h"
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

// Ends the stream of a written PNG on success or failure: both functions close the FILE
// themselves, unlink the path only if it is a regular file, and set errno last on failure because
// the cleanup calls may change it.
bool PngFileFailed(FILE* file, const std::string& path, int error)
{
    struct stat st;
    bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(file);
    if (regular)
        unlink(path.c_str());
    errno = error;
    return false;
}

bool PngFileClose(FILE* file, const std::string& path)
{
    if (std::fflush(file) != 0 || std::ferror(file))
        return PngFileFailed(file, path, errno ? errno : EIO);
    struct stat st;
    bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    // Closing can still report a failed write, and the stream is gone even then, so PngFileFailed,
    // which closes it, cannot be used here.
    if (std::fclose(file) != 0) {
        int error = errno;
        if (regular)
            unlink(path.c_str());
        errno = error;
        return false;
    }
    return true;
}

} // namespace kit
