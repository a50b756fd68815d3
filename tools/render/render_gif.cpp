// render_gif.cpp -- the GIF: the lossless frames, the palette passes, the size limit.
#include "render_gif.h"
#include "render_atomic.h"
#include "render_formats.h"
#include "render_signals.h"
#include "kit/png_write.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The widths tried, largest first: the show's own, then steps of about a fifth.
static const int GIF_WIDTHS[] = {800, 640, 512, 400, 320, 256, 200, 160};

// Prepares both ends of the work: a hidden GIF beside the target, which reserves a name for the
// palette passes, and an ffmpeg that packs raw frames from its input into the unnamed file behind
// framesFd. A failure after the hidden file exists goes through Abandon, which removes it.
bool GifEncoder::Start(const std::string& gifPath, int from, int to, int fps, long long limitBytes)
{
    finalPath = gifPath;
    first = from;
    last = to;
    rate = fps;
    limit = limitBytes;
    size_t slash = gifPath.find_last_of('/');
    std::string dir = gifPath.substr(0, slash + 1), base = gifPath.substr(slash + 1);
    // The 4 is the length of ".gif", so "/a/loop.gif" becomes "/a/.loop-XXXXXX.gif". The name must
    // already have passed the ending check, or the subtraction could wrap.
    std::string name = dir + "." + base.substr(0, base.size() - 4) + "-XXXXXX.gif";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int fd = mkostemps(buf.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        failure = "cannot write the GIF into " + (dir.empty() ? std::string("/") : dir) + ": " + std::strerror(errno);
        return false;
    }
    // mkostemps creates the file for its owner alone. The umask can be read only by setting it, so
    // it is put back at once; with 022 the file gets mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    tempPath = buf.data();
    if ((framesFd = OpenTemporaryFile(&failure)) < 0) {
        Abandon();
        return false;
    }
    // Lossless RGB, the quickest x264 can: the palette passes read it as often as they need.
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                                     "-pix_fmt", "bgr24", "-s", "800x600", "-r", std::to_string(rate), "-i",
                                     "pipe:0", "-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0",
                                     "-f", "matroska", "/proc/self/fd/1"};
    if (!encoder.Start(args, {}, framesFd, &feedFd, &failure)) {
        Abandon();
        return false;
    }
    return true;
}

bool GifEncoder::Frame(int pass, const uint16_t* pixels, int w, int h)
{
    // Passes outside the stretch or thinned out count as success. The index starts at the
    // stretch's first pass, which is thus always kept; at 25 frames a second, every third pass
    // follows.
    if (pass < first || pass > last || !VideoKeepsFrame(pass - first, rate))
        return true;
    if (feedFd < 0)
        return false;
    // An 800 by 600 frame takes 1,440,000 bytes. The size must match the one given to ffmpeg in
    // Start, because raw video carries no frame boundaries.
    frame.resize((size_t)w * h * 3);
    kit::Widen565RowsBgr(pixels, (size_t)w * h, frame.data());
    const uint8_t* bytes = frame.data();
    size_t left = frame.size();
    while (left > 0) {
        ssize_t n = write(feedFd, bytes, left);
        // A pipe may take part of a frame, so the loop goes on from where it stopped. An
        // interruption is retried unless a stop signal caused it.
        if (n < 0 && errno == EINTR && !StopSignal())
            continue;
        if (n <= 0) {
            // Closed before the wait: an ffmpeg still alive would otherwise wait for more input
            // while this side waits for it.
            close(feedFd);
            feedFd = -1;
            std::string why;
            encoder.Wait("the frames of " + finalPath, &why);
            // The reason stays empty when ffmpeg exited with 0 before taking all the frames, so a
            // general one is used.
            failure = why.empty() ? "ffmpeg stopped taking the frames of " + finalPath : why;
            return false;
        }
        bytes += n;
        left -= (size_t)n;
    }
    return true;
}

bool GifEncoder::Finish()
{
    if (feedFd >= 0) {
        // The end of input is what tells ffmpeg to complete the frames file; without it the wait
        // below would not end.
        close(feedFd);
        feedFd = -1;
    }
    if (!encoder.Wait("the frames of " + finalPath + " (in " + TemporaryFolder() + ")", &failure)) {
        Abandon();
        return false;
    }
    struct stat st;
    // Each width is made afresh from the lossless frames, not from the previous GIF, and the first
    // that fits wins. With a limit of 10,000,000 bytes, 14 million at 800 wide is rejected and 9
    // million at 640 is kept.
    for (int w : GIF_WIDTHS) {
        // One palette for the whole stretch, from the pixels that change; each frame then
        // stores only the rectangle that changed, which keeps a night sky small.
        std::string filter = "scale=" + std::to_string(w) +
                             ":-2:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];"
                             "[b][p]paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle";
        FfmpegChild pass;
        if (!pass.Start({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", FfmpegChild::HandedName(0),
                         "-filter_complex", filter, "-loop", "0", "-f", "gif", tempPath},
                        {framesFd}, -1, nullptr, &failure) ||
            !pass.Wait(finalPath, &failure)) {
            Abandon();
            return false;
        }
        if (stat(tempPath.c_str(), &st) != 0) {
            failure = "cannot read back " + tempPath + ": " + std::strerror(errno);
            Abandon();
            return false;
        }
        if (st.st_size <= limit) {
            // RenameNoReplace may change finalPath to a numbered name, which WrittenPath then
            // reports.
            if (noReplace ? !RenameNoReplace(tempPath, &finalPath) : rename(tempPath.c_str(), finalPath.c_str()) != 0) {
                failure = "cannot name the GIF " + finalPath + ": " + std::strerror(errno);
                Abandon();
                return false;
            }
            // The hidden name is gone after the rename; clearing it leaves Abandon to close the
            // frames file without trying to remove anything.
            tempPath.clear();
            width = w;
            Abandon();
            return true;
        }
    }
    failure = "the GIF of frames " + std::to_string(first) + "-" + std::to_string(last) + " does not fit in " +
              std::to_string(limit / 1000000) + " MB even " + std::to_string(GIF_WIDTHS[sizeof GIF_WIDTHS / sizeof GIF_WIDTHS[0] - 1]) +
              " pixels wide; choose a shorter stretch (--from, --to) or a larger --gif-limit";
    Abandon();
    return false;
}

// Each part is reset once released, so repeated calls, including the destructor's, do nothing
// more. The encoder is stopped before its frames file is closed.
void GifEncoder::Abandon()
{
    if (feedFd >= 0) {
        close(feedFd);
        feedFd = -1;
    }
    encoder.Kill();
    if (framesFd >= 0) {
        close(framesFd);
        framesFd = -1;
    }
    if (!tempPath.empty()) {
        unlink(tempPath.c_str());
        tempPath.clear();
    }
}

GifEncoder::~GifEncoder() { Abandon(); }
