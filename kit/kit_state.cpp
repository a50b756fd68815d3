// kit_state.cpp -- the groups' one state record (kit/internal/kit_state.h).
#include "kit/internal/kit_state.h"

namespace kit {

KitState groups;

} // namespace kit
