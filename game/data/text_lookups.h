// Text lookups over the common text tables whose columns the project decides (see the table format
// document), the texture-pack name rows and the speech text tables.
#pragma once

#include <cstdint>

// Columns of the normal-size word table (ids 0..499) beyond the equipment columns.
namespace normal_word_column {
inline constexpr int32_t kTextRow = 13;
inline constexpr int32_t kParameterName = 14;
inline constexpr int32_t kPerformance = 15;
inline constexpr int32_t kRosterName = 16;
inline constexpr int32_t kBattleMusicName = 17;
inline constexpr int32_t kMapIconLegendIcon = 18;
inline constexpr int32_t kMapIconLegendName = 19;
inline constexpr int32_t kShopName = 20;
inline constexpr int32_t kRecipeName = 21;
inline constexpr int32_t kRecipeDescription = 22;
inline constexpr int32_t kItemCategoryName = 23;
inline constexpr int32_t kSaveAreaText = 24;
inline constexpr int32_t kSaveDistrictText = 25;
inline constexpr int32_t kTutorialTitle = 26;
inline constexpr int32_t kUmbraneName = 27;
inline constexpr int32_t kPlayingRewardName = 28;
inline constexpr int32_t kPlayingRewardText = 29;
inline constexpr int32_t kBandName = 30;
inline constexpr int32_t kBandHelp = 31;
inline constexpr int32_t kBandEffect = 32;
inline constexpr int32_t kBandCondition = 33;
inline constexpr int32_t kBandPanelImage = 34;
inline constexpr int32_t kSafeRoomText = 35;
inline constexpr int32_t kShortcutText = 36;
inline constexpr int32_t kSectionText = 37;
inline constexpr int32_t kCommonText = 38;
inline constexpr int32_t kDifficultyName = 39;
inline constexpr int32_t kPrivilegeName = 40;
inline constexpr int32_t kPrivilegeValueName = 41;
inline constexpr int32_t kPromptText = 42;
} // namespace normal_word_column
// Columns of the big-size word table (ids 0..1699) beyond the item and skill columns.
namespace big_word_column {
inline constexpr int32_t kShopEntryName = 6;
inline constexpr int32_t kShopEntryDescription = 7;
inline constexpr int32_t kStageConnectDstName = 8;
} // namespace big_word_column

// Every lookup answers "" for ids out of its range, absent rows, or tables not loaded.
const char* GetTextRow(int32_t id);                 // 0..499
const char* GetParameterNameText(int32_t index);    // 0..15
const char* GetPerformanceText(int32_t row);        // 0..99
const char* GetRosterNameText(int32_t slot);        // 0..15
const char* GetBattleMusicName(int32_t music);      // 0..31
const char* GetMapIconLegendIconText(int32_t kind); // 0..45
const char* GetMapIconLegendNameText(int32_t kind); // 0..45
const char* GetShopEntryName(int32_t textId);       // 0..1699 (own text ids up to 32766 are accepted)
const char* GetShopEntryDescription(int32_t textId);
const char* GetShopName(int32_t shop);             // 0..255
const char* GetRecipeName(int32_t recipe);         // 0..149
const char* GetRecipeDescription(int32_t recipe);  // 0..149
const char* GetItemCategoryName(int32_t category); // 0..9
const char* GetSaveAreaText(int32_t area);         // 0..9
const char* GetSaveDistrictText(int32_t area);     // 0..9
const char* GetTutorialTitle(int32_t tutorial);    // 0..199
const char* GetUmbraneName(int32_t umbrane);       // 0..100
// The text at the s32 offset at byte 20 of the umbrane's row, in the umbrane table's string area.
const char* GetUmbraneExplainText(int32_t umbrane); // 0..100
const char* GetPlayingRewardName(int32_t art);      // 0..255
const char* GetPlayingRewardText(int32_t art);      // 0..255
const char* GetBandNameText(int32_t band);          // 0..499
const char* GetBandHelpText(int32_t band);
const char* GetBandEffectText(int32_t band);
const char* GetBandConditionText(int32_t band);
const char* GetBandPanelImageName(int32_t panel);  // 0..49
const char* GetSafeRoomText(int32_t row);          // 0..199
const char* GetShortcutText(int32_t row);          // 0..199
const char* GetSectionText(int32_t row);           // 0..199
const char* GetCommonText(int32_t row);            // 0..499
const char* GetStageConnectDstName(int32_t id);    // 0..599
const char* GetDifficultyName(int32_t difficulty); // 0..3
const char* GetPrivilegeName(int32_t privilege);   // 0..63
const char* GetPrivilegeValueName(int32_t value);  // 0..31
const char* GetPromptTextOfRow(int32_t row);       // 0..99
// Goods of a stock kind (0 weapon, 1 armour, 2 accessory, 3 item): its name.
const char* GetKindItemName(int32_t kind, int32_t id);
const char* GetSkillNameText(int32_t skill);        // 0..699
const char* GetSkillDescriptionText(int32_t skill); // 0..699

// Texture-pack name rows: portrait packages 4366 + kind (0..2), tutorial pictures 4585 + id (0..249),
// clerk portraits 5071 + id (0..12).
const char* GetPortraitPackageName(int32_t kind);
const char* GetTutorialPictureName(int32_t id);
const char* GetClerkPortraitName(int32_t id);

// Speech text kinds: 0 speech talk, 1 real speech talk, 2 system talk, 3 the talk runtime record,
// 4 general speech, 5 sentences, 6 system messages.
struct S_SPEECH_TEXT_REF {
    uint32_t kind;
    int32_t row;
};
// The text of a speech row; null for kind 3 (not a table) and kinds above 6.
const char* GetSpeechText(const S_SPEECH_TEXT_REF& ref);
// Kind 3 asks the talk runtime (which sets the query; without it null).
using TalkLineTextQuery = const char* (*)(int32_t talkId);
void SetTalkLineTextQuery(TalkLineTextQuery query);
// Kinds 0..6: the text ("" when the row is absent; kind 3 through the query); null for other kinds.
const char* GetSpeechSourceText(int32_t kind, int32_t row);
