// render_paths.cpp -- resolving the output paths and telling whether two are one file.
#include "render_paths.h"
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns the output paths in the options into absolute ones and refuses combinations where one
// output would overwrite another. A table of pointers into the options lets one loop rewrite each
// path in place. ResolveOutputPaths works in passes: it rewrites all paths, then checks each
// against the file system, then compares them in pairs and against the PNG frame names. The later
// passes rely on the first, since the helpers that split a path expect a slash in it. The first
// problem found ends the work with a message.
struct Output {
    const char* option;
    std::string* path;
    // True for --png alone, as it also turns on the frame name check; CheckOutput knows the
    // --patterns-out folder by the address of its field.
    bool folder;                      // a folder the renderer writes files into
};

// Every output the options can name; a new output option adds its line here.
std::vector<Output> Outputs(RenderOptions* o)
{
    return {{"--png", &o->pngDir, true},
            {"--wav", &o->wavFile, false},
            {"--video", &o->videoFile, false},
            {"--trace", &o->traceFile, false},
            {"--patterns-out", &o->patternsDir, false}};
}

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps "/" itself, so a path that is not empty never becomes empty here.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Parent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // For "/film.mp4" the last slash is at 0 and the cut would leave an empty string, so the root
    // is returned by name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Base(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// "/a//b/./c/../d" as "/a/b/d", for a folder that does not exist and so cannot be asked.
