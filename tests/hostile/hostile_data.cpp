// hostile_data.cpp -- the hostile data folders, made from the real data files.
#include "hostile_data.h"
#include "helpers/fixtures.h"
#include "helpers/show_run.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <jpeglib.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Builds one broken data folder per kind, taking the names from ShowDataNames and the original
// bytes from the source folder. The picture and sound makers also work alone: they build or patch
// a file in memory so that its headers claim more than its data hold. Finished PNG chunks and
// patched Ogg pages get correct checksums, so that a decoder meets the false claim and not merely
// a damaged file. Failures are gathered into one result, and the loops carry on past them.
typedef std::vector<unsigned char> Bytes;

// A fixed generator, so every run makes the same folders.
struct Scrambler {
    uint32_t state;
    // Xorshift never leaves state 0, so a zero seed becomes 1.
    explicit Scrambler(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// FNV-1a over the bytes of the name, wrapping at 32 bits. Unlike std::hash, it gives the same seed
// with every standard library.
uint32_t NameSeed(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

void PutBe32(Bytes* b, uint32_t v)
{
    // The counter must be signed, since the loop ends when it reaches -8. The value 8192 comes out
    // as 00 00 20 00.
    for (int s = 24; s >= 0; s -= 8)
        b->push_back((unsigned char)(v >> s));
}

void PngChunk(Bytes* png, const char* type, const Bytes& data)
{
    PutBe32(png, (uint32_t)data.size());
    // The checksum covers type and data but not the length, so the start is taken after the length
    // is written. For a 13-byte IHDR it runs over 17 bytes.
    size_t start = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    uint32_t crc = (uint32_t)crc32(0, png->data() + start, (uInt)(png->size() - start));
    PutBe32(png, crc);
}

// Recomputes the checksum of the Ogg page that starts at `at`.
bool ResealOggPage(Bytes* ogg, size_t at)
{
    if (at + 27 > ogg->size())
        return false;
    size_t segments = (*ogg)[at + 26];
    size_t headerLength = 27 + segments;
    if (at + headerLength > ogg->size())
        return false;
    // The body length is the sum of the segment table: entries 255 and 10 make 265 bytes. Each
    // bound is tested before the bytes behind it are used.
    size_t bodyLength = 0;
    for (size_t i = 0; i < segments; i++)
        bodyLength += (*ogg)[at + 27 + i];
    if (at + headerLength + bodyLength > ogg->size())
        return false;
    ogg_page page;
    page.header = ogg->data() + at;
    page.header_len = (long)headerLength;
    page.body = ogg->data() + at + headerLength;
    page.body_len = (long)bodyLength;
    // The page points into the vector, so the new checksum lands there directly; libogg zeroes the
    // old field itself before summing.
    ogg_page_checksum_set(&page);
    return true;
}

size_t LastOggPage(const Bytes& ogg)
{
    // Searches backwards from the last place where a 27-byte page header still fits. Offset 0 is
    // not examined, so a result of 0 means that no later page was found.
    for (size_t at = ogg.size() >= 27 ? ogg.size() - 27 : 0; at > 0; at--)
        if (std::memcmp(&ogg[at], "OggS", 4) == 0)
            return at;
    return 0;
}

Bytes Cut(const Bytes& b, size_t length) { return Bytes(b.begin(), b.begin() + std::min(length, b.size())); }

Bytes Flipped(Bytes b, const std::string& name)
{
    Scrambler s(NameSeed(name));
    // One flip per 97 bytes and one more: 970 bytes get 11. Positions can repeat, and a second
    // flip of the same byte restores it. The empty test in the loop keeps the modulo from dividing
    // by zero.
    size_t flips = b.size() / 97 + 1;
    for (size_t i = 0; i < flips && !b.empty(); i++)
        b[s.Next() % b.size()] ^= 0xFF;
    return b;
}

// A picture of stripes in the eight spark colours, `width` x `height`.
Bytes StripedRgb(int width, int height)
{
    static const unsigned char colours[8][3] = {{0, 0, 255},   {255, 0, 0},   {255, 0, 255}, {0, 255, 0},
                                                {0, 255, 255}, {255, 255, 0}, {255, 130, 0}, {255, 255, 255}};
    Bytes rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Blocks are 7 pixels wide and 5 high, each row of blocks shifted by one colour: pixel
            // (7, 5) takes colour 2, and (56, 0) is back at colour 0.
            const unsigned char* c = colours[((x / 7) + (y / 5)) % 8];
            std::memcpy(&rgb[((size_t)y * width + x) * 3], c, 3);
        }
    return rgb;
}

bool Write(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    return WriteFileBytes(dir + "/" + name, bytes);
}

} // namespace

std::vector<std::string> ShowDataNames()
{
    // The order matters to the truncated kind, which chooses its cut by index: music.xm at 0 keeps
    // 40 bytes, bang.ogg at 1 keeps a third.
    std::vector<std::string> names = {"music.xm", "bang.ogg", "silbido.ogg", "bang1.ogg"};
    for (int n = 0; n <= 120; n++)
        names.push_back("mess" + std::to_string(n) + ".png");
    return names;
}

const char* HostileKindName(HostileKind kind)
{
    switch (kind) {
    case HOSTILE_MISSING: return "missing";
    case HOSTILE_EMPTY: return "empty";
    case HOSTILE_TRUNCATED: return "truncated";
    case HOSTILE_FLIPPED: return "flipped";
    case HOSTILE_WRONG_TYPE: return "wrong_type";
    case HOSTILE_OVERSIZED: return "oversized";
    }
    return "?";
}

Bytes PngClaimingSize(unsigned width, unsigned height)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBe32(&ihdr, width);
    PutBe32(&ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});   // 8-bit RGB, not interlaced
    PngChunk(&png, "IHDR", ihdr);
    // The start of the first row (at most 64 KiB of it), flushed but never finished:
    // the data stop early.
    Bytes rows(1, 0);
    // The leading 0 is the row's filter type, none. Width 8192 gives 24577 bytes, one complete
    // row; width 100000 stops at 65537 of the 300001 bytes its row needs.
    rows.insert(rows.end(), std::min<size_t>((size_t)width * 3, 65536), 0x80);
    Bytes packed(compressBound((uLong)rows.size()) + 64);
    z_stream z{};
    deflateInit(&z, 9);
    z.next_in = rows.data();
    z.avail_in = (uInt)rows.size();
    z.next_out = packed.data();
    z.avail_out = (uInt)packed.size();
    // A sync flush brings out everything packed so far without a final block, so a decoder can
    // unpack these bytes and then runs dry. The 64 spare bytes above leave room for the flush
    // marker.
    deflate(&z, Z_SYNC_FLUSH);
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    PngChunk(&png, "IDAT", packed);
    PngChunk(&png, "IEND", {});
    return png;
}

