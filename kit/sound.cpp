// sound.cpp -- the sound operations: the device's start and end, and whole-file Ogg Vorbis
// decoding with Tremor into a slot's 16-bit PCM.
#include "kit/sound.h"
#include "kit/internal.h"
#include "kit/mixer.h"
#include "kit/trace.h"
#include <tremor/ivorbisfile.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#define SOUND_FILE_MAX_BYTES (64u << 20)  // larger files are refused
#define SOUND_MAX_SECONDS 600             // longer recordings are refused
#define SOUND_RATE_LIMIT 384000           // Hz; a stream claiming more is not a recording
#define SOUND_MAX_FRAMES (SOUND_MAX_SECONDS * 96000)  // at most about 230 MB of stereo samples
#define SOUND_RESERVE_FRAMES (8 << 20)    // what a stream's claimed length may reserve at once
#define OGG_PAGE_HEADER 27                // bytes before a page's segment table
#define OGG_FLAG_EOS 0x04

namespace {

struct MemoryFile {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

size_t MemRead(void* out, size_t size, size_t count, void* source)
{
    MemoryFile* f = static_cast<MemoryFile*>(source);
    if (size == 0)
        return 0;
    size_t items = std::min(count, (f->size - f->pos) / size);
    std::memcpy(out, f->data + f->pos, items * size);
    f->pos += items * size;
    return items;
}

int MemSeek(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile* f = static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t)f->pos : (ogg_int64_t)f->size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    ogg_int64_t to = base + offset;
    if (to < 0 || to > (ogg_int64_t)f->size)
        return -1;
    f->pos = (size_t)to;
    return 0;
}

long MemTell(void* source) { return (long)static_cast<MemoryFile*>(source)->pos; }

// A whole stream ends with a complete page flagged end-of-stream that reaches exactly the
// file's end; a cut-off file does not, although Tremor would decode its first part quietly.
bool EndsWithCompleteLastPage(const std::vector<unsigned char>& d)
{
    const size_t maxPage = OGG_PAGE_HEADER + 255 + 255 * 255;
    size_t lowest = d.size() > maxPage ? d.size() - maxPage : 0;
    for (size_t at = d.size() >= OGG_PAGE_HEADER ? d.size() - OGG_PAGE_HEADER : 0;; at--) {
        if (std::memcmp(&d[at], "OggS", 4) == 0 && at + OGG_PAGE_HEADER <= d.size()) {
            size_t segments = d[at + 26];
            if (at + OGG_PAGE_HEADER + segments <= d.size()) {
                size_t body = 0;
                for (size_t i = 0; i < segments; i++)
                    body += d[at + OGG_PAGE_HEADER + i];
                if (at + OGG_PAGE_HEADER + segments + body == d.size())
                    return (d[at + 5] & OGG_FLAG_EOS) != 0;
            }
        }
        if (at == lowest)
            return false;
    }
}

// Appends one block of decoded frames as `outChannels` channels (1 or 2), mixing a
// stream's extra channels away or doubling a mono link.
void AppendFrames(std::vector<int16_t>* pcm, const int16_t* in, size_t frames, int inChannels, int outChannels)
{
    for (size_t i = 0; i < frames; i++) {
        const int16_t* f = in + i * (size_t)inChannels;
        if (outChannels == 1) {
            pcm->push_back(f[0]);
        } else {
            pcm->push_back(f[0]);
            pcm->push_back(inChannels >= 2 ? f[1] : f[0]);
        }
    }
}

bool DecodeVorbis(const std::vector<unsigned char>& bytes, std::vector<int16_t>* pcm, int* channels, int* rate)
{
    if (bytes.size() < OGG_PAGE_HEADER || !EndsWithCompleteLastPage(bytes))
        return false;
    MemoryFile file{bytes.data(), bytes.size(), 0};
    ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return false;
    bool ok = false;
    vorbis_info* info = ov_info(&vf, -1);
    if (info && info->channels >= 1 && info->rate > 0 && info->rate <= SOUND_RATE_LIMIT) {
        *channels = info->channels >= 2 ? 2 : 1;
        *rate = (int)info->rate;
        const size_t maxFrames = std::min((size_t)SOUND_MAX_SECONDS * (size_t)info->rate, (size_t)SOUND_MAX_FRAMES);
        // The claimed length comes from the last page's granule and may be anything.
        ogg_int64_t claimed = ov_pcm_total(&vf, -1);
        if (claimed > 0)
            pcm->reserve((size_t)std::min<ogg_int64_t>(claimed, SOUND_RESERVE_FRAMES) * (size_t)*channels);
        int16_t block[4096 * 2];
        ok = true;
        for (;;) {
            int link = 0;
            long got = ov_read(&vf, reinterpret_cast<char*>(block), (int)sizeof block, &link);
            if (got == 0)
                break;
            vorbis_info* linkInfo = ov_info(&vf, link);
            if (got < 0 || !linkInfo || linkInfo->channels < 1) {
                ok = false;
                break;
            }
            size_t frames = (size_t)got / (sizeof(int16_t) * (size_t)linkInfo->channels);
            AppendFrames(pcm, block, frames, linkInfo->channels, *channels);
            if (pcm->size() / (size_t)*channels > maxFrames) {
                ok = false;
                break;
            }
        }
        ok = ok && !pcm->empty();
    }
    ov_clear(&vf);
    return ok;
}

} // namespace

namespace kit {

bool ReadAudioFile(const char* path, size_t maxBytes, std::vector<unsigned char>* out)
{
    if (!path)
        return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    out->clear();
    unsigned char buf[65536];
    size_t got;
    bool ok = true;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (out->size() + got > maxBytes) {
            ok = false;
            break;
        }
        out->insert(out->end(), buf, buf + got);
    }
    if (std::ferror(f))
        ok = false;
    std::fclose(f);
    return ok && !out->empty();
}

void SoundShutdown()
{
    AudioDeviceClose();
    VoicesClear();
}

} // namespace kit

// ---- Public operations ----

int SoundInit()
{
    KIT_TRACE("SoundInit");
    if (kit::OffscreenActive())
        return kit::Failing(kit::FAIL_SOUND_INIT) ? 0 : 1;   // MixRender is pulled by each present
    return kit::AudioDeviceOrSilence() ? 1 : 0;
}

int SoundLoadFile(int n, const char* path)
{
    KIT_TRACE("SoundLoadFile", n, path);
    if (n < 0)
        return 0;
    std::vector<unsigned char> bytes;
    std::vector<int16_t> pcm;
    int channels = 0, rate = 0;
    if (kit::ReadAudioFile(path, SOUND_FILE_MAX_BYTES, &bytes) && DecodeVorbis(bytes, &pcm, &channels, &rate) &&
        kit::SoundSetPcm(n, std::move(pcm), channels, rate))
        return 1;
    kit::SoundClearSlot(n);
    return 0;
}

void SoundPlay(int n)
{
    KIT_TRACE("SoundPlay", n);
    kit::VoicePlay(n);
}

void SoundStop(int n)
{
    KIT_TRACE("SoundStop", n);
    kit::VoiceStop(n);
}

void SoundSetFrequency(int n, int hz)
{
    KIT_TRACE("SoundSetFrequency", n, hz);
    kit::VoiceSetRate(n, hz);
}

void SoundSetPan(int n, int pan)
{
    KIT_TRACE("SoundSetPan", n, pan);
    kit::VoiceSetPan(n, pan);
}
