// save_video.cpp -- the renderer run for "Save video": finding it and the videos folder,
// a free name, the progress it reports, cancelling, the failure's line.
#include "show/save_video.h"
#include "show/data_folder.h"
#include "common/program_path.h"
#include "common/spawn.h"
#include "common/stale_temps.h"
#include <ctime>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


#ifndef NIVA_BUILD_RENDER
#define NIVA_BUILD_RENDER ""
#endif

#define CANCEL_GRACE_MS 400          // a cancelled renderer's time to clean up after itself

static std::string FolderOfPath(const std::string& path) { return path.substr(0, path.find_last_of('/')); }
static pid_t renderPid = -1;        // the child SpawnRenderer started

static bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// VideoSaveProblem and VideoSave::Start each search afresh, so a renderer that disappears between
// the two is noticed at the start.
static std::string RendererPath()
{
    std::string beside = ProgramFolder() + "/nivaflare-render";
    if (Executable(beside))
        return beside;
    if (Executable(NIVA_BUILD_RENDER))
        return NIVA_BUILD_RENDER;       // run from the build tree
    return FindOnPath("nivaflare-render");
}

std::string VideoSaveProblem()
{
    // With both programs missing only ffmpeg is named; the renderer's line appears once ffmpeg is
    // there.
    if (FindOnPath("ffmpeg").empty())
        return "Video: apt install ffmpeg";
    if (RendererPath().empty())
        return "Video: no nivaflare-render";
    return "";
}

// A child's standard output, read whole (for xdg-user-dir's one line).
static std::string OutputOf(const std::vector<std::string>& args)
{
    int fds[2];
    // Both ends close by themselves when the child runs its program. The copy made onto descriptor
    // 1 below does not inherit that flag, so it is the one that stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    int spawned = SpawnWithDefaultSignals(&child, args[0], true, false, &actions, args);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the writing end has to go before the loop below: while it is open, read
    // would never see the end of the output.
    close(fds[1]);
    std::string out;
    if (spawned == 0) {
        char buf[4096];
        ssize_t n;
        // A read interrupted by a signal is tried again; end of output or another error ends the
        // loop.
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out.append(buf, (size_t)n);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // Output from a child that failed or was killed is dropped, so the caller sees the same
        // empty string as when nothing could be started.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            out.clear();
    }
    close(fds[0]);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

static std::string Home()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// XDG_VIDEOS_DIR="$HOME/Videos" from user-dirs.dirs, the way xdg-user-dir reads it.
static std::string VideosFromUserDirs()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset, and both lead to .config in the home folder.
    std::string file = (config && *config ? std::string(config) : Home() + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_VIDEOS_DIR=\"";
        // The key is compared first, so line.back() is never asked of an empty line. Comment lines
        // fail the comparison too.
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
            continue;
        // Cuts off the key and the closing quote: XDG_VIDEOS_DIR="$HOME/Videos" has 29 characters,
        // the key 16, which leaves the 12 of $HOME/Videos.
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            value = Home() + value.substr(5);
        // The first matching line decides. If its path is not absolute the answer is empty, and
        // VideosFolder falls back to home.
        return value.empty() || value[0] != '/' ? "" : value;
    }
    return "";
}

std::string VideosFolder()
{
    std::string folder;
    if (!FindOnPath("xdg-user-dir").empty())
        folder = OutputOf({"xdg-user-dir", "VIDEOS"});
    // A relative answer is treated like none, since it would depend on the current folder.
    if (folder.empty() || folder[0] != '/')
        folder = VideosFromUserDirs();
    return folder.empty() ? Home() : folder;
}

std::string FreeVideoName(const std::string& folder, int year)
{
    std::string stem = folder + "/nivaflare-" + std::to_string(year);
    std::string name = stem + ".mp4";
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as taken. With
    // nivaflare-2025.mp4 and nivaflare-2025-2.mp4 present, the result ends in -3.mp4.
    for (int n = 2; lstat(name.c_str(), &st) == 0; n++)
        name = stem + "-" + std::to_string(n) + ".mp4";
    return name;
}

// Every folder of `path` that is missing, as mkdir -p makes them.
static bool MakeFolders(const std::string& path)
{
    // Starts at 1 to pass over the leading slash and runs to path.size() so the last part is made
    // too: "/home/a/Videos" tries "/home", "/home/a", then the whole path. On failure errno is
    // left for Start's message.
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The renderer in a child that dies with the launcher (PR_SET_PDEATHSIG, with SIGTERM so
// it removes what it had begun), its standard output `out`, its errors `errors`, the
// signals the show catches at their defaults again. Only async-signal-safe calls between
// fork and exec. Returns 0 or an errno value.
static int SpawnRenderer(const std::string& program, const std::vector<std::string>& args, int out, int errors)
{
    std::vector<std::string> words(args);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0)
        return errno;
    int report[2];                      // the exec's failure, if any, comes back through this
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(null);
        return errno;
    }
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        TermWhenParentDies();
        if (getppid() != parent)        // the launcher died before the line above took hold
            _exit(1);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int signo : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
            sigaction(signo, &dfl, nullptr);
        dup2(null, 0);
        dup2(out, 1);
        dup2(errors, 2);
        execv(program.c_str(), argv.data());
        int why = errno;
        ssize_t ignored = write(report[1], &why, sizeof why);
        (void)ignored;
        _exit(127);
    }
    int why = child < 0 ? errno : 0;
    close(null);
    close(report[1]);
    if (child > 0) {
        int execError = 0;
        ssize_t n;
        while ((n = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
        }
        if (n == (ssize_t)sizeof execError) {
            why = execError;
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        } else {
            renderPid = child;
        }
    }
    close(report[0]);
    return why;
}

