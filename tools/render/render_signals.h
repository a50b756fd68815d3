// render_signals.h -- Ctrl+C, SIGTERM and SIGHUP ask the renderer to stop between frames,
// so it can remove what it has not finished; a closed pipe is an error, not a death.
#pragma once

void CatchStopSignals();        // from now on those signals only set a flag; SIGPIPE is ignored
int  StopSignal();              // the signal that asked to stop, 0 while none has
