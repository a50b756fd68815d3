// greeting_card.h -- a greeting card: the browser build's player page (made by
// `make web`, installed with the package) with the greeting's patterns, made here on the
// desktop with its fonts, and the --midnight choice put inside, as one HTML file.
#pragma once
#include "common/greeting_patterns.h"
#include <string>
#include <vector>

// Where the player page is: $NIVAFLARE_CARD_PLAYER, else card-player.html beside the
// program, in ../share/nivaflare beside its folder (the package), or in the source
// tree's build-web (a build that has not been installed); empty when none is there.
std::string CardPlayerPath();

// Writes the card to `path`: whole or not at all (a hidden file renamed onto it), and
// with `noReplace` never onto a file that is there. False with the reason.
bool WriteGreetingCard(const std::string& path, const std::vector<CellPicture>& patterns, bool midnight,
                       bool noReplace, std::string* error);

// The documents folder: `xdg-user-dir DOCUMENTS`, else XDG_DOCUMENTS_DIR of user-dirs.dirs,
// else home.
std::string DocumentsFolder();

// The launcher's Save card: nivaflare-YEAR.html in `folder` (made if missing), -2, -3 ...
// when that name is taken, never onto a file. The name written in *path, or false and why.
bool SaveGreetingCard(const std::string& folder, int year, const std::vector<CellPicture>& patterns, bool midnight,
                      std::string* path, std::string* error);
