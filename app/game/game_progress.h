// Game progress: walks the story steps of the story fixed data in order, applying each reached step's
// event to the save data and raising the stored progress value; also the game flags and party members
// that the events, sequences and screens change directly.
#pragma once

#include <cstdint>
#include <string>

struct SMainModuleStart;

// A row of the story steps.
struct SStoryStep {
    int32_t progress = 0;
    int32_t eventKind = 0;
    int32_t eventValue = 0;
    int32_t eventValue2 = 0;
    int32_t conditionKind = -1;
    int32_t conditionValue = 0;
    bool always = false;
};

// The playable-character row of a character.
struct SPlayableCharaRow {
    int32_t row = -1;      // 0..15
    int32_t umbrane = -1;  // summoned being 0..100, -1 none
    int32_t nameWord = -1; // below 500
    uint32_t flags = 0;
};

// What the progress reads and changes: the save data, the story and game tables, the stage data, the
// request manager, the main flow and the game environment. Each answer is an absent object's (no save
// data, empty tables) until the owning subsystem provides it; tests install a scripted replacement.
class CStoryServices {
public:
    static constexpr int32_t kStoryIdCount = 500;
    static constexpr int32_t kStepIndexCount = 700;

    virtual ~CStoryServices() = default;

    // Story fixed data: no table, no steps.
    virtual int32_t GetStoryStepCount() { return 0; }
    virtual bool GetStoryStep(int32_t index, SStoryStep* step) { return (void)index, (void)step, false; }
    // The story table's stage for an id; -2 when the table does not know the id.
    virtual int32_t GetStoryStage(int32_t story) { return (void)story, -2; }
    virtual bool GetPlayableCharaRow(int32_t character, SPlayableCharaRow* row) {
        return (void)character, (void)row, false;
    }
    virtual std::string GetNameWord(int32_t word) { return (void)word, std::string(); }
    // The summoned being a mask-2 event value unlocks, -1 when none.
    virtual int32_t GetUnlockedUmbraneForEvent(int32_t value) { return (void)value, -1; }
    virtual int32_t GetGameParameterInt(int32_t table, int32_t entry) { return (void)table, (void)entry, 0; }

    // Save data. The defaults use the live save record (story records of story slot 0, game flags, party
    // joins, the progress value, story-seen bits, event gate, masks and counter); without a record they
    // read 0 or clear and writes do nothing.
    virtual bool HasSaveData();
    virtual int32_t GetSavedProgressValue();
    virtual void StoreProgressValue(int32_t value);
    virtual bool IsStorySeen(int32_t story);
    virtual void SetStorySeen(int32_t story);
    virtual bool GetGameFlag(int32_t flag);
    virtual void SetGameFlagBit(int32_t flag, bool on);
    virtual bool GetEventGate();
    virtual int32_t GetStoryRecord();
    virtual void SetStoryRecord(int32_t story);
    virtual int32_t GetNextStoryRecord();
    virtual void SetNextStoryRecord(int32_t story);
    virtual void SetMaskBit(int32_t mask, int32_t bit);
    virtual void SetSmallCounter(int32_t value);
    virtual void SetUmbraneUnlocked(int32_t umbrane) { (void)umbrane; }
    virtual void RefreshCharacterRecord(int32_t record, bool eventGate) { (void)record, (void)eventGate; }
    virtual void JoinCharacter(int32_t row);
    virtual bool IsInCurrentParty(int32_t row) { return (void)row, false; }
    virtual int32_t FindPartySlot(int32_t row) { return (void)row, -1; }
    virtual int32_t GetPartySlotCharacter(int32_t slot) { return (void)slot, -1; }

    // Game environment's application-data work block, the main flow, the stage and the requests.
    virtual void SetWorkStoryCounter(int32_t value) { (void)value; }
    virtual void SetWorkCurrentUmbrane(int32_t umbrane) { (void)umbrane; }
    virtual void SetWorkPartyByte47(int32_t value) { (void)value; }
    virtual void RemoveFromLineup0(int32_t slot) { (void)slot; }
    virtual void SetMainFlowRequest(int32_t value) { (void)value; }
    virtual void PostGameEnvRequest(int32_t value) { (void)value; }
    virtual void RefreshStageProgress() {}
    virtual bool HasRequestManager() { return false; }
    virtual void RefreshRequests() {}

