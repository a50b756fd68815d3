// replay_main.cpp -- a fuzz target without libFuzzer: every file named on the command
// line, or found under a folder named there (recursively, in sorted order), is fed to
// the target once. A folder after -o may be missing; any other must exist and the
// whole run must feed at least one file, so a lost corpus cannot pass unnoticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void Collect(const std::string& path, std::vector<std::string>* files)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        files->push_back(path);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        Collect(path + "/" + name, files);
}

static bool ReadAll(const std::string& path, std::vector<uint8_t>* out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out->clear();
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        bool optional = std::strcmp(argv[i], "-o") == 0 && i + 1 < argc;
        if (optional)
            i++;
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            if (optional)
                continue;
            std::fprintf(stderr, "replay: %s is missing (fixtures: tests/fetch-fixtures.sh)\n", argv[i]);
            return 2;
        }
        Collect(argv[i], &files);
    }
    if (files.empty()) {
        std::fprintf(stderr, "replay: no input files\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    for (const std::string& path : files) {
        if (!ReadAll(path, &bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 2;
        }
        std::fprintf(stderr, "%s\n", path.c_str());   // the last name shown is the culprit of a crash
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replay: %zu inputs, no fault\n", files.size());
    return 0;
}
