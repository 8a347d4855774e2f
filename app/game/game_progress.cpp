// Game progress through the story steps, story conditions and events, game flags and party members.
#include "app/game/game_progress.h"

#include <memory>

#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"
#include "game/data/save_helpers.h"
#include "game/data/save_record_ops.h"

namespace {

CStoryServices g_neutralStory;
CStoryServices* g_story = &g_neutralStory;
std::unique_ptr<CGameProgress> g_progress;

constexpr int32_t kGameFlagCount = 255;
constexpr int32_t kMaskBits = 10;
constexpr int32_t kUmbraneLimit = 200;
constexpr int32_t kRowUmbraneLimit = 100;
constexpr int32_t kCharacterRows = 16;
constexpr int32_t kNameWordLimit = 500;
constexpr int32_t kFlagWithPartyByte = 29;
constexpr int32_t kPartyByteTable = 5;
const char* const kNoName = "---";

} // namespace

namespace {

SaveDataRecord* LiveSave() {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    return manager != nullptr ? manager->GetSaveData() : nullptr;
}

} // namespace

bool CStoryServices::HasSaveData() {
    return LiveSave() != nullptr;
}

bool CStoryServices::GetGameFlag(int32_t flag) {
    const SaveDataRecord* save = LiveSave();
    return save != nullptr && TestGameFlag(save, flag);
}

void CStoryServices::SetGameFlagBit(int32_t flag, bool on) {
    if (SaveDataRecord* save = LiveSave(); save != nullptr) {
        ::SetGameFlag(save, flag, on);
    }
}

int32_t CStoryServices::GetStoryRecord() {
    const SaveDataRecord* save = LiveSave();
    return save != nullptr ? ::GetStoryRecord(save, 0) : -1;
}

void CStoryServices::SetStoryRecord(int32_t story) {
    if (SaveDataRecord* save = LiveSave(); save != nullptr) {
        ::SetStoryRecord(save, 0, story);
    }
}

int32_t CStoryServices::GetNextStoryRecord() {
    const SaveDataRecord* save = LiveSave();
    return save != nullptr ? ::GetNextStoryRecord(save, 0) : -1;
}

void CStoryServices::SetNextStoryRecord(int32_t story) {
    if (SaveDataRecord* save = LiveSave(); save != nullptr) {
        ::SetNextStoryRecord(save, 0, story);
    }
}

bool CStoryServices::IsStorySlot0Valid() {
    const SaveDataRecord* save = LiveSave();
    return save != nullptr && IsStorySlotValid(save, 0);
}

void CStoryServices::JoinCharacter(int32_t row) {
    if (SaveDataRecord* save = LiveSave(); save != nullptr) {
        ::JoinCharacter(save, row, true, GetEventGate());
    }
}

int32_t CStoryServices::GetSavedProgressValue() {
    return GetStoryProgressValue(LiveSave());
}

void CStoryServices::StoreProgressValue(int32_t value) {
    SetStoryProgressValue(LiveSave(), value);
}

bool CStoryServices::IsStorySeen(int32_t story) {
    return ::IsStorySeen(LiveSave(), story);
}

void CStoryServices::SetStorySeen(int32_t story) {
    ::SetStorySeen(LiveSave(), story);
}

bool CStoryServices::GetEventGate() {
    return ::GetEventGate(LiveSave());
}

void CStoryServices::SetMaskBit(int32_t mask, int32_t bit) {
    SetStoryMaskBit(LiveSave(), mask, bit);
}

void CStoryServices::SetSmallCounter(int32_t value) {
    SetStoryCounter(LiveSave(), value);
}

int32_t CStoryServices::GetChainPosition() {
    const SaveDataRecord* save = LiveSave();
    return save != nullptr ? GetStoryChainPosition(save->At(save_offset::kProgressBlock)) : -1;
}

bool CStoryServices::TakeStoryRestartByte() {
    return TakeStoryRestart(LiveSave());
}

void CStoryServices::AllocateStoryWork() {
    if (CSaveDataManager* manager = CSaveDataManager::GetInstance(); manager != nullptr) {
        manager->AllocateStoryWork();
    }
}

void CStoryServices::FreeStoryWork() {
    if (CSaveDataManager* manager = CSaveDataManager::GetInstance(); manager != nullptr) {
        manager->FreeStoryWork();
    }
}

CStoryServices& GetStoryServices() {
    return *g_story;
}

void SetStoryServices(CStoryServices* services) {
    g_story = services != nullptr ? services : &g_neutralStory;
}

CGameProgress* CGameProgress::GetInstance() {
    return g_progress.get();
}

CGameProgress* CGameProgress::CreateInstance() {
    if (g_progress == nullptr) {
        g_progress = std::make_unique<CGameProgress>();
    }
    return g_progress.get();
}

void CGameProgress::DestroyInstance() {
    g_progress.reset();
}

void CGameProgress::Reset() {
    m_next = 0;
    const int32_t count = GetStoryServices().GetStoryStepCount();
    m_count = count > 0 ? count : 0;
    SetProgressValue(GetProgressValue(), true);
}

int32_t CGameProgress::Apply(int32_t value) {
    CStoryServices& story = GetStoryServices();
    while (m_next >= 0 && m_next < CStoryServices::kStepIndexCount && m_next < m_count) {
        SStoryStep step;
        if (!story.GetStoryStep(m_next, &step)) {
            break;
        }
        if (value < step.progress && !CheckStoryCondition(step.conditionKind, step.conditionValue)) {
            break;
        }
        ApplyStoryEvent(step);
        if (step.progress > value) {
            value = step.progress;
        }
        ++m_next;
    }
    return value;
}

