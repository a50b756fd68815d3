// compose.cpp -- the greeting field, its preview, and Save video, in the launcher.
#include "show/compose.h"
#include "show/greeting_card.h"
#include "show/state.h"
#include "common/greeting_patterns.h"
#include "common/program_path.h"
#include "effects/burst_patterns.h"
#include "kit/kit.h"
#include "kit/text.h"
#include "show/greeting.h"
#include "show/data_folder.h"
#include "show/greeting_options.h"
#include "show/options.h"
#include "show/save_video.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#define CONTROL_START        1
// The greeting's controls, numbered clear of the launcher's own and its notes.
#define CONTROL_GREETING_TAG 40
#define CONTROL_GREETING     41
#define CONTROL_PREVIEW      42
#define CONTROL_REASON       43
#define CONTROL_SAVE         44
#define CONTROL_PROGRESS     45
#define CONTROL_CANCEL       46
#define CONTROL_SAVED        47
#define CONTROL_OPEN_FOLDER  48
#define CONTROL_SAVE_CARD    49
#define SAVE_POLL_MS         100   // the progress bar moves this often while a video is made

static const uint8_t SKY_RGB[3] = {8, 14, 44};   // the preview's night sky

// The spark classes' colours, as the pattern files paint them.
static void SparkRgb(int sparkClass, uint8_t* rgb)
{
    static const struct {
        int sparkClass;
        uint8_t r, g, b;
    } colours[] = {
        {SPARK_BLUE, 0, 0, 255},     {SPARK_RED, 255, 0, 0},   {SPARK_MAGENTA, 255, 0, 255},
        {SPARK_GREEN, 0, 255, 0},    {SPARK_CYAN, 0, 255, 255}, {SPARK_YELLOW, 255, 255, 0},
        {SPARK_ORANGE, 255, 130, 0}, {SPARK_WHITE, 255, 255, 255},
    };
    for (const auto& c : colours)
        if (c.sparkClass == sparkClass) {
            rgb[0] = c.r;
            rgb[1] = c.g;
            rgb[2] = c.b;
            return;
        }
}

// The greeting file is the user's: read as the plain show reads it, and when it is there
// but cannot be read (or holds what the field cannot carry, a NUL), left exactly as it is.
static std::string fileText;                // the field's first text
static bool fileKept = false;               // never written nor removed this run
static std::string fileProblem;             // why not, for the launcher's note
static std::string fileWhy;                 // the reader's reason, short, for the field's note
static bool filePrepared = false;

// "name-PID.tmp" beside `path`, hidden: whose it is stays in its name.
static std::string TempBeside(const std::string& path, pid_t pid)
{
    size_t slash = path.find_last_of('/');
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "-" + std::to_string(pid) + ".tmp";
}

// Temporary files of writers that are gone (a kill mid-write), beside `path`.
static void RemoveStaleTemps(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string folder = path.substr(0, slash), prefix = "." + path.substr(slash + 1) + "-";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 5 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = (pid_t)std::atol(digits.c_str());
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

// The file the greeting is written to: through a symlink, the file it names.
static std::string GreetingTarget()
{
    std::string path = UserGreetingFile();
    for (int hops = 0; hops < 40; hops++) {
        char link[4096];
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0)
            break;
        link[n] = '\0';
        path = link[0] == '/' ? std::string(link) : path.substr(0, path.find_last_of('/') + 1) + link;
    }
    return path;
}

// The first folder of `path` that cannot be there: an existing non-folder on the way, or
// one that cannot be made for want of permission. "" when the file's folder can be had.
static std::string FolderProblem(const std::string& file)
{
    std::string folder = file.substr(0, file.find_last_of('/'));
    for (std::string at = folder; !at.empty(); at = at.substr(0, at.find_last_of('/'))) {
        struct stat st;
        if (stat(at.c_str(), &st) != 0)
            continue;
        if (!S_ISDIR(st.st_mode))
            return at + " is not a folder";
        if (at != folder && access(at.c_str(), W_OK | X_OK) != 0)
            return "cannot make " + folder + ": " + std::strerror(errno);
        return "";
    }
    return "";
}

