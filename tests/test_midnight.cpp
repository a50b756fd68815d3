// --midnight: the snowfall holds so that the cork pops at local midnight, to the
// frame in the renderer and within 1/10 s at any steady display rate; the last ten
// seconds are counted down; too late a start plays the show as usual with a notice.
#include "assets/catalogue.h"
#include "helpers/fixtures.h"
#include "helpers/show_run.h"
#include "kit/date.h"
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/quad.h"
#include "kit/video.h"
#include "show/midnight.h"
#include "show/party_clock.h"
#include "show/state.h"
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sys/wait.h>

static int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    return DateLocal(year, month, day, hour, minute, second);
}

static bool IsPop(const kit::TraceEntry& e) { return e.call == "SoundPlay" && Arg(e, 0) == 10; }
static bool IsCountdownSound(const kit::TraceEntry& e)
{
    return (e.call == "SoundPlay" || e.call == "SoundLoadFile") && Arg(e, 0) > 10;
}

struct MidnightRun {
    int popFrame = 0;
    std::vector<int> shadeFrames;     // frames that drew the countdown's darkening
    std::vector<int> bangFrames;      // frames of the bursts' bangs
};

static MidnightRun RunMidnight(int64_t clock, int rate, int frames)
{
    midnightMode = 1;
    ShowRunOptions o;
    o.clock = clock;
    o.clockRate = rate;
    o.escapeAt = frames;
    o.keepCall = [](const kit::TraceEntry& e) {
        return IsPop(e) || (e.call == "SoundPlay" && Arg(e, 0) <= 2) ||
               (e.call == "QuadDraw" && Arg(e, 0) >= SPRITE_SHADE_FIRST && Arg(e, 0) <= SPRITE_SHADE_LAST);
    };
    ShowRun run = RunShowOffscreen(o);
    midnightMode = 0;
    MidnightRun out;
    for (const kit::TraceEntry& e : run.calls) {
        if (IsPop(e))
            out.popFrame = e.frame;
        else if (e.call == "SoundPlay")
            out.bangFrames.push_back(e.frame);
        else if (out.shadeFrames.empty() || out.shadeFrames.back() != e.frame)
            out.shadeFrames.push_back(e.frame);     // the darkening is drawn in several layers
    }
    return out;
}

TEST(Midnight, TheCorkPopsInFrame4500FromOneMinuteBefore)
{
    MidnightRun run = RunMidnight(LocalTime(2026, 12, 31, 23, 59, 0), 75, 4900);
    EXPECT_EQ(run.popFrame, 4500);
    // Ten seconds counted down: frames 3750 (ten seconds left) to 4499, not the pop's.
    ASSERT_FALSE(run.shadeFrames.empty());
    EXPECT_EQ(run.shadeFrames.front(), 3750);
    EXPECT_EQ(run.shadeFrames.back(), 4499);
    EXPECT_EQ(run.shadeFrames.size(), 750u);
    // The first message burst follows as usual: 2434 - 2251 frames after the pop the
    // fireworks begin, and the message rocket's first bang comes 311 frames into them.
    ASSERT_FALSE(run.bangFrames.empty());
    EXPECT_EQ(run.bangFrames.front(), 4500 + (2562 - 2251));
}

