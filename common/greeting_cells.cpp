// greeting_cells.cpp -- the patterns of a card's greeting, written and read back.
#include "common/greeting_cells.h"
#include <cstring>

// Turns cell pictures into one flat run of bytes and back. Writer and parser must keep the same
// field order, as no tags separate the fields. The parser fills a list of its own and moves it to
// the caller only after the last check, so a refusal halfway leaves nothing behind.
static const char MAGIC[8] = {'N', 'V', 'C', 'E', 'L', 'L', 'S', '1'};
#define MAX_SIDE 1024

static void Put16(std::vector<uint8_t>& out, int v)
{
    out.push_back((uint8_t)(v & 255));
    out.push_back((uint8_t)((v >> 8) & 255));
}

std::vector<uint8_t> GreetingCellsBytes(const std::vector<CellPicture>& pictures)
{
    std::vector<uint8_t> out(MAGIC, MAGIC + sizeof MAGIC);
    Put16(out, (int)pictures.size());
    for (const CellPicture& p : pictures) {
        Put16(out, p.width);
        Put16(out, p.height);
        for (int32_t c : p.cells)
            out.push_back((uint8_t)c);
    }
    return out;
}

bool GreetingCellsParse(const std::vector<uint8_t>& bytes, std::vector<CellPicture>* out)
{
    size_t at = 0;
    auto get16 = [&](int* v) {
        if (at + 2 > bytes.size())
            return false;
        *v = bytes[at] | (bytes[at + 1] << 8);
        at += 2;
        return true;
    };
    if (bytes.size() < sizeof MAGIC || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
        return false;
    at = sizeof MAGIC;
    int count = 0;
    if (!get16(&count) || count > GREETING_MAX_PHRASES)
        return false;
    std::vector<CellPicture> pictures(count);
    for (CellPicture& p : pictures) {
        // Two bytes give 0..65535, never a negative, so only the upper bound needs a test; it
        // keeps n at 1048576 or less.
        if (!get16(&p.width) || !get16(&p.height) || p.width > MAX_SIDE || p.height > MAX_SIDE)
            return false;
        size_t n = (size_t)p.width * p.height;
        if (at + n > bytes.size())
            return false;
        p.cells.assign(bytes.begin() + at, bytes.begin() + at + n);
        at += n;
    }
    // Bytes left over after the last picture refuse the list as well.
    if (at != bytes.size())
        return false;
    *out = std::move(pictures);
    return true;
}
