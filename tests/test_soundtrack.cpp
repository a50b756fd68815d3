// The soundtrack in data/ as a piece of music, read from the module's own patterns and
// samples and from a render of it: played with vibrato, slides and volume slides, an echo
// of the lead on a channel of its own, drums that change from bar to bar with uneven
// velocities, quiet and loud sections, a bass with weight and bells without glare.
#include "helpers/fixtures.h"
#include "helpers/loudness.h"
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const int kRowsPerBar = 16;              // the tool writes four beats of four rows

struct Cell {
    int note = 0, instrument = 0, volume = -1, effect = -1, param = 0;   // volume -1: none
};

struct XmSample {
    std::string instrumentName;
    std::vector<double> data;            // -1..1
    int relativeNote = 0, finetune = 0;
};

struct XmModule {
    int channels = 0;
    std::vector<std::vector<Cell>> rows; // the song in order, every row with all its channels
    std::vector<XmSample> samples;       // the first sample of each instrument, by instrument - 1
};

unsigned U16(const std::vector<unsigned char>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
unsigned U32(const std::vector<unsigned char>& b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// Reads the patterns in song order and the instruments' first samples; empty when the
// file is not laid out as an XM module.
XmModule ReadXm(const std::vector<unsigned char>& b)
{
    XmModule m;
    if (b.size() < 336)
        return m;
    size_t at = 60 + U32(b, 60);
    unsigned length = U16(b, 64), patterns = U16(b, 70), instruments = U16(b, 72);
    m.channels = (int)U16(b, 68);
    std::vector<std::vector<std::vector<Cell>>> pats;
    for (unsigned p = 0; p < patterns && at + 9 <= b.size(); p++) {
        unsigned rows = U16(b, at + 5), packed = U16(b, at + 7);
        size_t pos = at + U32(b, at), end = pos + packed;
        std::vector<std::vector<Cell>> pat(rows, std::vector<Cell>((size_t)m.channels));
        for (unsigned r = 0; r < rows && pos < end; r++)
            for (int c = 0; c < m.channels && pos < end; c++) {
                unsigned flags = b[pos] & 0x80 ? b[pos++] : 0x1F;
                Cell& cell = pat[r][(size_t)c];
                if (flags & 1)
                    cell.note = b[pos++];
                if (flags & 2)
                    cell.instrument = b[pos++];
                if (flags & 4)
                    cell.volume = b[pos++];
                if (flags & 8)
                    cell.effect = b[pos++];
                if (flags & 16)
                    cell.param = b[pos++];
            }
        pats.push_back(pat);
        at = end;
    }
    for (unsigned i = 0; i < length; i++)
        if (b[80 + i] < pats.size())
            for (const auto& row : pats[b[80 + i]])
                m.rows.push_back(row);
    for (unsigned i = 0; i < instruments && at + 29 <= b.size(); i++) {
        XmSample s;
        s.instrumentName.assign(b.begin() + (long)at + 4, b.begin() + (long)at + 26);
        s.instrumentName = s.instrumentName.c_str();
        unsigned count = U16(b, at + 27);
        size_t headerSize = U32(b, at);
        if (count == 0) {
            at += headerSize;
            m.samples.push_back(s);
            continue;
        }
        unsigned sampleHeader = U32(b, at + 29);
        size_t head = at + headerSize, data = head + (size_t)count * sampleHeader;
        for (unsigned k = 0; k < count; k++) {
            size_t h = head + (size_t)k * sampleHeader, bytes = U32(b, h);
            if (k == 0) {
                s.finetune = (signed char)b[h + 13];
                s.relativeNote = (signed char)b[h + 16];
                bool sixteen = b[h + 14] & 0x10;
                int previous = 0;
                for (size_t j = 0; sixteen && j + 1 < bytes && data + j + 1 < b.size(); j += 2) {
                    previous = (int16_t)(previous + (int16_t)U16(b, data + j));
                    s.data.push_back(previous / 32768.0);
                }
            }
            data += bytes;
        }
        at = data;
        m.samples.push_back(s);
    }
    return m;
}

const XmModule& Soundtrack()
{
    static XmModule m = ReadXm(ReadFileBytes(SourcePath("data/music.xm")));
    return m;
}

int InstrumentNamed(const XmModule& m, const std::string& name)
{
    for (size_t i = 0; i < m.samples.size(); i++)
        if (m.samples[i].instrumentName == name)
            return (int)i + 1;
    return 0;
}

// The whole song once, as the show's music service renders it.
std::vector<int16_t> RenderSong()
{
    std::vector<unsigned char> bytes = ReadFileBytes(SourcePath("data/music.xm"));
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<int16_t> out;
    if (!mod)
        return out;
    openmpt_module_ctl_set_integer(mod, "dither", 0);
    std::vector<int16_t> block(2 * 4096);
    size_t got;
    while ((got = openmpt_module_read_interleaved_stereo(mod, 44100, 4096, block.data())) > 0)
        out.insert(out.end(), block.begin(), block.begin() + 2 * (long)got);
    openmpt_module_destroy(mod);
    return out;
}

const std::vector<int16_t>& Song()
{
    static std::vector<int16_t> song = RenderSong();
    return song;
}

// A steep second-order section (Butterworth), low-pass or high-pass, at `hz`.
struct Filter {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    Filter(double hz, double rate, bool high)
    {
        double k = std::tan(M_PI * hz / rate), q = M_SQRT1_2, a0 = 1 + k / q + k * k;
        b0 = high ? 1 / a0 : k * k / a0;
        b1 = high ? -2 * b0 : 2 * b0;
        b2 = b0;
        a1 = 2 * (k * k - 1) / a0;
        a2 = (1 - k / q + k * k) / a0;
    }
    double Run(double x)
    {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

} // namespace

TEST(Soundtrack, IsPlayedWithVibratoSlidesAndVolumeSlides)
{
    const XmModule& m = Soundtrack();
    ASSERT_GT(m.rows.size(), 1000u) << "data/music.xm unreadable";
    std::map<int, int> effects;
    for (const auto& row : m.rows)
        for (const Cell& c : row)
            effects[c.effect]++;
    EXPECT_GE(effects[0x4], 40) << "vibrato";
    EXPECT_GE(effects[0x3], 20) << "tone portamento";
    EXPECT_GE(effects[0xA], 20) << "volume slides";
}

// One channel plays another's notes a few rows later, and quieter: the echo of the lead.
TEST(Soundtrack, HasAnEchoChannel)
{
    const XmModule& m = Soundtrack();
    ASSERT_GT(m.rows.size(), 1000u);
    bool found = false;
    for (int lead = 0; lead < m.channels && !found; lead++)
        for (int echo = 0; echo < m.channels && !found; echo++)
            for (size_t delay = 1; delay <= 8 && lead != echo && !found; delay++) {
                int notes = 0, copies = 0, quieter = 0, louder = 0;
                for (size_t r = delay; r < m.rows.size(); r++) {
                    const Cell& e = m.rows[r][(size_t)echo];
                    const Cell& l = m.rows[r - delay][(size_t)lead];
                    if (e.note < 1 || e.note > 96)
                        continue;
                    notes++;
                    copies += e.note == l.note;
                    if (e.volume >= 0x10 && l.volume >= 0x10) {
                        quieter += e.volume < l.volume;
                        louder += e.volume > l.volume;
                    }
                }
                found = notes >= 60 && copies >= notes * 95 / 100 && quieter > 10 * std::max(louder, 1);
            }
    EXPECT_TRUE(found);
}

// The beat changes: fills at the ends of phrases, a half-time feel, a build, no drums in
// the breakdown; and no two hits need be equally hard.
TEST(Soundtrack, DrumsVaryFromBarToBarWithUnevenVelocities)
{
    const XmModule& m = Soundtrack();
    int kick = InstrumentNamed(m, "kick"), snare = InstrumentNamed(m, "snare"), tom = InstrumentNamed(m, "tom");
    ASSERT_GT(kick, 0);
    ASSERT_GT(snare, 0);
    EXPECT_GT(tom, 0) << "toms for the fills";
    std::set<std::vector<int>> bars;
    std::set<int> velocities;
    int drumBars = 0, silentBars = 0;
    for (size_t start = 0; start + kRowsPerBar <= m.rows.size(); start += kRowsPerBar) {
        std::vector<int> pattern;
        for (size_t r = start; r < start + kRowsPerBar; r++)
            for (const Cell& c : m.rows[r])
                if (c.instrument == kick || c.instrument == snare || (tom && c.instrument == tom)) {
                    pattern.push_back((int)(r - start) * 100 + c.instrument);
                    if (c.volume >= 0x10 && c.volume <= 0x50)
                        velocities.insert(c.volume);
                }
        if (pattern.empty()) {
            silentBars++;
            continue;
        }
        drumBars++;
        bars.insert(pattern);
    }
    EXPECT_GE(bars.size(), 12u) << "different drum bars among " << drumBars;
    EXPECT_GE(silentBars, 4) << "a breakdown without drums";
    EXPECT_GE(velocities.size(), 16u) << "different drum velocities";
}

// Quiet and loud sections: the loudness range of the whole song, as the meters define it.
TEST(Soundtrack, HasALoudnessRangeOfAtLeastFiveLu)
{
    const std::vector<int16_t>& song = Song();
    ASSERT_GT(song.size(), 2u * 44100 * 90);
    double range = LoudnessRangeLu(song, 2, 44100);
    EXPECT_GE(range, 5.0) << "loudness range " << range << " LU";
    EXPECT_LE(range, 15.0) << "but no part so quiet it is lost under the show";
}

// The song follows the show, whose music starts with it: the cork pops (30.0 s) on the first
// beat of a bar that climbs into the loud theme, under way within 2 s of the fireworks'
// start (32.43 s); the verse before the pop is clearly quieter; the second theme after the
// loud one (bars 33 to 48, from 61.9 s), in the fireworks' second half, is quieter too,
// but by no more than 5 LU, so the music still carries the sky.
TEST(Soundtrack, TheLoudThemeComesWithTheFireworksAndQuieterVersesFollow)
{
    const std::vector<int16_t>& song = Song();
    ASSERT_GT(song.size(), 2u * 44100 * 120);
    std::vector<double> blocks = BlockLoudness(KWeightedSquares(song, 2, 44100), 44100, 2.0);   // one every 0.1 s
    auto mean = [&](double from, double to) {   // LUFS of the 2 s blocks starting from `from` to `to`
        double sum = 0;
        int n = 0;
        for (size_t k = (size_t)std::lround(from * 10); k <= (size_t)std::lround(to * 10); k++, n++)
            sum += std::pow(10.0, blocks[k] / 10);
        return 10 * std::log10(sum / n);
    };
    const double fireworks = 32.43;
    double loud = mean(fireworks + 2, 60);
    double loudest = *std::max_element(blocks.begin(), blocks.end());
    EXPECT_GT(loud, loudest - 1.2) << "the loudest part of the song";
    for (double t = fireworks + 2; t < 60; t += 2)
        EXPECT_GT(mean(t, t), loud - 3.0) << "loud from 2 s into the fireworks, at " << t << " s";
    EXPECT_LT(mean(16, 28), loud - 3.0) << "the verse before the pop";
    double second = mean(61.9, 89.8);      // the 2 s blocks of bars 33 to 48
    EXPECT_LT(second, loud - 2.0) << "the second theme in the fireworks' second half";
    EXPECT_GT(second, loud - 5.0) << "but not far under the loud one";
}

// A bass with weight: the band from 20 to 120 Hz carries a good share of the mix.
TEST(Soundtrack, HasWeightBelow120Hz)
{
    const std::vector<int16_t>& song = Song();
    ASSERT_GT(song.size(), 2u * 44100 * 90);
    double band = 0, all = 0;
    for (size_t side = 0; side < 2; side++) {
        Filter high(20, 44100, true), low1(120, 44100, false), low2(120, 44100, false);
        for (size_t i = side; i < song.size(); i += 2) {
            double x = song[i] / 32768.0, v = low2.Run(low1.Run(high.Run(x)));
            band += v * v;
            all += x * x;
        }
    }
    double shareDb = 10 * std::log10(band / all);
    EXPECT_GT(shareDb, -7.0) << "20-120 Hz at " << shareDb << " dB of the mix";
}

// Soft bells: little of the bell's sound lies far above its own pitch.
TEST(Soundtrack, TheBellsAreSoft)
{
    const XmModule& m = Soundtrack();
    int bell = InstrumentNamed(m, "bell");
    ASSERT_GT(bell, 0);
    const XmSample& s = m.samples[(size_t)bell - 1];
    ASSERT_GT(s.data.size(), 10000u);
    // Note C-4 plays the sample at 8363 Hz moved by its relative note and finetune, and
    // sounds middle C: so the bell's pitch in cycles per sample.
    double c4Rate = 8363.0 * std::pow(2.0, (s.relativeNote + s.finetune / 128.0) / 12.0);
    double pitch = 261.6256 / c4Rate;
    Filter h1(6 * pitch, 1.0, true), h2(6 * pitch, 1.0, true);
    double high = 0, all = 0;
    for (double v : s.data) {
        double h = h2.Run(h1.Run(v));
        high += h * h;
        all += v * v;
    }
    double shareDb = 10 * std::log10(high / all);
    EXPECT_LT(shareDb, -20.0) << "partials above six times the pitch at " << shareDb << " dB";
}
