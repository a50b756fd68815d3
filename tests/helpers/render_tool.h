// render_tool.h -- running the real nivaflare-render for the tests: its exit status and
// what it printed on stderr, inside a private mount namespace where a test needs a tiny
// or read-only file system, or in the background to be signalled mid-run.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>

struct RenderOutcome {
    int status = -1;                 // exit status; -1: killed by a signal or not run
    std::string errors;              // stderr
    int ErrorLines() const;          // lines on stderr
};

// `sh -c` of "<env> nivaflare-render <args>": env like "TMPDIR=/x", args shell-quoted as needed.
RenderOutcome RunRenderer(const std::string& args, const std::string& env = "");

// A shell script in which $RENDER names the renderer; its exit status is the outcome's.
// With `privateMounts`, it runs in its own mount namespace (mounts vanish with it).
RenderOutcome RunRendererScript(const std::string& script, bool privateMounts = false);
bool PrivateMountsWork();            // unshare -m and a tmpfs mount work here (root)

// The renderer in the background; RenderWait collects its outcome.
pid_t RenderStart(const std::string& args, const std::string& env, const std::string& errorsFile);
RenderOutcome RenderWait(pid_t pid, const std::string& errorsFile);
// A process by name below `ancestor` (a child, a child's child ...), -1 if none appears.
pid_t DescendantNamed(pid_t ancestor, const std::string& name, int waitMs);
pid_t ParentOf(pid_t pid);
// How many live processes have `entry` ("TMPDIR=/x") in their environment, once none or
// `waitMs` has passed.
int ProcessesWithEnvironment(const std::string& entry, int waitMs);
bool ProcessAlive(pid_t pid);
// Asks `done` every 10 ms until it holds or `waitMs` has passed; whether it held.
bool PollFor(int waitMs, const std::function<bool()>& done);
// What the process has written so far, in bytes (/proc/PID/io wchar); -1 when it is gone.
long long BytesWritten(pid_t pid);
// Whether the pipe that process `pid` reads as its descriptor `fd` is full, its writer held.
bool PipeFull(pid_t pid, int fd);
std::string FolderListing(const std::string& dir);  // names in dir, sorted, space-separated; "" when empty
