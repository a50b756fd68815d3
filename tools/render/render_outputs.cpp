// render_outputs.cpp -- PNG frames and the WAV file, every write checked.
#include "render_outputs.h"
#include "kit/png_write.h"
#include <cerrno>
#include <unistd.h>

bool WriteFramePng(const std::string& path, const uint16_t* pixels, int width, int height)
{
    return kit::WritePng565(path, pixels, width, height);
}

static void Put32(unsigned char* p, uint32_t v)
{
    // WAV numbers are stored low byte first, and shifting gives that order on any host: 0x01020304
    // becomes 04 03 02 01.
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static void Header(unsigned char* h, uint32_t dataBytes)
{
    static const unsigned char base[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                           16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,
                                           4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    for (int i = 0; i < 44; i++)
        h[i] = base[i];
    // The RIFF size leaves out its own first 8 bytes, so it counts the other 36 of the header plus
    // the data.
    Put32(h + 4, 36 + dataBytes);
    Put32(h + 40, dataBytes);
}

// Until Close knows the length, the header says what a stream's does: as long as the data
// run. A file that can seek back gets its true sizes on Close; a pipe keeps this one.
static const uint32_t STREAMING_SIZE = 0xFFFFFFFFu;

bool WavWriter::Begin()
{
    if (!file) {
        error = errno;
        return false;
    }
    unsigned char h[44];
    Header(h, 0);
    Put32(h + 4, STREAMING_SIZE);
    Put32(h + 40, STREAMING_SIZE);
    if (std::fwrite(h, 1, 44, file) != 44)
        error = errno;
    return error == 0;
}

bool WavWriter::OpenFd(int fd)
{
    // The stream gets its own duplicate, so Close leaves the caller's descriptor open.
    int own = dup(fd);
    file = own < 0 ? nullptr : fdopen(own, "wb");
    if (own >= 0 && !file)
        close(own);
    return Begin();
}

bool WavWriter::Write(const int16_t* stereo, int frames)
{
    if (!file || error)
        return false;
    size_t size = (size_t)frames * 4;
    // Subtracting avoids an overflowing sum. dataBytes grows only after this check, so it stays
    // within the limit.
    if (size > WAV_MAX_DATA_BYTES - dataBytes) {
        error = EFBIG;
        return false;
    }
    bytes.resize(size);
    for (int i = 0; i < frames * 2; i++) {
        bytes[i * 2] = (unsigned char)(stereo[i] & 0xFF);
        bytes[i * 2 + 1] = (unsigned char)((stereo[i] >> 8) & 0xFF);
    }
    if (std::fwrite(bytes.data(), 1, size, file) != size) {
        // A short write need not set errno, and EIO keeps error from staying 0.
        error = errno ? errno : EIO;
        return false;
    }
    dataBytes += (uint32_t)size;
    return true;
}

bool WavWriter::Close()
{
    if (!file)
        return false;
    unsigned char h[44];
    Header(h, dataBytes);
    // Flushing first brings out failures in the sound data before the header is rewritten.
    if (!error && std::fflush(file) != 0)
        error = errno ? errno : EIO;
    // lseek fails on a pipe, which then keeps the streaming sizes from Begin.
    bool seekable = lseek(fileno(file), 0, SEEK_CUR) >= 0;
    if (!error && seekable && (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, 44, file) != 44 || std::fflush(file) != 0))
        error = errno ? errno : EIO;
    // The stream is closed even after an earlier error, and that first error is the one kept.
    if (std::fclose(file) != 0 && !error)
        error = errno ? errno : EIO;
    file = nullptr;
    return error == 0;
}
