// render_ffmpeg.h -- one ffmpeg child process: started with its arguments and the
// descriptors it is handed, its messages kept in memory for the one-line failure, stopped
// with the renderer. It runs in its own process group, so Ctrl+C reaches the renderer
// alone, which then stops it.
#pragma once
#include <string>
#include <vector>
#include <sys/types.h>

// Finds the ffmpeg PATH names and keeps its absolute path for every later start; called
// in the folder the renderer was started in (an empty PATH entry means that one).
bool FindFfmpeg();

// A temporary file in $TMPDIR (else /tmp), already removed from its folder: it lives only
// as long as the descriptor, so no path out of the renderer leaves it behind. -1 and a
// message in `error` on failure.
int OpenTemporaryFile(std::string* error);
std::string TemporaryFolder();           // $TMPDIR, else /tmp
// Before the renderer leaves its starting folder: a relative TMPDIR made absolute against
// it, and the folder checked. False with a message.
bool FixTemporaryFolder(std::string* error);

struct FfmpegChild {
    // `handed` are the renderer's descriptors ffmpeg opens as HandedName(0), HandedName(1), ...
    // Its standard input is the writing end returned in *feed when `feed` is given, else
    // /dev/null; its standard output is `output` (-1: the messages, as its standard error).
    bool Start(const std::vector<std::string>& args, const std::vector<int>& handed, int output, int* feed,
               std::string* failure);
    static std::string HandedName(int index);
    // Blocks until it ends; a stop signal meanwhile kills it. true when it exited with 0,
    // else `failure` says why it could not make `making`.
    bool Wait(const std::string& making, std::string* failure);
    // The same judgement for a status already reaped by the caller.
    bool Judge(int status, const std::string& making, std::string* failure);
    void Kill();                         // SIGKILL and reap, if running
    ~FfmpegChild();

    pid_t pid = -1;

private:
    int messagesFd = -1;
    std::string FirstMessageLine() const;
    bool Spawn(const std::vector<std::string>& args, const std::vector<int>& above, int output, int* feed,
               std::string* failure);
};
