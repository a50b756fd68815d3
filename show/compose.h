// compose.h -- the launcher with --compose: below the credits, a field for one's own
// greeting (prefilled from the greeting file, saved there when the show starts), a preview
// of the first phrase as the burst it makes or the reason it cannot be drawn, and "Save
// video", which renders the show with that greeting into the videos folder.
#pragma once
#include "common/greeting_patterns.h"
#include <cstdint>
#include <string>
#include <vector>

#define LAUNCHER_WIDTH  180    // the launcher's client area, layout pixels
#define LAUNCHER_HEIGHT 170    // without the greeting's rows and the notes
#define COMPOSE_TOP    102     // the launcher's rows for the greeting start here
#define COMPOSE_HEIGHT 150     // and push START and the mailto line down by this much

// Before the launcher opens: the greeting file read for the field; a line in `notes`
// when it is there but cannot be read (then it is never written) or cannot be kept.
void PrepareComposeGreeting(std::vector<std::string>* notes);
void AddComposeControls();     // after the launcher's own controls
// The launcher's event loop while it composes: true when the show is to start (the greeting
// made and saved), false when the launcher was closed.
bool RunComposeLauncher();

// The field's text as the launcher takes it: its patterns and true, or false and the
// short reason the preview shows (an empty field is the show's own words, and true).
bool ComposeGreeting(const std::string& text, std::vector<CellPicture>* patterns, std::string* reason);
// The short reason for text MakeGreeting refused with `why`, naming the phrase by number.
std::string ComposeShortReason(const std::string& text, const std::string& why);
// The preview of a pattern: 128 x 48 RGB, the night sky with the sparks' colours.
void ComposePreview(const CellPicture& first, std::vector<uint8_t>* rgb);