void PrepareComposeGreeting(std::vector<std::string>* notes)
{
    std::string path = UserGreetingFile(), text, error;
    filePrepared = true;
    fileText.clear();
    fileKept = false;
    fileProblem.clear();
    fileWhy.clear();
    RemoveStaleTemps(GreetingTarget());
    int read = ReadGreetingText(path, &text, &error);
    if (read > 0 && text.find('\0') != std::string::npos) {
        read = -1;
        error = "the greeting file " + path + " holds a NUL byte";
    }
    if (read < 0) {
        fileKept = true;
        fileProblem = "greeting.txt not read; kept as it is";
        // The reason without the path: what follows its name or its last colon.
        std::string named = "the greeting file " + path + " ";
        size_t colon = error.rfind(": ");
        fileWhy = error.compare(0, named.size(), named) == 0 ? " " + error.substr(named.size())
                  : colon != std::string::npos ? ": " + error.substr(colon + 2) : ": " + error;
        std::fprintf(stderr, "nivaflare: %s; it is left as it is\n", error.c_str());
        notes->push_back(fileProblem);
        return;
    }
    if (read > 0)
        for (const std::string& phrase : SplitPhrases(text, '\n'))
            fileText += (fileText.empty() ? "" : " | ") + phrase;
    std::string folder = FolderProblem(GreetingTarget());
    if (!folder.empty()) {
        fileProblem = "greeting not kept: " + folder.substr(folder.find_last_of('/') + 1);
        std::fprintf(stderr, "nivaflare: the greeting cannot be kept: %s\n", folder.c_str());
        notes->push_back(fileProblem);
    }
}

// The field's phrases, one a line, replacing the file whole or not at all; an empty field
// removes the file (a link, not what it names), so the show's own words come back the next
// time too. False with why.
static bool WriteGreetingFile(const std::string& text, std::string* why)
{
    if (fileKept)
        return true;
    std::string link = UserGreetingFile(), path = GreetingTarget();
    std::vector<std::string> phrases = SplitPhrases(text, '|');
    if (phrases.empty()) {
        unlink(link.c_str());
        return true;
    }
    for (size_t at = 1; at < path.size(); at++)
        if (path[at] == '/' && mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) {
            *why = "cannot make " + path.substr(0, at) + ": " + std::strerror(errno);
            return false;
        }
    std::string tmp = TempBeside(path, getpid()), all;
    for (const std::string& phrase : phrases)
        all += phrase + "\n";
    struct stat old;
    mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        *why = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write(fd, all.data(), all.size()) == (ssize_t)all.size() && fsync(fd) == 0;
    int error = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    *why = "cannot write " + path + ": " + std::strerror(ok ? errno : error);
    unlink(tmp.c_str());
    return false;
}

static std::vector<CellPicture> composed;   // the field's greeting, once it can be drawn
static bool composedOk = true;
static std::string saveProblem;             // why no video can be saved, "" when one can

// The reason a greeting cannot be drawn, short enough for the preview's place: the phrase
// by its number rather than quoted whole. Only text the decoder takes is laid out.
std::string ComposeShortReason(const std::string& text, const std::string& why)
{
    if (!TextIsUtf8(text.data(), text.size()))
        return "Not UTF-8 text: retype it";
    std::vector<std::string> phrases = SplitPhrases(text, '|');
    int year = ComingYear(greetingDate);
    for (size_t k = 0; k < phrases.size() && k < GREETING_MAX_PHRASES; k++) {
        CellPicture unused;
        std::string problem;
        if (MakeGreetingPattern(ExpandYear(phrases[k], year), (int)k, &unused, &problem)) {
            continue;
        }
        std::string n = "Phrase " + std::to_string(k + 1);
        size_t code = problem.find("U+");
        std::string which = code == std::string::npos ? "" : " (" + problem.substr(code, problem.find(' ', code) - code) + ")";
        // The renderer's own reason, in the preview's few words.
        if (problem.find("right-to-left") != std::string::npos)
            return n + " is right-to-left" + which + ", which a burst would draw backwards";
        if (problem.find("colour picture") != std::string::npos)
            return n + " has a character with only a colour picture" + which + ", which sparks cannot draw";
        if (problem.find("control character") != std::string::npos)
            return n + " has a control character" + which;
        if (problem.find("not UTF-8") != std::string::npos)
            return n + " is not UTF-8 text";
        if (code != std::string::npos)
            return n + " has a character no installed font has" + which;
        return n + " is too long for a burst, even in two lines: shorten it";
    }
    return why;
}

bool ComposeGreeting(const std::string& text, std::vector<CellPicture>* patterns, std::string* reason)
{
    patterns->clear();
    if (SplitPhrases(text, '|').empty()) {
        *reason = "Empty: the show's own words";
        return true;
    }
    std::string why;
    if (MakeGreeting(text, '|', "The greeting", greetingDate, patterns, &why))
        return true;
    patterns->clear();                      // the phrases before the refused one are no greeting
    *reason = ComposeShortReason(text, why);
    return false;
}

