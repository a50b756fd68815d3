// render_progress.cpp -- the progress line and the progress lines.
#include "render_progress.h"
#include "kit/frame_rate.h"
#include <cstdio>
#include <unistd.h>

// Reports how far a run has come, on a terminal, as plain lines, or both. Begin sets the total and
// the clock, Update passes on a count when enough time has gone by, and End shows the last one
// regardless. End and Stop clear both output flags, after which further calls print nothing until
// the next Begin.
void RenderProgress::Begin(long long frames, bool terminal, bool lines)
{
    total = frames;
    onTerminal = terminal && isatty(STDERR_FILENO);
    asLines = lines;
    start = std::chrono::steady_clock::now();
    // Set a second back so the first Update is not held up by the 100 ms limit.
    shown = start - std::chrono::seconds(1);
    last = -1;
}

void RenderProgress::Update(long long done)
{
    if (!Active() || done == last)
        return;
    auto now = std::chrono::steady_clock::now();
    if (now - shown < std::chrono::milliseconds(100))
        return;
    shown = now;
    Show(done, false);
}

void RenderProgress::End(long long done)
{
    if (!Active())
        return;
    Show(done, true);
    onTerminal = asLines = false;
}

void RenderProgress::Show(long long done, bool final)
{
    bool moved = done != last;
    last = done;
    // End may repeat the last count; the plain line is then not printed twice.
    if (asLines && moved) {
        std::printf("%lld %lld\n", done, total);
        std::fflush(stdout);
    }
    if (!onTerminal)
        return;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double perSecond = seconds > 0 ? done / seconds : 0;
    char left[32] = "";
    if (perSecond > 0 && !final) {
        // Rounded to whole seconds: 300 of 900 frames in 10 s leaves 600 at 30 a second, shown as
        // 0:20.
        long long s = (long long)((total - done) / perSecond + 0.5);
        std::snprintf(left, sizeof left, ", %lld:%02lld left", s / 60, s % 60);
    }
    // \r and "erase to the end of the line": the line is rewritten where it stands.
    std::fprintf(stderr, "\r\033[Knivaflare-render: frame %lld of %lld, %.1fx real time%s%s", done, total,
                 perSecond / FRAMES_PER_SECOND, left, final ? "\n" : "");
    std::fflush(stderr);
}

void RenderProgress::Stop()
{
    if (onTerminal)
        std::fputs("\n", stderr);
    onTerminal = asLines = false;
}
