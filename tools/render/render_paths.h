// render_paths.h -- the renderer's output paths: made absolute against the folder the
// renderer was started in (it runs inside the data folder), and checked so that no
// two outputs are the same file.
#pragma once
#include "render_options.h"
#include <string>

// Rewrites every relative output path in `options` as an absolute one and refuses two
// outputs that name one file (also through symlinks or hard links, where the file exists).
// False with a one-line message in `error`.
bool ResolveOutputPaths(RenderOptions* options, std::string* error);
