// The game's screen manager: the one object through which the rest of the game opens, closes and queries
// screens. It holds the screens and their groups, the group-loaded flag byte, the black screen and the
// transition controller, and runs the screens' frame.
#pragma once

#include <atomic>
#include <cstdint>

#include "game/screens/screen_black.h"
#include "game/screens/screen_layout_mgr.h"
#include "game/screens/screen_transition_controller.h"

class CScreenLayoutBase;

// Bits of the group-loaded flag byte.
inline constexpr uint8_t kScreenGroupBattle = 0x01;
inline constexpr uint8_t kScreenGroupCamp = 0x02;
inline constexpr uint8_t kScreenGroupCommonBase = 0x04;
inline constexpr uint8_t kScreenGroupCommon = 0x08;
inline constexpr uint8_t kScreenGroupTitle = 0x10;
inline constexpr uint8_t kScreenGroupTutorial = 0x20;
inline constexpr uint8_t kScreenGroupEvent = 0x40;
inline constexpr uint8_t kScreenGroupFieldMap = 0x80;

// The black screen's draw priority as its load gives it.
inline constexpr int32_t kScreenBlackPriority = 750;

class CScreenLayoutDravMgr : public CScreenLayoutMgr {
public:
    CScreenLayoutDravMgr();
    ~CScreenLayoutDravMgr() override;

    // The common base (the black screen) and flag 0x04.
    void Initialize() override;
    // The groups whose screens exist; each sets its flag after its last screen.
    void LoadGroups() override;
    void Finalize() override;
    void UnloadGroups() override;
    // Transitions, then the screens, then the layout update job, once per frame on the main thread.
    // frameTime is in 1/60 s steps.
    void Update(float frameTime) override;

    // Binds a screen to a layout of the name table: the screen takes the id, acquires its layout (by its
    // stored name hash, else the base name's), its slots are emptied, name i goes to slot i (empty names
    // leave slots empty) and both draw priorities are set. Nothing for an id without a name.
    void AttachLayout(int32_t layoutId, CScreenLayoutBase* screen, const char* const* animationNames,
                      uint32_t nameCount, int32_t drawPriority);

    // Group flags: published with a release store after a group's last screen, read with acquire.
    uint8_t GetGroupFlags() const { return m_groupFlags.load(std::memory_order_acquire); }
    bool IsGroupLoaded(uint8_t bits) const { return (GetGroupFlags() & bits) == bits; }
    void SetGroupFlag(uint8_t bits, bool on);

    CScreenTransitionController& Transition() { return m_transition; }
    const CScreenTransitionController& Transition() const { return m_transition; }
    Layout_00_common_screen_black::CSL_ScreenBlack& ScreenBlack() { return m_screenBlack; }

    // The two display timers (frames); both stay 0 until the timed displays that set them exist.
    float GetDisplayTimer(int32_t index) const { return m_displayTimers[index & 1]; }
    void SetDisplayTimer(int32_t index, float frames) { m_displayTimers[index & 1] = frames; }
    char* NoticeBuffer() { return m_notice; }
    static constexpr uint32_t kNoticeBufferSize = 512;

protected:
    // The line-breaking character lists and rules of the language group (docs/screen-manager.md).
    void RegisterLineBreakCharacters(bool western) override;

private:
    std::atomic<uint8_t> m_groupFlags{0};
    Layout_00_common_screen_black::CSL_ScreenBlack m_screenBlack;
    CScreenTransitionController m_transition{&m_screenBlack};
    float m_displayTimers[2] = {};
    char m_notice[kNoticeBufferSize] = {};
};

// The manager's life: created once, set up (which runs Initialize), its groups loaded, updated every
// frame, unloaded, released (Finalize) and destroyed. The pointer is null before and after.
CScreenLayoutDravMgr* CreateScreenLayoutDravMgr();
void DestroyScreenLayoutDravMgr();
CScreenLayoutDravMgr* GetScreenLayoutDravMgr();
