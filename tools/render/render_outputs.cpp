// render_outputs.cpp -- PNG, WAV and the ffmpeg pipe.
#include "render_outputs.h"
#include <png.h>
#include <cstdlib>
#include <vector>

static void Widen(const uint16_t* pixels, int count, unsigned char* rgb)
{
    for (int i = 0; i < count; i++) {
        uint16_t p = pixels[i];
        int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        rgb[i * 3] = (unsigned char)((r << 3) | (r >> 2));
        rgb[i * 3 + 1] = (unsigned char)((g << 2) | (g >> 4));
        rgb[i * 3 + 2] = (unsigned char)((b << 3) | (b >> 2));
    }
}

bool WriteFramePng(const std::string& path, const uint16_t* pixels, int width, int height)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row((size_t)width * 3);
    for (int y = 0; y < height; y++) {
        Widen(pixels + (size_t)y * width, width, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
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
    Widen(pixels, width * height, rgb.data());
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
