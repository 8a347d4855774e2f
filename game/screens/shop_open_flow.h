// The shop opening flow of the hideout: wipe out, raise the interview percentage, pause, open the shop
// screen, wipe back; run frame by frame by the 2D main object.
#pragma once

#include <cstdint>

// What the flow asks of the game. The defaults answer neutrally where the game state does not exist yet
// (no shop table, no environment, no camp screens) and use the screen manager's transitions.
class IShopFlowWorld {
public:
    virtual ~IShopFlowWorld() = default;
    // The shop table row's flags; false without a table or row.
    virtual bool GetShopRowFlags(int32_t shopId, uint32_t* flags) {
        (void)shopId;
        (void)flags;
        return false;
    }
    // Sets bit `bit` of the environment's flag word `word` (1 second, 2 third); false without one.
    virtual bool SetEnvironmentBit(int32_t word, int32_t bit) {
        (void)word;
        (void)bit;
        return false;
    }
    virtual bool IsTransitionIdle();
    virtual void StartWipe();
    virtual bool IsWipeFinished();
    virtual void EndTransition();
    // The scenario runtime data's stage value (3 or more: the flow may go on).
    virtual int32_t GetScenarioStage() { return 3; }
    virtual uint8_t GetPercentage() { return 0; }
    virtual void SetPercentage(uint8_t value) { (void)value; }
    virtual bool IsCampGroupLoaded() { return false; }
    virtual bool IsInterviewIdle() { return true; }
    virtual bool IsShopScreenOpen() { return false; }
    virtual void OpenShopScreen(int32_t shopId) { (void)shopId; }
    virtual float GetFrameInterval() { return 1.0f; }
    // Sets or clears bit 13 of the player's current unit's flag word.
    virtual void SetPlayerHidden(bool hidden) { (void)hidden; }
};

class CShopOpenFlow {
public:
    static constexpr uint32_t kRowWipe = 0x8;
    static constexpr uint32_t kRowNoWipe = 0x4;

    CShopOpenFlow() { Reset(); }
    void SetWorld(IShopFlowWorld* world) { m_world = world; }
    void Reset();
    // Ignored without a table row for the id, for an id outside 0 to 255, or while active.
    void Start(int32_t shopId, int32_t amount);
    void Update();
    bool IsShopScreenOpen();
    void HidePlayer() { World()->SetPlayerHidden(true); }
    void ShowPlayer() { World()->SetPlayerHidden(false); }

    bool IsActive() const { return m_active != 0; }
    int32_t GetState() const { return m_state; }
    int32_t GetShopId() const { return m_shopId; }
    uint32_t GetRaise() const { return m_raise; }
    float GetTimer() const { return m_timer; }

private:
    IShopFlowWorld* World();
    bool Wipes() const { return (m_rowFlags & kRowWipe) && !(m_rowFlags & kRowNoWipe); }
    void Finish();

    float m_pauseLength = 90.0f;
    uint8_t m_active = 0;
    int32_t m_state = -1;
    int32_t m_shopId = -1;
    uint32_t m_raise = 0;
    float m_timer = 0.0f;
    uint32_t m_rowFlags = 0;
    IShopFlowWorld* m_world = nullptr;
};
