// core.cpp -- the kit's mode, which chooses its back end (the desktop's or offscreen),
// the present counter, the call trace and KitShutdown.
#include "kit/internal/backend.h"
#include "kit/kit.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/trace.h"
#include <cstdio>

namespace kit {

// Keeps the kit's mode in the shared groups.mode and routes calls by it. While the mode is active,
// Backend() hands out the offscreen table, otherwise the native one, and it decides afresh on each
// call. Beginning offscreen mode restarts the present count, which stamps each trace entry with
// its frame; ending it resets the whole mode, callback included.
void OffscreenBegin(const OffscreenOptions& options)
{
    groups.mode.offscreen = options;
    groups.mode.active = true;
    groups.mode.presents = 0;
    groups.mode.tracing = (bool)options.onTrace;
}

void OffscreenEnd() { groups.mode = KitMode(); }

bool OffscreenActive() { return groups.mode.active; }

const BackendOps& Backend() { return groups.mode.active ? offscreenBackend : nativeBackend; }

// One shared bit is enough: with fail 6, asking for bit 2 gives true. Outside offscreen mode
// nothing is made to fail.
bool Failing(unsigned failBit) { return groups.mode.active && (groups.mode.offscreen.fail & failBit) != 0; }

int FrameNumber() { return groups.mode.presents; }
void CountPresent() { groups.mode.presents++; }

void Trace(const char* call, std::initializer_list<TraceArg> args)
{
    if (!groups.mode.offscreen.onTrace)
        return;
    TraceEntry entry{groups.mode.presents, call, std::vector<TraceArg>(args)};
    groups.mode.offscreen.onTrace(entry);
}

static void AppendJsonString(std::string& out, const std::string& s)
{
    out += '"';
    // Unsigned, so UTF-8 bytes from 0x80 up don't turn negative and pass for control characters;
    // they are copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}

std::string TraceEntry::Json() const
{
    std::string out = "{\"frame\": " + std::to_string(frame) + ", \"call\": ";
    AppendJsonString(out, call);
    out += ", \"args\": [";
    for (size_t i = 0; i < args.size(); i++) {
        if (i)
            out += ", ";
        if (args[i].isText)
            AppendJsonString(out, args[i].text);
        else
            out += std::to_string(args[i].number);
    }
    out += "]}";
    return out;
}

} // namespace kit

void KitShutdown()
{
    KIT_TRACE("KitShutdown");
    // The groups close before the back end quits beneath them. The mode must still be the one they
    // ran under, since Backend() is looked up at the end.
    kit::SoundShutdown();
    kit::MusicShutdown();
    kit::InputShutdown();
    kit::QuadShutdown();
    kit::VideoShutdown();
    kit::WindowShutdown();
    kit::Backend().quit();
}
