// no_processes.cpp -- a page, and the renderer under Node, start no programs: the spawn
// helper and the memory file the video export would hand its child and the child's death
// signal fail at once, so Save video reports why and the renderer refuses --video. The
// calls glibc alone has fail as an older kernel's would, so their callers' fallbacks run.
#include "common/spawn.h"
#include "web/glibc_calls.h"
#include <cerrno>
#include <sched.h>
#include <sys/mman.h>

int SpawnWithDefaultSignals(pid_t*, const std::string&, bool, bool, const posix_spawn_file_actions_t*,
                            const std::vector<std::string>&)
{
    return ENOSYS;
}

bool ProgramsCanStart() { return false; }

extern "C" int memfd_create(const char*, unsigned)
{
    errno = ENOSYS;
    return -1;
}

// A file system without the no-replace flag: the caller falls back to a hard link.
extern "C" int renameat2(int, const char*, int, const char*, unsigned)
{
    errno = ENOSYS;
    return -1;
}

// One core is all the video's pieces would be told of; there are no pieces here anyway.
extern "C" int sched_getaffinity(pid_t, size_t, cpu_set_t*)
{
    errno = ENOSYS;
    return -1;
}

extern "C" int __sched_cpucount(size_t, const cpu_set_t*) { return 1; }

// The launcher's renderer asks to die with its parent; a page has no children to ask for.
void TermWhenParentDies()
{
}
