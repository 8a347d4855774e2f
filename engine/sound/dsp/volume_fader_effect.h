// The volume fader: a voice's samples multiplied by an envelope of up to 16 linear segments, sample by
// sample, reporting through a callback when a fade from silence or from the current level has finished.
#pragma once

#include "engine/sound/dsp/effect_frame.h"

namespace qhgl {

struct QHSLFaderPoint {
    float seconds;
    float level;
};

// Mode 0 starts from silence with absolute levels; mode 1 starts from the current level and scales by it.
// The points stay the owner's until the effect has processed once after the block was set.
struct QHSLFaderParameters {
    std::uint32_t mode;
    std::uint32_t count;
    const QHSLFaderPoint* points;
};

using QHSLFaderCallback = void (*)(void* user, std::uint32_t state);

class CQHSLVolumeFaderEffect final : public CQHSLParameterEffect<sizeof(QHSLFaderParameters)> {
public:
    enum EState : std::uint32_t {
        Idle = 0,
        FadingIn = 1,
        FadingFromLevel = 2,
        FadedIn = 3,
        FadedFromLevel = 4
    };
    static constexpr std::uint32_t kMaxPoints = 16;

    CQHSLVolumeFaderEffect(float* level, QHSLFaderCallback callback, void* user);
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;
    std::uint32_t State() const { return m_state; }
    float CurrentLevel() const { return m_current; }

private:
    struct Point {
        std::uint32_t endFrame;
        float level;
    };
    void OnLocked() override;
    void Apply(const QHSLFaderParameters& parameters);
    void SetState(std::uint32_t state);
    void Finish();
    float ValueAt(std::uint64_t position) const;

    float* m_levelOut;
    QHSLFaderCallback m_callback;
    void* m_user;
    std::uint32_t m_state = Idle;
    Point m_points[kMaxPoints + 1] = {};
    std::uint32_t m_pointCount = 0;
    std::uint32_t m_segment = 0;
    std::uint64_t m_position = 0;
    float m_current = 1.0f;
};

} // namespace qhgl