std::string Lexical(const std::string& absolute)
{
    std::vector<std::string> parts;
    // Starts past the leading slash, so the path must be absolute.
    size_t start = 1;
    while (start <= absolute.size()) {
        size_t slash = absolute.find('/', start);
        if (slash == std::string::npos)
            slash = absolute.size();
        std::string part = absolute.substr(start, slash - start);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// What a path names: the file itself when it exists (device and inode, so symlinks and
// hard links compare equal), else its folder resolved as far as it exists, and its name.
struct FileId {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
    bool operator==(const FileId& other) const
    {
        // A path that exists and one that does not cannot be the same file, and the one has no
        // name to compare, the other no inode.
        if (exists != other.exists)
            return false;
        return exists ? dev == other.dev && ino == other.ino : name == other.name;
    }
};

FileId Identify(const std::string& absolute)
{
    FileId id;
    struct stat st;
    if (stat(absolute.c_str(), &st) == 0) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    // The file is not there yet, so its folder stands in for it: two spellings of one folder
    // through a symlink still give equal names.
    std::string dir = Parent(absolute);
    char* real = realpath(dir.c_str(), nullptr);
    id.name = (real ? std::string(real) : Lexical(dir)) + "/" + Base(absolute);
    // A folder at the root gives "//film.mp4" from "/" + "/" + the name; this brings it back to
    // "/film.mp4", so both branches above compare alike.
    id.name = Lexical(id.name);
    std::free(real);
    return id;
}

// The name the renderer gives PNG frame `pass`: frame-NNNNN.png, at least five digits.
bool IsFrameName(const std::string& name, const std::set<int>& frames)
{
    const std::string head = "frame-", tail = ".png";
    // At least 15 characters: 6 of head, 5 digits and 4 of tail. This also keeps the substr below
    // from a negative length.
    if (name.size() < head.size() + 5 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // Nine digits always fit an int for atoi. Beyond five digits a leading zero is no padding:
    // frame-00012.png is frame 12, but frame-000012.png is a name the renderer never gives.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9 ||
        (digits.size() > 5 && digits[0] == '0'))
        return false;
    return frames.count(std::atoi(digits.c_str())) != 0;
}

// Containers that ffmpeg ends as a list beside files of their own: the export makes one file.
bool ManyFileContainer(const std::string& path)
{
    static const char* lists[] = {".m3u8", ".m3u", ".mpd", ".ism", ".f4m"};
    size_t dot = path.find_last_of('.');
    // A slash after the last dot means the dot belongs to a folder, as in "/a.m3u8/film", and the
    // file has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    for (const char* list : lists)
        if (ext == list)
            return true;
    return false;
}

// True for what exists and is neither a regular file nor a folder, such as a pipe or a terminal; a
// path that does not exist yet counts as a file to be made.
bool IsStream(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// What can be said of each output before anything runs.
bool CheckOutput(const Output& out, const RenderOptions& o, std::string* error)
{
    const std::string& path = *out.path;
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    std::string name = std::string(out.option) + " " + path;
    if (Base(path).size() > NAME_MAX) {
        *error = name + ": the name is longer than " + std::to_string(NAME_MAX) + " bytes";
        return false;
    }
    // Both kinds of folder may be missing at this point; only something else standing in their
    // place is refused.
    bool folder = out.folder || out.path == &o.patternsDir;
    if (folder && exists && !S_ISDIR(st.st_mode)) {
        *error = name + " is not a folder";
        return false;
    }
    if (!folder && exists && S_ISDIR(st.st_mode)) {
        *error = name + " is a folder; name a file in it";
        return false;
    }
    if (out.path == &o.videoFile) {
        if (ManyFileContainer(path)) {
            *error = name + ": that container is a list of files; the export makes one file (.mp4, .mkv, .webm ...)";
            return false;
        }
        if (IsStream(path)) {
            *error = name + " is not a file: a video is finished by seeking back, which a stream cannot";
            return false;
        }
    }
    // Standard output redirected to a regular file passes, since stat follows /dev/stdout to what
    // is behind it.
    if (out.path == &o.wavFile && !o.videoFile.empty() && IsStream(path)) {
        *error = name + " is a stream, and --video reads the sound back from the WAV file";
        return false;
    }
    return true;
}

} // namespace

bool ResolveOutputPaths(RenderOptions* o, std::string* error)
{
    std::vector<Output> outputs = Outputs(o);
    std::string cwd;
    for (Output& out : outputs) {
        std::string& path = *out.path;
        if (path.empty())
            continue;
        // Comes before the tests below, so "-/" is read as "-" too.
        path = WithoutTrailingSlashes(path);
        // For the two folder options "-" stays an ordinary name and becomes a folder called that
        // in the current one.
        if (path == "-" && !out.folder && out.path != &o->patternsDir)
            path = "/dev/stdout";         // the usual name for standard output
        if (path[0] == '/')
            continue;
        // Asked once, and only when a relative path turns up, so a run with absolute paths works
        // even if the current folder is gone.
        if (cwd.empty()) {
            char* here = getcwd(nullptr, 0);
            if (!here) {
                *error = std::string("cannot tell where ") + out.option + " " + path +
                         " goes: the current folder is gone (" + std::strerror(errno) + ")";
                return false;
            }
            cwd = here;
            std::free(here);
        }
        // In the root the prefix is left empty, giving "/x" rather than "//x".
        path = (cwd == "/" ? "" : cwd) + "/" + path;
    }

    for (const Output& out : outputs)
        if (!out.path->empty() && !CheckOutput(out, *o, error))
            return false;
    for (size_t i = 0; i < outputs.size(); i++) {
        if (outputs[i].path->empty())
            continue;
        FileId a = Identify(*outputs[i].path);
        // Equality works both ways, so only later outputs are compared.
        for (size_t j = i + 1; j < outputs.size(); j++) {
            if (outputs[j].path->empty())
                continue;
            if (a == Identify(*outputs[j].path)) {
                *error = std::string(outputs[i].option) + " and " + outputs[j].option + " name the same file, " +
                         *outputs[j].path;
                return false;
            }
        }
        // A file output among the frames a --png folder receives.
        if (!outputs[i].folder)
            continue;
        // Goes over the whole table, not just the later entries, because this test is not
        // symmetric: it asks for a file inside the folder.
        for (const Output& other : outputs) {
            if (other.folder || other.path->empty())
                continue;
            // With --png /out and frame 12 chosen, --wav /out/frame-00012.png is refused, while
            // frame-00013.png passes if 13 is not chosen. The folders are compared by identity, so
            // a symlink to /out is caught as well.
            if (IsFrameName(Base(*other.path), o->pngFrames) && Identify(Parent(*other.path)) == a) {
                *error = std::string(other.option) + " " + *other.path + " is one of the frames " + outputs[i].option +
                         " writes";
                return false;
            }
        }
    }
    return true;
}