    // Story mode: the story sound state, the scenario runtime, the save data's chapters, story work and
    // story records, the area table and the game environment's start values. No runtime, no start flags,
    // no area rows; the save-data operations other than the chain position and restart byte do nothing.
    virtual void PrepareStorySound() {}
    virtual void EndStorySound() {}
    virtual void CreateScenarioRuntime() {}
    virtual void DestroyScenarioRuntime() {}
    virtual void ScenarioResetStoryRecords() {}
    virtual void ScenarioRestartStory() {}
    virtual void AllocateStoryWork();
    virtual void FreeStoryWork();
    virtual void StartSaveChapter(int32_t chapter) { (void)chapter; }
    virtual void LoadSaveChapter(int32_t chapter) { (void)chapter; }
    virtual void ResetLineup0() {}
    virtual bool IsStorySlot0Valid();
    // The live record's story work section and restart byte; -1 and false without a record.
    virtual int32_t GetChainPosition();
    virtual bool TakeStoryRestartByte();
    virtual void ClearMainFlowRequest() {}
    // The five story event records, the story work section, the party section's flags and the invalid ids
    // of the id triples back to their start values.
    virtual void ResetStorySaveSections() {}
    virtual bool EnvFirstStart() { return false; }
    virtual bool EnvSecondStart() { return false; }
    virtual int32_t EnvChapterValue() { return 0; }
    virtual bool EnvLoaded() { return false; }
    virtual void SetEnvLoaded(bool on) { (void)on; }
    // New game: the environment's story slot cleared, its first-entry flags set, its play timers cleared.
    virtual void EnvStartNewGame() {}
    virtual void SetEnvFirstEntry() {}
    virtual void SetEnvContinue() {}
    virtual void ClearEnvStoryByte() {}
    virtual void ClearEnvStoryFlag() {}
    // Start area and start stage: 200 and above (or negative) mean none.
    virtual int32_t EnvStartArea() { return -1; }
    virtual void SetEnvStartArea(int32_t area) { (void)area; }
    virtual int32_t EnvStartStage() { return -1; }
    virtual void ClearEnvStartStage() {}
    virtual int32_t EnvStage() { return -1; }
    virtual bool EnvHasStageRestriction() { return false; }
    // The position and direction index the environment gives for a start stage.
    virtual bool EnvStartPosition(int32_t stage, float* position, int32_t* direction) {
        return (void)stage, (void)position, (void)direction, false;
    }
    virtual void ClearEnvStartPosition() {}
    virtual void SetEnvStartPoint(int32_t area, const float* position, float direction) {
        (void)area, (void)position, (void)direction;
    }
    virtual bool TakeEnvReturnToTitleRequest() { return false; }
    virtual bool TakeEnvRestartRequest() { return false; }
    // The area table's value for an area id (-1 when not listed), its start position and direction.
    virtual int32_t GetAreaValue(int32_t area) { return (void)area, -1; }
    virtual bool GetAreaEntry(int32_t area, float* position, float* direction) {
        return (void)area, (void)position, (void)direction, false;
    }
    // The area entry of a story's stage (stage with a positive count), -1 when none.
    virtual int32_t GetStoryStageArea(int32_t story) { return (void)story, -1; }
    // The main module's start record for a story and target; true when it is played in the hideout.
    virtual bool BuildHandOverRecord(int32_t story, int32_t target, SMainModuleStart* record) {
        return (void)story, (void)target, (void)record, false;
    }
};

CStoryServices& GetStoryServices();
// A null argument restores the neutral set.
void SetStoryServices(CStoryServices* services);

// The running progress through the story steps; one instance while the story mode is on the stack.
class CGameProgress {
public:
    static CGameProgress* GetInstance();
    static CGameProgress* CreateInstance();
    static void DestroyInstance();

    virtual ~CGameProgress() = default;

    // Restarts from step 0 and re-applies everything up to the saved progress value.
    void Reset();
    // Applies every step reached from the next index on; returns the value, raised by the steps applied.
    int32_t Apply(int32_t value);
    bool IsComplete() const { return m_next >= m_count; }
    // Applies up to the current value and stores a higher result.
    void Advance();
    int32_t GetNextIndex() const { return m_next; }

private:
    int32_t m_next = 0;
    int32_t m_count = 0;
};

int32_t GetProgressValue();
// Ignored without save data or when below the stored value; with apply, the steps reached run first.
void SetProgressValue(int32_t value, bool apply);
void ResetProgressValue();
bool IsStepReached(const SStoryStep& step, int32_t value);
bool CheckStoryCondition(int32_t kind, int32_t value);
// False when the event was suppressed by the event gate.
bool ApplyStoryEvent(const SStoryStep& step);
void SetGameFlag(int32_t flag, bool value);
void AddPartyMember(int32_t character);
void RemovePartyMember(int32_t character);
std::string GetPartyMemberName(int32_t index);
std::string GetPartySlotName(int32_t slot);
