// The bus compressor: a level per pass (its own peak or a published key level) through a threshold, slope
// and soft knee, smoothed by attack and release, applied as a gain with a short ramp, or in filter mode used
// to blend the sum planes of a mid/side split between dry and two parallel biquads.
#pragma once

#include <atomic>
#include <memory>

#include "engine/sound/dsp/biquad.h"
#include "engine/sound/dsp/effect_frame.h"

namespace qhgl {

struct QHSLCompressorParameters {
    float slope;
    float kneeDb;
    float thresholdDb;
    float attackSeconds;
    float releaseSeconds;
    float outputGain;
    QHSLBiquadCoefficients filterA;
    QHSLBiquadCoefficients filterB;
};
static_assert(sizeof(QHSLCompressorParameters) == 72, "compressor parameter block");

class CQHSLMSFilterCompressorEffect final : public CQHSLParameterEffect<sizeof(QHSLCompressorParameters)> {
public:
    CQHSLMSFilterCompressorEffect(std::uint8_t filterMode, float* gain);
    plat::HRESULT LockForProcess(std::uint32_t inputCount,
                                 const plat::S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                                 std::uint32_t outputCount,
                                 const plat::S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) override;
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;
    // Replaces the published level read instead of the own peak (null: measure the input); returns the old
    // one.
    const float* SetKeyLevelSource(const float* source);
    bool FilterMode() const { return m_filterMode; }
    float CurrentGain() const { return m_current; }

private:
    struct FilterPair {
        float ax1, ax2, ay1, ay2;
        float bx1, bx2, by1, by2;
    };
    void ClearFilters();
    void ApplyFilterMode(float* samples, std::uint32_t frames, float g, const QHSLCompressorParameters& p);

    float* m_gainOut;
    std::atomic<const float*> m_keySource{nullptr};
    bool m_filterMode;
    float m_current = 1.0f;
    float m_lastApplied = 1.0f;
    std::unique_ptr<float[]> m_scratch;
    FilterPair m_filters[5] = {};
};

} // namespace qhgl
