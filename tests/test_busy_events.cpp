// Window events keep flowing while a picture loads: a key pressed during a long load
// goes through the kit's usual event path into the key table, instead of waiting in
// SDL's queue for the first frame. SDL runs on its dummy video driver, not offscreen.
#include "helpers/image_files.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "kit/sprite.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>

TEST(BusyEvents, AKeyPressedWhileAPictureLoadsReachesTheKeyTable)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(KeyboardInit(), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.state = SDL_PRESSED;
    press.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    Bytes rgb((size_t)300 * 200 * 3, 90);
    Bytes png = MakePng(300, 200, rgb);
    EXPECT_EQ(SpriteLoadMemory(3, png.data(), png.size(), SPRITE_MODE_PLAIN), 1);

    // The load itself took the press out of SDL's queue and handed it on.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 0)
        << "the press still waits in SDL's queue";
    KeyboardPoll();
    EXPECT_EQ(KeyboardHeld(KEY_ESCAPE), 1) << "the press was lost";
    KitShutdown();
    SDL_Quit();
}
