// save_video.h -- "Save video" in the launcher: the show rendered with the greeting typed
// in, by nivaflare-render (beside the program, else the build's, else on PATH) run with no
// shell, into the desktop's videos folder under a name that is never one already there.
// The launcher polls it between its events, so it stays responsive.
#pragma once
#include <string>
#include <sys/types.h>

// Why a video cannot be saved here ("" when it can): no ffmpeg, no renderer.
std::string VideoSaveProblem();

// The videos folder: `xdg-user-dir VIDEOS`, else the XDG_VIDEOS_DIR of user-dirs.dirs, else home.
std::string VideosFolder();
// folder/nivaflare-YEAR.mp4, or -2, -3 ... before .mp4 when that name is taken.
std::string FreeVideoName(const std::string& folder, int year);

struct VideoSave {
    // Starts the renderer for `greeting` (phrases split on '|'; "" the show's own words),
    // the data in `dataDir`, into a free name for `year`. False with `failure`.
    bool Start(const std::string& greeting, const std::string& dataDir, int year);
    // Reads the renderer's progress; once it has ended, reaps it: 0 still running, 1 the
    // video is saved (`path`), -1 it failed (`failure`) or was cancelled.
    int Poll();
    void Cancel();                       // stops the renderer, which removes what it had begun
    bool Running() const { return pid > 0; }
    int permille = 0;                    // how far, 0 to 1000
    std::string path, failure;
    ~VideoSave();

private:
    pid_t pid = -1;
    int progressFd = -1;                 // the renderer's standard output: "DONE TOTAL" lines
    int messagesFd = -1;                 // its standard error, kept for the failure's line
    bool cancelled = false;
    std::string partial;                 // a progress line not yet ended
    void Close();
};

// Opens `folder` in the desktop's file manager (xdg-open), without waiting for it.
bool OpenFolder(const std::string& folder);