void ComposePreview(const CellPicture& first, std::vector<uint8_t>* rgb)
{
    rgb->assign((size_t)PATTERN_COLUMNS * PATTERN_ROWS * 3, 0);
    for (size_t i = 0; i < rgb->size(); i += 3)
        for (int k = 0; k < 3; k++)
            (*rgb)[i + k] = SKY_RGB[k];
    int left = (PATTERN_COLUMNS - first.width) / 2, top = (PATTERN_ROWS - first.height) / 2;
    for (int y = 0; y < first.height; y++)
        for (int x = 0; x < first.width; x++)
            if (int cell = first.cells[(size_t)y * first.width + x])
                SparkRgb(cell, &(*rgb)[((size_t)(top + y) * PATTERN_COLUMNS + left + x) * 3]);
}

// The preview of the first phrase, or the reason a phrase cannot be drawn; START and Save
// video only while the greeting can be shown.
static void UpdatePreview()
{
    std::string why;
    composedOk = ComposeGreeting(ControlText(CONTROL_GREETING), &composed, &why);
    bool preview = composedOk && !composed.empty();
    if (preview) {
        std::vector<uint8_t> rgb;
        ComposePreview(composed[0], &rgb);
        ControlSetPicture(CONTROL_PREVIEW, rgb.data(), PATTERN_COLUMNS, PATTERN_ROWS);
    } else if (composedOk && fileKept && !fileWhy.empty()) {
        // An empty field over a file that was not read: why, and that the file stays.
        ControlSetText(CONTROL_REASON, ("greeting.txt" + fileWhy + "; kept as it is").c_str());
    } else {
        ControlSetText(CONTROL_REASON, why.c_str());
    }
    ControlShow(CONTROL_PREVIEW, preview);
    ControlShow(CONTROL_REASON, !preview);
    ControlEnable(CONTROL_START, composedOk);
    ControlEnable(CONTROL_SAVE_CARD, composedOk);
}

void AddComposeControls()
{
    const int top = COMPOSE_TOP;
    saveProblem = VideoSaveProblem();
    std::vector<std::string> unshown;
    if (!filePrepared)
        PrepareComposeGreeting(&unshown);
    filePrepared = false;                   // read afresh by the next launcher
    ControlAddLabel(CONTROL_GREETING_TAG, 0, top, LAUNCHER_WIDTH, 16, "Your greeting", CONTROL_LABEL_CENTRED);
    ControlAddEdit(CONTROL_GREETING, 8, top + 18, 164, 20, fileText.c_str());
    ControlAddPicture(CONTROL_PREVIEW, 8, top + 42, 164, 48);
    ControlAddLabel(CONTROL_REASON, 8, top + 42, 164, 48, "", CONTROL_LABEL_NOTE);
    if (saveProblem.empty())
        ControlAddButton(CONTROL_SAVE, 8, top + 94, 80, 20, "Save video", CONTROL_BUTTON_PUSH);
    else
        ControlAddButton(CONTROL_SAVE, 8, top + 94, 164, 20, saveProblem.c_str(), CONTROL_BUTTON_PUSH);
    ControlAddProgress(CONTROL_PROGRESS, 8, top + 121, 110, 14);
    ControlAddButton(CONTROL_CANCEL, 122, top + 118, 50, 20, "Cancel", CONTROL_BUTTON_PUSH);
    ControlAddLabel(CONTROL_SAVED, 8, top + 118, 164, 28, "", CONTROL_LABEL_NOTE);
    // Without xdg-open no folder can be opened: the button says so, greyed, as Save video does.
    bool opener = !FindOnPath("xdg-open").empty();
    if (opener) {
        ControlAddButton(CONTROL_OPEN_FOLDER, 45, top + 134, 90, 20, "Open folder", CONTROL_BUTTON_PUSH);
    } else {
        ControlAddButton(CONTROL_OPEN_FOLDER, 8, top + 134, 164, 20, "Folder: apt install xdg-utils", CONTROL_BUTTON_PUSH);
        ControlEnable(CONTROL_OPEN_FOLDER, 0);
    }
    // The greeting card for the browser, last in the Tab order; below the greyed Save video
    // when there is no ffmpeg.
    if (saveProblem.empty())
        ControlAddButton(CONTROL_SAVE_CARD, 92, top + 94, 80, 20, "Save card", CONTROL_BUTTON_PUSH);
    else
        ControlAddButton(CONTROL_SAVE_CARD, 45, top + 134, 90, 20, "Save card", CONTROL_BUTTON_PUSH);
    for (int id : {CONTROL_PROGRESS, CONTROL_CANCEL, CONTROL_SAVED, CONTROL_OPEN_FOLDER})
        ControlShow(id, 0);
    if (!saveProblem.empty())
        ControlEnable(CONTROL_SAVE, 0);
    UpdatePreview();
    ControlEnable(CONTROL_SAVE, composedOk && saveProblem.empty());
    ControlFocus(CONTROL_GREETING);
}

