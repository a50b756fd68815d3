// spawn.h -- starting a child program (ffmpeg, the renderer) with the signals this
// program catches back at their defaults, so Ctrl+C, SIGTERM and a closed pipe end the
// child as they would from a shell.
#pragma once
#include <spawn.h>
#include <sys/types.h>

// posix_spawn (posix_spawnp when `searchPath`) with `actions` arranging the child's
// files, no signal blocked, SIGPIPE, SIGINT, SIGTERM and SIGHUP at their defaults, and,
// when `ownGroup`, a process group of its own. Returns 0 or an errno value.
int SpawnWithDefaultSignals(pid_t* pid, const char* program, bool searchPath, bool ownGroup,
                            const posix_spawn_file_actions_t* actions, char* const argv[]);
