// music.cpp -- the music slots: tracker modules loaded whole by libopenmpt, one of them
// rendered into the mix, repeating forever.
#include "kit/music.h"
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/mixer.h"
#include "kit/internal/trace.h"
#include <libopenmpt/libopenmpt.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#define MUSIC_FILE_MAX_BYTES (64u << 20)  // larger files are refused
#define MUSIC_REPEAT_FOREVER -1
#define XM_HEADER_FIXED 80              // bytes up to the order table
#define XM_INSTRUMENT_HEADER_MIN 29     // size, name, type, sample count
#define XM_SAMPLE_HEADER 40             // each sample's header, whatever the instrument claims

using kit::groups;

namespace {

uint32_t ReadLe(const std::vector<unsigned char>& d, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | d[at + (size_t)i];
    return v;
}

// libopenmpt loads a cut-off module quietly, with whatever patterns and samples it still
// finds, and warns of nothing. For XM files (the show's format) we walk the headers and
// sample lengths ourselves and refuse a file that ends before its last sample does.
bool XmReachesItsEnd(const std::vector<unsigned char>& d)
{
    static const char magic[] = "Extended Module: ";
    const size_t magicLength = sizeof magic - 1;
    if (d.size() < magicLength || std::memcmp(d.data(), magic, magicLength) != 0)
        return true;                      // another format: libopenmpt's word stands
    size_t at = 60;
    auto has = [&](size_t bytes) { return at + bytes <= d.size(); };
    if (d.size() < XM_HEADER_FIXED)
        return false;
    uint32_t version = ReadLe(d, 58, 2);
    uint32_t patterns = ReadLe(d, 70, 2), instruments = ReadLe(d, 72, 2);
    at += ReadLe(d, 60, 4);
    for (uint32_t p = 0; p < patterns; p++) {
        if (!has(9))
            return false;
        size_t packedAt = version == 0x0102 ? 6 : 7;   // the oldest version had one-byte row counts
        at += (size_t)ReadLe(d, at, 4) + ReadLe(d, at + packedAt, 2);
    }
    for (uint32_t i = 0; i < instruments; i++) {
        if (!has(4))
            return false;
        size_t headerSize = ReadLe(d, at, 4);
        uint32_t samples = 0;
        if (headerSize >= XM_INSTRUMENT_HEADER_MIN) {
            if (!has(XM_INSTRUMENT_HEADER_MIN))
                return false;
            samples = ReadLe(d, at + 27, 2);
        }
        at += headerSize;
        uint64_t data = 0;
        for (uint32_t s = 0; s < samples; s++) {
            if (!has(18))
                return false;
            uint32_t length = ReadLe(d, at, 4);
            bool adpcm = d[at + 17] == 0xAD;           // 4-bit packed, a 16-byte table first
            data += adpcm ? (length + 1) / 2 + 16 : length;
            at += XM_SAMPLE_HEADER;
        }
        if (data > d.size())
            return false;
        at += (size_t)data;
    }
    return at <= d.size();
}

openmpt_module* LoadModule(const std::vector<unsigned char>& bytes)
{
    if (!XmReachesItsEnd(bytes))
        return nullptr;
    int error = 0;
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                             nullptr, openmpt_error_func_ignore, nullptr, &error,
                                                             nullptr, nullptr);
    // The same samples on every run, for the offscreen renders: no dither. What this
    // cannot hold steady is the player's own randomness: libopenmpt seeds each module's
    // generator from the system's random device and offers no way to fix it (no ctl, no
    // seed call, up to 0.7). Modules that use it sound a little different on each run:
    // IT and MPTM instruments with random volume, panning, cutoff or resonance swing,
    // and the random waveform of vibrato, tremolo and panbrello in IT-style playback.
    // XM, MOD and S3M modules (the show's soundtrack is XM) take their "random"
    // waveform from a fixed table and play the same every time.
    if (mod)
        openmpt_module_ctl_set_integer(mod, "dither", 0);
    return mod;
}

} // namespace

namespace kit {

bool MusicRender(int16_t* stereo, int frames)
{
    if (!groups.music.playing)
        return false;
    size_t got = openmpt_module_read_interleaved_stereo(groups.music.playing, MIX_RATE, (size_t)frames, stereo);
    for (size_t i = 2 * got; i < 2 * (size_t)frames; i++)
        stereo[i] = 0;                    // only if the module stopped, which repeat -1 prevents
    return true;
}

void MusicShutdown()
{
    std::map<int, openmpt_module*> old;
    {
        AudioLock lock;
        groups.music.playing = nullptr;
        old.swap(groups.music.modules);
    }
    for (auto& entry : old)
        openmpt_module_destroy(entry.second);
}

} // namespace kit

// ---- Public operations ----

int MusicInit()
{
    KIT_TRACE("MusicInit");
    return 1;                             // libopenmpt needs nothing opened; the mix goes out with the sounds
}

int MusicLoadFile(int n, const char* path)
{
    KIT_TRACE("MusicLoadFile", n, path);
    if (n < 0)
        return 0;
    std::vector<unsigned char> bytes;
    bool read = kit::ReadRegularFile(path, MUSIC_FILE_MAX_BYTES, &bytes);
    openmpt_module* mod = read ? LoadModule(bytes) : nullptr;
    if (read && !mod)
        kit::WarnSkippedDataFile(path, "not a module that plays");
    openmpt_module* old = nullptr;
    {
        kit::AudioLock lock;
        auto it = groups.music.modules.find(n);
        if (it != groups.music.modules.end()) {
            old = it->second;
            if (groups.music.playing == old)
                groups.music.playing = nullptr; // a reloaded slot waits for its own MusicPlay
            groups.music.modules.erase(it);
        }
        if (mod)
            groups.music.modules[n] = mod;
    }
    if (old)
        openmpt_module_destroy(old);
    return mod ? 1 : 0;
}

void MusicPlay(int n)
{
    KIT_TRACE("MusicPlay", n);
    kit::AudioLock lock;
    auto it = groups.music.modules.find(n);
    if (it == groups.music.modules.end())
        return;
    openmpt_module_set_repeat_count(it->second, MUSIC_REPEAT_FOREVER);
    openmpt_module_set_position_seconds(it->second, 0.0);
    groups.music.playing = it->second;
}