// Over the party room's grey wall the countdown's soft darkening darkens and does not
// tint: every darkened pixel above the figure keeps its hue within two 5-bit steps. Many
// faint layers on a 5-6-5 screen stop darkening red and blue sooner than green and
// leave purple and green bands there.
TEST(Midnight, TheCountdownDarkensTheWallWithoutTintingIt)
{
    midnightMode = 1;
    ShowRunOptions o;
    o.clock = LocalTime(2026, 12, 31, 23, 59, 0);
    o.escapeAt = 4502;
    o.keepFrames = {4200, 4501};    // "4" over the room, and the room once the countdown is gone
    ShowRun run = RunShowOffscreen(o);
    midnightMode = 0;
    ASSERT_EQ(run.frames.count(4200), 1u);
    ASSERT_EQ(run.frames.count(4501), 1u);
    auto rgb = [](uint16_t p) {
        int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        return std::array<int, 3>{(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
    };
    int grey = 0, worst = 0;
    double before = 0, after = 0;
    // The wall above the figure, under the darkening and above the figure's own glow.
    for (int y = 0; y <= 8; y++)
        for (int x = 370; x <= 430; x++) {
            auto bare = rgb(run.frames[4501][y * 800 + x]);
            auto shaded = rgb(run.frames[4200][y * 800 + x]);
            if (std::abs(bare[0] - bare[1]) > 24 || std::abs(bare[2] - bare[1]) > 24)
                continue;               // not the grey wall
            grey++;
            before += bare[0] + bare[1] + bare[2];
            after += shaded[0] + shaded[1] + shaded[2];
            int tint = std::max(std::abs((shaded[0] - shaded[1]) - (bare[0] - bare[1])),
                                std::abs((shaded[2] - shaded[1]) - (bare[2] - bare[1])));
            worst = std::max(worst, tint);
        }
    ASSERT_GT(grey, 200) << "the wall is there";
    EXPECT_LT(after / before, 0.85) << "the wall is darkened";
    EXPECT_LE(worst, 16) << "the wall keeps its grey (two 5-bit steps); darkened to " << after / before;
}

TEST(Midnight, AtAnySteadyRateThePopIsWithinATenthOfASecond)
{
    int64_t start = LocalTime(2026, 12, 31, 23, 59, 0);
    for (int rate : {50, 60, 100, 144}) {
        MidnightRun run = RunMidnight(start, rate, 60 * rate + 700);
        ASSERT_GT(run.popFrame, 0) << rate << " Hz";
        double popSeconds = (double)run.popFrame / rate;      // after the start
        EXPECT_NEAR(popSeconds, 60.0, 0.1) << rate << " Hz: pop in frame " << run.popFrame;
    }
}

static std::pair<int, std::string> Render(const std::string& args, const std::string& env = "")
{
    std::string out = MakeTempDir("midnight") + "/out.txt";
    int status = std::system((env + " " + NIVA_RENDER_TOOL + " " + args + " >" + out + " 2>&1").c_str());
    std::vector<unsigned char> bytes = ReadFileBytes(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(bytes.begin(), bytes.end())};
}

TEST(Midnight, TheRendererPopsTheCorkInItsOwnClocksFrameOrPlaysOnWithANotice)
{
    std::string dir = MakeTempDir("midnight-trace");
    struct Case {
        const char* clock;
        int popFrame;
        bool notice;
    } cases[] = {
        {"2026-12-31T23:59:00", 4500, false},
        {"2026-12-31T23:59:50", 2251, true},     // ten seconds: too late, the show as usual
        {"2026-12-31T23:59:29", 2325, false},    // 31 s: a hold of 74 frames
    };
    for (const Case& c : cases) {
        auto out = Render(std::string("--midnight --frames 4510 --trace-only SoundPlay --trace ") + dir +
                          "/t.jsonl --clock " + c.clock);
        ASSERT_EQ(out.first, 0) << out.second;
        std::vector<unsigned char> bytes = ReadFileBytes(dir + "/t.jsonl");
        std::string trace(bytes.begin(), bytes.end());
        std::string pop = "{\"frame\": " + std::to_string(c.popFrame) + ", \"call\": \"SoundPlay\", \"args\": [10]}";
        EXPECT_NE(trace.find(pop), std::string::npos) << c.clock;
        bool notice = out.second.find("--midnight") != std::string::npos;
        EXPECT_EQ(notice, c.notice) << c.clock << ": " << out.second;
        if (c.notice) {
            EXPECT_EQ(std::count(out.second.begin(), out.second.end(), '\n'), 1) << "one line: " << out.second;
        }
    }
    auto bad = Render("--clock 2026-02-30T00:00:00");
    EXPECT_EQ(bad.first, 2);
    bad = Render("--clock 2026-12-31 --frames 1");
    EXPECT_EQ(bad.first, 2);
}

// A local time the clocks skip does not exist and is refused; one they pass twice is
// taken. The renderer's notice names the renderer.
TEST(Midnight, TheClockRefusesATimeThatDoesNotExistAndTheNoticeNamesItsProgram)
{
    struct Case {
        const char* clock;
        int status;
    } cases[] = {
        {"2026-03-29T02:30:00", 2},          // Berlin: 02:00 becomes 03:00
        {"2026-03-29T02:00:00", 2},
        {"2026-03-29T03:00:00", 0},
        {"2026-10-25T02:30:00", 0},          // twice, in summer time and in winter time
    };
    for (const Case& c : cases) {
        auto out = Render(std::string("--frames 1 --clock ") + c.clock, "TZ=Europe/Berlin");
        EXPECT_EQ(out.first, c.status) << c.clock << ": " << out.second;
        if (c.status == 2) {
            EXPECT_NE(out.second.find("--clock takes a local date and time that exists"), std::string::npos)
                << out.second;
        }
    }
    auto late = Render("--midnight --frames 1 --clock 2026-12-31T23:59:50");
    ASSERT_EQ(late.first, 0) << late.second;
    EXPECT_EQ(late.second.find("nivaflare-render: "), 0u) << late.second;
}

TEST(Midnight, WithoutTheOptionsTheShowMakesNoNewCall)
{
    ShowRunOptions o;
    o.escapeAt = 2600;
    o.keepCall = [](const kit::TraceEntry& e) {
        return e.call.rfind("Text", 0) == 0 || e.call == "DateNowMilliseconds" || e.call == "DateNextMidnight" ||
               IsPop(e) || IsCountdownSound(e);
    };
    ShowRun run = RunShowOffscreen(o);
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].frame, 2251) << "the pop where it always was";
}

