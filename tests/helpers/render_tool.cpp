// render_tool.cpp -- the renderer run from the tests.
#include "helpers/render_tool.h"
#include "helpers/fixtures.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the renderer through the shell, either to its end or in the background, and turns its wait
// status and captured stderr into a RenderOutcome. Background runs go through RenderStart and then
// RenderWait, which must get the same errors file. The remaining functions watch processes from
// outside by reading /proc, where a process can vanish between two reads, so a failed read counts
// as "not there". Those that wait poll against a steady clock and look at least once, even with a
// wait of 0.
int RenderOutcome::ErrorLines() const { return (int)std::count(errors.begin(), errors.end(), '\n'); }

static std::string TextOf(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A signal death gives -1, and so does the -1 that system() returns when it cannot start a shell.
static int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

RenderOutcome RunRendererScript(const std::string& script, bool privateMounts)
{
    std::string dir = MakeTempDir("render-run");
    std::string file = dir + "/run.sh", errors = dir + "/errors.txt";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the shell reads it.
    std::ofstream(file) << "RENDER=" << NIVA_RENDER_TOOL << "\n" << script << "\n";
    std::string command = std::string(privateMounts ? "unshare -m " : "") + "sh " + file + " >/dev/null 2>" + errors;
    RenderOutcome out;
    out.status = ExitStatus(std::system(command.c_str()));
    out.errors = TextOf(errors);
    return out;
}

RenderOutcome RunRenderer(const std::string& args, const std::string& env)
{
    // Standing before the command, the assignments in env apply to this one renderer run; $RENDER
    // is expanded by the script's shell.
    return RunRendererScript(env + " \"$RENDER\" " + args);
}

bool PrivateMountsWork()
{
    // -1 means not yet tried; the probe runs once and its answer is kept for the rest of the test
    // program.
    static int works = -1;
    if (works < 0) {
        std::string dir = MakeTempDir("mount-probe");
        works = RunRendererScript("mount -t tmpfs -o size=64k tmpfs " + dir, true).status == 0;
    }
    return works == 1;
}

pid_t RenderStart(const std::string& args, const std::string& env, const std::string& errorsFile)
{
    // exec replaces the shell with the renderer, so the pid returned is the renderer's own and a
    // signal sent to it does not stop at a shell.
    std::string command = env + " exec " + NIVA_RENDER_TOOL + " " + args + " >/dev/null 2>" + errorsFile;
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        // Reached only if the shell cannot be run. _exit skips the exit handlers and stdio buffers
        // copied from the test program, which would otherwise run or be flushed twice.
        _exit(127);
    }
    return pid;
}

RenderOutcome RenderWait(pid_t pid, const std::string& errorsFile)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RenderOutcome out;
    out.status = ExitStatus(status);
    out.errors = TextOf(errorsFile);
    return out;
}

// A /proc file of a process that may end while it is read (ESRCH): "" then.
static std::string ProcText(const std::string& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, (size_t)n);
    close(fd);
    // A read that fails midway drops what came before it, so callers don't parse half a file.
    return n < 0 ? std::string() : text;
}

// /proc/<pid>/stat: "pid (comm) state ppid ..."
static bool ParentAndName(pid_t pid, pid_t* parent, std::string* name)
{
    std::string stat = ProcText("/proc/" + std::to_string(pid) + "/stat");
    // The name may itself hold parentheses, hence the first '(' and the last ')'. In "42 (a) b) S
    // 7" the last ')' is at 8, the name is "a) b", and the parent's number starts four further on,
    // at 12.
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    *name = stat.substr(open + 1, close - open - 1);
    *parent = (pid_t)std::atoi(stat.c_str() + close + 4);
    return true;
}

