// render_atomic.cpp -- hidden names, renamed when complete, removed when not.
#include "render_atomic.h"
#include "common/stale_temps.h"
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

// Writes output so that a reader sees a finished file under the final name, not a half-written
// one. OutputFile writes to a temporary beside its target and renames it on Commit; OutputFolder
// does the same for a set of files through a hidden subfolder. The free functions serve a file
// opened without a name, which NameUnnamed links into place once it is complete. Temporaries stay
// in the target's folder because rename and link cannot cross file systems. Failures leave their
// cause in errno or in *error, and Discard removes what is left.
static std::string Because(int error) { return std::string(": ") + std::strerror(error); }

std::string TempNameBeside(const std::string& path, int* suffixLength) { return TempNameWithPid(path, suffixLength); }

// Tries `take` on *to, then on "stem-2.ext", "-3" ... while it fails with EEXIST; *to is
// the name taken.
static bool FirstFreeName(std::string* to, const std::function<bool(const std::string&)>& take)
{
    // Without a slash, npos + 1 is 0, so dir is empty and base is the whole path. A leading dot is
    // no extension: ".cfg" is all stem.
    size_t slash = to->find_last_of('/');
    std::string dir = to->substr(0, slash + 1), base = to->substr(slash + 1);
    size_t dot = base.find_last_of('.');
    std::string stem = dot != std::string::npos && dot > 0 ? base.substr(0, dot) : base;
    std::string ext = base.substr(stem.size());
    // "name-2" goes on as "name-3", not "name-2-2".
    long n = 1;
    size_t dash = stem.find_last_of('-');
    // At most five digits count as a number, which keeps atol in range. For "shot-7.png" the stem
    // becomes "shot" and n starts at 7, so the name itself is tried first, then "shot-8.png".
    if (dash != std::string::npos && dash > 0 && dash + 1 < stem.size() &&
        stem.find_first_not_of("0123456789", dash + 1) == std::string::npos && stem.size() - dash <= 6) {
        n = std::atol(stem.c_str() + dash + 1);
        if (n >= 2)
            stem.resize(dash);
        else
            n = 1;
    }
    for (int tries = 0; tries < 10000; tries++, n++) {
        std::string name = n == 1 ? *to : dir + stem + "-" + std::to_string(n) + ext;
        if (take(name)) {
            *to = name;
            return true;
        }
        // take has to leave its failure in errno; a cause other than a taken name would not go
        // away with the next number.
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool RenameNoReplace(const std::string& from, std::string* to)
{
    return FirstFreeName(to, [&](const std::string& name) {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the flag: a hard link is made only where nothing is.
        if (link(from.c_str(), name.c_str()) != 0)
            return false;
        unlink(from.c_str());
        return true;
    });
}

int OpenUnnamedBeside(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // A bare name means the current folder, and "/x" means the root, where substr(0, 0) would give
    // an empty path.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // The umask applies, as to any new file.
    return open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

bool UnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// linkat of the descriptor's /proc link names the very file, and never over another.
static bool LinkUnnamed(int fd, const std::string& name)
{
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool NameUnnamed(int fd, std::string* to, bool noReplace)
{
    if (noReplace)
        return FirstFreeName(to, [&](const std::string& name) { return LinkUnnamed(fd, name); });
    // A link cannot replace a file: a hidden name first, renamed onto the target.
    int suffix = 0;
    std::string pattern = TempNameBeside(*to, &suffix);
    // The six characters before the suffix are the ones replaced at random below.
    size_t x = pattern.size() - suffix - 6;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = (unsigned long long)now.tv_nsec * 6364136223846793005ULL + (unsigned long long)getpid();
    for (int tries = 0; tries < 100; tries++) {
        std::string hidden = pattern;
        for (int k = 0; k < 6; k++) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            hidden[x + k] = letters[(seed >> 33) % (sizeof letters - 1)];
        }
        if (!LinkUnnamed(fd, hidden)) {
            // Another file has this hidden name, so the next round draws six new letters.
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (rename(hidden.c_str(), to->c_str()) == 0)
            return true;
        // unlink may change errno, and the caller needs the cause of the failed rename.
        int error = errno;
        unlink(hidden.c_str());
        errno = error;
        return false;
    }
    errno = EEXIST;
    return false;
}

bool IsStreamTarget(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

static mode_t NewFileMode()
{
    // The umask can be read only by setting it, so it is put straight back. With a mask of 022 the
    // result is 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool OutputFile::Open(const std::string& path, std::string* error)
{
    Discard();
    target = path;
    if (IsStreamTarget(path)) {
        stream = true;
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = "cannot write " + path + Because(errno);
            return false;
        }
        return true;
    }
    // Through a symlink the file it names is replaced, and the link stays.
    renameTo = path;
    // realpath fails when nothing exists at path yet; the path is then used as given.
    if (char* real = realpath(path.c_str(), nullptr)) {
        renameTo = real;
        std::free(real);
    }
    int suffix = 0;
    std::string name = TempNameBeside(renameTo, &suffix);
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    fd = mkostemps(buf.data(), suffix, O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot write " + path + Because(errno);
        return false;
    }
    temp = buf.data();
    // mkostemps makes it private; the output gets the mode any new file would.
    fchmod(fd, NewFileMode());
    return true;
}

bool OutputFile::Commit(std::string* error)
{
    int failed = 0;
    // close can report a write error that was held back, so it is checked before the rename: a
    // file that failed here must not replace the target. A stream has no temp and skips the
    // rename.
    if (fd >= 0 && close(fd) != 0)
        failed = errno;
    fd = -1;
    if (!failed && !temp.empty() && rename(temp.c_str(), renameTo.c_str()) != 0)
        failed = errno;
    if (failed) {
        *error = "cannot write " + target + Because(failed);
        Discard();
        return false;
    }
    temp.clear();
    return true;
}

void OutputFile::Discard()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    if (!temp.empty())
        unlink(temp.c_str());
    temp.clear();
}

bool OutputFolder::Open(const std::string& path, std::string* error)
{
    target = path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (mkdir(path.c_str(), 0777) != 0) {
            *error = "cannot create " + path + Because(errno);
            return false;
        }
        // Remembered so that Discard removes the folder only if this object created it.
        made = true;
    }
    std::string name = path + "/.nivaflare-render-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        *error = "cannot write into " + path + Because(errno);
        Discard();
        return false;
    }
    temp = buf.data();
    return true;
}

// Hands out a path in the hidden folder and records the name; Commit moves just the names recorded
// here.
std::string OutputFolder::PathOf(const std::string& name)
{
    names.push_back(name);
    return temp + "/" + name;
}

bool OutputFolder::Commit(std::string* error)
{
    // ENOENT is let through: a name that was handed out but never written is no error.
    for (const std::string& name : names)
        if (rename((temp + "/" + name).c_str(), (target + "/" + name).c_str()) != 0 && errno != ENOENT) {
            *error = "cannot write " + target + "/" + name + Because(errno);
            Discard();
            return false;
        }
    names.clear();
    rmdir(temp.c_str());
    temp.clear();
    made = false;
    return true;
}

void OutputFolder::Discard()
{
    if (!temp.empty()) {
        for (const std::string& name : names)
            unlink((temp + "/" + name).c_str());
        rmdir(temp.c_str());
    }
    names.clear();
    temp.clear();
    // rmdir removes only an empty folder, so one that already holds files stays.
    if (made)
        rmdir(target.c_str());
    made = false;
}
