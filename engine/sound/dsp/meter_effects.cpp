// The metering effects.
#include "engine/sound/dsp/meter_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qhgl {
namespace {

float LargestMagnitude(const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in, std::uint32_t channels) {
    float peak = 0.0f;
    const auto* samples = static_cast<const float*>(in.buffer);
    for (std::uint64_t i = 0, n = static_cast<std::uint64_t>(in.validFrameCount) * channels; i < n; ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

} // namespace

CQHSLLevelMeterEffect::CQHSLLevelMeterEffect() : CQHSLParameterEffect(EQHSLEffectClass::LevelMeter, true) {}

void CQHSLLevelMeterEffect::Process(std::uint32_t, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                    std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS*, bool enabled) {
    if (!enabled) {
        return;
    }
    auto* block = static_cast<QHSLLevelMeterBlock*>(ProducerBlock());
    const bool reset = m_reset.exchange(false);
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    const std::uint32_t channels = Channels();
    float ms[8] = {};
    float pk[8] = {};
    if (in.bufferFlags == plat::XAPO_BUFFER_VALID && in.validFrameCount > 0 && channels <= 8) {
        const auto* samples = static_cast<const float*>(in.buffer);
        for (std::uint32_t c = 0; c < channels; ++c) {
            float sum = 0.0f;
            float peak = 0.0f;
            for (std::uint32_t f = 0; f < in.validFrameCount; ++f) {
                const float x = samples[static_cast<std::size_t>(f) * channels + c];
                sum += x * x;
                peak = std::max(peak, std::fabs(x));
            }
            ms[c] = sum / static_cast<float>(in.validFrameCount);
            pk[c] = peak;
        }
    }
    for (int c = 0; c < 8; ++c) {
        if (!reset) {
            pk[c] = std::max(pk[c], m_peakHold[c]);
        }
        m_peakHold[c] = pk[c];
        m_ring[m_ringIndex][c] = ms[c];
    }
    m_ringIndex = (m_ringIndex + 1) % kRmsPasses;
    for (int c = 0; c < 8; ++c) {
        float sum = 0.0f;
        for (const auto& entry : m_ring) {
            sum += entry[c];
        }
        const float mean = sum / static_cast<float>(kRmsPasses);
        block->peak[c] = pk[c] > 0.00001f ? pk[c] : 0.0f;
        block->rms[c] = mean > 0.00001f ? std::sqrt(mean) : 0.0f;
    }
    block->channels = channels;
    PublishProduced();
}

void CQHSLLevelMeterEffect::GetParameters(void* parameters, std::uint32_t size) {
    CQHSLParameterEffect::GetParameters(parameters, size);
    m_reset = true;
}

CQHSLPeakDetectorEffect::CQHSLPeakDetectorEffect(float* peak)
    : CQHSLPlainEffect(EQHSLEffectClass::PeakDetector), m_peak(peak) {}

void CQHSLPeakDetectorEffect::Process(std::uint32_t, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                      std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS*, bool enabled) {
    if (!enabled || m_peak == nullptr) {
        return;
    }
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    *m_peak = in.bufferFlags == plat::XAPO_BUFFER_VALID ? LargestMagnitude(in, Channels()) : -1.0f;
}

CQHSLLevelDetectorEffect::CQHSLLevelDetectorEffect(float* level)
    : CQHSLParameterEffect(EQHSLEffectClass::LevelDetector, false), m_level(level) {}

void CQHSLLevelDetectorEffect::Process(std::uint32_t, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                       std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS*, bool enabled) {
    if (!enabled) {
        m_hold = 0;
        if (m_level != nullptr) {
            *m_level = -0.0f;
        }
        return;
    }
    QHSLLevelDetectorParameters parameters;
    std::memcpy(&parameters, BeginProcess(), sizeof parameters);
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    float a = in.bufferFlags == plat::XAPO_BUFFER_VALID ? LargestMagnitude(in, Channels()) : 0.0f;
    if (a > parameters.threshold) {
        m_hold =
            static_cast<std::int32_t>(static_cast<float>(m_format.samplesPerSec) * parameters.holdSeconds);
    } else {
        m_hold -= static_cast<std::int32_t>(m_maxFrames);
        if (m_hold <= 0) {
            m_hold = 0;
            a = -a;
        }
    }
    if (m_level != nullptr) {
        *m_level = a;
    }
    EndProcess();
}

} // namespace qhgl
