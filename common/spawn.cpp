// spawn.cpp -- a child program started with default signals.
#include "common/spawn.h"
#include <csignal>
#include <initializer_list>

extern char** environ;

int SpawnWithDefaultSignals(pid_t* pid, const char* program, bool searchPath, bool ownGroup,
                            const posix_spawn_file_actions_t* actions, char* const argv[])
{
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
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);
    int spawned = searchPath ? posix_spawnp(pid, program, actions, &attr, argv, environ)
                             : posix_spawn(pid, program, actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    return spawned;
}
