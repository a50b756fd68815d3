// image_files.h -- picture files the decoder test programs all read, build, break and check by hand.
#pragma once
#include "kit/internal/groups.h"
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// images/<name> under the fixtures dir; a missing one fails the test.
Bytes Fixture(const std::string& name);
bool Decode(const Bytes& bytes, kit::Image* out);

// ---- PNG chunks, for reading headers and building broken files ----

uint32_t Be32(const unsigned char* p);
void PutBe32(Bytes& b, uint32_t v);

struct Chunk {
    std::string type;
    size_t offset;                       // of the length field
    uint32_t length;
};

std::vector<Chunk> Chunks(const Bytes& png);
void AppendChunk(Bytes& png, const char* type, const Bytes& data);

// A whole 8-bit RGB PNG with filter-0 rows of the given pixels.
Bytes MakePng(uint32_t width, uint32_t height, const Bytes& rgb);

// One colour all over; without pixels, a real 1 x 21 picture whose header then
// claims width x height, its CRC made good again.
Bytes MakeRgbPng(uint32_t width, uint32_t height, bool withPixels);

struct Header {
    int width, height, depth, colourType, interlace;
};

Header PngHeader(const Bytes& png);

// ---- Exact pixels from .sng dumps ----

struct Sng {
    int width = 0, height = 0, depth = 0;
    std::string kind;                    // "color", "color alpha", "grayscale", "grayscale alpha", "color palette"
    std::vector<int> palette;            // r, g, b triples
    Bytes rgb;                           // expected 8-bit RGB
};

bool ParseSng(const std::string& text, Sng* sng);
std::vector<std::string> SngNames();     // the suite's pictures that come with a .sng dump

// ---- A plain reference for non-interlaced palette PNGs: inflate, unfilter, look up ----

bool ReferencePalettePng(const Bytes& png, Bytes* rgb);

// ---- PPM (P6) reference decodes ----

bool ReadPpm(const Bytes& ppm, kit::Image* image);
double MeanAbsDiff(const kit::Image& a, const kit::Image& b);

// Pearson correlation of the two pictures' per-pixel lightness (r + g + b).
double LightCorrelation(const kit::Image& a, const kit::Image& b);
