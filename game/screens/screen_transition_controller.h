// The screen transition controller: fades of the black screen to black or white and back, and the
// covering and revealing wipes of types 0 to 12, with the queries the game waits on.
#pragma once

#include <cstdint>

class CScreenLayoutWipeBase;
namespace Layout_00_common_screen_black {
class CSL_ScreenBlack;
}

inline constexpr int32_t kWipeTypeCount = 13;
inline constexpr int32_t kTransitionNone = -1;
inline constexpr int32_t kTransitionFade = 0;
inline constexpr int32_t kTransitionWipe = 1;
// Draw-priority argument of StartWipeOut that keeps the wipe's own priority.
inline constexpr int32_t kKeepWipePriority = -2;

class CScreenTransitionController {
public:
    using CSL_ScreenBlack = Layout_00_common_screen_black::CSL_ScreenBlack;

    // The black screen is the fade instrument; it lives as long as the controller does.
    explicit CScreenTransitionController(CSL_ScreenBlack* black) : m_black(black) {}

    // The wipe screen of a type; null (the default) while that type's screen is not built or loaded.
    void SetWipeScreen(int32_t type, CScreenLayoutWipeBase* screen);
    CScreenLayoutWipeBase* GetWipeScreen(int32_t type) const;

    // Fade out to black (colour 0) or white (1) over seconds at a draw priority. False while any
    // transition is pending. Without a black-screen layout the fade is complete at once.
    bool StartFade(float seconds, int32_t colour, int32_t priority);
    // Fades back in or wipes back in over seconds; the transition is over at once (kind none). False
    // when none is pending.
    bool EndTransition(float seconds);
    // A covering wipe; type 10 is shown as 0. False for a type outside 0 to 12 or while a transition is
    // pending. A type without a loaded screen completes at once. parameters: up to 16 bytes or null.
    bool StartWipe(int32_t type, int32_t priority, const void* parameters, uint32_t parameterSize);
    // The revealing wipe of the current wipe; false unless a wipe is pending.
    bool EndWipe(float seconds);
    // Once per frame before the screens update: the controller goes idle when no instrument moves.
    void Update();

    bool IsActive() const { return m_state == 1; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetWipeType() const { return m_wipeType; }
    CScreenLayoutWipeBase* GetCurrentWipe() const { return m_currentWipe; }
    // Neither the black screen nor the current wipe is moving (both covered or revealed).
    bool IsFinished() const;
    bool IsWipeFinished() const;
    bool IsWipeOrBlackScreenActive() const;
    // type -1: any wipe screen open.
    bool IsWipeActive(int32_t type) const;
    bool IsCurrentWipeType(int32_t type) const;

    uint32_t GetFlags() const { return m_flags; }
    void SetFlagBit(bool set, int32_t bit);
    const uint8_t* GetParameters() const { return m_parameters; }

private:
    CSL_ScreenBlack* m_black;
    CScreenLayoutWipeBase* m_wipes[kWipeTypeCount] = {};
    int32_t m_kind = kTransitionNone;
    int32_t m_wipeType = -1;
    CScreenLayoutWipeBase* m_currentWipe = nullptr;
    int32_t m_state = 0;
    uint32_t m_flags = 0;
    uint8_t m_parameters[16] = {};
};
