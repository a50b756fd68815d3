// render_node.cpp -- what the renderer under Node has in place of the desktop's: the
// offscreen back end as its native one too (it has no screen, so only the offscreen run
// is ever drawn), and the process's real umask, which Emscripten's C library keeps to
// itself (0777 from the start, so every output came out mode 0000).
#include "kit/internal/backend.h"
#include <emscripten.h>
#include <sys/stat.h>

namespace kit {

const BackendOps& nativeBackend = offscreenBackend;

} // namespace kit

EM_JS(int, NodeUmask, (int mask), { return process.umask(mask); });

extern "C" mode_t umask(mode_t mask) { return (mode_t)NodeUmask((int)mask); }