// The sound of the run, one level per pass, from a data folder without the soundtrack:
// in the hold nothing else sounds but what the countdown adds.
struct PassSound {
    std::vector<std::vector<int16_t>> stereo;   // [pass] = the sound mixed after it
};

static PassSound RunMidnightSound(int64_t clock, int frames)
{
    std::string dir = MakeTempDir("midnight-sound");
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("data")))
        if (entry.path().filename() != "music.xm")
            std::filesystem::create_symlink(entry.path(), dir + "/" + entry.path().filename().string());
    PassSound out;
    out.stereo.resize((size_t)frames + 2);
    midnightMode = 1;
    ShowRunOptions o;
    o.clock = clock;
    o.escapeAt = frames;
    o.dataDir = dir;
    o.onAudio = [&](int pass, const int16_t* stereo, int count) {
        if (pass >= 0 && pass < (int)out.stereo.size())
            out.stereo[(size_t)pass].assign(stereo, stereo + 2 * count);
    };
    RunShowOffscreen(o);
    midnightMode = 0;
    return out;
}

static double PeakDb(const std::vector<int16_t>& s)
{
    int peak = 0;
    for (int16_t v : s)
        peak = std::max(peak, std::abs((int)v));
    return peak ? 20 * std::log10(peak / 32768.0) : -200.0;
}

static double RmsDb(const std::vector<int16_t>& s)
{
    double sum = 0;
    for (int16_t v : s)
        sum += (double)v * v;
    return s.empty() || sum == 0 ? -200.0 : 10 * std::log10(sum / (double)s.size() / (32768.0 * 32768.0));
}

// How strongly the left channel of `s` holds `hz` (Goertzel), as a power.
static double PowerAt(const std::vector<int16_t>& s, double hz)
{
    double w = 2 * M_PI * hz / 44100.0, c = 2 * std::cos(w), a = 0, b = 0;
    for (size_t i = 0; i < s.size(); i += 2) {
        double window = 0.5 - 0.5 * std::cos(2 * M_PI * (double)i / (double)s.size());
        double x = window * s[i] / 32768.0, y = x + c * a - b;
        b = a;
        a = y;
    }
    return a * a + b * b - c * a * b;
}

