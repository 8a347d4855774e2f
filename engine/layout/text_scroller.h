// The text scroller: moves a text pane's text offsets like a ticker across its box (in, through, out),
// optionally looping with a second copy following at a gap, at a speed in layout units per 1/60 s.
#pragma once

#include "engine/core/types.h"

namespace qhgl::scl {

// What the scroller reads and writes of the text pane's style: the alignment byte (high nibble horizontal,
// low nibble vertical: 0 left or top, 1 centre, 2 right or bottom) and the two text offsets.
struct STextScrollTarget {
    u8 alignment = 0;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

enum ETextScrollDirection : s32 {
    E_TEXT_SCROLL_LEFT = 0,  // x decreases
    E_TEXT_SCROLL_RIGHT = 1, // x increases
    E_TEXT_SCROLL_UP = 2,    // y decreases
    E_TEXT_SCROLL_DOWN = 3,  // y increases
};

class CTextScroller {
public:
    CTextScroller() { Reset(); }
    // The defaults: speed 1, looping, direction 0, no sizes, active, phase 1.
    void Reset();

    bool SetTarget(STextScrollTarget* target) {
        m_target = target;
        return true;
    }
    // Each refused (false) while running; otherwise stored and the extents recomputed.
    bool SetDirection(s32 direction);
    bool SetLoop(s32 loop);
    bool SetVisibleSize(u32 width, u32 height);
    bool SetContentSize(s32 width, s32 height);
    void SetSpeed(float speed) { m_speed = speed; }
    void SetStartDelay(u16 frames) { m_startDelay = frames; }
    void SetGap(u16 gap) { m_gap = gap; }
    void SetStopWhenFitting(bool on) { m_stopWhenFitting = on; }

    // Extents, end position and the base offset from the alignment; the text placed at the box's start.
    void Recalculate();
    // The first start (or a forced one) waits the start delay and places the text resting in the box;
    // false when a size is 0 or, with stop-when-fitting, the text fits.
    bool Start(bool force);
    bool StartAtPhase(s32 phase);
    bool Resume(bool applyPhase);
    void Stop() { m_running = false; }
    bool IsScrolling(bool ignoreDelay) const { return m_running && (ignoreDelay || m_delayLeft == 0); }
    // 1 when the text moved or the scroller is idle; 0 while it waits out the delay or when a pass ended
    // without looping.
    s32 Step(float dt);
    bool NeedsSecondCopy() const;
    // The offsets the second copy is drawn at.
    void SecondCopyOffset(float* x, float* y) const;

    bool IsActive() const { return m_active; }
    bool IsRunning() const { return m_running; }
    s32 GetPhase() const { return m_phase; }
    s32 GetPassCount() const { return m_passCount; }
    float GetPosition() const { return m_position; }
    float GetBaseOffset() const { return m_baseOffset; }
    float GetEndPosition() const { return m_endPosition; }
    float GetVisibleExtent() const { return m_visibleExtent; }

private:
    bool Horizontal() const {
        return m_direction == E_TEXT_SCROLL_LEFT || m_direction == E_TEXT_SCROLL_RIGHT;
    }
    bool Forward() const { return m_direction == E_TEXT_SCROLL_LEFT || m_direction == E_TEXT_SCROLL_UP; }
    bool HasSizes() const {
        return m_visible[0] != 0 && m_visible[1] != 0 && m_content[0] != 0 && m_content[1] != 0;
    }
    bool Fits() const;
    void SetPosition(s32 phase);
    bool AdvancePhase();
    void SetOffset(float value);
    float GetOffset() const;

    STextScrollTarget* m_target = nullptr;
    float m_speed = 1.0f;
    s32 m_loop = 1;
    s32 m_direction = E_TEXT_SCROLL_LEFT;
    u32 m_visible[2] = {};
    s32 m_content[2] = {};
    bool m_active = true;
    bool m_started = false;
    bool m_running = false;
    bool m_stopWhenFitting = false;
    u16 m_startDelay = 0;
    u16 m_delayLeft = 0;
    u16 m_gap = 0;
    float m_contentExtent = 0.0f;
    float m_visibleExtent = 0.0f;
    float m_endPosition = 0.0f;
    float m_position = 0.0f;
    float m_baseOffset = 0.0f;
    s32 m_passCount = 0;
    s32 m_phase = 1;
};

} // namespace qhgl::scl
