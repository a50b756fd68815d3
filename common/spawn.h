// spawn.h -- starting a child program (ffmpeg, the renderer) with the signals this
// program catches back at their defaults, so Ctrl+C, SIGTERM and a closed pipe end the
// child as they would from a shell.
#pragma once
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

// posix_spawn (posix_spawnp when `searchPath`) of `program` with the words `args` (the
// first its own name), `actions` arranging the child's files, no signal blocked, SIGPIPE,
// SIGINT, SIGTERM and SIGHUP at their defaults, and, when `ownGroup`, a process group of
// its own. Returns 0 or an errno value.
int SpawnWithDefaultSignals(pid_t* pid, const std::string& program, bool searchPath, bool ownGroup,
                            const posix_spawn_file_actions_t* actions, const std::vector<std::string>& args);

// In a forked child: SIGTERM when the parent goes, so no child outlives the program that
// waits for it (Linux's parent-death signal; a no-op where there is none).
void TermWhenParentDies();

// Whether this build can start programs at all (the WebAssembly builds cannot).
bool ProgramsCanStart();
