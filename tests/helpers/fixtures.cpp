// fixtures.cpp -- file helpers shared by the test programs.
#include "helpers/fixtures.h"
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

// Joins relative names to folders fixed at compile time, moves whole files in and out of memory,
// and makes fresh folders for tests to write in. The font helpers build on MakeTempDir: they
// gather links to chosen fonts in such a folder and write a fontconfig file beside them. What they
// return is the environment assignments that point a child process at that file.
std::string FixturePath(const std::string& relative)
{
    return std::string(NIVA_FIXTURES) + "/" + relative;
}

std::string SourcePath(const std::string& relative)
{
    return std::string(NIVA_SOURCE_DIR) + "/" + relative;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)out;
}

std::string MakeTempDir(const std::string& tag)
{
    std::string base = std::string(NIVA_BINARY_DIR) + "/testtmp";
    // The result is ignored because the folder already exists from the second call on; a real
    // failure shows when mkdtemp cannot work below it.
    mkdir(base.c_str(), 0755);
    std::string templ = base + "/" + tag + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy; templ
    // keeps the pattern for the error message.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // Never an empty name: a test would then write its files (a stand-in ffmpeg in "/bin")
    // into the system's folders. A full disk ends the test program instead.
    if (!mkdtemp(buf.data())) {
        std::fprintf(stderr, "MakeTempDir: cannot make %s: %s\n", templ.c_str(), std::strerror(errno));
        std::abort();
    }
    return std::string(buf.data());
}

std::string PinnedFontsEnv(const std::vector<std::string>& fontFiles)
{
    std::string dir = MakeTempDir("fonts");
    std::string fonts = dir + "/fonts", first;
    mkdir(fonts.c_str(), 0755);
    for (const std::string& file : fontFiles) {
        if (access(file.c_str(), R_OK) != 0)
            continue;
        std::string name = file.substr(file.find_last_of('/') + 1);
        if (symlink(file.c_str(), (fonts + "/" + name).c_str()) != 0)
            continue;
        if (first.empty())
            first = name.substr(0, name.find('.'));
    }
    // The family of the first file, by fontconfig's own reading of it.
    std::string family;
    if (!first.empty()) {
        // The star stands outside the quotes so that the shell expands it: DejaVuSans.ttf gives
        // first = DejaVuSans, and the pattern finds the link with its extension.
        std::string command = "fc-scan --format '%{family[0]}' '" + fonts + "/" + first + "'*";
        if (FILE* p = popen(command.c_str(), "r")) {
            char line[256];
            if (std::fgets(line, sizeof line, p))
                family = line;
            pclose(p);
        }
    }
    std::string conf = dir + "/fonts.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << fonts << "</dir>\n  <cachedir>" << dir
        << "/cache</cachedir>\n  <alias><family>sans-serif</family><prefer><family>" << family
        << "</family></prefer></alias>\n</fontconfig>\n";
    // The trailing space lets a command follow directly.
    return "FONTCONFIG_FILE=" + conf + " FONTCONFIG_PATH=" + dir + " ";
}

std::string ProjectFontsEnv()
{
    return PinnedFontsEnv({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                           "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"});
}
