// text_order_web.cpp -- the browser builds (the show, the renderer under Node) have no
// launcher field and no FriBidi: text is drawn in the order it is stored.
#include "kit/text.h"

TextVisualLine TextVisualOrder(const std::string& text, size_t cursor, uint32_t)
{
    TextVisualLine line;
    line.text = text;
    line.caret = cursor;
    return line;
}
