// System texts (read before the file threads start), the common text tables of the chosen language
// (the text container) and the text lookups by id.
#pragma once

#include <cstdint>
#include <string>

#include "game/data/addin_tables.h"

// The language of the text tables, 0..7 (set by the application before the texts load).
void SetTextLanguage(int32_t language);
int32_t GetTextLanguage();

// File ids of the system text tables of a language: table A (texts by id) and table B (rows 0..999).
constexpr int32_t SystemTextFileIdA(int32_t language) {
    return 9877 + 2 * language;
}
constexpr int32_t SystemTextFileIdB(int32_t language) {
    return 9878 + 2 * language;
}

// Row of a system text table: text offset at 0, s32 id at 4.
struct S_SYSTEM_TEXT_RECORD {
    static constexpr uint32_t kSize = 8;
};
class CSystemTextRow : public IAddInDataBase<S_SYSTEM_TEXT_RECORD, int32_t> {
public:
    int32_t GetId() const override { return Field<int32_t>(4); }
    int32_t GetTextOffset() const { return Field<int32_t>(0); }
};
class CSystemTextTableA : public IAllAddInDataBase<CSystemTextRow, int32_t, 1024, 1024> {
public:
    const char* GetClassName() const override { return "CSystemTextTableA"; }
};
class CSystemTextTableB : public IAllAddInDataBase<CSystemTextRow, int32_t, 1000, 1000> {
public:
    const char* GetClassName() const override { return "CSystemTextTableB"; }
};

// Loads both system text tables of the text language from the packed archive at kLinkArchivePath (or
// the given path), through the running file reader when there is one, else by a read of its own on the
// calling thread. True when both tables were read.
bool LoadSystemText();
bool LoadSystemTextFrom(const std::string& archivePath);
void UnloadSystemText();
bool IsSystemTextLoaded();
// Texts of table A by id and of table B by row (below 1000); "" when absent.
const char* GetSystemText(int32_t id);
const char* GetRowText(int32_t row);

// Loads the twelve container text tables of the text language (once; true when loaded already).
bool LoadCommonTexts();
void UnloadCommonTexts();
CTextContainer* GetTextContainer();

// Lookups ("" for ids out of range, absent rows or tables not loaded).
const char* GetTextSentence(int32_t id);
// The sentence table counted in sections of 200, 500, 200, 200, 50 and 100 entries.
const char* GetSectionedMessageText(int32_t section, int32_t index);
const char* GetSystemMessageText(int32_t id);
const char* GetSteamText(int32_t id);
const char* GetTableText(int32_t id);
const char* GetWordText(int32_t id);
const char* GetNameWordText(int32_t id);
const char* GetWeaponName(int32_t id);
const char* GetWeaponDescription(int32_t id);
const char* GetWeaponEffectText(int32_t id);
const char* GetArmorName(int32_t id);
const char* GetArmorDescription(int32_t id);
const char* GetArmorEffectText(int32_t id);
const char* GetAccessoryName(int32_t id);
const char* GetAccessoryDescription(int32_t id);
const char* GetAccessoryEffectText(int32_t id);
const char* GetItemName(int32_t id);
const char* GetItemDescription(int32_t id);
const char* GetSkillName(int32_t id);
const char* GetSkillDescription(int32_t id);
const char* GetMainGoalText(int32_t id);
const char* GetSubGoalText(int32_t id);
const char* GetRequestName(int32_t id);
const char* GetRequestText(int32_t textIndex, int32_t id);
const char* GetConditionMessageText(int32_t id);
const char* GetCutInHelpPageText(int32_t id);
const char* GetSnsMessageText(int32_t id);
