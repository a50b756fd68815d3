#!/usr/bin/env python3
"""check-state.py SOURCE_DIR -- the groups and each back end keep their state in one record.

  kit/, kit/internal/  KitState groups, defined in kit_state.cpp (declared in internal/kit_state.h)
  kit/sdl/             DesktopState desktop, defined in backend_sdl.cpp (declared in desktop_state.h)
  kit/offscreen/       OffscreenState state, defined in backend_offscreen.cpp
  kit/web/             WebState web, defined in web_state.cpp (declared in web_state.h)

A file belongs to the longest folder that holds it. Every other variable that outlives a
call in those folders must be a constant: a file static, a variable at namespace scope
(named or anonymous), a static data member, a function's static local, a thread_local.
Constants are `const` or `constexpr`, and for a pointer the pointer itself
(`const char* const`). The one exception is a per-thread scratch named in PER_THREAD,
with why it stays out of the record. Prints each variable that breaks this and exits 1
if there is one."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."
# Each back end's folder: its record's type, the record's name, the one file that defines it.
RECORDS = {
    "kit": ("KitState", "groups", "kit/kit_state.cpp"),
    "kit/sdl": ("DesktopState", "desktop", "kit/sdl/backend_sdl.cpp"),
    "kit/offscreen": ("OffscreenState", "state", "kit/offscreen/backend_offscreen.cpp"),
    "kit/web": ("WebState", "web", "kit/web/web_state.cpp"),
}
# Per-thread scratch of the groups left out of the record: (file, name) -> why. Only a
# thread_local of that name in that file passes; the back ends' folders have none.
PER_THREAD = {
    ("kit/png_write_565.cpp", "buffers"):
        "the frame writer's row and file buffers and its compressor: every byte is written "
        "before it is read, so nothing passes from one frame to the next, and a thread that "
        "writes frames must not share them with another",
}
CLASS_BODY, INIT_BODY = " @class@ ", " @init@ "


def clean(text):
    """The text with comments, literals and preprocessor lines blanked; lines kept."""
    out = []
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*',
                         re.S | re.M)
    pos = 0
    for m in pattern.finditer(text):
        out.append(text[pos:m.start()])
        token = m.group(0)
        if token.startswith('"'):
            out.append('""')
        elif token.startswith("'"):
            out.append("''")
        else:
            out.append("\n" * token.count("\n"))
        pos = m.end()
    out.append(text[pos:])
    return "".join(out)


def block_kind(head, scope):
    """What a '{' after `head` opens: namespace, class, function (any code block) or init."""
    h = " ".join(head.split())
    if h.endswith("="):
        return "init"
    if re.match(r"(namespace\b|extern\s*\"\"$)", h):
        return "namespace"
    if re.search(r"\b(struct|class|union|enum)\b", h) and "(" not in h:
        return "class"
    if "(" in h or h.endswith("]") or scope == "function":
        return "function"
    return "init" if h and re.search(r"[\w>]$", h) else "function"


def statements(text):
    """(scope, statement, line) for every statement ended by ';', braces folded away."""
    scopes = [("namespace", "", 1)]
    head, start, line, i = "", 1, 1, 0
    found = []
    while i < len(text):
        c = text[i]
        if c == "\n":
            line += 1
        if c == "(":
            depth, j = 0, i
            while j < len(text):
                depth += text[j] == "("
                depth -= text[j] == ")"
                if depth == 0:
                    break
                j += 1
            line += text.count("\n", i, j)
            head += text[i:j + 1]
            i = j + 1
            continue
        if not head.strip():
            start = line
        if c == "{":
            kind = block_kind(head, scopes[-1][0])
            if kind == "init":
                depth, j = 0, i
                while j < len(text):
                    depth += text[j] == "{"
                    depth -= text[j] == "}"
                    if depth == 0:
                        break
                    j += 1
                line += text.count("\n", i, j)
                head += INIT_BODY
                i = j + 1
                continue
            scopes.append((kind, head, start))
            head = ""
        elif c == "}":
            kind, opened, began = scopes.pop() if len(scopes) > 1 else ("namespace", "", line)
            # A type's body: what follows up to ';' declares variables of it, from where it began.
            head, start = (opened + CLASS_BODY, began) if kind == "class" else ("", start)
        elif c == ";":
            found.append((scopes[-1][0], " ".join(head.split()), start))
            head = ""
        else:
            head += c
        i += 1
    return found


def variable(statement):
    """(type, name, extern) when the statement declares a variable, else None."""
    s = statement
    if not s or re.match(r"(using|typedef|template|static_assert|namespace|friend|return)\b", s):
        return None
    if re.match(r"(struct|class|union|enum)\b", s) and CLASS_BODY.strip() not in s:
        return None
    if CLASS_BODY.strip() in s:
        # A type's body: the variables, if any, stand after it.
        kind, _, after = s.partition(CLASS_BODY.strip())
        words = re.findall(r"\w+", re.split(r"=|@init@|,", after)[0])
        return (kind + " " + after[: after.find(words[-1])], words[-1], bool(re.match(r"extern\b", s))) if words else None
    decl = re.split(r"=|@init@", s, maxsplit=1)[0]
    while re.search(r"<[^<>]*>", decl):
        decl = re.sub(r"<[^<>]*>", "", decl)  # template arguments: their commas part no declarators
    pointer_to_function = re.search(r"\(\s*[*&]\s*\w+\s*\)", decl)
    if pointer_to_function and decl[:pointer_to_function.start()].count("(") > 0:
        return None  # a function with a pointer to a function among its parameters
    if "(" in decl and not pointer_to_function:
        return None  # a function
    if pointer_to_function:
        name = re.search(r"\(\s*[*&]\s*(\w+)\s*\)", decl).group(1)
        kind = decl[:pointer_to_function.start()] + "*"
    else:
        decl = re.sub(r"\[[^\]]*\]", "", decl).strip()
        words = re.findall(r"\w+", decl.split(",")[0])
        if len(words) < 2:
            return None
        name = words[-1]
        kind = decl.split(",")[0][: decl.split(",")[0].rfind(name)]
    return kind, name, bool(re.match(r"extern\b", s))


def constant(kind):
    if "*" in kind:
        return re.search(r"\bconst\b", kind[kind.rfind("*"):]) is not None
    return re.search(r"\b(const|constexpr)\b", kind) is not None


def folder_of(path):
    """The longest folder of RECORDS that holds the path, or None."""
    held = [f for f in RECORDS if path.startswith(f + "/")]
    return max(held, key=len) if held else None


def check(path, text):
    folder = folder_of(path)
    if folder is None:
        return [], 0
    record_type, record_name, home = RECORDS[folder]
    problems, definitions = [], 0
    for scope, s, line in statements(clean(text)):
        if scope in ("function", "class") and not re.match(r"(static|thread_local)\b", s):
            continue
        found = variable(s)
        if not found:
            continue
        kind, name, extern = found
        if constant(kind):
            continue
        if (path, name) in PER_THREAD and folder == "kit" and re.search(r"\bthread_local\b", s):
            continue
        if scope == "namespace" and name == record_name and re.search(r"\b%s\b" % record_type, kind):
            if not extern:
                definitions += 1
                if path != home:
                    problems.append("%s:%d: the state record %s defined outside %s" % (path, line, name, home))
            continue
        where = {"function": "a static local", "class": "a static member"}.get(scope, "a variable")
        problems.append("%s:%d: %s outside %s's record: %s" % (path, line, where, folder, name))
    return problems, definitions


# Lines the check must refuse and lines it must let through, with where they stand.
MUST_FAIL = [
    ("kit/sdl/x.cpp", "static bool opened = false;"),
    ("kit/sdl/x.cpp", "namespace kit {\nstatic int count;\n}"),
    ("kit/sdl/x.cpp", "namespace {\nint calls = 0;\n}"),
    ("kit/sdl/x.cpp", "int presents = 0;"),
    ("kit/sdl/x.h", "extern int presents;"),
    ("kit/sdl/x.cpp", "void F()\n{\n    static int calls = 0;\n    calls++;\n}"),
    ("kit/sdl/x.cpp", "void F(int n)\n{\n    if (n) {\n        static std::string last;\n    }\n}"),
    ("kit/sdl/x.cpp", "static const char* name = nullptr;"),
    ("kit/sdl/x.cpp", "static std::atomic<int> step{10};"),
    ("kit/sdl/x.cpp", "static std::map<int, std::vector<int>> voices;"),
    ("kit/sdl/x.cpp", "static SDL_Window* window = nullptr, *other = nullptr;"),
    ("kit/sdl/x.cpp", "static struct {\n    int width = 0;\n} bands;"),
    ("kit/sdl/x.cpp", "static void (*reporter)(const char* why) = nullptr;"),
    ("kit/sdl/x.cpp", "struct Cache {\n    static int hits;\n};"),
    ("kit/offscreen/x.cpp", "thread_local int depth;"),
    ("kit/offscreen/x.cpp", "static uintptr_t nextHandle = 1;"),
    ("kit/sdl/audio_sdl.cpp", "DesktopState desktop;"),
    ("kit/offscreen/x.cpp", "static struct OffscreenState {\n    int waits = 0;\n} state;"),
    ("kit/web/x.cpp", "static bool open = false;"),
    ("kit/web/x.cpp", "static std::vector<uint32_t> widened;"),
    ("kit/web/x.cpp", "void F()\n{\n    static const char* freeze = std::getenv(\"X\");\n}"),
    ("kit/web/backend_web.cpp", "namespace kit {\nWebState web;\n}"),
    ("kit/web/x.cpp", "DesktopState desktop;"),
    ("kit/sdl/x.cpp", "WebState web;"),
    ("kit/x.cpp", "static bool keyboardOpen = false;"),
    ("kit/x.cpp", "namespace {\nstd::map<int, SizeCache> sizes;\n}"),
    ("kit/x.cpp", "static void (*skippedReporter)(const char* path, const char* why) = nullptr;"),
    ("kit/x.cpp", "void F()\n{\n    static std::set<std::string> warned;\n}"),
    ("kit/internal/x.h", "namespace kit {\nextern KitMode mode;\n}"),
    ("kit/canvas.cpp", "namespace kit {\nKitState groups;\n}"),
    ("kit/sdl/x.cpp", "KitState groups;"),
    ("kit/x.cpp", "DesktopState desktop;"),
    ("kit/x.cpp", "void F()\n{\n    static thread_local FrameBuffers buffers;\n}"),
    ("kit/png_write_565.cpp", "void F()\n{\n    static FrameBuffers buffers;\n}"),
    ("kit/png_write_565.cpp", "static thread_local Scratch spare;"),
    ("kit/sdl/png_write_565.cpp", "void F()\n{\n    static thread_local FrameBuffers buffers;\n}"),
]
MUST_PASS = [
    ("kit/sdl/x.cpp", "static const SdlKey keys[] = {\n    {SDL_SCANCODE_A, 30},\n};"),
    ("kit/sdl/x.cpp", "static constexpr int STEPS = 10;"),
    ("kit/sdl/x.cpp", "static const std::pair<int, int> range = {1, 2};"),
    ("kit/sdl/x.cpp", "static bool Opened() { return desktop.audio.device != 0; }"),
    ("kit/sdl/x.cpp", "static void SDLCALL Fill(void*, Uint8* stream, int bytes);"),
    ("kit/sdl/x.cpp", "void F()\n{\n    static const bool hasAvx2 = __builtin_cpu_supports(\"avx2\");\n}"),
    ("kit/sdl/x.cpp", "void F()\n{\n    static const char* const freeze = std::getenv(\"X\");\n}"),
    ("kit/sdl/x.cpp", "void F()\n{\n    int16_t scratch[64];\n    auto set = [](const char* n) { return n; };\n}"),
    ("kit/sdl/x.cpp", "const BackendOps table = {\n    .quit = Quit,\n};"),
    ("kit/sdl/x.cpp", "const BackendOps& nativeBackend = table;"),
    ("kit/sdl/backend_sdl.cpp", "namespace kit {\nDesktopState desktop;\n}"),
    ("kit/sdl/x.h", "namespace kit {\nextern DesktopState desktop;\n}"),
    ("kit/sdl/x.h", "struct Part {\n    int count = 0;\n    bool down[256] = {};\n    std::atomic<int> step{10};\n};"),
    ("kit/offscreen/backend_offscreen.cpp", "static struct OffscreenState {\n    int waits = 0;\n} state;"),
    ("kit/sdl/x.cpp", "template <int N> static inline void Rows(const Job& job)\n{\n}"),
    ("kit/sdl/x.cpp", "namespace {\nstruct Guard {\n    Guard() {}\n    ~Guard() {}\n};\n}"),
    ("kit/sdl/x.cpp", "typedef void* EglDisplay;\nusing Handler = void (*)(int);\nenum Kind { A, B };"),
    ("kit/sdl/x.cpp", "struct SDL_Window;\nstatic_assert(sizeof(int) == 4, \"int\");"),
    ("kit/sdl/x.cpp", "// static int commented = 0;\nconst char* Name() { return \"static int x;\"; }"),
    ("kit/web/web_state.cpp", "namespace kit {\nWebState web;\n}"),
    ("kit/web/x.h", "namespace kit {\nextern WebState web;\n}"),
    ("kit/web/x.cpp", "EM_JS(int, web_audio_room, (), { return Module.niva.audioRoom(); });"),
    ("kit/web/x.cpp", "EM_JS(void, web_sleep, (double ms), {\n    Asyncify.handleSleep(function(wakeUp) { var at = ms; Module.niva.sleep(at, wakeUp); });\n});"),
    ("kit/web/x.cpp", "void F()\n{\n    int16_t chunk[1024 * 2];\n    WebState::Audio& audio = web.audio;\n}"),
    ("kit/web/x.cpp", "void F()\n{\n    static const char* const freeze = std::getenv(\"X\");\n}"),
    ("kit/kit_state.cpp", "namespace kit {\nKitState groups;\n}"),
    ("kit/internal/x.h", "namespace kit {\nextern KitState groups;\n}"),
    ("kit/x.h", "void KitSetSkippedFileReporter(void (*report)(const char* path, const char* why));"),
    ("kit/x.cpp", "void F()\n{\n    static const bool hasAvx2 = __builtin_cpu_supports(\"avx2\");\n}"),
    ("kit/x.cpp", "static const KeyName keyNames[] = {\n    {1, \"ESC\"},\n};"),
    ("kit/png_write_565.cpp", "bool W()\n{\n    static thread_local FrameBuffers buffers;\n}"),
]


def self_test():
    wrong = [(p, t) for p, t in MUST_FAIL if not check(p, t)[0]]
    wrong += [(p, t) for p, t in MUST_PASS if check(p, t)[0]]
    for p, t in wrong:
        print("the check's own test misjudges, in %s: %s" % (p, t.replace("\n", " ")))
    return not wrong


def main():
    if not self_test():
        return 1
    problems, checked, seen = [], 0, set()
    definitions = {folder: 0 for folder in RECORDS}
    for top in RECORDS:
        for base, _, files in os.walk(os.path.join(ROOT, top)):
            for f in sorted(files):
                if not f.endswith((".cpp", ".h", ".c")):
                    continue
                full = os.path.join(base, f)
                rel = os.path.relpath(full, ROOT).replace(os.sep, "/")
                if rel in seen:
                    continue  # kit/'s walk passes through the back ends' folders too
                seen.add(rel)
                with open(full, encoding="utf-8", errors="replace") as fh:
                    found, defined = check(rel, fh.read())
                problems += found
                definitions[folder_of(rel)] += defined
                checked += 1
    for folder, count in definitions.items():
        if count != 1:
            problems.append("%s: its state record %s is defined %d times, not once" % (folder, RECORDS[folder][1], count))
    for p in problems:
        print(p)
    print("%d files, %d variables outside their record" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
