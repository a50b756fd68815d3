// test_greeting_card.cpp -- the launcher's Save card on the real player page (make web):
// nivaflare-YEAR.html, then -2 beside it, neither written over; the card's settings hold
// the greeting's own patterns, read back whole, and --midnight.
#include "common/greeting_cells.h"
#include "helpers/fixtures.h"
#include "show/greeting.h"
#include "show/greeting_card.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Saves two greeting cards for the same year into one folder, then reads the files back to check
// their names, contents and settings. The fixture points NIVAFLARE_CARD_PLAYER at the built player
// page, so that page must exist before the test can run. The first card's cells go from page text
// through base64 to parsed pictures, which must equal the patterns that were saved.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each character adds six bits, and a byte leaves from the top once eight are waiting: "TW" gives
// 19 * 64 + 22 = 1238 with 12 bits held, and 1238 >> 4 is 77, 'M'. Padding and other characters
// outside the alphabet are skipped, and leftover bits are dropped.
std::vector<uint8_t> FromBase64(const std::string& text)
{
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr would match the terminator for a zero character and yield digit 64, hence the
        // check.
        const char* at = c ? std::strchr(digits, c) : nullptr;
        if (!at)
            continue;
        bits = (bits << 6) | (uint32_t)(at - digits);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back((uint8_t)(bits >> count));
        }
    }
    return out;
}

struct GreetingCard : ::testing::Test {
    std::string player = std::string(NIVA_SOURCE_DIR) + "/build-web/card-player.html";
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(std::ifstream(player).good()) << "no card player at " << player << ": make web builds it";
        setenv("NIVAFLARE_CARD_PLAYER", player.c_str(), 1);
    }
    void TearDown() override { unsetenv("NIVAFLARE_CARD_PLAYER"); }
};

TEST_F(GreetingCard, SavesUnderAFreeNameNeverOverAFileAndCarriesThePatterns)
{
    std::vector<CellPicture> patterns;
    std::string error;
    ASSERT_TRUE(MakeGreeting("ANNA|TOM", '|', "test", 0, &patterns, &error)) << error;
    std::string folder = MakeTempDir("card") + "/Documents";
    std::string first, second;
    ASSERT_TRUE(SaveGreetingCard(folder, 2031, patterns, true, &first, &error)) << error;
    EXPECT_EQ(first, folder + "/nivaflare-2031.html");
    std::string page = Slurp(first);
    ASSERT_TRUE(SaveGreetingCard(folder, 2031, {}, false, &second, &error)) << error;
    EXPECT_EQ(second, folder + "/nivaflare-2031-2.html");
    EXPECT_EQ(Slurp(first), page) << "the first card was written over";
    // Writing straight to a taken path must fail and leave the file as it was.
    EXPECT_FALSE(WriteGreetingCard(first, {}, false, true, &error));
    EXPECT_EQ(Slurp(first), page);

    const std::string key = "<script id=\"niva-card\" type=\"application/json\">";
    size_t at = page.find(key);
    ASSERT_NE(at, std::string::npos);
    std::string settings = page.substr(at + key.size(), page.find("</script>", at) - at - key.size());
    EXPECT_NE(settings.find("\"midnight\": true"), std::string::npos) << settings;
    size_t cells = settings.find("\"cells\": \"");
    ASSERT_NE(cells, std::string::npos) << settings;
    // 10 is the length of the "cells" key with its colon, space and opening quote; base64 holds no
    // quote, so the next one ends the value.
    std::string text = settings.substr(cells + 10, settings.find('"', cells + 10) - cells - 10);
    std::vector<CellPicture> back;
    ASSERT_TRUE(GreetingCellsParse(FromBase64(text), &back));
    ASSERT_EQ(back.size(), patterns.size());
    for (size_t k = 0; k < back.size(); k++) {
        EXPECT_EQ(back[k].width, patterns[k].width);
        EXPECT_EQ(back[k].height, patterns[k].height);
        EXPECT_EQ(back[k].cells, patterns[k].cells) << "phrase " << k;
    }
    // The page around the settings is the player's own.
    std::string own = Slurp(player);
    // Without patterns the settings are 19 characters in place of two, so the page grows by 17
    // bytes.
    EXPECT_EQ(Slurp(second).size(), own.size() + std::string("{\"midnight\": false}").size() - 2);
}

} // namespace
