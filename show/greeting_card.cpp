// greeting_card.cpp -- the player page with the card's settings put in its one settings
// element: {"midnight": true|false, "cells": base64 of the patterns' bytes}.
#include "show/greeting_card.h"
#include "common/greeting_cells.h"
#include "show/data_folder.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#ifndef NIVA_BUILD_PLAYER
#define NIVA_BUILD_PLAYER ""
#endif

// This must match the player page's element byte for byte: it is searched for as it stands and its
// length is what gets replaced. A card already filled in no longer contains it, so it is refused
// as a player.
#define CARD_SETTINGS "<script id=\"niva-card\" type=\"application/json\">{}</script>"
#define PLAYER_NAME "card-player.html"

static bool IsFile(const std::string& path)
{
    std::ifstream f(path);
    return (bool)f;
}

std::string CardPlayerPath()
{
    // A set variable is final: when its file cannot be opened the result is empty, and the
    // installed places are not tried.
    if (const char* given = std::getenv("NIVAFLARE_CARD_PLAYER"))
        return IsFile(given) ? given : "";
    std::string dir = ProgramFolder();
    if (!dir.empty()) {
        for (const std::string& p : {dir + "/" PLAYER_NAME, dir + "/../share/nivaflare/" PLAYER_NAME})
            if (IsFile(p))
                return p;
    }
    if (*NIVA_BUILD_PLAYER && IsFile(NIVA_BUILD_PLAYER))
        return NIVA_BUILD_PLAYER;
    return "";
}

// Each three bytes become a 24-bit number cut into four 6-bit digits, the highest first.
static std::string Base64(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as a sum because the size is unsigned: size() - 2 would wrap round for fewer than
    // two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6)
            out += digits[(v >> k) & 63];
    }
    // One or two bytes are left, padded with zero bits and '='. The single byte 0x4D gives digits
    // 19 and 16, so "TQ==".
    if (i < bytes.size()) {
        uint32_t v = bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= bytes[i + 1] << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool WriteGreetingCard(const std::string& path, const std::vector<CellPicture>& patterns, bool midnight,
                       bool noReplace, std::string* error)
{
    std::string player = CardPlayerPath();
    if (player.empty()) {
        *error = "the card's player (" PLAYER_NAME ") is not installed: it is built by make web";
        return false;
    }
    std::ifstream in(player, std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = page.find(CARD_SETTINGS);
    // A failed open also leaves the page empty, so it is told apart here before the missing
    // element is reported.
    if (!in.good() && !in.eof()) {
        *error = "cannot read " + player;
        return false;
    }
    if (at == std::string::npos) {
        *error = player + " is not a card player (it has no settings element)";
        return false;
    }
    std::string settings = std::string("{\"midnight\": ") + (midnight ? "true" : "false");
    // Without patterns the key is left out altogether. Base64 has no quote, backslash or '<', so
    // the value needs no JSON escaping and cannot end the script element.
    if (!patterns.empty())
        settings += ", \"cells\": \"" + Base64(GreetingCellsBytes(patterns)) + "\"";
    settings += "}";
    page.replace(at, std::strlen(CARD_SETTINGS),
                 "<script id=\"niva-card\" type=\"application/json\">" + settings + "</script>");

    // The temporary file lies in the target's own folder because link() and rename() do not work
    // across file systems. mkstemp() fills in the X's in place, hence the writable, terminated
    // copy.
    std::string temp = path + ".part-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const char* p = page.data();
    size_t left = page.size();
    // write() may take only part of the data, so the loop advances by what was taken.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = "cannot write " + path + ": " + std::strerror(errno);
            close(fd);
            unlink(name.data());
            return false;
        }
        p += n;
        left -= (size_t)n;
    }
    // mkstemp() creates the file for its owner alone; this lets others read the card.
    fchmod(fd, 0644);
    // Some file systems report a failed write only at close, so the result is checked before the
    // card gets its name.
    if (close(fd) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(name.data());
        return false;
    }
    // No replacing: link() fails on a name that is taken, where rename() would overwrite.
    int done = noReplace ? link(name.data(), path.c_str()) : rename(name.data(), path.c_str());
    // Kept now, since unlink() may change errno before the message is made.
    int why = errno;
    // After link() the temporary name still exists beside the card and must go even on success; a
    // successful rename() has already used it up.
    if (noReplace || done != 0)
        unlink(name.data());
    if (done != 0) {
        *error = "cannot write " + path + ": " + std::strerror(why);
        return false;
    }
    return true;
}

static std::string Home()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

std::string DocumentsFolder()
{
    std::string folder;
    if (FILE* p = popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, p))
            folder = line;
        pclose(p);
    }
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
        folder.pop_back();
    // An empty or relative answer counts as none.
    if (folder.empty() || folder[0] != '/') {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        std::ifstream in((config && *config ? std::string(config) : Home() + "/.config") + "/user-dirs.dirs");
        std::string line;
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        while (std::getline(in, line))
            if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line.back() == '"') {
                // The text between the quotes; a leading $HOME is expanded below, and a later
                // matching line replaces an earlier one.
                std::string value = line.substr(key.size(), line.size() - key.size() - 1);
                if (value.compare(0, 5, "$HOME") == 0)
                    value = Home() + value.substr(5);
                folder = value;
            }
    }
    return folder.empty() || folder[0] != '/' ? Home() : folder;
}

bool SaveGreetingCard(const std::string& folder, int year, const std::vector<CellPicture>& patterns, bool midnight,
                      std::string* path, std::string* error)
{
    // Makes each parent in turn: "/a/b" gives "/a", then "/a/b". Results are ignored because
    // existing folders fail too; a folder that is really missing shows up when the card is
    // written.
    for (size_t at = 1; at <= folder.size(); at++)
        if (at == folder.size() || folder[at] == '/')
            mkdir(folder.substr(0, at).c_str(), 0755);
    std::string stem = folder + "/nivaflare-" + std::to_string(year);
    for (int n = 1; n < 1000; n++) {
        std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".html";
        std::string why;
        if (WriteGreetingCard(name, patterns, midnight, true, &why)) {
            *path = name;
            return true;
        }
        // A taken name is recognised by the system's error text within the message, so
        // WriteGreetingCard must keep that text in it. Any other failure ends the search at once.
        if (why.find(std::strerror(EEXIST)) == std::string::npos) {
            *error = why;
            return false;
        }
    }
    *error = "no free name for the card in " + folder;
    return false;
}
