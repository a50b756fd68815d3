#!/usr/bin/env python3
"""check-layers.py SOURCE_DIR -- the layer map, from every #include in the tree.

  kit/*.h            the kit's public headers: what show, effects, common, assets, tools
                     and bench may include of the kit
  kit/*.cpp          the groups, on kit/internal/; they know no platform
  kit/internal/      what the groups and the back ends share
  kit/<backend>/     one back end each (sdl, offscreen, web): none includes another's
  common/            shared by the show and the effects: kit and itself
  effects/           common, kit and itself
  assets/            effects, kit and itself
  show/              anything above
Platform headers (SDL, X11, EGL, Emscripten) and platform tests in the preprocessor
belong in a back end's folder alone (tests and benchmarks may reach the SDL back end). Prints each
break of the map and exits 1 if there is one."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."
BACKENDS = ("sdl", "offscreen", "web")
PLATFORM_HEADERS = re.compile(r"^(SDL|X11/|EGL/|GL/|GLES|emscripten|libdecor|wayland)")
PLATFORM_TESTS = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*(__EMSCRIPTEN__|__linux__|_WIN32|__APPLE__)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Which top folders a folder's files may include (kit is split finer below).
ALLOWED = {
    "common": {"common", "kit"},
    "effects": {"effects", "common", "kit"},
    "assets": {"assets", "effects", "common", "kit"},
    "show": {"show", "assets", "effects", "common", "kit"},
    "tools": {"tools", "show", "assets", "effects", "common", "kit"},
    "bench": {"bench", "show", "assets", "effects", "common", "kit"},
}


def kit_part(path):
    """'public', 'groups', 'internal' or a back end's name, for a path under kit/."""
    parts = path.split("/")
    if len(parts) == 2:
        return "public" if parts[1].endswith(".h") else "groups"
    return parts[1]


def check(path, lines):
    top = path.split("/")[0]
    problems = []
    for number, line in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        if PLATFORM_TESTS.match(line) and not (top == "kit" and kit_part(path) in BACKENDS):
            problems.append("%s: a platform test outside a back end: %s" % (where, line.strip()))
        m = INCLUDE.match(line)
        if not m:
            continue
        angle, name = m.group(1) == "<", m.group(2)
        if angle:
            if PLATFORM_HEADERS.match(name):
                in_backend = top == "kit" and kit_part(path) in BACKENDS
                if not in_backend and not (top in ("tests", "bench") and name.startswith(("SDL", "X11/"))):
                    problems.append("%s: <%s> outside a back end" % (where, name))
            continue
        target_top = name.split("/")[0]
        if top == "kit":
            mine = kit_part(path)
            if target_top != "kit":
                problems.append("%s: the kit includes %s" % (where, name))
                continue
            theirs = kit_part(name)
            if mine == "public" and theirs != "public":
                problems.append("%s: a public header includes %s" % (where, name))
            elif mine in ("groups", "internal") and theirs in BACKENDS:
                problems.append("%s: the groups include the back end's %s" % (where, name))
            elif mine in BACKENDS and theirs in BACKENDS and theirs != mine:
                problems.append("%s: back end %s includes %s" % (where, mine, name))
        elif top in ALLOWED:
            if target_top not in ALLOWED[top] and target_top in ALLOWED.keys() | {"kit", "tests"}:
                problems.append("%s: %s/ includes %s" % (where, top, name))
            elif target_top == "kit" and kit_part(name) != "public" and top not in ("bench",):
                problems.append("%s: %s/ includes the kit's internal %s" % (where, top, name))
    return problems


# Lines the map must refuse, with where they stand: the checker's own test.
SELF_TEST = [
    ("show/x.cpp", '#include "kit/internal/groups.h"'),
    ("show/x.cpp", "#include <SDL.h>"),
    ("effects/x.cpp", '#include "show/state.h"'),
    ("common/x.cpp", '#include "effects/fireworks.h"'),
    ("kit/video.cpp", '#include "kit/sdl/video_sdl.h"'),
    ("kit/video.cpp", "#include <X11/Xlib.h>"),
    ("kit/video.cpp", "#ifdef __EMSCRIPTEN__"),
    ("kit/video.h", '#include "kit/internal/groups.h"'),
    ("kit/offscreen/b.cpp", '#include "kit/sdl/backend_sdl.h"'),
    ("kit/internal/x.h", '#include "kit/offscreen/x.h"'),
    ("tools/x.cpp", '#include "tests/helpers/fixtures.h"'),
]
FINE = [
    ("kit/sdl/video_sdl.cpp", "#include <SDL.h>"),
    ("kit/web/web.cpp", "#ifdef __EMSCRIPTEN__"),
    ("show/x.cpp", '#include "kit/video.h"'),
    ("tests/test_x.cpp", "#include <SDL.h>"),
    ("kit/sdl/x.cpp", '#include "kit/internal/backend.h"'),
]


def self_test():
    wrong = [p for p, line in SELF_TEST if not check(p, [line])]
    wrong += [p for p, line in FINE if check(p, [line])]
    for p in wrong:
        print("the map's own test misjudges a line in", p)
    return not wrong


def main():
    if not self_test():
        return 1
    problems = []
    checked = 0
    for folder in ("kit", "common", "effects", "assets", "show", "tools", "bench", "tests"):
        for base, _, files in os.walk(os.path.join(ROOT, folder)):
            for f in sorted(files):
                if not f.endswith((".cpp", ".h", ".c")):
                    continue
                full = os.path.join(base, f)
                rel = os.path.relpath(full, ROOT).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as fh:
                    problems += check(rel, fh.read().split("\n"))
                checked += 1
    for p in problems:
        print(p)
    print("%d files, %d breaks of the layer map" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
