// present_bands_sdl.cpp -- the window surface SDL makes on X11 is one shared memory
// image of the whole window: 33 MB at 3840 x 2160, as much as the rest of the show.
// Here the frame is scaled into a band of rows of the picture's width, sent with
// XShmPutImage, and the next band goes into a second image while the server copies
// the first; a round trip before an image is written again. The bars are filled by
// the server. The pixels that reach the window are the same.
#include "kit/sdl/present_bands.h"
#include "kit/sdl/desktop_state.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace kit {

#define BAND_BYTES (2 << 20) // each of the two images; a band has at least BAND_MIN_ROWS rows
#define BAND_MIN_ROWS 16

static int NoteAttachError(Display*, XErrorEvent*)
{
    desktop.bands.attachFailed = true;
    return 0;
}

static void FreeImages()
{
    DesktopState::Bands& bands = desktop.bands;
    for (int k = 0; k < 2; k++) {
        if (!bands.image[k])
            continue;
        XShmDetach(bands.display, &bands.shm[k]);
        XDestroyImage(bands.image[k]); // its data is the segment: not freed by Xlib
        shmdt(bands.shm[k].shmaddr);
        bands.image[k] = nullptr;
    }
    if (bands.display)
        XSync(bands.display, False);
    bands.width = bands.rows = 0;
}

static XImage* MakeImage(XShmSegmentInfo* shm, int width, int rows)
{
    *shm = XShmSegmentInfo{};
    DesktopState::Bands& bands = desktop.bands;
    XImage* image = XShmCreateImage(bands.display, bands.visual, bands.depth, ZPixmap, nullptr, shm, width, rows);
    if (!image)
        return nullptr;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return nullptr;
    }
    shm->shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * rows, IPC_CREAT | 0600);
    void* at = shm->shmid >= 0 ? shmat(shm->shmid, nullptr, 0) : (void*)-1;
    if (at == (void*)-1) {
        if (shm->shmid >= 0)
            shmctl(shm->shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    shm->shmaddr = image->data = (char*)at;
    shm->readOnly = False;
    // A server on another machine cannot attach: its error is caught, not fatal.
    bands.attachFailed = false;
    XErrorHandler old = XSetErrorHandler(NoteAttachError);
    Status ok = XShmAttach(bands.display, shm);
    XSync(bands.display, False);
    XSetErrorHandler(old);
    shmctl(shm->shmid, IPC_RMID, nullptr); // gone once both sides let go
    if (!ok || bands.attachFailed) {
        XDestroyImage(image);
        shmdt(at);
        return nullptr;
    }
    return image;
}

static bool MakeImages(int width)
{
    DesktopState::Bands& bands = desktop.bands;
    FreeImages();
    int rows = BAND_BYTES / (width * 4);
    rows = rows < BAND_MIN_ROWS ? BAND_MIN_ROWS : rows;
    for (int k = 0; k < 2; k++) {
        bands.image[k] = MakeImage(&bands.shm[k], width, rows);
        if (!bands.image[k]) {
            FreeImages();
            return false;
        }
    }
    bands.width = width;
    bands.rows = rows;
    return true;
}

bool BandsOpened() { return desktop.bands.display != nullptr; }

void BandsExposed() { desktop.bands.barsWidth = desktop.bands.barsHeight = 0; }

void BandsClose()
{
    if (!desktop.bands.display)
        return;
    FreeImages();
    if (desktop.bands.gc)
        XFreeGC(desktop.bands.display, desktop.bands.gc);
    desktop.bands = {};
}

bool BandsOpen(SDL_Window* window, PixelLayout* layout)
{
    DesktopState::Bands& bands = desktop.bands;
    BandsClose();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    Display* display = info.info.x11.display;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    XWindowAttributes attributes;
    if (!XShmQueryVersion(display, &major, &minor, &pixmaps) ||
        !XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual ||
        (attributes.depth != 24 && attributes.depth != 32))
        return false;
    Visual* v = attributes.visual;
    // As SDL reads a visual: a depth of 32 has alpha in the bits the colours leave.
    uint32_t alpha = attributes.depth == 32 ? ~(uint32_t)(v->red_mask | v->green_mask | v->blue_mask) : 0;
    PixelLayout l;
    if (!LayoutOfMasks((uint32_t)v->red_mask, (uint32_t)v->green_mask, (uint32_t)v->blue_mask, alpha, &l))
        return false;
    bands.sdlWindow = window;
    bands.display = display;
    bands.window = info.info.x11.window;
    bands.visual = v;
    bands.depth = attributes.depth;
    bands.black = l.fill;
    bands.gc = XCreateGC(display, bands.window, 0, nullptr);
    // Images of a first width, to learn here whether the server takes shared memory at all.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (!bands.gc || !MakeImages(w > 0 ? w : 1)) {
        BandsClose();
        return false;
    }
    XSetForeground(display, bands.gc, bands.black);
    *layout = l;
    return true;
}

void BandsBlack()
{
    DesktopState::Bands& bands = desktop.bands;
    if (!bands.display)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(bands.sdlWindow, &w, &h);
    XFillRectangle(bands.display, bands.window, bands.gc, 0, 0, (unsigned)w, (unsigned)h);
    XSync(bands.display, False);
}

static void FillBars(Display* d, int w, int h, const Letterbox& box)
{
    auto bar = [&](int x, int y, int bw, int bh) {
        if (bw > 0 && bh > 0)
            XFillRectangle(d, desktop.bands.window, desktop.bands.gc, x, y, (unsigned)bw, (unsigned)bh);
    };
    bar(0, 0, w, box.y);
    bar(0, box.y + box.height, w, h - box.y - box.height);
    bar(0, box.y, box.x, box.height);
    bar(box.x + box.width, box.y, w - box.x - box.width, box.height);
}

void BandsShow(ScaledPresent& scaled, const uint16_t* pixels, int width, int height, const PixelLayout& layout)
{
    DesktopState::Bands& bands = desktop.bands;
    if (!bands.display)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(bands.sdlWindow, &w, &h);
    Letterbox box = LetterboxOf(width, height, w, h);
    if (box.width <= 0 || box.height <= 0)
        return;
    if (box.width != bands.width && !MakeImages(box.width))
        return;
    Display* d = bands.display;
    // The bars when the window is new, has changed size or was uncovered; the server
    // keeps them meanwhile, as the picture never covers them.
    if (w != bands.barsWidth || h != bands.barsHeight) {
        FillBars(d, w, h, box);
        bands.barsWidth = w;
        bands.barsHeight = h;
    }
    int band = 0;
    for (int y = 0; y < box.height; y += bands.rows, band++) {
        int k = band & 1;
        if (band > 0 && k == 0)
            XSync(d, False); // both images sent: wait until the server has read them
        int rows = box.height - y < bands.rows ? box.height - y : bands.rows;
        XImage* image = bands.image[k];
        scaled.DrawRows(pixels, width, height, w, h, y, rows, image->data, image->bytes_per_line, layout);
        XShmPutImage(d, bands.window, bands.gc, image, 0, 0, box.x, box.y + y, (unsigned)box.width,
                     (unsigned)rows, False);
    }
    XSync(d, False); // as SDL's window surface does after it sends the frame
}

} // namespace kit
