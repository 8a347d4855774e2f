// System texts, the text container and the text lookups.
#include "game/data/text_tables.h"

#include <atomic>
#include <memory>

#include "game/data/file_reader.h"
#include "game/data/file_threads.h"

namespace {

std::atomic<int32_t> g_language{0};
std::unique_ptr<CSystemTextTableA> g_systemA;
std::unique_ptr<CSystemTextTableB> g_systemB;
std::unique_ptr<CTextContainer> g_texts;

// Columns of the two word tables.
namespace word_column {
constexpr int32_t kWord = 0;
constexpr int32_t kWeaponName = 1;
constexpr int32_t kArmorName = 5;
constexpr int32_t kAccessoryName = 9;
constexpr int32_t kDescriptionAfterName = 2;
constexpr int32_t kEffectAfterName = 3;
constexpr int32_t kItemName = 0;
constexpr int32_t kItemDescription = 2;
constexpr int32_t kSkillName = 3;
constexpr int32_t kSkillDescription = 5;
} // namespace word_column

// Reads one file whole, through the running reader or a reader of its own.
void* ReadWhole(CFileReader* reader, int32_t fileId, uint32_t* size) {
    *size = reader->GetFileSize(fileId);
    return reader->ReadFile(fileId, nullptr, 0, 0, nullptr);
}

template <typename Table> bool LoadInto(std::unique_ptr<Table>& table, CFileReader* reader, int32_t fileId) {
    table = std::make_unique<Table>();
    uint32_t size = 0;
    void* image = ReadWhole(reader, fileId, &size);
    if (image == nullptr) {
        table.reset();
        return false;
    }
    // The tables free what they were given when they are cleared or destroyed.
    table->Bind(image, size);
    table->AdoptImage();
    return true;
}

CAllTextWordFixData_NormalSize* NormalWords() {
    return g_texts ? &g_texts->m_TextWordFixData_NormalSize : nullptr;
}
CAllTextWordFixData_BigSize* BigWords() {
    return g_texts ? &g_texts->m_TextWordFixData_BigSize : nullptr;
}

const char* NormalWord(int32_t id, int32_t limit, int32_t column) {
    CAllTextWordFixData_NormalSize* table = NormalWords();
    if (table == nullptr || id < 0 || id >= limit) {
        return "";
    }
    return table->GetTextById(static_cast<int16_t>(id), column);
}

const char* BigWord(int32_t id, int32_t limit, int32_t column) {
    CAllTextWordFixData_BigSize* table = BigWords();
    if (table == nullptr || id < 0 || id >= limit) {
        return "";
    }
    return table->GetTextById(static_cast<int16_t>(id), column);
}

} // namespace

void SetTextLanguage(int32_t language) {
    g_language.store(language >= 0 && language < 8 ? language : 0, std::memory_order_release);
}

int32_t GetTextLanguage() {
    return g_language.load(std::memory_order_acquire);
}

bool LoadSystemText() {
    return LoadSystemTextFrom(kLinkArchivePath);
}

bool LoadSystemTextFrom(const std::string& archivePath) {
    UnloadSystemText();
    CFileReader* reader = GetFileReader();
    CFileReader own;
    if (reader == nullptr) {
        if (own.Open(archivePath) != E_LINK_ARCHIVE_ERROR::NONE) {
            return false;
        }
        reader = &own;
    }
    const int32_t language = GetTextLanguage();
    const bool a = LoadInto(g_systemA, reader, SystemTextFileIdA(language));
    const bool b = LoadInto(g_systemB, reader, SystemTextFileIdB(language));
    if (!a || !b) {
        UnloadSystemText();
        return false;
    }
    return true;
}

void UnloadSystemText() {
    g_systemA.reset();
    g_systemB.reset();
}

bool IsSystemTextLoaded() {
    return g_systemA != nullptr && g_systemB != nullptr;
}

const char* GetSystemText(int32_t id) {
    if (g_systemA == nullptr) {
        return "";
    }
    const CSystemTextRow* row = g_systemA->FindById(id);
    return row != nullptr ? g_systemA->GetText(row->GetTextOffset()) : "";
}

const char* GetRowText(int32_t row) {
    if (g_systemB == nullptr || row < 0 || row >= 1000) {
        return "";
    }
    const CSystemTextRow* found = g_systemB->FindById(row);
    return found != nullptr ? g_systemB->GetText(found->GetTextOffset()) : "";
}

bool LoadCommonTexts() {
    if (g_texts != nullptr) {
        return true;
    }
    auto texts = std::make_unique<CTextContainer>();
    const int32_t language = GetTextLanguage();
    // Results are not looked at: a missing table stays empty and its lookups give "".
    texts->m_GeneralSpeechTextData.Load(CAllGeneralSpeechTextData::kFileId + language);
    texts->m_RealSpeechTalkTextData.Load(CAllRealSpeechTalkTextData::kFileId + language);
    texts->m_SpeechTalkTextData.Load(CAllSpeechTalkTextData::kFileId + language);
    texts->m_SystemTalkTextData.Load(CAllSystemTalkTextData::kFileId + language);
    texts->m_TextConditionFixData.Load(CAllTextConditionFixData::kFileId + language);
    texts->m_TextGoalFixData.Load(CAllTextGoalFixData::kFileId + language);
    texts->m_TextRequestFixData.Load(CAllTextRequestFixData::kFileId + language);
    texts->m_TextSentenceFixData.Load(CAllTextSentenceFixData::kFileId + language);
    texts->m_TextSteamFixData.Load(CAllTextSteamFixData::kFileId + language);
    texts->m_TexturePackFixData.Load(CAllTexturePackFixData::kFileId + language);
    texts->m_TextWordFixData_BigSize.Load(CAllTextWordFixData_BigSize::kFileId + language);
    texts->m_TextWordFixData_NormalSize.Load(CAllTextWordFixData_NormalSize::kFileId + language);
    g_texts = std::move(texts);
    return true;
}