// Each second of the countdown is heard as a soft tick the moment its figure appears, and
// midnight itself rings out with a chord as the cork pops.
TEST(Midnight, EachSecondTicksAndMidnightRingsAChord)
{
    PassSound run = RunMidnightSound(LocalTime(2026, 12, 31, 23, 59, 0), 4640);
    // Onsets: passes whose sound rises out of silence, from a minute before to midnight.
    std::vector<int> onsets;
    std::vector<double> tickPeaks, tickLevels;
    for (int pass = 3000; pass <= 4500; pass++) {
        double now = PeakDb(run.stereo[(size_t)pass]), before = PeakDb(run.stereo[(size_t)pass - 1]);
        if (now > -50 && before < -70) {
            onsets.push_back(pass);
            if (pass < 4500) {
                tickPeaks.push_back(now);
                tickLevels.push_back(RmsDb(run.stereo[(size_t)pass]));
            }
        }
    }
    std::vector<int> seconds;
    for (int left = 10; left >= 0; left--)
        seconds.push_back(4500 - 75 * left);         // ten seconds left .. midnight, 75 passes a second
    EXPECT_EQ(onsets, seconds);
    ASSERT_EQ(tickPeaks.size(), 10u);
    // Soft ticks: heard, but far under the pop and the chord.
    double midnightLevel = -200;
    for (int pass = 4500; pass < 4510; pass++)
        midnightLevel = std::max(midnightLevel, RmsDb(run.stereo[(size_t)pass]));
    for (size_t k = 0; k < tickPeaks.size(); k++) {
        EXPECT_GT(tickPeaks[k], -30.0) << "a tick is heard";
        EXPECT_LT(tickLevels[k], midnightLevel - 10.0) << "a tick is soft";
    }
    // Between the ticks, silence: each is short.
    for (int left = 10; left >= 1; left--)
        EXPECT_LT(PeakDb(run.stereo[(size_t)(4500 - 75 * left + 40)]), -70.0) << left << " s left";
    // The chord rings on after the pop has died away (0.45 s) and before the first rocket
    // climbs: from 0.6 s to 1.6 s after midnight it sounds, fading, and holds three or more
    // notes of different names in the two octaves above G4.
    std::vector<int16_t> ring;
    for (int pass = 4545; pass < 4620; pass++)
        ring.insert(ring.end(), run.stereo[(size_t)pass].begin(), run.stereo[(size_t)pass].end());
    ASSERT_GT(PeakDb(ring), -30.0) << "a chord rings after midnight";
    std::vector<int16_t> early(ring.begin(), ring.begin() + (long)ring.size() / 4);
    std::vector<int16_t> late(ring.end() - (long)ring.size() / 4, ring.end());
    EXPECT_LT(PeakDb(late), PeakDb(early)) << "and rings out";
    std::vector<double> power;
    for (int semitone = 0; semitone <= 24; semitone++)
        power.push_back(PowerAt(ring, 392.0 * std::pow(2.0, semitone / 12.0)));
    double strongest = *std::max_element(power.begin(), power.end());
    std::set<int> names;
    for (int semitone = 0; semitone <= 24; semitone++)
        if (power[(size_t)semitone] > strongest / 16)      // within 12 dB of the strongest
            names.insert(semitone % 12);
    EXPECT_GE(names.size(), 3u) << "a chord, not one note";
}

TEST(Midnight, TheProgramSaysWhenTheCorkPops)
{
    struct Case {
        int64_t now;
        const char* says;
    } cases[] = {
        {LocalTime(2026, 12, 31, 16, 0, 30), "the cork pops at 00:00, in 7 h 59 min"},
        {LocalTime(2026, 12, 31, 23, 0, 0), "the cork pops at 00:00, in 1 h 0 min"},
        {LocalTime(2026, 12, 31, 23, 15, 0), "the cork pops at 00:00, in 45 min"},
        {LocalTime(2026, 12, 31, 23, 59, 15), "the cork pops at 00:00, in 45 s"},
        {LocalTime(2026, 12, 31, 23, 59, 40), ""},        // too close: the notice at the start of the show
        {LocalTime(2027, 1, 1, 0, 0, 0), "the cork pops at 00:00, in 24 h 0 min"}, // the next one
    };
    for (const Case& c : cases)
        EXPECT_EQ(MidnightWhen(c.now * 1000), c.says) << c.now;
    // The program says it on start, one line, before it looks for a display.
    std::string out = MakeTempDir("midnight-when") + "/out.txt";
    int status = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(NIVA_BINARY_DIR) +
                              "/nivaflare --midnight >" + out + " 2>&1").c_str());
    std::vector<unsigned char> bytes = ReadFileBytes(out);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    if (!MidnightWhen(DateNowMilliseconds()).empty()) {  // not in the half minute before midnight
        EXPECT_EQ(text.rfind("nivaflare: the cork pops at 00:00, in ", 0), 0u) << text;
    }
}

