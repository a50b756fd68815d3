// compose.cpp -- the greeting field, its preview, and Save video, in the launcher.
#include "show/compose.h"
#include "show/greeting_card.h"
#include "show/state.h"
#include "common/greeting_patterns.h"
#include "common/program_path.h"
#include "effects/burst_patterns.h"
#include "kit/kit.h"
#include "show/greeting.h"
#include "show/data_folder.h"
#include "show/greeting_options.h"
#include "show/options.h"
#include "show/save_video.h"
#include <cerrno>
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

static std::string ReadGreetingFile()
{
    std::ifstream in(UserGreetingFile(), std::ios::binary);
    if (!in)
        return "";
    std::ostringstream all;
    all << in.rdbuf();
    std::string text;
    for (const std::string& phrase : SplitPhrases(all.str(), '\n'))
        text += (text.empty() ? "" : " | ") + phrase;
    return text;
}

// The field's phrases, one a line; an empty field removes the file, so the show's own
// words come back the next time too.
static void WriteGreetingFile(const std::string& text)
{
    std::string path = UserGreetingFile();
    std::vector<std::string> phrases = SplitPhrases(text, '|');
    if (phrases.empty()) {
        unlink(path.c_str());
        return;
    }
    for (size_t at = 1; at < path.size(); at++)
        if (path[at] == '/')
            mkdir(path.substr(0, at).c_str(), 0755);
    std::string tmp = path + ".new";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (const std::string& phrase : phrases)
            out << phrase << "\n";
        if (!out.flush()) {
            unlink(tmp.c_str());
            return;
        }
    }
    if (rename(tmp.c_str(), path.c_str()) != 0)
        unlink(tmp.c_str());
}

static std::vector<CellPicture> composed;   // the field's greeting, once it can be drawn
static bool composedOk = true;
static std::string saveProblem;             // why no video can be saved, "" when one can

// The reason a greeting cannot be drawn, short enough for the preview's place: the phrase
// by its number rather than quoted whole.
static std::string ShortReason(const std::string& text, const std::string& why)
{
    std::vector<std::string> phrases = SplitPhrases(text, '|');
    int year = ComingYear(DateNow());
    for (size_t k = 0; k < phrases.size() && k < GREETING_MAX_PHRASES; k++) {
        CellPicture unused;
        std::string problem;
        if (MakeGreetingPattern(ExpandYear(phrases[k], year), (int)k, &unused, &problem)) {
            continue;
        }
        std::string n = "Phrase " + std::to_string(k + 1);
        size_t code = problem.find("U+");
        if (code != std::string::npos)
            return n + " has a character no installed font has (" + problem.substr(code, problem.find(' ', code) - code) + ")";
        return n + " is too long for a burst, even in two lines: shorten it";
    }
    return why;
}

// The preview of the first phrase, or the reason a phrase cannot be drawn; START and Save
// video only while the greeting can be shown.
static void UpdatePreview()
{
    std::string text = ControlText(CONTROL_GREETING);
    std::string why;
    composed.clear();
    if (SplitPhrases(text, '|').empty()) {
        composedOk = true;
        why = "Empty: the show's own words";
    } else {
        composedOk = MakeGreeting(text, '|', "The greeting", DateNow(), &composed, &why);
        if (!composedOk)
            why = ShortReason(text, why);
    }
    bool preview = composedOk && !composed.empty();
    if (preview) {
        const CellPicture& first = composed[0];
        std::vector<uint8_t> rgb((size_t)PATTERN_COLUMNS * PATTERN_ROWS * 3);
        for (size_t i = 0; i < rgb.size(); i += 3)
            for (int k = 0; k < 3; k++)
                rgb[i + k] = SKY_RGB[k];
        int left = (PATTERN_COLUMNS - first.width) / 2, top = (PATTERN_ROWS - first.height) / 2;
        for (int y = 0; y < first.height; y++)
            for (int x = 0; x < first.width; x++)
                if (int cell = first.cells[(size_t)y * first.width + x])
                    SparkRgb(cell, &rgb[((size_t)(top + y) * PATTERN_COLUMNS + left + x) * 3]);
        ControlSetPicture(CONTROL_PREVIEW, rgb.data(), PATTERN_COLUMNS, PATTERN_ROWS);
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
    ControlAddLabel(CONTROL_GREETING_TAG, 0, top, 180, 16, "Your greeting", CONTROL_LABEL_CENTRED);
    ControlAddEdit(CONTROL_GREETING, 8, top + 18, 164, 20, ReadGreetingFile().c_str());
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
    ControlEnable(CONTROL_SAVE, !running && composedOk);
}

bool RunComposeLauncher()
{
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
            WriteGreetingFile(ControlText(CONTROL_GREETING));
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
            if (!save.Start(ControlText(CONTROL_GREETING), ShowDataFolder(), ComingYear(DateNow()))) {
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
            if (SaveGreetingCard(DocumentsFolder(), ComingYear(DateNow()), composed, showOptions.greeting.midnight,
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
