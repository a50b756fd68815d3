// render_video.cpp -- the ffmpeg child, its pipe, its messages and the temporary names.
#include "render_video.h"
#include "render_signals.h"
#include "kit/png_write.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;


bool FfmpegAvailable()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        std::string dir = dirs.substr(start, colon - start);
        if (access(((dir.empty() ? "." : dir) + "/ffmpeg").c_str(), X_OK) == 0)
            return true;
        start = colon + 1;
    }
    return false;
}

int OpenTemporaryFile(std::string* error)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    std::string name = dir + "/nivaflare-render-XXXXXX";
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

// "/a/b/show.mp4" -> "/a/b/.show-XXXXXX.mp4": hidden, in the same folder (so the rename
// is atomic), with the extension ffmpeg picks the container by.
static std::string TempNameBeside(const std::string& path, int* suffixLength)
{
    size_t slash = path.find_last_of('/');
    std::string dir = path.substr(0, slash + 1), base = path.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    std::string stem = base, ext;
    if (dot != std::string::npos && dot > 0) {
        stem = base.substr(0, dot);
        ext = base.substr(dot);
    }
    *suffixLength = (int)ext.size();
    return dir + "." + stem + "-XXXXXX" + ext;
}

bool VideoEncoder::Start(const std::string& videoPath, int wavFd, const std::string& wavPath)
{
    finalPath = videoPath;
    int suffix = 0;
    std::string name = TempNameBeside(videoPath, &suffix);
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int tempFd = mkostemps(buf.data(), suffix, O_CLOEXEC);
    if (tempFd < 0) {
        std::string dir = videoPath.substr(0, videoPath.find_last_of('/'));
        failure = "cannot write the video into " + (dir.empty() ? "/" : dir) + ": " + std::strerror(errno);
        return false;
    }
    // mkostemps makes it private; the video gets the mode any new file would.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(tempFd, 0666 & ~mask);
    close(tempFd);
    tempPath = buf.data();

    int fds[2];
    messagesFd = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    if (messagesFd < 0 || pipe2(fds, O_CLOEXEC) != 0) {
        failure = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        Abandon();
        return false;
    }
    std::string sound = wavFd >= 0 ? "/proc/self/fd/3" : wavPath;
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "800x600", "-r", "75",
                                     "-i", "pipe:0", "-i", sound,
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-crf", "20",
                                     "-threads", "4", "-c:a", "aac", "-b:a", "192k", "-shortest", tempPath};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, messagesFd, 1);
    posix_spawn_file_actions_adddup2(&actions, messagesFd, 2);
    if (wavFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, wavFd, 3);
    // Its own process group: Ctrl+C reaches the renderer alone, which then stops ffmpeg.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signo : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signo);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int spawned = posix_spawnp(&pid, "ffmpeg", &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    pipeFd = fds[1];
    // A frame is 1.4 MB: a pipe of a megabyte (the unprivileged maximum) takes it in two
    // writes rather than twenty-two, each of which would wake ffmpeg.
    fcntl(pipeFd, F_SETPIPE_SZ, 1 << 20);
    if (spawned != 0) {
        pid = -1;
        failure = std::string("cannot start ffmpeg: ") + std::strerror(spawned);
        Abandon();
        return false;
    }
    return true;
}

bool VideoEncoder::Write(const uint16_t* pixels, int width, int height)
{
    if (pipeFd < 0)
        return false;
    frame.resize((size_t)width * height * 3);
    kit::Widen565RowsBgr(pixels, (size_t)width * height, frame.data());
    const uint8_t* bytes = frame.data();
    size_t left = frame.size();
    while (left > 0) {
        ssize_t n = write(pipeFd, bytes, left);
        if (n < 0 && errno == EINTR && !StopSignal())
            continue;
        if (n <= 0)
            return false;          // EPIPE: ffmpeg has gone; Finish says why
        bytes += n;
        left -= (size_t)n;
    }
    return true;
}

// ffmpeg's first message line: the cause, where later lines only say that it failed.
std::string VideoEncoder::FfmpegMessage() const
{
    char text[4096];
    ssize_t n = messagesFd < 0 ? -1 : pread(messagesFd, text, sizeof text - 1, 0);
    if (n <= 0)
        return "";
    text[n] = '\0';
    std::string all(text), first;
    size_t start = 0;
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

bool VideoEncoder::Wait(int* status)
{
    bool killed = false;
    for (;;) {
        if (waitpid(pid, status, 0) == pid)
            break;
        if (errno != EINTR)
            return false;
        if (StopSignal() && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    pid = -1;
    return true;
}

bool VideoEncoder::Finish()
{
    if (pid < 0)
        return false;
    close(pipeFd);
    pipeFd = -1;
    int status = 0;
    bool waited = Wait(&status);
    if (StopSignal()) {
        Abandon();
        return false;
    }
    if (waited && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (rename(tempPath.c_str(), finalPath.c_str()) == 0) {
            tempPath.clear();
            Abandon();
            return true;
        }
        failure = "cannot name the video " + finalPath + ": " + std::strerror(errno);
    } else if (waited && WIFSIGNALED(status)) {
        failure = "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                  strsignal(WTERMSIG(status)) + ") before it finished " + finalPath;
    } else {
        std::string said = FfmpegMessage();
        failure = "ffmpeg could not make " + finalPath + ": " +
                  (said.empty() ? "it exited with status " + std::to_string(WEXITSTATUS(status)) : said);
    }
    Abandon();
    return false;
}

void VideoEncoder::Abandon()
{
    if (pipeFd >= 0) {
        close(pipeFd);
        pipeFd = -1;
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    if (!tempPath.empty()) {
        unlink(tempPath.c_str());
        tempPath.clear();
    }
    if (messagesFd >= 0) {
        close(messagesFd);
        messagesFd = -1;
    }
}