// The data the show plays from, for the renderer to play the same: --data, else the
// installed data, else the current folder.
static std::string ShowDataFolder()
{
    std::string data = showOptions.dataFolder.empty() ? InstalledDataFolder() : showOptions.dataFolder;
    if (!data.empty())
        return data;
    char here[4096];
    return getcwd(here, sizeof here) ? here : ".";
}

static std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
static std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// The save row: the bar and Cancel while it runs; then the file's name and Open folder, or why not.
static void ShowSaving(bool running)
{
    ControlShow(CONTROL_PROGRESS, running);
    ControlShow(CONTROL_CANCEL, running);
    ControlShow(CONTROL_SAVED, !running);
    ControlShow(CONTROL_OPEN_FOLDER, 0);
    ControlEnable(CONTROL_SAVE, !running && composedOk && saveProblem.empty());
}

static void HangUpAsTerm(int) { kill(getpid(), SIGTERM); }

bool RunComposeLauncher()
{
    // A hang-up (the terminal closed) ends the launcher as SIGTERM does, so a save in
    // progress is cancelled rather than left to its renderer.
    struct sigaction hangup = {};
    hangup.sa_handler = HangUpAsTerm;
    sigemptyset(&hangup.sa_mask);
    sigaction(SIGHUP, &hangup, nullptr);
    VideoSave save;
    std::string savedPath;
    int lastControl = 0;
    for (;;) {
        int event = save.Running() ? WindowWaitEventFor(SAVE_POLL_MS) : WindowWaitEvent();
        if (save.Running()) {
            int outcome = save.Poll();
            ControlSetProgress(CONTROL_PROGRESS, save.permille);
            if (outcome != 0) {
                ShowSaving(false);
                if (outcome > 0) {
                    savedPath = save.path;
                    ControlSetText(CONTROL_SAVED, ("Saved " + BaseName(savedPath)).c_str());
                    ControlShow(CONTROL_OPEN_FOLDER, 1);
                    ControlFocus(CONTROL_OPEN_FOLDER);
                } else {
                    ControlSetText(CONTROL_SAVED, save.failure.c_str());
                }
            }
        }
        if (event == EVENT_CLOSE) {
            save.Cancel();                // closing the launcher leaves no half-made video
            return false;
        }
        if (event != EVENT_CONTROL)
            continue;
        lastControl = WindowEventControl();
        switch (lastControl) {
        case CONTROL_START:
            if (!composedOk)
                break;
            // A video being made goes on by itself and is finished while the show plays.
            {
                std::string why;
                if (!WriteGreetingFile(ControlText(CONTROL_GREETING), &why)) {
                    // Said where it will be seen when the show ends; the show plays all the same.
                    std::fprintf(stderr, "nivaflare: the greeting was not kept: %s\n", why.c_str());
                    ControlSetText(CONTROL_SAVED, ("Greeting not kept: " + why).c_str());
                    ControlShow(CONTROL_SAVED, 1);
                }
            }
            greetingPatterns = composed;
            return true;
        case CONTROL_GREETING:
            UpdatePreview();
            if (!save.Running())
                ControlEnable(CONTROL_SAVE, composedOk && saveProblem.empty());
            break;
        case CONTROL_SAVE:
            if (save.Running() || !composedOk || !saveProblem.empty())
                break;
            ControlSetProgress(CONTROL_PROGRESS, 0);
            ShowSaving(true);
            ControlFocus(CONTROL_CANCEL);
            if (!save.Start(ControlText(CONTROL_GREETING), ShowDataFolder(), ComingYear(greetingDate))) {
                ShowSaving(false);
                ControlSetText(CONTROL_SAVED, save.failure.c_str());
            }
            break;
        case CONTROL_SAVE_CARD: {
            if (!composedOk)
                break;
            std::string path, why;
            if (!save.Running())
                ShowSaving(false);
            if (SaveGreetingCard(DocumentsFolder(), ComingYear(greetingDate), composed, showOptions.greeting.midnight,
                                 &path, &why)) {
                ControlSetText(CONTROL_SAVED, ("Saved " + BaseName(path)).c_str());
                if (saveProblem.empty() && !save.Running()) {
                    savedPath = path;
                    ControlShow(CONTROL_OPEN_FOLDER, 1);
                }
            } else {
                ControlSetText(CONTROL_SAVED, why.c_str());
            }
            break;
        }
        case CONTROL_CANCEL:
            save.Cancel();
            ShowSaving(false);
            ControlSetText(CONTROL_SAVED, "Cancelled; nothing saved");
            ControlFocus(CONTROL_SAVE);
            break;
        case CONTROL_OPEN_FOLDER:
            if (!savedPath.empty())
                OpenFolder(FolderOf(savedPath));
            break;
        default: break;
        }
    }
}
