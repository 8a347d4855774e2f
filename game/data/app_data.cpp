// The application data and its start-up loading.
#include "game/data/app_data.h"

#include <atomic>
#include <new>

#include "game/data/addin_tables.h"
#include "game/data/data_tables.h"
#include "game/data/save_data_manager.h"
#include "game/data/text_tables.h"

namespace {

CAppData* g_appData = nullptr;
std::atomic<QuitRequestedQuery> g_quitQuery{nullptr};
std::atomic<UnitTypeManagerFactory> g_unitTypeFactory{nullptr};

bool IsQuitRequested() {
    const QuitRequestedQuery query = g_quitQuery.load(std::memory_order_acquire);
    return query != nullptr && query();
}

template <typename Table> void LoadTable(int32_t fileId) {
    if (Table* table = Table::GetInstance()) {
        table->Load(fileId);
    }
}

template <typename Table> void Loaded() {
    if (Table* table = Table::GetInstance()) {
        table->OnLoaded();
    }
}

} // namespace

CAppData::CAppData() {
    CSaveDataManager::CreateInstance();
    CreateDataTables();
    CreateAddInTables();
}

CAppData::~CAppData() {
    DestroyAddInTables();
    DestroyDataTables();
    CSaveDataManager::DestroyInstance();
}

CAppData* CAppData::CreateInstance() {
    if (g_appData == nullptr) {
        g_appData = new (std::nothrow) CAppData();
    }
    return g_appData;
}

CAppData* CAppData::GetInstance() {
    return g_appData;
}

void CAppData::DestroyInstance() {
    delete g_appData;
    g_appData = nullptr;
}

void CAppData::LoadAddInTables() {
    LoadAddInTablesForLanguage(GetTextLanguage());
}

void CAppData::LoadAllData() {
    LoadTable<CAllGrowExpFixData>(kGrowExpFileId);
    LoadTable<CAllGrowHPFixData>(kGrowExpFileId + 1);
    LoadTable<CAllGrowSPFixData>(kGrowExpFileId + 2);
    LoadTable<CAllGrowStrengthFixData>(kGrowExpFileId + 3);
    LoadTable<CAllGrowIntelligenceFixData>(kGrowExpFileId + 4);
    LoadTable<CAllGrowVitalityFixData>(kGrowExpFileId + 5);
    LoadTable<CAllGrowAgilityFixData>(kGrowExpFileId + 6);
    LoadTable<CAllGrowLuckFixData>(kGrowExpFileId + 7);
    LoadTable<CAllGrowSkillFixData>(kGrowExpFileId + 8);
    LoadAddInTables();
    LoadTable<CAllOrbitalManeuverData>(kOrbitalManeuverFileId);
    LoadTable<CAllActionSkillBonusFixData>(kActionSkillBonusFileId);
    LoadTable<CAllBukataData>(kBukataFileId);
    LoadTable<CAllBukataPartsData>(kBukataPartsFileId);
    LoadTable<CAllGimmickUseBulletFixData>(kGimmickUseBulletFileId);
    LoadTable<CAllWeaponCollisionData>(kWeaponCollisionFileId);
    LoadTable<CAllWeaponResourceData>(kWeaponResourceFileId);
    Loaded<CAllGrowExpFixData>();
    Loaded<CAllGrowHPFixData>();
    Loaded<CAllGrowSPFixData>();
    Loaded<CAllGrowStrengthFixData>();
    Loaded<CAllGrowIntelligenceFixData>();
    Loaded<CAllGrowVitalityFixData>();
    Loaded<CAllGrowAgilityFixData>();
    Loaded<CAllGrowLuckFixData>();
    Loaded<CAllGrowSkillFixData>();

    // Side colours: red, green and blue at bytes 2, 3 and 4 of the effect colour rows 0..31.
    if (CAllEffectColorFixData* colors = CAllEffectColorFixData::GetInstance()) {
        for (uint32_t i = 0; i < kSideColorCount; ++i) {
            const CEffectColorFixData* row = colors->FindById(static_cast<E_EFFECT_COLOR_ID>(i));
            if (row != nullptr) {
                const uint8_t* bytes = row->GetBytes();
                m_sideColors.entries[i] = S_SIDE_COLOR{bytes[2], bytes[3], bytes[4]};
            }
        }
    }
}

const S_SIDE_COLOR* CAppData::GetSideColor(uint32_t index) const {
    return index < kSideColorCount ? &m_sideColors.entries[index] : nullptr;
}

SaveDataRecord* GetAppDataWork() {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    return g_appData != nullptr && manager != nullptr ? manager->GetSaveData() : nullptr;
}

void SetQuitRequestedQuery(QuitRequestedQuery query) {
    g_quitQuery.store(query, std::memory_order_release);
}

void SetUnitTypeManagerFactory(UnitTypeManagerFactory factory) {
    g_unitTypeFactory.store(factory, std::memory_order_release);
}

void CreateUnitTypeManager(CAppData* appData) {
    if (IsQuitRequested() || appData == nullptr) {
        return;
    }
    appData->LoadAllData();
    if (IsQuitRequested()) {
        return;
    }
    InitSaveDataInMemory(CSaveDataManager::GetInstance());
    if (const UnitTypeManagerFactory factory = g_unitTypeFactory.load(std::memory_order_acquire)) {
        factory();
    }
}

void ApplicationDataFrameHook(CAppData* /*appData*/) {}

void NotifyResourceCacher(uint32_t /*nameHash*/) {}
