// render_outputs.h -- where the renderer's frames and sound go: PNG files and a WAV file.
// (The ffmpeg process is render_video.h.)
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One 800 x 600 frame as an RGB PNG; false with errno telling why, and no cut file left.
bool WriteFramePng(const std::string& path, const uint16_t* pixels, int width, int height);

// Offscreen mode mixes 1/75 s per present; a run of N frames presents N + 1 times
// (the last pass is the one that sees Escape).
constexpr int SAMPLES_PER_PRESENT = 588;
constexpr uint32_t WAV_MAX_DATA_BYTES = 0xFFFFFFFFu - 36;   // RIFF sizes count in 32 bits
constexpr int WAV_MAX_FRAMES = (int)(WAV_MAX_DATA_BYTES / (SAMPLES_PER_PRESENT * 4)) - 1;

// A 16-bit stereo WAV file written as it grows; the header is completed on Close where
// the file can seek, else it keeps the streaming header (sizes 0xFFFFFFFF).
struct WavWriter {
    FILE* file = nullptr;
    uint32_t dataBytes = 0;
    int error = 0;                                 // errno of the first failure, 0 while none
    bool OpenFd(int fd);                           // a file already open for writing; the writer owns a copy of fd
    bool Write(const int16_t* stereo, int frames); // false once anything failed
    bool Close();                                  // false if any write, the header or the close failed

private:
    std::vector<unsigned char> bytes;
    bool Begin();
};
