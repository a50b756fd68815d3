// render_patterns.h -- the 121 patterns the show used, written back as pattern files.
#pragma once
#include <functional>
#include <string>

// DIR/mess0.png .. DIR/mess120.png from the burst table: each pattern cut to its
// cells' bounding box, 8-bit palette of black and the eight spark colours, so the show
// reads them back into the same table. An empty pattern is one black pixel. `pathOf`
// gives where a name is written meanwhile; messages name it in `dir`.
bool WritePatternFiles(const std::string& dir, const std::function<std::string(const std::string&)>& pathOf,
                       std::string* error);
