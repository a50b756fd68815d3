/* count_putimage.c -- preloaded into a program that draws its frames with XPutImage:
 * counts the calls in a shared file ($COUNT_PUTIMAGE_FILE, 8 bytes) that the desktop
 * benchmark reads while the program runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

__attribute__((constructor)) static void Open(void)
{
    const char* path = getenv("COUNT_PUTIMAGE_FILE");
    int fd = path ? open(path, O_RDWR) : -1;
    if (fd < 0)
        return;
    void* p = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p != MAP_FAILED)
        counter = (volatile uint64_t*)p;
}

typedef int (*PutImage)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned);

int XPutImage(void* d, unsigned long w, void* gc, void* image, int sx, int sy, int dx, int dy, unsigned width,
              unsigned height)
{
    static PutImage real;
    if (!real)
        real = (PutImage)dlsym(RTLD_NEXT, "XPutImage");
    if (counter)
        (*counter)++;
    return real(d, w, gc, image, sx, sy, dx, dy, width, height);
}