void UnloadCommonTexts() {
    g_texts.reset();
}

CTextContainer* GetTextContainer() {
    return g_texts.get();
}

const char* GetTextSentence(int32_t id) {
    if (g_texts == nullptr || id < 0 || id >= 1250) {
        return "";
    }
    return g_texts->m_TextSentenceFixData.GetTextById(static_cast<TEXTSENTENCE_STR_ID>(id));
}

const char* GetSectionedMessageText(int32_t section, int32_t index) {
    static constexpr int32_t kSizes[] = {200, 500, 200, 200, 50, 100};
    if (section < 0 || section >= 6 || index < 0 || index >= kSizes[section]) {
        return "";
    }
    int32_t start = 0;
    for (int32_t s = 0; s < section; ++s) {
        start += kSizes[s];
    }
    return GetTextSentence(start + index);
}

const char* GetSystemMessageText(int32_t id) {
    if (g_texts == nullptr || id < 0 || id >= 1000) {
        return "";
    }
    return g_texts->m_TextSteamFixData.GetTextById(static_cast<TEXTSTEAM_STR_ID>(id));
}

const char* GetSteamText(int32_t id) {
    return GetSystemMessageText(id);
}

const char* GetTableText(int32_t id) {
    return GetSystemMessageText(id);
}

const char* GetWordText(int32_t id) {
    return NormalWord(id, 500, word_column::kWord);
}

const char* GetNameWordText(int32_t id) {
    return GetWordText(id);
}

const char* GetWeaponName(int32_t id) {
    return NormalWord(id, 500, word_column::kWeaponName);
}
const char* GetWeaponDescription(int32_t id) {
    return NormalWord(id, 500, word_column::kWeaponName + word_column::kDescriptionAfterName);
}
const char* GetWeaponEffectText(int32_t id) {
    return NormalWord(id, 500, word_column::kWeaponName + word_column::kEffectAfterName);
}
const char* GetArmorName(int32_t id) {
    return NormalWord(id, 200, word_column::kArmorName);
}
const char* GetArmorDescription(int32_t id) {
    return NormalWord(id, 200, word_column::kArmorName + word_column::kDescriptionAfterName);
}
const char* GetArmorEffectText(int32_t id) {
    return NormalWord(id, 200, word_column::kArmorName + word_column::kEffectAfterName);
}
const char* GetAccessoryName(int32_t id) {
    return NormalWord(id, 180, word_column::kAccessoryName);
}
const char* GetAccessoryDescription(int32_t id) {
    return NormalWord(id, 180, word_column::kAccessoryName + word_column::kDescriptionAfterName);
}
const char* GetAccessoryEffectText(int32_t id) {
    return NormalWord(id, 180, word_column::kAccessoryName + word_column::kEffectAfterName);
}
const char* GetItemName(int32_t id) {
    return BigWord(id, 1650, word_column::kItemName);
}
const char* GetItemDescription(int32_t id) {
    return BigWord(id, 1650, word_column::kItemDescription);
}
const char* GetSkillName(int32_t id) {
    return BigWord(id, 700, word_column::kSkillName);
}
const char* GetSkillDescription(int32_t id) {
    return BigWord(id, 700, word_column::kSkillDescription);
}

const char* GetMainGoalText(int32_t id) {
    if (g_texts == nullptr || id < 0 || id >= 200) {
        return "";
    }
    return g_texts->m_TextGoalFixData.GetTextById(id, 0);
}

const char* GetSubGoalText(int32_t id) {
    if (g_texts == nullptr || id < 0 || id >= 200) {
        return "";
    }
    return g_texts->m_TextGoalFixData.GetTextById(id, 1);
}

const char* GetRequestName(int32_t id) {
    if (g_texts == nullptr || id < 0 || id >= 100) {
        return "";
    }
    return g_texts->m_TextRequestFixData.GetTextById(static_cast<E_REQUEST_ID>(id), 0);
}

const char* GetRequestText(int32_t textIndex, int32_t id) {
    if (g_texts == nullptr || id < 0 || id >= 100 || textIndex < 0 || textIndex > 10) {
        return "";
    }
    return g_texts->m_TextRequestFixData.GetTextById(static_cast<E_REQUEST_ID>(id), 1 + textIndex);
}

const char* GetConditionMessageText(int32_t id) {
    if (g_texts == nullptr || id < 0 || id >= 100) {
        return "";
    }
    return g_texts->m_TextConditionFixData.GetTextById(static_cast<E_CONDMES_ID>(id));
}

const char* GetCutInHelpPageText(int32_t id) {
    CAllCutInHelpTextFixData* table = CAllCutInHelpTextFixData::GetInstance();
    return table != nullptr && id >= 0 && id < 256 ? table->GetTextById(id) : "";
}

const char* GetSnsMessageText(int32_t id) {
    CAllSnsMesFixData* table = CAllSnsMesFixData::GetInstance();
    return table != nullptr && id >= 0 && id < 1000 ? table->GetTextById(static_cast<E_SNSMES_ID>(id)) : "";
}
