// no_processes.cpp -- a page starts no programs: the spawn helper and the memory file
// the video export would hand its child and the child's death signal fail at once, so
// Save video reports why.
#include "common/spawn.h"
#include <cerrno>
#include <sys/mman.h>

int SpawnWithDefaultSignals(pid_t*, const std::string&, bool, bool, const posix_spawn_file_actions_t*,
                            const std::vector<std::string>&)
{
    return ENOSYS;
}

extern "C" int memfd_create(const char*, unsigned)
{
    errno = ENOSYS;
    return -1;
}

// The launcher's renderer asks to die with its parent; a page has no children to ask for.
void TermWhenParentDies()
{
}
