// core.cpp -- the kit's mode, which chooses its back end (the desktop's or offscreen),
// the present counter, the call trace and KitShutdown.
#include "kit/backend.h"
#include "kit/kit.h"
#include "kit/trace.h"
#include <cstdio>

namespace kit {

OffscreenOptions offscreen;
bool tracing = false;

static bool offscreenActive = false;
static int presents = 0;

void OffscreenBegin(const OffscreenOptions& options)
{
    offscreen = options;
    offscreenActive = true;
    presents = 0;
    tracing = (bool)offscreen.onTrace;
}

void OffscreenEnd()
{
    offscreen = OffscreenOptions();
    offscreenActive = false;
    tracing = false;
    presents = 0;
}

bool OffscreenActive() { return offscreenActive; }

const BackendOps& Backend() { return offscreenActive ? offscreenBackend : nativeBackend; }

bool Failing(unsigned failBit) { return offscreenActive && (offscreen.fail & failBit) != 0; }

int CurrentPass() { return presents; }
int FrameNumber() { return presents; }
void CountPresent() { presents++; }

void Trace(const char* call, std::initializer_list<TraceArg> args)
{
    if (!offscreen.onTrace)
        return;
    TraceEntry entry{presents, call, std::vector<TraceArg>(args)};
    offscreen.onTrace(entry);
}

static void AppendJsonString(std::string& out, const std::string& s)
{
    out += '"';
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
    kit::SoundShutdown();
    kit::MusicShutdown();
    kit::InputShutdown();
    kit::QuadShutdown();
    kit::VideoShutdown();
    kit::WindowShutdown();
    kit::Backend().quit();
}
