// The filter effects: one biquad section on every channel, and the four-band parametric equaliser.
#pragma once

#include "engine/sound/dsp/biquad.h"
#include "engine/sound/dsp/effect_frame.h"

namespace qhgl {

class CQHSLBiquadFilterEffect final : public CQHSLParameterEffect<sizeof(QHSLBiquadCoefficients)> {
public:
    CQHSLBiquadFilterEffect();
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;

private:
    void OnLocked() override { m_kernel = SelectBiquadKernel(Channels()); }
    QHSLBiquadSection m_section{};
    QHSLBiquadKernel m_kernel = nullptr;
};

class CQHSLParametricEqualizerEffect final : public CQHSLParameterEffect<4 * sizeof(QHSLBiquadCoefficients)> {
public:
    CQHSLParametricEqualizerEffect();
    void Process(std::uint32_t inputCount, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                 std::uint32_t outputCount, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                 bool enabled) override;

private:
    QHSLBiquadSection m_bands[4]{};
};

} // namespace qhgl