// The countdown's darkening falls off smoothly: the quads one countdown frame draws (taken
// from the show's own calls) are drawn again by the kit, from the compiled-in masks, over
// an even grey the colour of the party room's wall, so that only the darkening shows. Band
// by band from the figures outward, the light left changes by at most 1 % of the light;
// nested rectangles at 2-8 % each read as a box around the figures.
TEST(Midnight, TheCountdownDarkeningFallsOffInStepsOfAtMostOnePerCent)
{
    struct Draw { int quad, x, y, w, h, alpha; };
    std::vector<Draw> draws;
    std::map<long long, std::pair<int, int>> sizes;
    midnightMode = 1;
    ShowRunOptions o;
    o.clock = LocalTime(2026, 12, 31, 23, 59, 0);
    o.escapeAt = 4461;
    o.keepCall = [](const kit::TraceEntry& e) {
        return e.frame == 4460 && (e.call == "QuadSetSize" || e.call == "QuadDraw") &&
               Arg(e, 0) >= SPRITE_SHADE_FIRST && Arg(e, 0) <= SPRITE_SHADE_LAST;
    };
    ShowRun run = RunShowOffscreen(o);
    midnightMode = 0;
    for (const kit::TraceEntry& e : run.calls) {
        if (e.call == "QuadSetSize")
            sizes[Arg(e, 0)] = {(int)Arg(e, 1), (int)Arg(e, 2)};
        else
            draws.push_back({(int)Arg(e, 0), (int)Arg(e, 1), (int)Arg(e, 2), sizes[Arg(e, 0)].first,
                             sizes[Arg(e, 0)].second, (int)Arg(e, 3)});
    }
    ASSERT_EQ(draws.size(), (size_t)(SPRITE_SHADE_LAST - SPRITE_SHADE_FIRST + 1));

    kit::OffscreenBegin(kit::OffscreenOptions());
    ASSERT_TRUE(VideoInit());
    ASSERT_TRUE(VideoOpenScreen(800, 600, 16, "shade"));
    ASSERT_TRUE(QuadInit());
    QuadSetFiltering(1);
    LoadMidnightAssets();
    const uint16_t grey = (17 << 11) | (33 << 5) | 18;   // (140, 135, 145) in 5-6-5
    std::vector<uint16_t>& px = kit::Screen()->pixels;
    std::fill(px.begin(), px.end(), grey);
    QuadBegin();
    for (const Draw& d : draws) {
        QuadSetSize(d.quad, d.w, d.h);
        QuadDraw(d.quad, d.x, d.y, d.alpha);
    }
    QuadEnd();
    std::vector<uint16_t> shaded = px;
    KitShutdown();
    kit::OffscreenEnd();

    auto lum = [](uint16_t p) {
        int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        return 0.2126 * ((r << 3) | (r >> 2)) + 0.7152 * ((g << 2) | (g >> 4)) + 0.0722 * ((b << 3) | (b >> 2));
    };
    double bare = lum(grey);
    // Light left along a line of pixels across the band: a column (x) over rows y0..y1, or a row.
    auto column = [&](int x, int y0, int y1) {
        double sum = 0;
        for (int y = y0; y <= y1; y++)
            sum += lum(shaded[(size_t)y * 800 + x]);
        return sum / ((y1 - y0 + 1) * bare);
    };
    auto row = [&](int y, int x0, int x1) {
        double sum = 0;
        for (int x = x0; x <= x1; x++)
            sum += lum(shaded[(size_t)y * 800 + x]);
        return sum / ((x1 - x0 + 1) * bare);
    };
    std::vector<double> left, right, below;
    for (int x = 360; x >= 150; x--)
        left.push_back(column(x, 40, 110));
    for (int x = 440; x <= 650; x++)
        right.push_back(column(x, 40, 110));
    for (int y = 150; y <= 280; y++)
        below.push_back(row(y, 340, 460));
    for (auto* side : {&left, &right, &below}) {
        EXPECT_LT(side->front(), 0.65) << "darkened next to the figures";
        EXPECT_NEAR(side->back(), 1.0, 1e-9) << "and not at all beyond";
        double worst = 0;
        for (size_t k = 1; k < side->size(); k++)
            worst = std::max(worst, std::abs((*side)[k] - (*side)[k - 1]));
        EXPECT_LE(worst, 0.01) << "a step of " << worst * 100 << " %";
    }
}

