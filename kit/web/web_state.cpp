// web_state.cpp -- the browser back end's one state record. A file of its own, since the
// renderer under Node takes only the font faces from this folder and links this beside them.
#include "kit/web/web_state.h"

namespace kit {

WebState web;

} // namespace kit
