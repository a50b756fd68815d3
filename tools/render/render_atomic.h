// render_atomic.h -- outputs that appear whole or not at all. A file is written under a
// hidden name beside its target and renamed onto it once complete; a folder's files go
// into a hidden folder inside it and are moved out together. A run that fails or is
// stopped removes what it wrote and leaves every file that was there as it was. A device,
// FIFO or pipe cannot be renamed onto: it is written straight, as the stream it is.
#pragma once
#include <string>
#include <vector>

// "/a/b/show.mp4" -> "/a/b/.show-PID-XXXXXX.mp4" for mkstemps: hidden, in the same folder (so
// the rename is atomic), with the extension kept; a long stem is cut so the name still
// fits the folder's limit. *suffixLength: the length of the kept extension.
std::string TempNameBeside(const std::string& path, int* suffixLength);

// Renames `from` onto *to only where nothing is (renameat2 RENAME_NOREPLACE, else link and
// unlink), moving on to "stem-2.ext", "-3" ... while a name is taken; *to is the name
// really written. False with errno set.
bool RenameNoReplace(const std::string& from, std::string* to);

// A file with no name yet in the folder of `path` (O_TMPFILE), open for reading and
// writing, with the mode a new file gets: whenever its writer dies, nothing is left on
// any path. -1 with errno; UnnamedUnsupported(errno) when the folder's file system has no
// such files (a hidden name is then the way).
int OpenUnnamedBeside(const std::string& path);
bool UnnamedUnsupported(int error);
// Gives the unnamed file `fd` the name *to. With `noReplace`, only where nothing is,
// moving on as RenameNoReplace does; otherwise replacing what is there (linked under a
// hidden name beside it, then renamed). False with errno.
bool NameUnnamed(int fd, std::string* to, bool noReplace);

// Whether `path` is a stream to write straight: an existing device, FIFO or socket.
bool IsStreamTarget(const std::string& path);

struct OutputFile {
    std::string target;                  // the name the user gave (absolute)
    int fd = -1;                         // open for writing while the run lasts
    bool stream = false;                 // written straight to the target
    bool Open(const std::string& path, std::string* error);
    bool Commit(std::string* error);     // closes and renames onto the target
    void Discard();                      // closes and removes the hidden file
    ~OutputFile() { Discard(); }

private:
    std::string temp, renameTo;
};

struct OutputFolder {
    std::string target;
    bool Open(const std::string& path, std::string* error);   // makes the target (if missing) and the hidden folder
    std::string PathOf(const std::string& name);              // where file `name` is written now
    bool Commit(std::string* error);     // moves every file written into the target
    void Discard();                      // removes them, the hidden folder, and the target if it was made here
    ~OutputFolder() { Discard(); }

private:
    std::string temp;
    bool made = false;
    std::vector<std::string> names;
};
