// hostile_data.h -- makes data folders that a careless or hostile hand could leave
// beside the show: every file name the show reads, filled with broken, empty,
// wrong or oversized contents, built from the real data files.
#pragma once
#include <string>
#include <vector>

// The names the show reads from its folder: music.xm, bang.ogg, silbido.ogg, bang1.ogg
// and mess0.png .. mess120.png.
std::vector<std::string> ShowDataNames();

// Each kind fills `dir` (which must exist) from the real data in `source`; false when a
// file could not be made.
enum HostileKind {
    HOSTILE_MISSING,     // nothing at all
    HOSTILE_EMPTY,       // every file 0 bytes
    HOSTILE_TRUNCATED,   // every file cut short: a third, or just past its header
    HOSTILE_FLIPPED,     // every file with scattered bytes inverted, headers included
    HOSTILE_WRONG_TYPE,  // music as a sound, sounds as music and pictures, pictures as
                         // sounds, text, a folder and a dangling link
    HOSTILE_OVERSIZED,   // a 2400 x 1600 pattern; headers claiming 8192 x 8192 or
                         // 100000 x 100000 pixels; a sound claiming an absurd length and
                         // rate; a module claiming 65535 patterns and instruments
};
const char* HostileKindName(HostileKind kind);
bool MakeHostileDir(HostileKind kind, const std::string& source, const std::string& dir);

// The building blocks, for tests of the loaders themselves.
std::vector<unsigned char> PngClaimingSize(unsigned width, unsigned height); // a few real rows, then the end
std::vector<unsigned char> PngWithHugeTextChunk(); // a 4 x 4 picture whose text chunk claims 1.5 GB
std::vector<unsigned char> JpegClaimingSize(unsigned width, unsigned height, bool progressive); // 64 x 64 of data
std::vector<unsigned char> OggWithGranule(std::vector<unsigned char> ogg, unsigned long long granule);
std::vector<unsigned char> OggWithRate(std::vector<unsigned char> ogg, unsigned rate);
