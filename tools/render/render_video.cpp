// render_video.cpp -- the pieces of the video, forked from the show, their ffmpegs, the
// sound and the join.
#include "render_video.h"
#include "render_atomic.h"
#include "render_signals.h"
#include "common/spawn.h"
#include "common/screen.h"
#include "kit/frame_rate.h"
#include "kit/png_write.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

static int Processors()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
}

bool VideoPiecesForced(int* count, std::string* error)
{
    *count = 0;
    const char* forced = std::getenv("NIVAFLARE_VIDEO_PIECES");
    if (!forced)
        return true;
    std::string text = forced;
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(forced) < 1 || std::atoi(forced) > VIDEO_MAX_PIECES) {
        *error = "NIVAFLARE_VIDEO_PIECES takes a number of pieces from 1 to " + std::to_string(VIDEO_MAX_PIECES) +
                 ", not '" + text + "'";
        return false;
    }
    *count = std::atoi(forced);
    return true;
}

// A piece for every two processors, at most eight; a piece
// shorter than two seconds is not worth its start. NIVAFLARE_VIDEO_PIECES sets the count.
int VideoPieceCount(int frames)
{
    int n = 0;
    std::string ignored;
    if (VideoPiecesForced(&n, &ignored) && n > 0)
        return std::min(n, std::max(frames, 1));
    int count = std::max(1, std::min(8, Processors() / 2));
    return std::max(1, std::min(count, frames / 150));
}

bool VideoEncoder::Start(const std::string& videoPath, int frames, VideoKind videoKind, int rate)
{
    finalPath = videoPath;
    kind = videoKind;
    fps = rate;
    // Joined into a file with no name until it is complete: a kill at any moment leaves
    // nothing beside the target. Where the file system has no such files, a hidden name.
    if ((videoFd = OpenUnnamedBeside(videoPath)) < 0 && !UnnamedUnsupported(errno)) {
        std::string dir = videoPath.substr(0, videoPath.find_last_of('/'));
        failure = "cannot write the video into " + (dir.empty() ? "/" : dir) + ": " + std::strerror(errno);
        return false;
    }
    if (videoFd < 0) {
        int suffix = 0;
        std::string name = TempNameBeside(videoPath, &suffix);
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back('\0');
        int tempFd = mkostemps(buf.data(), suffix, O_CLOEXEC);
        if (tempFd < 0) {
            std::string dir = videoPath.substr(0, videoPath.find_last_of('/'));
            failure = "cannot write the video into " + (dir.empty() ? "/" : dir) + ": " + std::strerror(errno);
            return false;
        }
        // mkostemps makes it private; the video gets the mode any new file would.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(tempFd, 0666 & ~mask);
        close(tempFd);
        tempPath = buf.data();
    }

    int count = VideoPieceCount(frames);
    // x264 gains little from threads beyond four here; fewer pieces than processors share them.
    threads = std::max(1, std::min(4, Processors() / count));
    reportBytes = sizeof(Report) * count;
    void* shared = mmap(nullptr, reportBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        failure = std::string("cannot start the video: ") + std::strerror(errno);
        Abandon();
        return false;
    }
    reports = static_cast<Report*>(shared);
    // The sound's file too, before the show: a TMPDIR that cannot take it fails now.
    if ((audioFd = OpenTemporaryFile(&failure)) < 0) {
        Abandon();
        return false;
    }
    pieces.resize(count);
    for (int k = 0; k < count; k++) {
        pieces[k].first = (int)((long long)frames * k / count);
        if ((pieces[k].fd = OpenTemporaryFile(&failure)) < 0) {
            Abandon();
            return false;
        }
    }
    return true;
}

std::string VideoEncoder::PieceName(int index) const
{
    int last = index + 1 < (int)pieces.size() ? pieces[index + 1].first - 1 : -1;
    return "frames " + std::to_string(pieces[index].first) + "-" + (last >= 0 ? std::to_string(last) : "") +
           " of " + finalPath + " (in " + TemporaryFolder() + ")";
}

