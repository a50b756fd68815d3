// message_web.cpp -- a message box on the page: the caption and the text over the
// canvas, until it is clicked away; the show does not wait for it.
#include "kit/web/web.h"
#include <emscripten.h>

namespace kit {

EM_JS(void, web_message, (const char* caption, const char* text), {
    Module.niva.message(UTF8ToString(caption), UTF8ToString(text));
});

void WebMessage(const char* caption, const char* text, bool)
{
    web_message(caption ? caption : "", text ? text : "");
}

} // namespace kit
