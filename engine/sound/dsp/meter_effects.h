// Effects that measure a buffer without changing it: the level meter (peak and RMS per channel through its
// parameter block), the peak detector and the level detector with its threshold and hold.
#pragma once

#include <atomic>

#include "engine/sound/dsp/effect_frame.h"

namespace qhgl {

struct QHSLLevelMeterBlock {
    float peak[8];
    float rms[8];
    std::uint32_t channels;
};
static_assert(sizeof(QHSLLevelMeterBlock) == 68, "level meter output block");

class CQHSLLevelMeterEffect final : public CQHSLParameterEffect<sizeof(QHSLLevelMeterBlock)> {
public:
    static constexpr std::uint32_t kRmsPasses = 30;
    CQHSLLevelMeterEffect();
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;
    // The newest block; the next pass starts a fresh peak.
    void GetParameters(void* parameters, std::uint32_t size) override;

private:
    float m_peakHold[8] = {};
    float m_ring[kRmsPasses][8] = {};
    std::uint32_t m_ringIndex = 0;
    std::atomic<bool> m_reset{false};
};

class CQHSLPeakDetectorEffect final : public CQHSLPlainEffect {
public:
    explicit CQHSLPeakDetectorEffect(float* peak);
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;

private:
    float* m_peak;
};

struct QHSLLevelDetectorParameters {
    float threshold;
    float holdSeconds;
};

class CQHSLLevelDetectorEffect final : public CQHSLParameterEffect<sizeof(QHSLLevelDetectorParameters)> {
public:
    explicit CQHSLLevelDetectorEffect(float* level);
    // The peak while above the threshold or within the hold after it, minus the peak once the hold ran out.
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;

private:
    float* m_level;
    std::int32_t m_hold = 0;
};

} // namespace qhgl