Bytes PngWithHugeTextChunk()
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBe32(&ihdr, 4);
    PutBe32(&ihdr, 4);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PngChunk(&png, "IHDR", ihdr);
    // Only the chunk's start: its length says 1,560,281,124 bytes follow.
    PutBe32(&png, 0x5D000024u);
    // The text holds a zero byte, so its length comes from sizeof, less the terminator: 14 bytes.
    // No checksum follows.
    const char text[] = "tEXtSoftware\0Q";
    png.insert(png.end(), text, text + sizeof text - 1);
    return png;
}

Bytes JpegClaimingSize(unsigned width, unsigned height, bool progressive)
{
    const int side = 64;
    Bytes rgb = StripedRgb(side, side);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // The library allocates this buffer and may replace it while it grows; out and outSize are
    // final only after jpeg_finish_compress. The caller owns it, hence the copy and the free.
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = side;
    c.image_height = side;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &rgb[(size_t)c.next_scanline * side * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    Bytes jpeg(out, out + outSize);
    jpeg_destroy_compress(&c);
    std::free(out);
    // The frame header (SOF0 or SOF2) carries the size: FF Cn, length, precision, height, width.
    for (size_t i = 0; i + 9 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == (progressive ? 0xC2 : 0xC0)) {
            // Only the header changes; the coded data still describe 64 x 64. The fields have 16
            // bits, high byte first: 8192 becomes 20 00, and anything above 65535 loses its upper
            // bits.
            jpeg[i + 5] = (unsigned char)(height >> 8);
            jpeg[i + 6] = (unsigned char)height;
            jpeg[i + 7] = (unsigned char)(width >> 8);
            jpeg[i + 8] = (unsigned char)width;
            break;
        }
    return jpeg;
}

Bytes OggWithGranule(Bytes ogg, unsigned long long granule)
{
    size_t at = LastOggPage(ogg);
    if (at == 0)
        return ogg;
    // The granule position is 8 bytes, low byte first, at offset 6 of the page: 1 << 40 sets only
    // the byte at offset 11. A stream with no page after the first came back unchanged above.
    for (int i = 0; i < 8; i++)
        ogg[at + 6 + i] = (unsigned char)(granule >> (8 * i));
    ResealOggPage(&ogg, at);
    return ogg;
}

Bytes OggWithRate(Bytes ogg, unsigned rate)
{
    // The first page holds only the identification packet: 1 type byte, "vorbis",
    // a 4-byte version and the channel count come before the rate.
    if (ogg.size() < 28)
        return ogg;
    // The packet begins after the segment table: with one segment that is byte 28, which puts the
    // rate at byte 40.
    size_t packet = 27 + ogg[26];
    size_t rateAt = packet + 1 + 6 + 4 + 1;
    if (rateAt + 4 > ogg.size())
        return ogg;
    for (int i = 0; i < 4; i++)
        ogg[rateAt + i] = (unsigned char)(rate >> (8 * i));
    // Without a fresh checksum libogg would drop the page, and the false rate would never be read.
    ResealOggPage(&ogg, 0);
    return ogg;
}

bool MakeHostileDir(HostileKind kind, const std::string& source, const std::string& dir)
{
    std::vector<std::string> names = ShowDataNames();
    auto real = [&](const std::string& name) { return ReadFileBytes(source + "/" + name); };
    bool ok = true;
    switch (kind) {
    case HOSTILE_MISSING:
        break;
    case HOSTILE_EMPTY:
        for (const std::string& name : names)
            ok &= Write(dir, name, {});
        break;
    case HOSTILE_TRUNCATED:
        for (size_t i = 0; i < names.size(); i++) {
            Bytes b = real(names[i]);
            // Alternately a third of the file, or just past the signature and first header.
            ok &= !b.empty() && Write(dir, names[i], Cut(b, i % 2 ? b.size() / 3 : 40));
        }
        break;
    case HOSTILE_FLIPPED:
        for (const std::string& name : names) {
            Bytes b = real(name);
            ok &= !b.empty() && Write(dir, name, Flipped(b, name));
        }
        break;
    case HOSTILE_WRONG_TYPE: {
        Bytes xm = real("music.xm"), ogg = real("bang.ogg"), png = real("mess0.png");
        ok &= !xm.empty() && !ogg.empty() && !png.empty();
        ok &= Write(dir, "music.xm", ogg) && Write(dir, "bang.ogg", xm) && Write(dir, "silbido.ogg", png);
        // mkdir and symlink fail on a name that already exists, so this kind needs a folder
        // without these entries.
        ok &= mkdir((dir + "/bang1.ogg").c_str(), 0755) == 0;
        const std::string text = "this is not a picture\n";
        for (int n = 0; n <= 120; n++) {
            std::string name = "mess" + std::to_string(n) + ".png";
            // The remainder spreads five kinds of wrong content over the pictures: mess3.png and
            // mess8.png become folders, mess4.png a dangling link.
            switch (n % 5) {
            case 0: ok &= Write(dir, name, ogg); break;
            case 1: ok &= Write(dir, name, xm); break;
            case 2: ok &= Write(dir, name, Bytes(text.begin(), text.end())); break;
            case 3: ok &= mkdir((dir + "/" + name).c_str(), 0755) == 0; break;
            case 4: ok &= symlink("nowhere/at/all.png", (dir + "/" + name).c_str()) == 0; break;
            }
        }
        break;
    }
    case HOSTILE_OVERSIZED: {
        // Everything is copied intact first, and chosen files are overwritten afterwards; the
        // other pictures stay real.
        for (const std::string& name : names) {
            Bytes b = real(name);
            ok &= !b.empty() && Write(dir, name, b);
        }
        ok &= WritePngRgb(dir + "/mess83.png", StripedRgb(2400, 1600), 2400, 1600);
        ok &= WritePngRgb(dir + "/mess84.png", StripedRgb(8192, 48), 8192, 48);
        ok &= WritePngRgb(dir + "/mess85.png", StripedRgb(128, 8192), 128, 8192);
        ok &= Write(dir, "mess86.png", PngClaimingSize(8192, 8192));
        ok &= Write(dir, "mess87.png", PngClaimingSize(100000, 100000));
        ok &= Write(dir, "mess88.png", JpegClaimingSize(8192, 8192, true));
        ok &= Write(dir, "mess90.png", JpegClaimingSize(8192, 8192, false));
        ok &= Write(dir, "mess89.png", PngClaimingSize(0x7FFFFFFF, 1));
        ok &= Write(dir, "mess91.png", PngWithHugeTextChunk());
        Bytes bang = real("bang.ogg"), whistle = real("silbido.ogg"), xm = real("music.xm");
        ok &= Write(dir, "bang.ogg", OggWithGranule(bang, 0x3FFFFFFFFFFFFFFFull));
        ok &= Write(dir, "silbido.ogg", OggWithRate(whistle, 0xFFFFFFFFu));
        ok &= Write(dir, "bang1.ogg", OggWithGranule(real("bang1.ogg"), 1ull << 40));
        if (xm.size() > 80) {
            // Each field is two bytes, so FF FF reads as 65535. The last byte touched is 73,
            // within the size tested above.
            for (int at : {64, 68, 70, 72})   // song length, channels, patterns, instruments
                xm[at] = xm[at + 1] = 0xFF;
            ok &= Write(dir, "music.xm", xm);
        }
        break;
    }
    }
    return ok;
}
