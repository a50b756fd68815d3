// frame_match.cpp -- which of the renderer's frames a screenshot of the show is closest
// to, in each of two sets (a greeting's frames and the show's own): each picture cut to its
// sky (the top 45 %), scaled down to 200 x 150 by averaging, and compared by the
// root-mean-square difference of grey levels.
#include "kit/internal/groups.h"
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define GRID_W 200
#define GRID_H 150
#define SKY_ROWS 68                       // of GRID_H

static bool Grid(const std::string& path, std::vector<double>* out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kit::Image image;
    if (bytes.empty() || !kit::DecodeImage(bytes.data(), bytes.size(), &image))
        return false;
    out->assign(GRID_W * SKY_ROWS, 0);
    std::vector<int> count(GRID_W * SKY_ROWS, 0);
    for (int y = 0; y < image.height; y++) {
        int gy = y * GRID_H / image.height;
        if (gy >= SKY_ROWS)
            break;
        for (int x = 0; x < image.width; x++) {
            const uint8_t* p = &image.rgb[((size_t)y * image.width + x) * 3];
            int g = gy * GRID_W + x * GRID_W / image.width;
            (*out)[g] += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            count[g]++;
        }
    }
    for (size_t i = 0; i < out->size(); i++)
        (*out)[i] /= count[i] ? count[i] : 1;
    return true;
}

struct Reference {
    std::string name;
    std::vector<double> grid;
};

static std::vector<Reference> Folder(const char* path)
{
    std::vector<Reference> refs;
    DIR* dir = opendir(path);
    if (!dir)
        return refs;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        Reference r;
        r.name = name;
        if (Grid(std::string(path) + "/" + name, &r.grid))
            refs.push_back(std::move(r));
    }
    closedir(dir);
    return refs;
}

// The closest reference of a folder: its name and the difference.
static void Closest(const std::vector<double>& shot, const std::vector<Reference>& refs, std::string* name, double* rms)
{
    *rms = 1e9;
    for (const Reference& r : refs) {
        double sum = 0;
        for (size_t i = 0; i < r.grid.size(); i++)
            sum += (r.grid[i] - shot[i]) * (r.grid[i] - shot[i]);
        double d = std::sqrt(sum / r.grid.size());
        if (d < *rms) {
            *rms = d;
            *name = r.name;
        }
    }
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: frame_match REFS_A REFS_B SHOT.png...\n"
                             "prints for each shot: SHOT BEST_A RMS_A BEST_B RMS_B\n");
        return 2;
    }
    std::vector<Reference> a = Folder(argv[1]), b = Folder(argv[2]);
    if (a.empty() || b.empty()) {
        std::fprintf(stderr, "frame_match: no pictures in %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; i++) {
        std::vector<double> shot;
        if (!Grid(argv[i], &shot))
            continue;
        std::string nameA, nameB;
        double rmsA, rmsB;
        Closest(shot, a, &nameA, &rmsA);
        Closest(shot, b, &nameB, &rmsB);
        std::printf("%s %s %.2f %s %.2f\n", argv[i], nameA.c_str(), rmsA, nameB.c_str(), rmsB);
    }
    return 0;
}
