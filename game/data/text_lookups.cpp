// Text lookups over the text container's tables.
#include "game/data/text_lookups.h"

#include <atomic>

#include "game/data/addin_tables.h"
#include "game/data/text_tables.h"

namespace {

std::atomic<TalkLineTextQuery> g_talkLineQuery{nullptr};

const char* Normal(int32_t id, int32_t limit, int32_t column) {
    CTextContainer* texts = GetTextContainer();
    if (texts == nullptr || id < 0 || id >= limit) {
        return "";
    }
    return texts->m_TextWordFixData_NormalSize.GetTextById(static_cast<int16_t>(id), column);
}

const char* Big(int32_t id, int32_t limit, int32_t column) {
    CTextContainer* texts = GetTextContainer();
    if (texts == nullptr || id < 0 || id >= limit) {
        return "";
    }
    return texts->m_TextWordFixData_BigSize.GetTextById(static_cast<int16_t>(id), column);
}

const char* TexturePackRow(int32_t base, int32_t id, int32_t limit) {
    CTextContainer* texts = GetTextContainer();
    if (texts == nullptr || id < 0 || id >= limit) {
        return "";
    }
    return texts->m_TexturePackFixData.GetTextById(static_cast<TEXTUREPACK_STR_ID>(base + id));
}

template <typename Table> const char* TableText(const Table& table, int32_t row, int32_t limit) {
    using Id = std::remove_cv_t<std::remove_reference_t<decltype(table.FindById({})->GetId())>>;
    return row >= 0 && row < limit ? table.GetTextById(static_cast<Id>(row)) : "";
}

} // namespace

const char* GetTextRow(int32_t id) {
    return Normal(id, 500, normal_word_column::kTextRow);
}
const char* GetParameterNameText(int32_t index) {
    return Normal(index, 16, normal_word_column::kParameterName);
}
const char* GetPerformanceText(int32_t row) {
    return Normal(row, 100, normal_word_column::kPerformance);
}
const char* GetRosterNameText(int32_t slot) {
    return Normal(slot, 16, normal_word_column::kRosterName);
}
const char* GetBattleMusicName(int32_t music) {
    return Normal(music, 32, normal_word_column::kBattleMusicName);
}
const char* GetMapIconLegendIconText(int32_t kind) {
    return Normal(kind, 46, normal_word_column::kMapIconLegendIcon);
}
const char* GetMapIconLegendNameText(int32_t kind) {
    return Normal(kind, 46, normal_word_column::kMapIconLegendName);
}
const char* GetShopEntryName(int32_t textId) {
    return Big(textId, 1700, big_word_column::kShopEntryName);
}
const char* GetShopEntryDescription(int32_t textId) {
    return Big(textId, 1700, big_word_column::kShopEntryDescription);
}
const char* GetShopName(int32_t shop) {
    return Normal(shop, 256, normal_word_column::kShopName);
}
const char* GetRecipeName(int32_t recipe) {
    return Normal(recipe, 150, normal_word_column::kRecipeName);
}
const char* GetRecipeDescription(int32_t recipe) {
    return Normal(recipe, 150, normal_word_column::kRecipeDescription);
}
const char* GetItemCategoryName(int32_t category) {
    return Normal(category, 10, normal_word_column::kItemCategoryName);
}
const char* GetSaveAreaText(int32_t area) {
    return Normal(area, 10, normal_word_column::kSaveAreaText);
}
const char* GetSaveDistrictText(int32_t area) {
    return Normal(area, 10, normal_word_column::kSaveDistrictText);
}
const char* GetTutorialTitle(int32_t tutorial) {
    return Normal(tutorial, 200, normal_word_column::kTutorialTitle);
}
const char* GetUmbraneName(int32_t umbrane) {
    return Normal(umbrane, 101, normal_word_column::kUmbraneName);
}
const char* GetUmbraneExplainText(int32_t umbrane) {
    const CAllUmbraneFixData* table = CAllUmbraneFixData::GetInstance();
    const CUmbraneFixData* row =
        table != nullptr && umbrane >= 0 && umbrane <= 100 ? table->FindById(E_UMBRANE_ID{umbrane}) : nullptr;
    return row != nullptr ? table->GetText(ReadRowField<int32_t>(row->GetBytes(), 20)) : "";
}
const char* GetPlayingRewardName(int32_t art) {
    return Normal(art, 256, normal_word_column::kPlayingRewardName);
}
const char* GetPlayingRewardText(int32_t art) {
    return Normal(art, 256, normal_word_column::kPlayingRewardText);
}
const char* GetBandNameText(int32_t band) {
    return Normal(band, 500, normal_word_column::kBandName);
}
const char* GetBandHelpText(int32_t band) {
    return Normal(band, 500, normal_word_column::kBandHelp);
}
const char* GetBandEffectText(int32_t band) {
    return Normal(band, 500, normal_word_column::kBandEffect);
}
const char* GetBandConditionText(int32_t band) {
    return Normal(band, 500, normal_word_column::kBandCondition);
}
const char* GetBandPanelImageName(int32_t panel) {
    return Normal(panel, 50, normal_word_column::kBandPanelImage);
}
const char* GetPromptTextOfRow(int32_t row) {
    return Normal(row, 100, normal_word_column::kPromptText);
}
const char* GetSafeRoomText(int32_t row) {
    return Normal(row, 200, normal_word_column::kSafeRoomText);
}
const char* GetShortcutText(int32_t row) {
    return Normal(row, 200, normal_word_column::kShortcutText);
}
const char* GetSectionText(int32_t row) {
    return Normal(row, 200, normal_word_column::kSectionText);
}
const char* GetCommonText(int32_t row) {
    return Normal(row, 500, normal_word_column::kCommonText);
}
const char* GetStageConnectDstName(int32_t id) {
    return Big(id, 600, big_word_column::kStageConnectDstName);
}
const char* GetDifficultyName(int32_t difficulty) {
    return Normal(difficulty, 4, normal_word_column::kDifficultyName);
}
const char* GetPrivilegeName(int32_t privilege) {
    return Normal(privilege, 64, normal_word_column::kPrivilegeName);
}
const char* GetPrivilegeValueName(int32_t value) {
    return Normal(value, 32, normal_word_column::kPrivilegeValueName);
}
const char* GetKindItemName(int32_t kind, int32_t id) {
    switch (kind) {
    case 0:
        return GetWeaponName(id);
    case 1:
        return GetArmorName(id);
    case 2:
        return GetAccessoryName(id);
    case 3:
        return GetItemName(id);
    default:
        return "";
    }
}
const char* GetSkillNameText(int32_t skill) {
    return GetSkillName(skill);
}
const char* GetSkillDescriptionText(int32_t skill) {
    return GetSkillDescription(skill);
}

