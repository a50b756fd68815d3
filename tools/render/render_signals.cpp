// render_signals.cpp -- the stop flag behind CatchStopSignals.
#include "render_signals.h"
#include <csignal>
#include <initializer_list>

static volatile sig_atomic_t stopSignal = 0;

static void OnStopSignal(int signo)
{
    if (!stopSignal)
        stopSignal = signo;
}

void CatchStopSignals()
{
    // No SA_RESTART: a write blocked on a stalled ffmpeg returns, and the flag is seen.
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signo, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int StopSignal() { return stopSignal; }
