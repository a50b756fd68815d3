// sprite_store.h -- what the screen, sprite, quad and canvas files share beyond
// groups.h: the sprite store's owners and the resets done at shutdown.
#pragma once
#include "kit/internal/groups.h"
#include <memory>

namespace kit {

std::shared_ptr<Sprite> SpriteShared(int n); // the slot's picture itself, kept alive by quads; null when empty
uint32_t NextPixelVersion(uint32_t current); // a version above `current` and above every one given before
void SpriteStoreClear();                     // every sprite slot emptied
void CanvasReset();                          // no canvas open, default ink, paper and mode

} // namespace kit
