// --midnight: the snowfall holds so that the cork pops at local midnight, to the
// frame in the renderer and within 1/10 s at any steady display rate; the last ten
// seconds are counted down; too late a start plays the show as usual with a notice.
#include "helpers/fixtures.h"
#include "helpers/show_run.h"
#include "kit/date.h"
#include "show/midnight.h"
#include "show/state.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <cmath>
#include <ctime>
#include <sys/wait.h>

static int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    return DateLocal(year, month, day, hour, minute, second);
}

static bool IsPop(const kit::TraceEntry& e) { return e.call == "SoundPlay" && Arg(e, 0) == 10; }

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
               (e.call == "QuadDraw" && Arg(e, 0) == 0 && Arg(e, 1) != 0);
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
               IsPop(e);
    };
    ShowRun run = RunShowOffscreen(o);
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].frame, 2251) << "the pop where it always was";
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
