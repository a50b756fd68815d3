// sound.cpp -- the sound operations: the service's start and end (through the back end),
// and whole-file Ogg Vorbis decoding with Tremor into a slot's 16-bit PCM, more than two
// channels mixed down to stereo; the voices themselves are the mixer's (mixer.cpp).
#include "kit/sound.h"
#include "kit/internal/backend.h"
#include "kit/internal/mixer.h"
#include "kit/internal/trace.h"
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
#define SOUND_MAX_CHANNELS 255            // what a Vorbis header can say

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

// A whole stream ends with a page flagged end-of-stream. libogg walks the pages and
// checks each one's CRC, skipping what is not a page: a cut-off file ends before its
// last page and is refused (Tremor would decode its first part quietly), while bytes
// after the last page (a tag, padding) are left alone as any player leaves them.
bool EndsWithEndOfStreamPage(const std::vector<unsigned char>& d)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool endSeen = false;
    char* buffer = ogg_sync_buffer(&sync, (long)d.size());
    if (buffer) {
        std::memcpy(buffer, d.data(), d.size());
        ogg_sync_wrote(&sync, (long)d.size());
        ogg_page page;
        for (long got; (got = ogg_sync_pageseek(&sync, &page)) != 0;)
            if (got > 0)
                endSeen = ogg_page_eos(&page) != 0;   // only the last page's flag counts
    }
    ogg_sync_clear(&sync);
    return endSeen;
}

// Stereo weights (in thousandths) of each channel in the Vorbis channel order for 1 to
// 8 channels: front left, centre, front right, then the surrounds, the LFE last. The
// centre and the surrounds go to both or their own side at -3 dB, the LFE is left out
// (ITU style); each side is then scaled by its total weight, so no mix can clip.
struct ChannelWeight {
    int left, right;
};
#define W_FULL 1000
#define W_HALF 707                        // -3 dB
const ChannelWeight channelWeights[9][8] = {
    {},
    {{W_FULL, W_FULL}},
    {{W_FULL, 0}, {0, W_FULL}},
    {{W_FULL, 0}, {W_HALF, W_HALF}, {0, W_FULL}},                                    // L C R
    {{W_FULL, 0}, {0, W_FULL}, {W_HALF, 0}, {0, W_HALF}},                            // FL FR RL RR
    {{W_FULL, 0}, {W_HALF, W_HALF}, {0, W_FULL}, {W_HALF, 0}, {0, W_HALF}},          // FL C FR RL RR
    {{W_FULL, 0}, {W_HALF, W_HALF}, {0, W_FULL}, {W_HALF, 0}, {0, W_HALF}, {0, 0}},  // ... LFE
    {{W_FULL, 0}, {W_HALF, W_HALF}, {0, W_FULL}, {W_HALF, 0}, {0, W_HALF},           // FL C FR SL SR
     {W_HALF, W_HALF}, {0, 0}},                                                      // RC LFE
    {{W_FULL, 0}, {W_HALF, W_HALF}, {0, W_FULL}, {W_HALF, 0}, {0, W_HALF},           // FL C FR SL SR
     {W_HALF, 0}, {0, W_HALF}, {0, 0}},                                              // RL RR LFE
};

int16_t MixDown(const int16_t* frame, int channels, bool right)
{
    long sum = 0, total = 0;
    for (int c = 0; c < channels; c++) {
        // Past eight channels the order is the encoder's own: every channel counts alike.
        int w = channels > 8 ? W_FULL : right ? channelWeights[channels][c].right : channelWeights[channels][c].left;
        sum += (long)w * frame[c];
        total += w;
    }
    long half = sum >= 0 ? total / 2 : -(total / 2);
    return (int16_t)((sum + half) / total);
}

// Appends one block of decoded frames: mono stays mono, stereo stays stereo sample for
// sample, more channels are mixed down to stereo.
void AppendFrames(std::vector<int16_t>* pcm, const int16_t* in, size_t frames, int inChannels)
{
    for (size_t i = 0; i < frames; i++) {
        const int16_t* f = in + i * (size_t)inChannels;
        if (inChannels <= 2) {
            pcm->insert(pcm->end(), f, f + inChannels);
        } else {
            pcm->push_back(MixDown(f, inChannels, false));
            pcm->push_back(MixDown(f, inChannels, true));
        }
    }
}