bool VideoSave::Start(const std::string& greeting, const std::string& dataDir, int year)
{
    failure.clear();
    permille = 0;
    cancelled = false;
    partial.clear();
    std::string renderer = RendererPath();
    if (renderer.empty()) {
        failure = "nivaflare-render is not installed";
        return false;
    }
    std::string folder = VideosFolder();
    if (!MakeFolders(folder)) {
        failure = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    // What a renderer killed mid-save (or the launcher with it) left hidden goes first.
    RemoveStaleTemps(folder, "nivaflare-");
    path = FreeVideoName(folder, year);
    std::vector<std::string> args = {renderer, "--quiet", "--progress-lines", "--no-replace", "--data", dataDir, "--video", path};
    if (!greeting.empty())
        args.insert(args.end(), {"--greeting", greeting});
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0 || (messagesFd = memfd_create("render-messages", MFD_CLOEXEC)) < 0) {
        failure = std::string("cannot start nivaflare-render: ") + std::strerror(errno);
        return false;
    }
    renderPid = -1;
    int spawned = SpawnRenderer(renderer, args, out[1], messagesFd);
    pid = renderPid;
    close(out[1]);
    progressFd = out[0];
    if (spawned != 0) {
        pid = -1;
        failure = std::string("cannot start nivaflare-render: ") + std::strerror(spawned);
        Close();
        return false;
    }
    fcntl(progressFd, F_SETFL, O_NONBLOCK);
    return true;
}

// The renderer's last message line, without its "nivaflare-render: ".
// The signals a renderer is likely to die of, by name; glibc's sigabbrev_np is not
// everywhere this file is built.
static const char* SignalName(int sig)
{
    switch (sig) {
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGPIPE: return "SIGPIPE";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    default: return nullptr;
    }
}

// The renderer's last message line, without its "nivaflare-render: ".
static std::string LastLine(int fd)
{
    char text[4096];
    // pread from 0 is needed because this descriptor shares its file position with the renderer's
    // standard error, which stands after the last byte written.
    ssize_t n = fd < 0 ? -1 : pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return "";
    text[n] = '\0';
    std::string all(text);
    while (!all.empty() && all.back() == '\n')
        all.pop_back();
    // With no newline left, find_last_of gives npos, and adding 1 wraps to 0, so the whole text is
    // the line.
    std::string line = all.substr(all.find_last_of('\n') + 1);
    const std::string prefix = "nivaflare-render: ";
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

int VideoSave::Poll()
{
    if (pid <= 0)
        return -1;
    char buf[1024];
    ssize_t n;
    while ((n = read(progressFd, buf, sizeof buf)) > 0) {
        partial.append(buf, (size_t)n);
        size_t end;
        while ((end = partial.find('\n')) != std::string::npos) {
            long long done = 0, total = 0;
            std::string line = partial.substr(0, end);
            if (std::sscanf(line.c_str(), "%lld %lld", &done, &total) == 2 && total > 0)
                permille = (int)(done * 1000 / total);
            else if (line.compare(0, 8, "written ") == 0)
                path = line.substr(8);      // the name the video took at the end, never one there before
            partial.erase(0, end + 1);
        }
    }
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == 0 || (got < 0 && errno == EINTR))
        return 0;
    pid = -1;
    bool ok = got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !cancelled;
    if (!ok)
        failure = cancelled ? "cancelled" : LastLine(messagesFd);
    if (!ok && failure.empty() && got > 0 && WIFSIGNALED(status)) {
        const char* name = SignalName(WTERMSIG(status));
        failure = std::string("nivaflare-render was killed by ") +
                  (name ? std::string(name) : "signal " + std::to_string(WTERMSIG(status)));
    }
    if (!ok && failure.empty())
        failure = "nivaflare-render failed";
    if (!ok)
        RemoveStaleTemps(FolderOfPath(path), "nivaflare-");
    Close();
    return ok ? 1 : -1;
}

void VideoSave::Cancel()
{
    if (pid <= 0)
        return;
    cancelled = true;
    kill(pid, SIGTERM);                  // it stops its pieces and removes its temporary video
    // Never waited on blindly: a renderer still busy after the grace period is killed, and
    // what it left is removed here, its pid being gone.
    int status;
    bool ended = false;
    for (int k = 0; k < CANCEL_GRACE_MS / 10 && !ended; k++) {
        pid_t got = waitpid(pid, &status, WNOHANG);
        ended = got == pid || (got < 0 && errno != EINTR);
        if (!ended) {
            struct timespec tick = {0, 10 * 1000 * 1000};
            nanosleep(&tick, nullptr);
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid = -1;
    RemoveStaleTemps(FolderOfPath(path), "nivaflare-");
    failure = "cancelled";
    Close();
}

void VideoSave::Close()
{
    if (progressFd >= 0)
        close(progressFd);
    if (messagesFd >= 0)
        close(messagesFd);
    // Resetting both lets Close run again, as it does when the destructor follows a finished run.
    progressFd = messagesFd = -1;
}

// Releases the descriptors only; stopping a running renderer takes Cancel.
VideoSave::~VideoSave() { Close(); }

bool OpenFolder(const std::string& folder)
{
    // Started in a child of its own that exits at once, so xdg-open is never a zombie of ours.
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (fork() == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execlp("xdg-open", "xdg-open", folder.c_str(), (char*)nullptr);
            // Reached only if xdg-open could not be run. _exit skips the exit handlers and
            // buffered output copied from the show.
            _exit(127);
        }
        _exit(0);
    }
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Says only that the first fork worked; whether xdg-open started is not known here.
    return true;
}
