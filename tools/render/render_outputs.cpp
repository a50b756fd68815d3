// render_outputs.cpp -- PNG, WAV and the ffmpeg pipe.
#include "render_outputs.h"
#include "kit/png_write.h"
#include <cstdlib>
#include <vector>

bool WriteFramePng(const std::string& path, const uint16_t* pixels, int width, int height)
{
    return kit::WritePng565(path, pixels, width, height);
}

static void Put32(unsigned char* p, uint32_t v)
{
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
    Put32(h + 4, 36 + dataBytes);
    Put32(h + 40, dataBytes);
}

bool WavWriter::Open(const std::string& path)
{
    file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    unsigned char h[44];
    Header(h, 0);
    return std::fwrite(h, 1, 44, file) == 44;
}

void WavWriter::Write(const int16_t* stereo, int frames)
{
    if (!file)
        return;
    std::vector<unsigned char> bytes((size_t)frames * 4);
    for (int i = 0; i < frames * 2; i++) {
        bytes[i * 2] = (unsigned char)(stereo[i] & 0xFF);
        bytes[i * 2 + 1] = (unsigned char)((stereo[i] >> 8) & 0xFF);
    }
    dataBytes += (uint32_t)std::fwrite(bytes.data(), 1, bytes.size(), file);
}

bool WavWriter::Close()
{
    if (!file)
        return false;
    unsigned char h[44];
    Header(h, dataBytes);
    bool ok = std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, file) == 44;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    return ok;
}

static std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool FfmpegAvailable()
{
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

bool VideoPipe::Open(const std::string& videoPath, const std::string& wavPath)
{
    // The paths are quoted as single shell words, so no name can become a command.
    std::string command = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 800x600 -r 75 -i - -i " +
                          Quote(wavPath) + " -c:v libx264 -pix_fmt yuv420p -preset veryfast -crf 20 -c:a aac "
                          "-b:a 192k -shortest " + Quote(videoPath);
    pipe = popen(command.c_str(), "w");
    return pipe != nullptr;
}

bool VideoPipe::Write(const uint16_t* pixels, int width, int height)
{
    if (!pipe)
        return false;
    std::vector<unsigned char> rgb((size_t)width * height * 3);
    kit::Widen565Rows(pixels, (size_t)width * height, rgb.data());
    return std::fwrite(rgb.data(), 1, rgb.size(), pipe) == rgb.size();
}

bool VideoPipe::Close()
{
    if (!pipe)
        return false;
    int status = pclose(pipe);
    pipe = nullptr;
    return status == 0;
}
