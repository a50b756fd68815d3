// render_outputs.h -- where the renderer's frames and sound go: PNG files, a WAV file,
// and an ffmpeg process.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

bool WriteFramePng(const std::string& path, const uint16_t* pixels, int width, int height);

// A 16-bit stereo WAV file written as it grows; the header is completed on Close.
struct WavWriter {
    FILE* file = nullptr;
    uint32_t dataBytes = 0;
    bool Open(const std::string& path);
    void Write(const int16_t* stereo, int frames);
    bool Close();
};

// ffmpeg reading raw 800 x 600 RGB frames at 75 per second on its standard input,
// with a finished WAV file as its sound.
struct VideoPipe {
    FILE* pipe = nullptr;
    bool Open(const std::string& videoPath, const std::string& wavPath);
    bool Write(const uint16_t* pixels, int width, int height);
    bool Close();
};

bool FfmpegAvailable();
