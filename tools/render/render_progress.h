// render_progress.h -- how far a long run has come: one line on a terminal, rewritten in
// place (frames done of the total, times real time, the time left), nothing when standard
// error is no terminal; or plain lines "DONE TOTAL" on standard output for a program that
// runs the renderer and shows its own progress bar.
#pragma once
#include <chrono>

struct RenderProgress {
    // `terminal`: the line on standard error, if it is a terminal; `lines`: the plain lines.
    void Begin(long long total, bool terminal, bool lines);
    void Update(long long done);         // at most ten times a second, whatever the calls
    void End(long long done);            // the last figures, and the line ended
    void Stop();                         // a run that failed: the terminal's line ended as it stands
    bool Active() const { return onTerminal || asLines; }

private:
    long long total = 0, last = -1;
    bool onTerminal = false, asLines = false;
    std::chrono::steady_clock::time_point start, shown;
    void Show(long long done, bool final);
};
