// present_probe.h -- whether GL on this display is a GPU or a software rasteriser,
// asked in a child process so that this one never loads a GL driver it will not use.
#pragma once

namespace kit {

bool PresentRendererIsSoftware(const char* glRenderer); // llvmpipe, softpipe, swrast
bool PresentProbeHardware(); // the child's answer (waits for it, at most two seconds); false when unknown

} // namespace kit
