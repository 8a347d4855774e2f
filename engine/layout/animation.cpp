// Layout animation play head: play modes, range, advance with wrapping and event keys.
#include "engine/layout/animation.h"

#include <algorithm>
#include <atomic>

#include "engine/layout/layout.h"
#include "engine/layout/layout_types.h"

namespace qhgl::scl {

namespace {

// Written by the owner of the layout update before it updates and read on that thread; atomics keep a
// callback installed from another thread well-defined.
std::atomic<AnimationEventCallback> g_eventCallback{nullptr};
std::atomic<void*> g_eventUser{nullptr};

s32 Trunc(float value) {
    return static_cast<s32>(value);
}

} // namespace

void SetAnimationEventCallback(AnimationEventCallback callback, void* user) {
    g_eventUser.store(user, std::memory_order_relaxed);
    g_eventCallback.store(callback, std::memory_order_release);
}

CAnimation::CAnimation(CLayout* layout, s32 index, const CAnimationData* data, float startFrame,
                       float endFrame)
    : m_index(index), m_layout(layout), m_data(data), m_frame(startFrame), m_start(startFrame),
      m_end(endFrame) {
    if (m_layout) {
        m_layout->AddReference();
    }
}

CAnimation::~CAnimation() {
    if (m_layout) {
        m_layout->Release();
    }
}

u32 CAnimation::Play(s32 mode, float speed, bool rewind) {
    if (IsPlaying()) {
        return m_flags;
    }
    m_step = speed;
    m_rate = speed;
    if (mode == 0) {
        m_flags |= kAnimationPlayOnce;
    } else if (mode == 1) {
        m_flags |= kAnimationPlayLoop;
    }
    if (rewind) {
        m_frame = speed >= 0.0f ? m_start : m_end;
    }
    m_flags = (m_flags & ~(kAnimationEnded | kAnimationEndedThisUpdate)) | kAnimationDirty;
    return m_flags;
}

void CAnimation::PlayTimedAtRate(s32 mode, float rate, bool rewind) {
    if (IsPlaying()) {
        return;
    }
    m_rate = rate;
    if (mode == 0) {
        m_flags |= kAnimationPlayOnce;
    } else if (mode == 1) {
        m_flags |= kAnimationPlayLoop;
    }
    if (rewind) {
        m_frame = rate >= 0.0f ? m_start : m_end;
    }
    m_flags = (m_flags & ~kAnimationEndedThisUpdate) | kAnimationTimed | kAnimationDirty;
    Apply();
}

void CAnimation::SetFrame(float frame, bool clamp) {
    m_frame = frame;
    m_flags = (m_flags & ~kAnimationEnded) | kAnimationDirty;
    m_flags = clamp ? (m_flags & ~kAnimationHold) : (m_flags | kAnimationHold);
}

void CAnimation::SetStartFrame(float frame) {
    const float dataStart = m_data ? m_data->startFrame : 0.0f;
    const float dataEnd = m_data ? m_data->endFrame : 0.0f;
    m_start = frame >= dataEnd - 1.0f ? dataEnd - 1.0f : std::max(dataStart, frame);
}

void CAnimation::SetEndFrame(float frame) {
    const float dataStart = m_data ? m_data->startFrame : 0.0f;
    const float dataEnd = m_data ? m_data->endFrame : 0.0f;
    m_end = frame >= dataEnd ? dataEnd : std::max(dataStart + 1.0f, frame);
}

float CAnimation::ResetRange() {
    m_start = m_data ? m_data->startFrame : 0.0f;
    m_end = m_data ? m_data->endFrame : 0.0f;
    return m_end;
}

float CAnimation::GetApplyFrame() const {
    if (m_flags & kAnimationHold) {
        return m_frame;
    }
    return std::clamp(m_frame, std::min(m_start, m_end), std::max(m_start, m_end));
}

void CAnimation::Advance(float elapsedSeconds) {
    if (!IsPlaying()) {
        return;
    }
    m_flags &= ~(kAnimationEnded | kAnimationEndedThisUpdate);
    const float old = m_frame;
    const bool backwards = m_rate < 0.0f;
    float frame =
        old + ((m_flags & kAnimationTimed) ? elapsedSeconds / kAnimationFrameTime * m_rate : m_step);
    bool progressed = false;

    if (m_flags & kAnimationPlayOnce) {
        if (frame < m_start || frame > m_end) {
            const float bound = backwards ? m_start : m_end;
            frame = bound;
            if (backwards ? old > m_start : old < m_end) {
                progressed = true;
            } else {
                m_flags = (m_flags &
                           ~(kAnimationPlayOnce | kAnimationPlayLoop | kAnimationTimed | kAnimationDirty)) |
                          kAnimationEnded | kAnimationEndedThisUpdate;
            }
        }
    } else {
        const s32 length = Trunc(m_end - m_start);
        if (length <= 0) {
            frame = backwards ? m_end : m_start;
        } else if (length == 1) {
            frame = backwards ? m_start : m_end;
        } else if (backwards) {
            const float f = m_start - 1.0f;
            if (frame <= f + kLayoutTolerance) {
                const bool whole = Trunc(old + 0.9f) == Trunc(m_start) && Trunc(frame + 0.9f) == Trunc(f);
                frame = whole ? m_end + 0.5f : m_end + (frame - f);
            }
        } else {
            const float f = m_end + 1.0f;
            if (frame >= f - kLayoutTolerance) {
                const bool whole = Trunc(m_end) == Trunc(old) && Trunc(f) == Trunc(frame);
                frame = whole ? m_start : m_start + (frame - f);
            }
        }
    }
    m_frame = frame;
    if (DiffersBeyondTolerance(frame, old) || progressed) {
        m_flags |= kAnimationDirty;
        FireEvents(old, frame);
    }
}

void CAnimation::FireEvents(float from, float to) {
    const AnimationEventCallback callback = g_eventCallback.load(std::memory_order_acquire);
    if (!callback || !m_data) {
        return;
    }
    void* user = g_eventUser.load(std::memory_order_relaxed);
    const float lo = std::min(from, to);
    const float hi = std::max(from, to);
    for (const S_ANIMATION_EVENT& key : m_data->events) {
        const float g = static_cast<float>(key.frame) + m_start;
        if (lo - kLayoutTolerance <= g && g < hi) {
            callback(this, static_cast<s8>(key.kind), key.frame, key.value, user, key.name, 20);
        }
    }
}

void CLayoutAnimation::Apply() {
    if (!(GetFlags() & kAnimationDirty)) {
        return;
    }
    const float frame = GetApplyFrame();
    const u32 switches = GetApplySwitches();
    CLayout* layout = m_targetLayout ? m_targetLayout : GetLayout();
    const CAnimationData* data = GetData();
    if (!m_useGroups) {
        for (CPane* pane : m_panes) {
            pane->ApplyAnimation(frame, switches);
        }
    } else if (layout) {
        if (data && !data->groups.empty()) {
            for (u16 group : data->groups) {
                if (const CPaneGroup* target = layout->GetGroup(group)) {
                    for (CPane* pane : target->Panes()) {
                        pane->ApplyAnimation(frame, switches);
                    }
                }
            }
        } else {
            for (u32 i = 0; i < layout->GetPaneCount(); ++i) {
                layout->GetPane(i)->ApplyAnimation(frame, switches);
            }
        }
    }
    MarkApplied();
}

} // namespace qhgl::scl
