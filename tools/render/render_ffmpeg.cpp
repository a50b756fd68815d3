// render_ffmpeg.cpp -- starting, waiting for and stopping one ffmpeg child.
#include "render_ffmpeg.h"
#include "render_signals.h"
#include "common/program_path.h"
#include "common/spawn.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>


// Runs one ffmpeg process at a time for each FfmpegChild, with its messages held in memory and its
// files passed as open descriptors. Start copies those descriptors out of the way and Spawn wires
// them up; the caller then writes to the feed, if it asked for one, closes it and calls Wait. Wait
// reaps the process and leaves the verdict to Judge, which quotes the first message line on
// failure. The pid is the shared state: -1 means there is nothing to wait for or kill. The path
// below is set by FindFfmpeg and read by every Spawn.
static std::string ffmpegPath;

bool FindFfmpeg()
{
    // Looked up before the renderer moves into its data folder: a relative PATH entry
    // means the folder it was started in.
    ffmpegPath = FindOnPath("ffmpeg");
    return !ffmpegPath.empty();
}

std::string TemporaryFolder()
{
    // A relative TMPDIR names no one place, and is ignored as if unset.
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR fails the slash test too, so it also gives /tmp.
    return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

bool FixTemporaryFolder(std::string* error)
{
    std::string dir = TemporaryFolder();
    struct stat st;
    // Creating a file in a folder takes both write and search permission, so both are asked for.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(dir.c_str(), W_OK | X_OK) != 0) {
        // Kept now, because the second stat in the message below can overwrite errno.
        int error_ = errno;
        *error = "cannot make a temporary file in " + dir + ": " +
                 (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? "not a folder" : std::strerror(error_));
        return false;
    }
    return true;
}


int OpenTemporaryFile(std::string* error)
{
    std::string dir = TemporaryFolder();
    std::string name = dir + "/nivaflare-render-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable buffer ending in a zero
    // byte.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot make a temporary file in " + dir + ": " + std::strerror(errno);
        return -1;
    }
    unlink(buf.data());
    return fd;
}

// Index 0 gives /proc/self/fd/3, the first number after the standard three. Opening a regular file
// this way starts at its beginning with an offset of its own, so a file just written through the
// descriptor needs no rewinding.
std::string FfmpegChild::HandedName(int index) { return "/proc/self/fd/" + std::to_string(3 + index); }

bool FfmpegChild::Start(const std::vector<std::string>& args, const std::vector<int>& handed, int output, int* feed,
                        std::string* failure)
{
    // The handed descriptors become 3, 4, ... in ffmpeg: first copied above that range, so
    // that no dup2 onto one of them overwrites another still to be handed.
    std::vector<int> above;
    for (int fd : handed) {
        // With two descriptors handed, 4 and 3, the copies land at 5 or higher. Moving 4 onto 3
        // directly would destroy the 3 that is still to become 4.
        int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3 + (int)handed.size());
        if (copy < 0) {
            *failure = std::string("cannot start ffmpeg: ") + std::strerror(errno);
            for (int c : above)
                close(c);
            return false;
        }
        above.push_back(copy);
    }
    bool started = Spawn(args, above, output, feed, failure);
    // The copies serve only the spawn; the caller's own descriptors stay open and remain the
    // caller's.
    for (int c : above)
        close(c);
    return started;
}

bool FfmpegChild::Spawn(const std::vector<std::string>& args, const std::vector<int>& above, int output, int* feed,
                        std::string* failure)
{
    int pipeFds[2] = {-1, -1};
    messagesFd = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    if (messagesFd < 0 || (feed && pipe2(pipeFds, O_CLOEXEC) != 0)) {
        *failure = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feed)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Without an output, both standard streams share the messages file and its offset, so neither
    // overwrites the other's lines.
    posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : messagesFd, 1);
    posix_spawn_file_actions_adddup2(&actions, messagesFd, 2);
    // This comes after the standard streams are set: the pipe, the messages file or the output may
    // itself sit at 3 or above and would be overwritten here before its use.
    for (size_t i = 0; i < above.size(); i++)
        posix_spawn_file_actions_adddup2(&actions, above[i], 3 + (int)i);
    std::string program = ffmpegPath.empty() ? "ffmpeg" : ffmpegPath;
    int spawned = SpawnWithDefaultSignals(&pid, program, ffmpegPath.empty(), true, &actions, args);
    posix_spawn_file_actions_destroy(&actions);
    if (feed) {
        // Only ffmpeg may hold the reading end. If a copy stayed open here, a write after ffmpeg's
        // death would fill the pipe and block instead of failing.
        close(pipeFds[0]);
        *feed = pipeFds[1];
        // A frame is 1.4 MB: a pipe of a megabyte (the unprivileged maximum) takes it in two
        // writes rather than twenty-two, each of which would wake ffmpeg.
        fcntl(*feed, F_SETPIPE_SZ, 1 << 20);
    }
    if (spawned != 0) {
        pid = -1;
        if (feed) {
            close(*feed);
            *feed = -1;
        }
        *failure = std::string("cannot start ffmpeg: ") + std::strerror(spawned);
        return false;
    }
    return true;
}

// ffmpeg's first message line: the cause, where later lines only say that it failed.
std::string FfmpegChild::FirstMessageLine() const
{
    char text[4096];
    // pread leaves the offset alone, which ffmpeg's own writes share. One byte is kept back for
    // the closing zero.
    ssize_t n = messagesFd < 0 ? -1 : pread(messagesFd, text, sizeof text - 1, 0);
    if (n <= 0)
        return "";
    text[n] = '\0';
    std::string all(text), first;
    size_t start = 0;
    // Lines that are blank once trimmed are passed over: "\r\nNo such file\n" gives "No such
    // file".
    while (start < all.size() && first.empty()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        first = all.substr(start, end - start);
        while (!first.empty() && (first.back() == '\r' || first.back() == ' '))
            first.pop_back();
        start = end + 1;
    }
    return first;
}

bool FfmpegChild::Judge(int status, const std::string& making, std::string* failure)
{
    // The process is already reaped, so its number may be given to another; forgetting it keeps
    // Kill from signalling a stranger.
    pid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (WIFSIGNALED(status)) {
        *failure = "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + ") before it finished " + making;
    } else {
        std::string said = FirstMessageLine();
        *failure = "ffmpeg could not make " + making + ": " +
                   (said.empty() ? "it exited with status " + std::to_string(WEXITSTATUS(status)) : said);
    }
    return false;
}

bool FfmpegChild::Wait(const std::string& making, std::string* failure)
{
    // The failure text is left untouched here, so a reason recorded by an earlier Wait survives a
    // second call.
    if (pid < 0)
        return false;
    bool killed = false;
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid)
            break;
        if (errno != EINTR) {
            pid = -1;
            *failure = "lost ffmpeg while it made " + making;
            return false;
        }
        // After the kill the loop goes round again, since the process must still be reaped; the
        // flag sends the signal just once.
        if (StopSignal() && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    return Judge(status, making, failure);
}

void FfmpegChild::Kill()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        // An interrupted wait is repeated, or the dead process would stay behind as a zombie.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
}

FfmpegChild::~FfmpegChild()
{
    Kill();
    if (messagesFd >= 0)
        close(messagesFd);
}