bool VideoEncoder::Frame(const uint16_t* pixels, int width, int height)
{
    if (InPiece()) {
        if (StopSignal() || feedFd < 0)
            EndPiece();
        if (!VideoKeepsFrame(frameCount, fps)) {
            reports[piece].fed++;
            if (++frameCount == pieceEnd)
                EndPiece();
            return true;
        }
        frame.resize((size_t)width * height * 3);
        kit::Widen565RowsBgr(pixels, (size_t)width * height, frame.data());
        if (!Feed(frame.data(), frame.size()))
            EndPiece();
        reports[piece].fed++;
        if (++frameCount == pieceEnd)
            EndPiece();
        return true;
    }
    if (!PollPieces())
        return false;
    for (size_t k = 0; k < pieces.size(); k++)
        if (pieces[k].first == frameCount && pieces[k].pid < 0 && !pieces[k].started) {
            if (!ForkPiece((int)k))
                return false;
            if (InPiece())
                return Frame(pixels, width, height);
            break;
        }
    frameCount++;
    return true;
}

// The frame into the pipe, without blocking: a stop signal or an ffmpeg that takes nothing
// for PIECE_STALL_SECONDS ends the piece (its ffmpeg is then killed, not waited for).
bool VideoEncoder::Feed(const uint8_t* bytes, size_t left)
{
    auto since = std::chrono::steady_clock::now();
    while (left > 0) {
        if (StopSignal())
            return false;
        ssize_t n = write(feedFd, bytes, left);
        if (n > 0) {
            bytes += n;
            left -= (size_t)n;
            since = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (std::chrono::steady_clock::now() - since > std::chrono::seconds(PIECE_STALL_SECONDS)) {
                failure = "ffmpeg took no frame of " + PieceName(piece) + " for " +
                          std::to_string(PIECE_STALL_SECONDS) + " s";
                stalled = true;
                return false;
            }
            pollfd p = {feedFd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        // EPIPE: ffmpeg has gone, and its status says why, unless it says nothing.
        failure = "ffmpeg stopped taking the frames of " + PieceName(piece);
        return false;
    }
    return true;
}

bool VideoEncoder::ForkPiece(int index)
{
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        failure = std::string("cannot start a piece of the video: ") + std::strerror(errno);
        return false;
    }
    if (pid > 0) {
        pieces[index].pid = pid;
        pieces[index].started = true;
        return true;
    }
    // The copy: it ends with the renderer, and the other pieces are the renderer's children,
    // not its own.
    TermWhenParentDies();
    if (getppid() != parent)
        _exit(1);
    piece = index;
    pieceEnd = index + 1 < (int)pieces.size() ? pieces[index + 1].first : INT_MAX;
    for (Piece& p : pieces)
        p.pid = -1;
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT), "-r", std::to_string(fps),
                                     "-i", "pipe:0"};
    std::vector<std::string> codec;
    if (kind == VIDEO_WEBM)
        // libvpx's quickest mode keeps up with the show; the file, written where it can
        // seek, gets the durations the join needs.
        codec = {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-deadline", "realtime", "-cpu-used", "8",
                 "-row-mt", "1", "-b:v", "0", "-crf", "30", "-threads", std::to_string(threads),
                 "-f", "webm", "/proc/self/fd/1"};
    else
        // A diamond search and the quickest sub-pixel pass: on the show's frames as sharp as
        // veryfast's own (PSNR within 0.1 dB), a tenth larger, a third less work.
        codec = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-crf", "20",
                 "-x264-params", "me=dia:subme=1", "-threads", std::to_string(threads),
                 "-f", "mpegts", "pipe:1"};
    args.insert(args.end(), codec.begin(), codec.end());
    if (!encoder.Start(args, {}, pieces[index].fd, &feedFd, &failure))
        EndPiece();
    fcntl(feedFd, F_SETFL, fcntl(feedFd, F_GETFL) | O_NONBLOCK);
    return true;
}

