// The play head of one layout animation: frame, play range, mode and speed; advances once per update
// and reports the event keys that the frame passes over.
#pragma once

#include <vector>

#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl::scl {

class CLayout;
class CPane;
class CAnimation;
struct CAnimationData;

// Play-head state flags.
inline constexpr u32 kAnimationPlayOnce = 0x1;
inline constexpr u32 kAnimationPlayLoop = 0x2;
inline constexpr u32 kAnimationTimed = 0x4;
inline constexpr u32 kAnimationDirty = 0x8;
inline constexpr u32 kAnimationEnded = 0x10;
inline constexpr u32 kAnimationHold = 0x20;
inline constexpr u32 kAnimationEndedThisUpdate = 0x40;
// One frame of time-based play, in seconds: the float nearest 0.0166667 (slightly above 1/60).
inline constexpr float kAnimationFrameTime = 0.0166667f;

// Reports one event key: animation, kind, key frame, value, user pointer, name (20 bytes, not always
// NUL-terminated) and the name capacity.
using AnimationEventCallback = void (*)(CAnimation* animation, s8 kind, u32 frame, u32 value, void* user,
                                        const char* name, u32 nameCapacity);

// The process-wide event callback and its user pointer; the owner of a layout update installs them before
// updating. Null: no event is reported.
void SetAnimationEventCallback(AnimationEventCallback callback, void* user);

class CAnimation : public CResource {
public:
    // Holds a reference on the layout; data must live as long as the layout does.
    CAnimation(CLayout* layout, s32 index, const CAnimationData* data, float startFrame, float endFrame);
    ~CAnimation() override;
    void DeleteThis() override { delete this; }

    // Applies the current frame to the targets when it is dirty; each concrete kind supplies it.
    virtual void Apply() = 0;

    // Mode 0 plays once, 1 loops, others neither. Nothing when already playing. Returns the flags.
    u32 Play(s32 mode, float speed, bool rewind);
    void PlayTimed(s32 mode, bool rewind) { PlayTimedAtRate(mode, 1.0f, rewind); }
    void PlayTimedAtRate(s32 mode, float rate, bool rewind);
    // clamp false holds the frame as given, even outside the play range.
    void SetFrame(float frame, bool clamp);
    void SetStartFrame(float frame);
    void SetEndFrame(float frame);
    // Back to the data's range; returns its end frame.
    float ResetRange();
    void Stop() { m_flags &= ~(kAnimationPlayOnce | kAnimationPlayLoop | kAnimationTimed | kAnimationDirty); }
    void Advance(float elapsedSeconds);

    // The frame Apply uses: the current frame, clamped to the play range unless held.
    float GetApplyFrame() const;
    // Clears the dirty and hold flags once the frame has been applied.
    void MarkApplied() { m_flags &= ~(kAnimationDirty | kAnimationHold); }

    // The ApplyAnimation switches the play head carries (bits 0x80 to 0x400000).
    void SetApplySwitches(u32 switches) { m_flags = (m_flags & ~0x7FFF80u) | (switches & 0x7FFF80u); }
    u32 GetApplySwitches() const { return m_flags & 0x7FFF80u; }
    const CAnimationData* GetData() const { return m_data; }
    u32 GetFlags() const { return m_flags; }
    bool IsPlaying() const { return (m_flags & (kAnimationPlayOnce | kAnimationPlayLoop)) != 0; }
    float GetFrame() const { return m_frame; }
    float GetStartFrame() const { return m_start; }
    float GetEndFrame() const { return m_end; }
    s32 GetIndex() const { return m_index; }
    CLayout* GetLayout() const { return m_layout; }
    // For the layout that lists the animation: it stops pointing at the layout without releasing it.
    void DetachLayout() { m_layout = nullptr; }

private:
    void FireEvents(float from, float to);

    s32 m_index;
    CLayout* m_layout;
    const CAnimationData* m_data;
    u32 m_flags = 0;
    float m_frame = 0.0f;
    float m_step = 0.0f;
    float m_start = 0.0f;
    float m_end = 0.0f;
    float m_rate = 1.0f;
};

// An animation over panes of a layout: those of the animation data's groups (every pane when it names
// none), or a fixed list of panes (one group or one pane).
class CLayoutAnimation : public CAnimation {
public:
    using CAnimation::CAnimation;
    void Apply() override;
    // Targets inside the layout that lists this animation: the layout is not held (it holds the
    // animation); with useGroups the data's groups choose the panes, else the given panes do.
    void SetTargets(CLayout* layout, std::vector<CPane*> panes, bool useGroups) {
        m_targetLayout = layout;
        m_panes = std::move(panes);
        m_useGroups = useGroups;
    }

private:
    CLayout* m_targetLayout = nullptr;
    std::vector<CPane*> m_panes;
    bool m_useGroups = true;
};

} // namespace qhgl::scl