// A chained file whose links differ in rate or channel count is refused: a slot plays
// at one rate, so such a link would come out too fast or too slow. Links that agree
// play one after the other.
bool LinksAgree(OggVorbis_File* vf)
{
    vorbis_info* first = ov_info(vf, 0);
    for (long link = 1; link < ov_streams(vf); link++) {
        vorbis_info* info = ov_info(vf, (int)link);
        if (!first || !info || info->rate != first->rate || info->channels != first->channels)
            return false;
    }
    return first != nullptr;
}

bool DecodeVorbis(const std::vector<unsigned char>& bytes, std::vector<int16_t>* pcm, int* channels, int* rate)
{
    if (bytes.size() < OGG_PAGE_HEADER || !EndsWithEndOfStreamPage(bytes))
        return false;
    MemoryFile file{bytes.data(), bytes.size(), 0};
    ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return false;
    bool ok = false;
    vorbis_info* info = ov_info(&vf, 0);
    if (info && info->channels >= 1 && info->channels <= SOUND_MAX_CHANNELS && info->rate > 0 &&
        info->rate <= SOUND_RATE_LIMIT && LinksAgree(&vf) && (ov_streams(&vf) == 1 || ov_raw_seek(&vf, 0) == 0)) {
        // (Tremor's scan of a chained file leaves it at the last link: back to the first.)
        *channels = info->channels >= 2 ? 2 : 1;
        *rate = (int)info->rate;
        const int inChannels = info->channels;
        const size_t maxFrames = std::min((size_t)SOUND_MAX_SECONDS * (size_t)info->rate, (size_t)SOUND_MAX_FRAMES);
        // The claimed length comes from the last page's granule and may be anything.
        ogg_int64_t claimed = ov_pcm_total(&vf, -1);
        if (claimed > 0)
            pcm->reserve((size_t)std::min<ogg_int64_t>(claimed, SOUND_RESERVE_FRAMES) * (size_t)*channels);
        std::vector<int16_t> block(4096 * (size_t)inChannels);
        ok = true;
        for (int blocks = 0;; blocks++) {
            int link = 0;
            long got = ov_read(&vf, reinterpret_cast<char*>(block.data()), (int)(block.size() * sizeof(int16_t)), &link);
            if (got == 0)
                break;
            vorbis_info* linkInfo = ov_info(&vf, link);
            if (got < 0 || !linkInfo || linkInfo->channels != inChannels || linkInfo->rate != info->rate) {
                ok = false;
                break;
            }
            size_t frames = (size_t)got / (sizeof(int16_t) * (size_t)inChannels);
            AppendFrames(pcm, block.data(), frames, inChannels);
            if (pcm->size() / (size_t)*channels > maxFrames) {
                ok = false;
                break;
            }
            if (blocks % 64 == 63)
                kit::KeepEventsFlowing();         // a long recording must not freeze the windows
        }
        ok = ok && !pcm->empty();
    }
    ov_clear(&vf);
    return ok;
}

} // namespace

namespace kit {

void SoundShutdown()
{
    Backend().soundStop();
    VoicesClear();
}

} // namespace kit

// ---- Public operations ----

int SoundInit()
{
    KIT_TRACE("SoundInit");
    return kit::Backend().serviceStart(kit::SERVICE_SOUND) ? 1 : 0;
}

int SoundLoadFile(int n, const char* path)
{
    KIT_TRACE("SoundLoadFile", n, path);
    if (n < 0)
        return 0;
    std::vector<unsigned char> bytes;
    std::vector<int16_t> pcm;
    int channels = 0, rate = 0;
    if (kit::ReadRegularFile(path, SOUND_FILE_MAX_BYTES, &bytes) && DecodeVorbis(bytes, &pcm, &channels, &rate) &&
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
