// The application data: the singleton that owns the save-data manager and the fixed-data tables and
// loads them at start-up, and the start-up step that loads them before the unit types exist.
#pragma once

#include <cstdint>

class SaveDataRecord;

struct S_SIDE_COLOR {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The side colour table: 32 entries by index.
struct SideColorTable {
    static constexpr uint32_t kCount = 32;
    S_SIDE_COLOR entries[kCount];
};

// The game's global state object, owned by the game environment; the application data only holds it.
class GlobalStateObject;

class CAppData {
public:
    static constexpr uint32_t kSideColorCount = SideColorTable::kCount;

    // Creates the save-data manager and every fixed-data table singleton (empty).
    CAppData();
    // Destroys what the constructor made.
    ~CAppData();
    CAppData(const CAppData&) = delete;
    CAppData& operator=(const CAppData&) = delete;

    static CAppData* CreateInstance();
    static CAppData* GetInstance();
    static void DestroyInstance();

    // The start-up loading order: growth tables 8146..8154, the in-place tables, 8336..8340, the weapon
    // collision and resource tables, then OnLoaded on the growth tables. Results are not looked at.
    void LoadAllData();
    // Every in-place table in catalogue order (language tables: base + text language).
    void LoadAddInTables();

    // Side colours 0..31 (from the effect colour table once loaded); null above 31.
    const S_SIDE_COLOR* GetSideColor(uint32_t index) const;
    const SideColorTable& GetSideColorTable() const { return m_sideColors; }
    // The object whose presence blocks pad input; null while none is set.
    GlobalStateObject* GetGlobalStateObject() const { return m_globalState; }
    void SetGlobalStateObject(GlobalStateObject* object) { m_globalState = object; }

private:
    SideColorTable m_sideColors = {};
    GlobalStateObject* m_globalState = nullptr;
};

// The live save record the game works on (the application data's work block); null without it.
SaveDataRecord* GetAppDataWork();

// Whether the application asked to quit (set by the application; false while it has said nothing).
using QuitRequestedQuery = bool (*)();
void SetQuitRequestedQuery(QuitRequestedQuery query);

// Start-up step: returns at once when quit is requested; loads every fixed-data table; returns when quit
// is requested by then; initialises the save data in memory; creates the unit-type manager through the
// hook when one is set and none exists.
using UnitTypeManagerFactory = bool (*)();
void SetUnitTypeManagerFactory(UnitTypeManagerFactory factory);
void CreateUnitTypeManager(CAppData* appData);

// Empty operations the frame and the resource cacher call.
void ApplicationDataFrameHook(CAppData* appData);
void NotifyResourceCacher(uint32_t nameHash);
