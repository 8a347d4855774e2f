// Creation and loading of the in-place tables.
#include "game/data/addin_tables.h"

void CreateAddInTables() {
#define QH_CREATE_TABLE(Table, FileId, Language) Table::CreateInstance();
    QH_ADDIN_SINGLETON_TABLES(QH_CREATE_TABLE)
#undef QH_CREATE_TABLE
    CAllItemModelResourceTable::CreateInstance();
    CAllPartsModelResourceTable::CreateInstance();
    CAllWeaponModelResourceTable::CreateInstance();
}

void LoadAddInTablesForLanguage(int32_t language) {
    const int32_t languageOffset = language >= 0 && language < 8 ? language : 0;
#define QH_LOAD_TABLE(Table, FileId, Language)                                                               \
    if (Table* table = Table::GetInstance()) {                                                               \
        table->Load((FileId) + ((Language) ? languageOffset : 0));                                           \
    }
    QH_ADDIN_SINGLETON_TABLES(QH_LOAD_TABLE)
#undef QH_LOAD_TABLE
    if (auto* table = CAllItemModelResourceTable::GetInstance()) {
        table->Load(kFileId_ITEM_MODEL);
    }
    if (auto* table = CAllPartsModelResourceTable::GetInstance()) {
        table->Load(kFileId_PARTS_MODEL);
    }
    if (auto* table = CAllWeaponModelResourceTable::GetInstance()) {
        table->Load(kFileId_WEAPON_MODEL);
    }
}

void DestroyAddInTables() {
#define QH_DESTROY_TABLE(Table, FileId, Language) Table::DestroyInstance();
    QH_ADDIN_SINGLETON_TABLES(QH_DESTROY_TABLE)
#undef QH_DESTROY_TABLE
    CAllItemModelResourceTable::DestroyInstance();
    CAllPartsModelResourceTable::DestroyInstance();
    CAllWeaponModelResourceTable::DestroyInstance();
}
