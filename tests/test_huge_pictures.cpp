// A data folder whose 121 pattern pictures are all valid 8192 x 8192 PNGs (about 200 KB
// each, mostly black): the real renderer loads it and runs on within the memory bound.
// The first picture fits the sprites' pixel budget and is decoded straight into 5-6-5;
// every later one is refused from its header, before any of it is decoded.
#include "helpers/fixtures.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
#define PEAK_RSS_LIMIT_KB (1024L * 1024)  // the sanitizer's shadow and quarantine on top
#else
#define PEAK_RSS_LIMIT_KB (256L * 1024)
#endif

namespace {

void PutBe32(std::vector<unsigned char>& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((unsigned char)(v >> s));
}

void AppendChunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data)
{
    PutBe32(png, (uint32_t)data.size());
    size_t from = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBe32(png, (uint32_t)crc32(0, png.data() + from, (uInt)(png.size() - from)));
}

// An 8-bit RGB PNG, black but for a white dot in the middle, deflated a row at a time.
std::vector<unsigned char> BlackPng(uint32_t width, uint32_t height)
{
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
    PutBe32(header, width);
    PutBe32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    AppendChunk(png, "IHDR", header);
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<unsigned char> row(1 + (size_t)width * 3, 0), idat, out(1 << 16);
    for (uint32_t y = 0; y < height; y++) {
        std::fill(row.begin(), row.end(), 0);
        if (y == height / 2)
            std::fill(row.begin() + 1 + (width / 2) * 3, row.begin() + 1 + (width / 2) * 3 + 3, 255);
        z.next_in = row.data();
        z.avail_in = (uInt)row.size();
        int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = (uInt)out.size();
            deflate(&z, flush);
            idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    AppendChunk(png, "IDAT", idat);
    AppendChunk(png, "IEND", {});
    return png;
}

} // namespace

TEST(HugePictures, AFolderOf121AtTheLargestSizeLoadsWithinTheMemoryBound)
{
    std::string dir = MakeTempDir("huge-patterns");
    for (const auto& entry : fs::directory_iterator(SourcePath("data")))
        if (entry.path().filename().string().rfind("mess", 0) != 0)
            fs::copy(entry.path(), dir + "/" + entry.path().filename().string());
    std::vector<unsigned char> png = BlackPng(8192, 8192);
    ASSERT_LT(png.size(), 300000u);
    ASSERT_TRUE(WriteFileBytes(dir + "/mess0.png", png));
    for (int n = 1; n <= 120; n++)
        fs::create_hard_link(dir + "/mess0.png", dir + "/mess" + std::to_string(n) + ".png");

    std::string errPath = dir + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            dup2(fd, 2);
        execl(NIVA_RENDER_TOOL, NIVA_RENDER_TOOL, "--data", dir.c_str(), "--frames", "10", (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    std::vector<unsigned char> err = ReadFileBytes(errPath);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::string(err.begin(), err.end());
    // The pictures past the memory bound are left out, each named once with that reason.
    std::string said(err.begin(), err.end());
    for (size_t at = 0; at < said.size();) {
        size_t end = said.find('\n', at);
        std::string line = said.substr(at, end - at);
        at = end == std::string::npos ? said.size() : end + 1;
        EXPECT_EQ(line.rfind("nivaflare-render: data file " + dir + "/mess", 0), 0u) << line;
        EXPECT_NE(line.find(".png skipped: more pixels than the pictures' memory has left"), std::string::npos) << line;
    }
    // One picture of 8192 x 8192 in 5-6-5 is 128 MB; a 24-bit copy beside it would be 192 MB more.
    EXPECT_LT(usage.ru_maxrss, PEAK_RSS_LIMIT_KB) << "peak memory " << usage.ru_maxrss / 1024 << " MB";
    std::printf("peak RSS %ld KB\n", usage.ru_maxrss);
    fs::remove_all(dir);
}
