// Display conversion by language, the user-defined characters, the kana codes, the cut at size - 1 and
// the katakana name order.
#include "app/application/localised_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/game/main_game.h"

namespace {

TEST(LocalisedText, UserDefinedCharactersMapThroughTheTable) {
    char out[64];
    ASSERT_EQ(ConvertShiftJisText("\xF0\x40"
                                  "A",
                                  out, sizeof(out), 0),
              0);
    EXPECT_STREQ(out, "\xE9\xBE\x90"
                      "A"); // U+9F90, then "A"

    // Only the first 128 user-defined characters are replaced.
    std::string many;
    for (int i = 0; i < 129; ++i) {
        many += "\xF0\x40";
    }
    char wide[1024];
    ASSERT_EQ(ConvertShiftJisText(many.c_str(), wide, sizeof(wide), 0), 0);
    const std::string text(wide);
    EXPECT_EQ(text.substr(0, 3), "\xE9\xBE\x90");
    ASSERT_EQ(text.size(), 129u * 3u);
    EXPECT_EQ(text.substr(127 * 3, 3), "\xE9\xBE\x90");
    EXPECT_NE(text.substr(128 * 3, 3), "\xE9\xBE\x90"); // the 129th as the code page gives it
}

TEST(LocalisedText, KanaCodesLanguagesAndTheCutAtTheEnd) {
    char out[64];
    ASSERT_EQ(ConvertKanaCodeText("\x41\x80", out, sizeof(out), 0), 0);
    EXPECT_STREQ(out, "A\xE3\x81\x81"); // "A", U+3041

    char one[1] = {'x'};
    for (auto converter : {&ConvertShiftJisText, &ConvertShiftJisTextPlain, &ConvertKanaCodeText}) {
        one[0] = 'x';
        converter("AB", one, 1, 0);
        EXPECT_EQ(one[0], '\0');
    }
    char small[4];
    std::memcpy(small, "zzzz", 4);
    EXPECT_NE(ConvertShiftJisTextPlain("ABCDEF", small, sizeof(small), 0), 0);
    EXPECT_EQ(std::string(small, 3), "zzz");
    EXPECT_EQ(small[3], '\0');

    CMain& main = CMain::GetInstance();
    const int32_t language = main.GetLanguageIndex();
    main.SetLanguageIndex(0);
    ASSERT_EQ(ConvertTextForDisplay("\xC1", out, sizeof(out), 0), 0);
    EXPECT_STREQ(out, "\xE3\x82\xA2"); // 0x83 0x41: katakana U+30A2
    main.SetLanguageIndex(4);
    ASSERT_EQ(ConvertTextForDisplay("\x83\x41", out, sizeof(out), 0), 0);
    EXPECT_STREQ(out, "\xE3\x82\xA2");
    main.SetLanguageIndex(language);
}

TEST(LocalisedText, KatakanaNamesFollowTheDictionaryOrder) {
    const struct {
        const char* a;
        const char* b;
        int32_t expected;
    } cases[] = {
        {"ガ", "カ", 1},      // voicing decides only between otherwise equal names
        {"カー", "カア", 1},  // the sign ranks as its vowel plus 95
        {"２イ", "３ア", 1},  // a later letter difference decides before the remembered digit result
        {"２ア", "３ア", -1}, // the digit result
        {"カ", "カア", -1},   // a ends first
        {"カア", "カ", 1},    // b ends first
        {"アイ", "アイ", 0},  {"ア", "イ", -1},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(CompareKanaNames(entry.a, entry.b), entry.expected) << entry.a << " / " << entry.b;
    }
    EXPECT_EQ(CompareKanaNames(nullptr, nullptr), 0);
    EXPECT_EQ(CompareKanaNames(nullptr, "ア"), -1);
    EXPECT_EQ(CompareKanaNames("ア", nullptr), 1);
}

} // namespace