const char* GetPortraitPackageName(int32_t kind) {
    return TexturePackRow(4366, kind, 3);
}
const char* GetTutorialPictureName(int32_t id) {
    return TexturePackRow(4585, id, 250);
}
const char* GetClerkPortraitName(int32_t id) {
    return TexturePackRow(5071, id, 13);
}

const char* GetSpeechText(const S_SPEECH_TEXT_REF& ref) {
    CTextContainer* texts = GetTextContainer();
    if (ref.kind == 3 || ref.kind > 6) {
        return nullptr;
    }
    if (texts == nullptr) {
        return "";
    }
    switch (ref.kind) {
    case 0:
        return TableText(texts->m_SpeechTalkTextData, ref.row, 6000);
    case 1:
        return TableText(texts->m_RealSpeechTalkTextData, ref.row, 6000);
    case 2:
        return TableText(texts->m_SystemTalkTextData, ref.row, 700);
    case 4:
        return TableText(texts->m_GeneralSpeechTextData, ref.row, 3000);
    case 5:
        return GetTextSentence(ref.row);
    default:
        return GetSystemMessageText(ref.row);
    }
}

void SetTalkLineTextQuery(TalkLineTextQuery query) {
    g_talkLineQuery.store(query, std::memory_order_release);
}

const char* GetSpeechSourceText(int32_t kind, int32_t row) {
    if (kind < 0 || kind > 6) {
        return nullptr;
    }
    if (kind == 3) {
        const TalkLineTextQuery query = g_talkLineQuery.load(std::memory_order_acquire);
        const char* text = query != nullptr ? query(row) : nullptr;
        return text != nullptr ? text : "";
    }
    return GetSpeechText(S_SPEECH_TEXT_REF{static_cast<uint32_t>(kind), row});
}