// ffmpeg tells MPEG-TS by a run of more than ten packets; a piece of a frame or two of
// black is shorter. Null packets (PID 0x1FFF), which every reader skips, make up the run.
bool VideoEncoder::PadPiece(int fd)
{
    const off_t least = 16 * 204;
    off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0)
        return false;
    unsigned char packet[188];
    std::memset(packet, 0xFF, sizeof packet);
    packet[0] = 0x47;
    packet[1] = 0x1F;
    packet[2] = 0xFF;
    packet[3] = 0x10;
    for (; size < least; size += (off_t)sizeof packet)
        if (write(fd, packet, sizeof packet) != (ssize_t)sizeof packet)
            return false;
    return true;
}

void VideoEncoder::EndPiece()
{
    std::string why = failure;
    bool ok = false;
    if (StopSignal() || stalled) {
        encoder.Kill();
    } else if (encoder.pid > 0) {
        close(feedFd);
        feedFd = -1;
        ok = encoder.Wait(PieceName(piece), &why) && failure.empty();
    }
    if (ok && kind != VIDEO_WEBM && !PadPiece(pieces[piece].fd)) {
        why = "cannot finish " + PieceName(piece) + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        std::snprintf(reports[piece].failure, sizeof reports[piece].failure, "%s", why.c_str());
    _exit(ok ? 0 : 1);
}

bool VideoEncoder::Reaped(pid_t pid, int status)
{
    for (size_t k = 0; k < pieces.size(); k++) {
        if (pieces[k].pid != pid)
            continue;
        pieces[k].pid = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        if (reports[k].failure[0])
            failure = reports[k].failure;
        else if (WIFSIGNALED(status))
            failure = "the renderer making " + PieceName((int)k) + " was killed by signal " +
                      std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
        else
            failure = "the renderer making " + PieceName((int)k) + " failed";
        return false;
    }
    return true;
}

bool VideoEncoder::PollPieces()
{
    for (Piece& p : pieces) {
        int status = 0;
        if (p.pid > 0 && waitpid(p.pid, &status, WNOHANG) == p.pid && !Reaped(p.pid, status))
            return false;
    }
    return true;
}

// A stopped piece stops its ffmpeg and exits; one that has not within five seconds is
// killed (its ffmpeg then meets the end of its input).
void VideoEncoder::StopPieces()
{
    for (Piece& p : pieces)
        if (p.pid > 0)
            kill(p.pid, SIGTERM);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (Piece& p : pieces) {
        while (p.pid > 0) {
            pid_t got = waitpid(p.pid, nullptr, WNOHANG);
            if (got == p.pid || (got < 0 && errno != EINTR)) {
                p.pid = -1;
                break;
            }
            if (std::chrono::steady_clock::now() > until)
                kill(p.pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

bool VideoEncoder::Finish(int wavFd, const std::string& wavPath)
{
    // The sound is encoded while the last pieces finish.
    std::vector<int> handed;
    std::string sound = wavPath;
    if (wavFd >= 0) {
        handed.push_back(wavFd);
        sound = FfmpegChild::HandedName(0);
    }
    handed.push_back(audioFd);
    FfmpegChild audio;
    std::string soundName = "the sound of " + finalPath + " (in " + TemporaryFolder() + ")";
    std::vector<std::string> audioArgs = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", sound};
    std::vector<std::string> audioCodec = {"-c:a", "aac", "-b:a", "192k", "-f", "ipod"};
    if (kind == VIDEO_WEBM)
        audioCodec = {"-c:a", "libopus", "-b:a", "160k", "-ar", "48000", "-f", "webm"};   // Opus runs at 48 kHz
    audioArgs.insert(audioArgs.end(), audioCodec.begin(), audioCodec.end());
    audioArgs.push_back(FfmpegChild::HandedName((int)handed.size() - 1));
    bool ok = audio.Start(audioArgs, handed, -1, nullptr, &failure);
    while (ok) {
        bool running = audio.pid > 0;
        for (const Piece& p : pieces)
            running = running || p.pid > 0;
        if (!running)
            break;
        int status = 0;
        pid_t pid = waitpid(-1, &status, whileWaiting ? WNOHANG : 0);
        if (pid == 0) {
            whileWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (pid < 0) {
            if (errno == EINTR && !StopSignal())
                continue;
            ok = false;
            if (!StopSignal())
                failure = std::string("lost the pieces of the video: ") + std::strerror(errno);
        } else if (pid == audio.pid) {
            ok = audio.Judge(status, soundName, &failure);
        } else {
            ok = Reaped(pid, status);
        }
    }
    int started = 0;
    for (const Piece& p : pieces)
        started += p.started;
    if (ok && started == 0) {
        failure = "the show presented no frames for " + finalPath;
        ok = false;
    }

    // The join: the pieces in order and the sound, both copied. No -shortest: newer
    // ffmpeg cuts the video at the sound's last packet with it and drops the last frames.
    int listFd = ok ? memfd_create("video-pieces", MFD_CLOEXEC) : -1;
    if (ok) {
        handed = {listFd, audioFd};
        std::string list = "ffconcat version 1.0\n";
        for (size_t k = 0; k < pieces.size() && pieces[k].started; k++) {
            list += "file '" + FfmpegChild::HandedName((int)handed.size()) + "'\n";
            handed.push_back(pieces[k].fd);
        }
        FfmpegChild join;
        std::vector<std::string> joinArgs = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "concat",
                                             "-safe", "0", "-i", FfmpegChild::HandedName(0), "-i",
                                             FfmpegChild::HandedName(1), "-map", "0:v", "-map", "1:a", "-c", "copy"};
        // The index first, so a player on the web or a phone starts before the file is in.
        if (kind == VIDEO_MP4)
            joinArgs.insert(joinArgs.end(), {"-movflags", "+faststart"});
        // The unnamed file is reopened through its /proc link: the same file, so ffmpeg
        // seeks back in it for the index, and reads it again to move the index first.
        // Its name has no ending to tell the kind by.
        if (videoFd >= 0) {
            const char* muxer = kind == VIDEO_WEBM ? "webm" : kind == VIDEO_MKV ? "matroska" : kind == VIDEO_MOV ? "mov" : "mp4";
            joinArgs.insert(joinArgs.end(), {"-f", muxer});
            joinArgs.push_back(FfmpegChild::HandedName((int)handed.size()));
            handed.push_back(videoFd);
        } else {
            joinArgs.push_back(tempPath);
        }
        ok = listFd >= 0 && write(listFd, list.data(), list.size()) == (ssize_t)list.size() &&
             join.Start(joinArgs, handed, -1, nullptr, &failure) && join.Wait(finalPath, &failure);
        if (listFd < 0)
            failure = std::string("cannot join the video: ") + std::strerror(errno);
    }
    if (listFd >= 0)
        close(listFd);
    struct stat written;
    if (ok && !StopSignal() &&
        ((videoFd >= 0 ? fstat(videoFd, &written) : stat(tempPath.c_str(), &written)) != 0 || written.st_size == 0)) {
        failure = "ffmpeg wrote nothing for " + finalPath;
        ok = false;
    }
    if (ok && !StopSignal()) {
        bool named = videoFd >= 0 ? NameUnnamed(videoFd, &finalPath, noReplace)
                     : noReplace  ? RenameNoReplace(tempPath, &finalPath)
                                  : rename(tempPath.c_str(), finalPath.c_str()) == 0;
        if (named)
            tempPath.clear();
        else {
            failure = "cannot name the video " + finalPath + ": " + std::strerror(errno);
            ok = false;
        }
    }
    Abandon();
    return ok && !StopSignal();
}

void VideoEncoder::Abandon()
{
    if (InPiece())
        return;
    StopPieces();
    for (Piece& p : pieces)
        if (p.fd >= 0) {
            close(p.fd);
            p.fd = -1;
        }
    if (audioFd >= 0) {
        close(audioFd);
        audioFd = -1;
    }
    if (videoFd >= 0) {
        close(videoFd);
        videoFd = -1;
    }
    if (!tempPath.empty()) {
        unlink(tempPath.c_str());
        tempPath.clear();
    }
    if (reports) {
        munmap(reports, reportBytes);
        reports = nullptr;
    }
}

long long VideoEncoder::FramesDone() const
{
    long long done = 0;
    for (size_t k = 0; reports && k < pieces.size(); k++)
        done += reports[k].fed.load();
    return done;
}

VideoEncoder::~VideoEncoder() { Abandon(); }
