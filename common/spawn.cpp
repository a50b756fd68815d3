// spawn.cpp -- a child program started with default signals.
#include "common/spawn.h"
#include <csignal>
#include <initializer_list>
#include <sys/prctl.h>

// Starts a child through posix_spawn with its signal state set explicitly, because a child
// otherwise inherits the parent's blocked and ignored signals. The attributes live only for the
// one call, and its result goes back unchanged.
extern char** environ;

int SpawnWithDefaultSignals(pid_t* pid, const std::string& program, bool searchPath, bool ownGroup,
                            const posix_spawn_file_actions_t* actions, const std::vector<std::string>& args)
{
    // argv needs writable char pointers, hence the copy; they point into `words`, which must stay
    // untouched until the spawn returns.
    std::vector<std::string> words(args);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signo : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signo);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
        // Group 0 means a new group numbered by the child's own pid.
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);
    int spawned = searchPath ? posix_spawnp(pid, program.c_str(), actions, &attr, argv.data(), environ)
                             : posix_spawn(pid, program.c_str(), actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return spawned;
}

void TermWhenParentDies()
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

bool ProgramsCanStart() { return true; }
