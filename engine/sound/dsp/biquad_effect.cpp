// The biquad filter and parametric equaliser effects.
#include "engine/sound/dsp/biquad_effect.h"

#include <cstring>

namespace qhgl {

CQHSLBiquadFilterEffect::CQHSLBiquadFilterEffect()
    : CQHSLParameterEffect(EQHSLEffectClass::BiquadFilter, false) {}

void CQHSLBiquadFilterEffect::Process(std::uint32_t, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                      std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS*, bool enabled) {
    if (!enabled) {
        ClearBiquadState(&m_section);
        return;
    }
    std::memcpy(&m_section.coefficients, BeginProcess(), sizeof(QHSLBiquadCoefficients));
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    if (in.bufferFlags == plat::XAPO_BUFFER_VALID && m_section.coefficients.enabled != 0) {
        auto* samples = static_cast<float*>(in.buffer);
        if (m_kernel != nullptr) {
            m_kernel(&m_section, samples, in.validFrameCount);
        } else {
            // Other counts up to 12 take the generic kernel; wider buffers pass unfiltered.
            FilterBiquad(&m_section, Channels(), samples, in.validFrameCount);
        }
    } else {
        ClearBiquadState(&m_section);
    }
    EndProcess();
}

CQHSLParametricEqualizerEffect::CQHSLParametricEqualizerEffect()
    : CQHSLParameterEffect(EQHSLEffectClass::ParametricEqualizer, false) {}

void CQHSLParametricEqualizerEffect::Process(std::uint32_t,
                                             const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                             std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS*,
                                             bool enabled) {
    if (!enabled) {
        for (QHSLBiquadSection& band : m_bands) {
            ClearBiquadState(&band);
        }
        return;
    }
    const auto* blocks = static_cast<const QHSLBiquadCoefficients*>(BeginProcess());
    for (int i = 0; i < 4; ++i) {
        m_bands[i].coefficients = blocks[i];
    }
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    if (in.bufferFlags == plat::XAPO_BUFFER_VALID) {
        for (QHSLBiquadSection& band : m_bands) {
            if (band.coefficients.enabled != 0) {
                FilterBiquad(&band, Channels(), static_cast<float*>(in.buffer), in.validFrameCount);
            }
        }
    } else {
        for (QHSLBiquadSection& band : m_bands) {
            ClearBiquadState(&band);
        }
    }
    EndProcess();
}

} // namespace qhgl
