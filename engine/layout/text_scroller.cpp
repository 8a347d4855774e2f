// Ticker scrolling of pane text.
#include "engine/layout/text_scroller.h"

namespace qhgl::scl {

void CTextScroller::Reset() {
    m_speed = 1.0f;
    m_loop = 1;
    m_direction = E_TEXT_SCROLL_LEFT;
    m_visible[0] = m_visible[1] = 0;
    m_content[0] = m_content[1] = 0;
    m_active = true;
    m_started = false;
    m_running = false;
    m_stopWhenFitting = false;
    m_startDelay = m_delayLeft = m_gap = 0;
    m_contentExtent = m_visibleExtent = m_endPosition = m_position = m_baseOffset = 0.0f;
    m_passCount = 0;
    m_phase = 1;
}

bool CTextScroller::SetDirection(s32 direction) {
    if (m_running) {
        return false;
    }
    m_direction = direction;
    Recalculate();
    return true;
}

bool CTextScroller::SetLoop(s32 loop) {
    if (m_running) {
        return false;
    }
    m_loop = loop;
    Recalculate();
    return true;
}

bool CTextScroller::SetVisibleSize(u32 width, u32 height) {
    if (m_running) {
        return false;
    }
    m_visible[0] = width;
    m_visible[1] = height;
    Recalculate();
    return true;
}

bool CTextScroller::SetContentSize(s32 width, s32 height) {
    if (m_running) {
        return false;
    }
    m_content[0] = width;
    m_content[1] = height;
    Recalculate();
    return true;
}

void CTextScroller::Recalculate() {
    const float c = static_cast<float>(Horizontal() ? m_content[0] : m_content[1]);
    const float v = static_cast<float>(Horizontal() ? m_visible[0] : m_visible[1]);
    const u8 alignment = m_target ? m_target->alignment : 0;
    const u32 nibble = Horizontal() ? alignment >> 4 & 0xF : alignment & 0xF;
    float b = 0.0f;
    if (v < c) {
        if (Forward()) {
            b = nibble == 1 ? (c - v) / 2.0f : (nibble == 2 ? c - v : 0.0f);
        } else {
            b = nibble == 0 ? -(c - v) : (nibble == 1 ? -(c - v) / 2.0f : 0.0f);
        }
    }
    m_baseOffset = b;
    m_contentExtent = c;
    m_visibleExtent = v;
    m_position = v;
    m_endPosition = v + c;
}

float CTextScroller::GetOffset() const {
    if (!m_target) {
        return 0.0f;
    }
    return Horizontal() ? m_target->offsetX : m_target->offsetY;
}

void CTextScroller::SetOffset(float value) {
    if (m_target) {
        (Horizontal() ? m_target->offsetX : m_target->offsetY) = value;
    }
}

void CTextScroller::SetPosition(s32 phase) {
    // Forward directions move the offset down, the others up: the signs below flip for them.
    const float sign = Forward() ? 1.0f : -1.0f;
    const float b = m_baseOffset;
    m_passCount = 0;
    switch (phase) {
    case 0:
        SetOffset(b + sign * m_visibleExtent);
        m_position = 0.0f;
        m_phase = 0;
        break;
    case 1:
        SetOffset(b);
        m_position = m_visibleExtent;
        m_phase = 1;
        break;
    case 2:
        SetOffset(b - sign * m_contentExtent);
        m_position = m_contentExtent;
        m_phase = 2;
        break;
    case 3:
        // Phase 2 at the end: the next advance ends the pass.
        SetOffset(b - sign * (m_contentExtent + m_visibleExtent));
        m_position = m_visibleExtent + m_contentExtent;
        m_phase = 2;
        break;
    default:
        break;
    }
}

bool CTextScroller::Fits() const {
    if (!m_stopWhenFitting) {
        return false;
    }
    return Horizontal() ? static_cast<s64>(m_visible[0]) >= m_content[0]
                        : static_cast<s64>(m_visible[1]) >= m_content[1];
}

bool CTextScroller::Start(bool force) {
    if (!m_started || force) {
        m_delayLeft = m_startDelay;
        m_phase = 1;
        m_started = true;
        if (m_running) {
            return true;
        }
        if (!HasSizes()) {
            return false;
        }
        SetPosition(1);
    } else {
        if (m_running) {
            return true;
        }
        if (!HasSizes()) {
            return false;
        }
    }
    if (Fits()) {
        return false;
    }
    m_running = true;
    m_active = true;
    return true;
}

bool CTextScroller::StartAtPhase(s32 phase) {
    m_phase = phase;
    if (m_running) {
        return true;
    }
    if (!HasSizes()) {
        return false;
    }
    SetPosition(phase);
    if (Fits()) {
        return false;
    }
    m_running = true;
    m_active = true;
    return true;
}

bool CTextScroller::Resume(bool applyPhase) {
    if (m_running) {
        return true;
    }
    if (!HasSizes()) {
        return false;
    }
    if (applyPhase) {
        SetPosition(m_phase);
    }
    if (Fits()) {
        return false;
    }
    m_running = true;
    m_active = true;
    return true;
}

bool CTextScroller::AdvancePhase() {
    if (m_phase == 0 && m_position >= m_visibleExtent) {
        m_phase = 1;
    }
    if (m_phase == 1 && m_position >= m_contentExtent) {
        m_phase = 2;
    }
    if (m_phase == 2 && m_position >= m_endPosition) {
        m_phase = 3;
    }
    if (m_phase == 3) {
        if (m_loop == 0) {
            return false;
        }
        m_phase = 0;
    }
    return true;
}

bool CTextScroller::NeedsSecondCopy() const {
    const float span = static_cast<float>(m_gap) + m_contentExtent;
    return m_loop == 1 && m_gap != 0 && !(m_visibleExtent > span) && span <= m_baseOffset + m_position;
}

void CTextScroller::SecondCopyOffset(float* x, float* y) const {
    const float a = m_contentExtent - m_position + m_visibleExtent + static_cast<float>(m_gap);
    const float along = Forward() ? m_baseOffset + a : m_baseOffset - a;
    if (x) {
        *x = Horizontal() ? along : 0.0f;
    }
    if (y) {
        *y = Horizontal() ? 0.0f : along;
    }
}

s32 CTextScroller::Step(float dt) {
    if (!m_running || !m_active) {
        return 1;
    }
    if (m_delayLeft > 0) {
        --m_delayLeft;
        return 0;
    }
    m_active = AdvancePhase();
    if (!m_active) {
        return 0;
    }
    if (m_loop == 1 && m_position >= m_endPosition) {
        if (NeedsSecondCopy()) {
            float x = 0.0f;
            float y = 0.0f;
            SecondCopyOffset(&x, &y);
            const float d = Horizontal() ? x : y;
            SetOffset(d);
            m_position = Forward() ? m_visibleExtent - d + m_baseOffset : d + m_visibleExtent + m_baseOffset;
        } else {
            m_position = 0.0f;
            SetOffset(Forward() ? m_baseOffset + m_visibleExtent : m_baseOffset - m_visibleExtent);
        }
        ++m_passCount;
    }
    const float moved = dt / (1.0f / 60.0f) * m_speed;
    SetOffset(Forward() ? GetOffset() - moved : GetOffset() + moved);
    m_position += moved;
    return 1;
}

} // namespace qhgl::scl
