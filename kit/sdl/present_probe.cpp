// present_probe.cpp -- a child process made at video start opens its own EGL display,
// makes a context and tells its GL renderer string through a pipe. The answer is read
// when the screen opens, so the probe runs while the launcher is shown. A child that
// cannot tell (no EGL, no display, no answer in time) counts as software: the window
// surface works everywhere; so does a machine with no GPU device, which is not asked.
#include "kit/sdl/present_probe.h"
#include "kit/sdl/present_sdl.h"
#include "kit/sdl/desktop_state.h"
#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <string>

#define PROBE_WAIT_MS 2000

namespace kit {

bool PresentRendererIsSoftware(const char* name)
{
    return std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "swrast");
}

// EGL types and values, so that nothing of EGL is needed at build time.
typedef void* EglDisplay;
typedef int EglInt;
#define EGL_DEFAULT_DISPLAY_ nullptr
#define EGL_SURFACE_TYPE_ 0x3033
#define EGL_PBUFFER_BIT_ 0x0001
#define EGL_RENDERABLE_TYPE_ 0x3040
#define EGL_OPENGL_BIT_ 0x0008
#define EGL_NONE_ 0x3038
#define EGL_WIDTH_ 0x3057
#define EGL_HEIGHT_ 0x3056
#define EGL_OPENGL_API_ 0x30A2
#define GL_RENDERER_ 0x1F01

// In the child: the renderer string, or "" when there is none.
static std::string AskGl()
{
    void* lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return "";
    auto getDisplay = (EglDisplay(*)(void*))dlsym(lib, "eglGetDisplay");
    auto initialize = (unsigned (*)(EglDisplay, EglInt*, EglInt*))dlsym(lib, "eglInitialize");
    auto chooseConfig = (unsigned (*)(EglDisplay, const EglInt*, void**, EglInt, EglInt*))dlsym(lib, "eglChooseConfig");
    auto bindApi = (unsigned (*)(unsigned))dlsym(lib, "eglBindAPI");
    auto createContext = (void* (*)(EglDisplay, void*, void*, const EglInt*))dlsym(lib, "eglCreateContext");
    auto createPbuffer = (void* (*)(EglDisplay, void*, const EglInt*))dlsym(lib, "eglCreatePbufferSurface");
    auto makeCurrent = (unsigned (*)(EglDisplay, void*, void*, void*))dlsym(lib, "eglMakeCurrent");
    auto getProc = (void* (*)(const char*))dlsym(lib, "eglGetProcAddress");
    if (!getDisplay || !initialize || !chooseConfig || !bindApi || !createContext || !createPbuffer ||
        !makeCurrent || !getProc)
        return "";
    EglDisplay display = getDisplay(EGL_DEFAULT_DISPLAY_);
    EglInt major = 0, minor = 0, count = 0;
    if (!display || !initialize(display, &major, &minor))
        return "";
    const EglInt want[] = {EGL_SURFACE_TYPE_, EGL_PBUFFER_BIT_, EGL_RENDERABLE_TYPE_, EGL_OPENGL_BIT_, EGL_NONE_};
    const EglInt size[] = {EGL_WIDTH_, 1, EGL_HEIGHT_, 1, EGL_NONE_};
    void* config = nullptr;
    if (!chooseConfig(display, want, &config, 1, &count) || count < 1 || !bindApi(EGL_OPENGL_API_))
        return "";
    void* context = createContext(display, config, nullptr, nullptr);
    void* surface = createPbuffer(display, config, size);
    if (!context || !surface || !makeCurrent(display, surface, surface, context))
        return "";
    auto getString = (const char* (*)(unsigned))getProc("glGetString");
    const char* name = getString ? getString(GL_RENDERER_) : nullptr;
    return name ? name : "";
}

// A GPU shows itself as a device node. Without one GL can only be a software rasteriser,
// and asking would only load one into the child.
static bool GpuDevicePresent()
{
    glob_t found;
    bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any || access("/dev/dri/card0", F_OK) == 0 || access("/dev/nvidia0", F_OK) == 0;
}

void PresentProbeStart()
{
    DesktopState::Probe& probe = desktop.probe;
    PresentProbeEnd();
    if (!GpuDevicePresent()) {
        probe.known = 0;
        return;
    }
    int fds[2];
    if (pipe(fds) != 0)
        return;
    probe.child = fork();
    if (probe.child == 0) {
        close(fds[0]);
        // A driver's complaints are the child's business, not the user's terminal.
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, 2);
        // Only what the child finds out leaves it: nothing of the parent is flushed or run at exit.
        std::string name = AskGl();
        char verdict = name.empty() ? '?' : PresentRendererIsSoftware(name.c_str()) ? 's' : 'h';
        ssize_t written = write(fds[1], &verdict, 1);
        (void)written;
        _exit(0);
    }
    close(fds[1]);
    if (probe.child < 0) {
        close(fds[0]);
        return;
    }
    probe.answer = fds[0];
    probe.known = -1;
}

bool PresentProbeHardware()
{
    DesktopState::Probe& probe = desktop.probe;
    if (probe.known >= 0)
        return probe.known == 1;
    if (probe.answer < 0)
        return false;
    struct pollfd p = {probe.answer, POLLIN, 0};
    char verdict = '?';
    if (poll(&p, 1, PROBE_WAIT_MS) == 1 && read(probe.answer, &verdict, 1) != 1)
        verdict = '?';
    probe.known = verdict == 'h';
    PresentProbeEnd();
    return probe.known == 1;
}

void PresentProbeEnd()
{
    DesktopState::Probe& probe = desktop.probe;
    if (probe.answer >= 0)
        close(probe.answer);
    probe.answer = -1;
    if (probe.child > 0) {
        kill(probe.child, SIGKILL); // done or stuck: either way nothing more is wanted from it
        waitpid(probe.child, nullptr, 0);
    }
    probe.child = -1;
}

} // namespace kit
