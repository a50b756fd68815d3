// compose.h -- the launcher with --compose: below the credits, a field for one's own
// greeting (prefilled from the greeting file, saved there when the show starts), a preview
// of the first phrase as the burst it makes or the reason it cannot be drawn, and "Save
// video", which renders the show with that greeting into the videos folder.
#pragma once

#define COMPOSE_TOP    102     // the launcher's rows for the greeting start here
#define COMPOSE_HEIGHT 150     // and push START and the mailto line down by this much

void AddComposeControls();     // after the launcher's own controls
// The launcher's event loop while it composes: true when the show is to start (the greeting
// made and saved), false when the launcher was closed.
bool RunComposeLauncher();
