// fuzz_kit.h -- what every fuzz target shares: the kit in offscreen mode with its
// screen and sound open, a private scratch folder for the loaders that read by
// name, and a check that stops the run loudly when an invariant breaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

void FuzzKitStart();                       // once per process; later calls do nothing
const std::string& FuzzScratchDir();       // this process's own folder, removed at exit
// Writes the input to `name` inside the scratch folder; its full path.
std::string FuzzWriteScratch(const char* name, const uint8_t* data, size_t size);
void FuzzCheck(bool ok, const char* what); // aborts with `what` when !ok
void FuzzMix(int presents);                // pulls the mixer as that many presents would