// A process named `name` below `ancestor` (its child, or a child's child, ...).
pid_t DescendantNamed(pid_t ancestor, const std::string& name, int waitMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    do {
        DIR* proc = opendir("/proc");
        while (dirent* entry = proc ? readdir(proc) : nullptr) {
            // Entries that are not process numbers turn into 0 here and are skipped below.
            pid_t pid = (pid_t)std::atoi(entry->d_name);
            pid_t up;
            std::string comm, ignored;
            // The kernel keeps at most 15 characters of a program's name, so a longer `name` finds
            // no match.
            if (pid <= 0 || !ParentAndName(pid, &up, &comm) || comm != name)
                continue;
            // Climbs one parent at a time, at most 16 steps. With ancestor 100, its child 120 and
            // that child's child 130, the search from 130 starts with up = 120 and then reaches
            // 100. If a parent vanishes on the way, up stays short of the ancestor and the entry
            // is passed over.
            for (int depth = 0; depth < 16 && up > 1 && up != ancestor; depth++)
                if (!ParentAndName(up, &up, &ignored))
                    break;
            if (up == ancestor) {
                closedir(proc);
                return pid;
            }
        }
        if (proc)
            closedir(proc);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return -1;
}

pid_t ParentOf(pid_t pid)
{
    pid_t parent;
    std::string name;
    return ParentAndName(pid, &parent, &name) ? parent : -1;
}

// Processes whose environment holds `entry` ("TMPDIR=/x"): what a run started and left.
int ProcessesWithEnvironment(const std::string& entry, int waitMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int found;
    do {
        found = 0;
        DIR* proc = opendir("/proc");
        while (dirent* e = proc ? readdir(proc) : nullptr) {
            pid_t pid = (pid_t)std::atoi(e->d_name);
            if (pid <= 0 || pid == getpid() || !ProcessAlive(pid))
                continue;
            std::string env = ProcText("/proc/" + std::to_string(pid) + "/environ");
            // Entries in environ are separated by NUL bytes. Looking for the entry with a NUL on
            // both sides matches it whole, so "TMPDIR=/x" does not match "TMPDIR=/xy"; the NUL put
            // before env lets the first entry match too.
            std::string nul(1, '\0');
            if ((nul + env).find(nul + entry + nul) != std::string::npos)
                found++;
        }
        if (proc)
            closedir(proc);
        if (found)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (found && std::chrono::steady_clock::now() < until);
    return found;
}

bool ProcessAlive(pid_t pid)
{
    pid_t parent;
    std::string name;
    std::string stat = ProcText("/proc/" + std::to_string(pid) + "/stat");
    // The state letter stands two characters after the last ')', as in ") Z 7".
    size_t close = stat.rfind(')');
    // A zombie waiting for its parent counts as gone.
    return ParentAndName(pid, &parent, &name) && close != std::string::npos && stat[close + 2] != 'Z';
}

bool PollFor(int waitMs, const std::function<bool()>& done)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Asked before the clock is checked, so the condition gets one more look after the last
        // sleep.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

long long BytesWritten(pid_t pid)
{
    std::string io = ProcText("/proc/" + std::to_string(pid) + "/io");
    size_t at = io.find("wchar: ");
    // Skips the 7 characters of "wchar: " to reach the number.
    return at == std::string::npos ? -1 : std::atoll(io.c_str() + at + 7);
}

bool PipeFull(pid_t pid, int fd)
{
    // A second reader on the same pipe, held only for the two questions. A pipe counts as
    // full with less than four pages free: the pages a write ends in can stay part empty.
    std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    int pipe = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0)
        return false;
    int queued = 0, size = fcntl(pipe, F_GETPIPE_SZ);
    // With a pipe of 65536 bytes, more than 49152 queued bytes count as full.
    bool full = ioctl(pipe, FIONREAD, &queued) == 0 && size > 0 && queued > size - 4 * 4096;
    close(pipe);
    return full;
}

std::string FolderListing(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string n = entry->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir gives names in no set order; sorting lets a test compare the listing with a fixed
    // string.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}
