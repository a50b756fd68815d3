// test_backend_table.cpp -- every back end's table has every entry: a field left out of
// a designated initialiser would otherwise compile and crash on its first call.
#include "kit/internal/backend.h"
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The table is nothing but function pointers, so its bytes are a row of them.
int MissingEntries(const kit::BackendOps& ops)
{
    static_assert(sizeof(kit::BackendOps) % sizeof(void (*)()) == 0, "only function pointers");
    const size_t count = sizeof ops / sizeof(void (*)());
    uintptr_t entries[sizeof ops / sizeof(void (*)())];
    std::memcpy(entries, &ops, sizeof ops);
    int missing = 0;
    for (size_t i = 0; i < count; i++)
        missing += entries[i] == 0;
    return missing;
}

} // namespace

TEST(BackendTable, EveryEntryIsFilled)
{
    EXPECT_EQ(MissingEntries(kit::sdlBackend), 0) << "the desktop back end";
    EXPECT_EQ(MissingEntries(kit::offscreenBackend), 0) << "the offscreen back end";
}

TEST(BackendTable, AMissingEntryIsCounted)
{
    kit::BackendOps ops = kit::offscreenBackend;
    ops.audioUnlock = nullptr;
    ops.quit = nullptr;
    EXPECT_EQ(MissingEntries(ops), 2);
}