// The clock's hands read from a frame: the share of the pixels 18-20 px from the pivot in
// a direction (degrees clockwise from twelve) that are the hands' dark brown. Only the
// minute hand reaches there.
static double InkToward(const std::vector<uint16_t>& frame, double degrees)
{
    int ink = 0, all = 0;
    for (double r = 18; r <= 20; r += 0.5) {
        double a = degrees * M_PI / 180;
        int x = (int)std::floor(260 + r * std::sin(a)), y = (int)std::floor(152 - r * std::cos(a));
        uint16_t p = frame[(size_t)y * 800 + x];
        int red = (p >> 11) << 3, green = ((p >> 5) & 63) << 2;
        ink += red < 120 && green < 90;          // the face is cream (over 200), the hands brown
        all++;
    }
    return (double)ink / all;
}

// With --midnight the party room's clock shows the local time, so it reads twelve when the
// cork pops, whether the show held for midnight or was started too late to; without the
// option it keeps its painted five to midnight.
TEST(Midnight, TheRoomsClockShowsTheLocalTime)
{
    struct Case {
        bool midnight;
        const char* clock;
        int frame;          // the last frame before the pop
        double minuteHand;  // where the minute hand points then
    } cases[] = {
        {true, "2026-12-31T23:59:00", 4499, 0},     // held: 23:59:59.99
        {true, "2026-12-31T23:59:50", 2250, 0},     // too late to hold: 00:00:19.99
        {false, "2026-12-31T23:59:00", 2250, 330},  // the painted 11:55
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        int year, month, day, hour, minute, second;
        ASSERT_EQ(std::sscanf(c.clock, "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second), 6);
        midnightMode = c.midnight;
        ShowRunOptions o;
        o.clock = LocalTime(year, month, day, hour, minute, second);
        o.escapeAt = c.frame + 1;
        o.keepFrames = {c.frame};
        ShowRun run = RunShowOffscreen(o);
        midnightMode = 0;
        ASSERT_EQ(run.frames.count(c.frame), 1u);
        const std::vector<uint16_t>& frame = run.frames[c.frame];
        EXPECT_GE(InkToward(frame, c.minuteHand), 0.8) << "the minute hand at " << c.minuteHand;
        for (double elsewhere : {30.0, 90.0, 180.0, 270.0, c.minuteHand == 0 ? 330.0 : 0.0})
            EXPECT_LE(InkToward(frame, elsewhere), 0.2) << "no hand at " << elsewhere;
    }
}

// The hands turn as a wall clock's do: the minute hand a full turn an hour, the hour hand
// a full turn in twelve, both moving on between the marks.
TEST(Midnight, TheClockHandsPointAtTheTime)
{
    struct Case {
        int hour, minute, second, ms;
        double hourHand, minuteHand;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {12, 0, 0, 0, 0, 0},
        {15, 0, 0, 0, 90, 0},
        {18, 30, 0, 0, 195, 180},
        {23, 59, 30, 0, 359.75, 357},
        {11, 55, 0, 0, 357.5, 330},
        {0, 0, 0, 500, 0.0042, 0.05},   // half a second: a twentieth of a degree
    };
    for (const Case& c : cases) {
        double hourHand, minuteHand;
        PartyClockAngles(c.hour, c.minute, c.second, c.ms, &hourHand, &minuteHand);
        EXPECT_NEAR(minuteHand, c.minuteHand, 1e-9) << c.hour << ":" << c.minute << ":" << c.second;
        EXPECT_NEAR(hourHand, c.hourHand, 0.01) << c.hour << ":" << c.minute << ":" << c.second;
    }
}