void CGameProgress::Advance() {
    const int32_t stored = GetProgressValue();
    const int32_t value = Apply(stored);
    if (value > stored) {
        SetProgressValue(value, false);
    }
}

int32_t GetProgressValue() {
    CStoryServices& story = GetStoryServices();
    return story.HasSaveData() ? story.GetSavedProgressValue() : 0;
}

void SetProgressValue(int32_t value, bool apply) {
    CStoryServices& story = GetStoryServices();
    if (!story.HasSaveData() || value < story.GetSavedProgressValue()) {
        return;
    }
    if (apply) {
        if (CGameProgress* progress = CGameProgress::GetInstance(); progress != nullptr) {
            value = progress->Apply(value);
        }
    }
    story.StoreProgressValue(value);
    story.RefreshStageProgress();
    if (story.HasRequestManager()) {
        story.RefreshRequests();
    }
}

void ResetProgressValue() {
    CStoryServices& story = GetStoryServices();
    if (!story.HasSaveData()) {
        return;
    }
    story.StoreProgressValue(0);
    if (CGameProgress* progress = CGameProgress::GetInstance(); progress != nullptr) {
        progress->Reset();
    }
    story.RefreshStageProgress();
}

bool IsStepReached(const SStoryStep& step, int32_t value) {
    return step.progress <= value || CheckStoryCondition(step.conditionKind, step.conditionValue);
}

bool CheckStoryCondition(int32_t kind, int32_t value) {
    switch (kind) {
    case -1:
        return true;
    case 0:
        return value >= 0 && value < CStoryServices::kStoryIdCount && GetStoryServices().IsStorySeen(value);
    case 1:
        return GetProgressValue() >= value;
    default:
        return false;
    }
}

bool ApplyStoryEvent(const SStoryStep& step) {
    CStoryServices& story = GetStoryServices();
    if (!step.always && !story.GetEventGate()) {
        return false;
    }
    const int32_t value = step.eventValue;
    switch (step.eventKind) {
    case 0:
    case 1:
        story.SetNextStoryRecord(value);
        break;
    case 2:
        SetGameFlag(value, step.eventValue2 != 0);
        break;
    case 3:
    case 4:
        AddPartyMember(value);
        break;
    case 5:
    case 6:
        RemovePartyMember(value);
        break;
    case 8:
        story.SetMainFlowRequest(value);
        break;
    case 9:
        story.SetWorkStoryCounter(value);
        break;
    case 10:
        story.SetWorkStoryCounter(-1);
        break;
    case 12:
        story.PostGameEnvRequest(value);
        break;
    case 14:
        if (value >= 0 && value < kMaskBits) {
            story.SetMaskBit(0, value);
        }
        break;
    case 15:
        if (value >= 0 && value < kMaskBits) {
            story.SetSmallCounter(value);
        }
        break;
    case 16:
        if (value >= 0 && value < kMaskBits) {
            story.SetMaskBit(1, value);
            const int32_t umbrane = story.GetUnlockedUmbraneForEvent(value);
            if (umbrane >= 0 && umbrane < kUmbraneLimit) {
                story.SetUmbraneUnlocked(umbrane);
            }
        }
        break;
    case 17:
        story.RefreshCharacterRecord(value, story.GetEventGate());
        break;
    default:
        break;
    }
    return true;
}

void SetGameFlag(int32_t flag, bool value) {
    CStoryServices& story = GetStoryServices();
    if (flag < 0 || flag >= kGameFlagCount || !story.HasSaveData() || story.GetGameFlag(flag) == value) {
        return;
    }
    story.SetGameFlagBit(flag, value);
    if (flag == kFlagWithPartyByte) {
        story.SetWorkPartyByte47(story.GetGameParameterInt(kPartyByteTable, value ? 73 : 72) & 0xFF);
    }
}

void AddPartyMember(int32_t character) {
    CStoryServices& story = GetStoryServices();
    SPlayableCharaRow row;
    if (!story.HasSaveData() || !story.GetPlayableCharaRow(character, &row) || row.row < 0 ||
        row.row >= kCharacterRows) {
        return;
    }
    story.JoinCharacter(row.row);
    if (row.umbrane >= 0 && row.umbrane <= kRowUmbraneLimit) {
        story.SetUmbraneUnlocked(row.umbrane);
        if (!story.GetEventGate() && (row.flags & 1u) != 0) {
            story.SetWorkCurrentUmbrane(row.umbrane);
        }
    }
}

void RemovePartyMember(int32_t character) {
    CStoryServices& story = GetStoryServices();
    SPlayableCharaRow row;
    if (!story.HasSaveData() || !story.GetPlayableCharaRow(character, &row) || row.row < 0 ||
        row.row >= kCharacterRows || !story.IsInCurrentParty(row.row)) {
        return;
    }
    const int32_t slot = story.FindPartySlot(row.row);
    if (slot >= 0 && slot <= 3) {
        story.RemoveFromLineup0(slot);
    }
}

std::string GetPartyMemberName(int32_t index) {
    if (index < 0 || index >= kCharacterRows) {
        return kNoName;
    }
    if (index == 0) {
        return "主人公";
    }
    CStoryServices& story = GetStoryServices();
    SPlayableCharaRow row;
    if (!story.GetPlayableCharaRow(index, &row) || row.nameWord < 0 || row.nameWord >= kNameWordLimit) {
        return kNoName;
    }
    std::string name = story.GetNameWord(row.nameWord);
    return name.empty() ? kNoName : name;
}

std::string GetPartySlotName(int32_t slot) {
    CStoryServices& story = GetStoryServices();
    if (!story.HasSaveData()) {
        return kNoName;
    }
    return GetPartyMemberName(story.GetPartySlotCharacter(slot));
}
