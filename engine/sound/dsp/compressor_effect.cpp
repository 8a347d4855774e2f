// The mid/side filter compressor.
#include "engine/sound/dsp/compressor_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace qhgl {
namespace {

const float* const kReading = reinterpret_cast<const float*>(~std::uintptr_t{0});

float RunPair(float x, const QHSLBiquadCoefficients& c, float& x1, float& x2, float& y1, float& y2) {
    const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 + c.a1 * y1 + c.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

} // namespace

CQHSLMSFilterCompressorEffect::CQHSLMSFilterCompressorEffect(std::uint8_t filterMode, float* gain)
    : CQHSLParameterEffect(EQHSLEffectClass::MSFilterCompressor, false), m_gainOut(gain),
      m_filterMode(filterMode != 0) {}

const float* CQHSLMSFilterCompressorEffect::SetKeyLevelSource(const float* source) {
    for (;;) {
        const float* current = m_keySource.load(std::memory_order_acquire);
        if (current != kReading &&
            m_keySource.compare_exchange_weak(current, source, std::memory_order_acq_rel)) {
            return current;
        }
        // Process is reading through the pointer this moment: let it finish.
        std::this_thread::yield();
    }
}

plat::HRESULT CQHSLMSFilterCompressorEffect::LockForProcess(
    std::uint32_t inputCount, const plat::S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs, std::uint32_t outputCount,
    const plat::S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) {
    const plat::HRESULT result =
        CQHSLParameterEffect::LockForProcess(inputCount, inputs, outputCount, outputs);
    if (result != plat::kS_OK) {
        return result;
    }
    const std::uint32_t channels = Channels();
    if (channels != 2 && channels != 6 && channels != 8) {
        m_filterMode = false;
    }
    if (m_filterMode) {
        m_scratch.reset(new (std::nothrow) float[static_cast<std::size_t>(channels) * m_maxFrames]);
        if (m_scratch == nullptr) {
            // Without its scratch the effect cannot run filter mode; it compresses plainly instead.
            m_filterMode = false;
            return plat::kE_OUTOFMEMORY;
        }
    }
    ClearFilters();
    return result;
}

void CQHSLMSFilterCompressorEffect::ClearFilters() {
    std::memset(m_filters, 0, sizeof m_filters);
}

void CQHSLMSFilterCompressorEffect::ApplyFilterMode(float* samples, std::uint32_t frames, float g,
                                                    const QHSLCompressorParameters& p) {
    const std::uint32_t channels = Channels();
    // Planes: sums and differences of the pairs, the centre and LFE as they are.
    struct Plane {
        int left;
        int right; // -1: a single channel
        bool filtered;
    };
    std::uint32_t count = 0;
    Plane planes[8];
    auto pair = [&](int l, int r) {
        planes[count++] = {l, r, true};
        planes[count++] = {l, r, false};
    };
    pair(0, 1);
    if (channels >= 6) {
        planes[count++] = {2, -1, true};
        planes[count++] = {3, -1, true};
        pair(4, 5);
    }
    if (channels == 8) {
        pair(6, 7);
    }
    float* scratch = m_scratch.get();
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float* in = samples + static_cast<std::size_t>(f) * channels;
        for (std::uint32_t k = 0; k < count; ++k) {
            const Plane& plane = planes[k];
            float value;
            if (plane.right < 0) {
                value = in[plane.left];
            } else if (plane.filtered) {
                value = in[plane.left] + in[plane.right];
            } else {
                value = in[plane.left] - in[plane.right];
            }
            scratch[static_cast<std::size_t>(k) * frames + f] = value;
        }
    }
    std::uint32_t state = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (!planes[k].filtered) {
            continue;
        }
        FilterPair& s = m_filters[state++];
        float* plane = scratch + static_cast<std::size_t>(k) * frames;
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float x = plane[f];
            const float a = RunPair(x, p.filterA, s.ax1, s.ax2, s.ay1, s.ay2);
            const float b = RunPair(x, p.filterB, s.bx1, s.bx2, s.by1, s.by2);
            plane[f] = (a + b) * (1.0f - g) + x * g;
        }
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        float* out = samples + static_cast<std::size_t>(f) * channels;
        for (std::uint32_t k = 0; k < count; ++k) {
            const Plane& plane = planes[k];
            const float value = scratch[static_cast<std::size_t>(k) * frames + f];
            if (plane.right < 0) {
                out[plane.left] = value;
            } else if (plane.filtered) {
                const float difference = scratch[static_cast<std::size_t>(k + 1) * frames + f];
                out[plane.left] = (value + difference) / 2.0f;
                out[plane.right] = (value - difference) / 2.0f;
            }
        }
    }
}

void CQHSLMSFilterCompressorEffect::Process(std::uint32_t,
                                            const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                            std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS*,
                                            bool enabled) {
    if (!enabled) {
        m_current = 1.0f;
        if (m_gainOut != nullptr) {
            *m_gainOut = 1.0f;
        }
        if (m_filterMode) {
            ClearFilters();
        }
        return;
    }
    QHSLCompressorParameters p;
    std::memcpy(&p, BeginProcess(), sizeof p);
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    const std::uint32_t channels = Channels();
    const std::uint32_t rate = m_format.samplesPerSec;
    auto* samples = static_cast<float*>(in.buffer);
    const bool valid = in.bufferFlags == plat::XAPO_BUFFER_VALID;
    float target = 1.0f;
    if (p.slope < 1.0f) {
        float level = -1.0f;
        const float* source = m_keySource.exchange(kReading, std::memory_order_acq_rel);
        if (source != nullptr) {
            level = *source;
        }
        m_keySource.store(source, std::memory_order_release);
        if (source == nullptr && valid) {
            level = 0.0f;
            for (std::size_t i = 0, n = static_cast<std::size_t>(channels) * in.validFrameCount; i < n; ++i) {
                level = std::max(level, std::fabs(samples[i]));
            }
        }
        if (level >= 0.0f) {
            const float d = level > 0.00001f ? 20.0f * std::log10(level) : -100.0f;
            float threshold = p.thresholdDb;
            float slope = p.slope;
            const float lo = p.thresholdDb - p.kneeDb / 2.0f;
            if (p.kneeDb > 0.0f && d > lo && d < p.thresholdDb + p.kneeDb / 2.0f) {
                threshold = (d - lo) / 2.0f + lo;
                slope = (p.slope - 1.0f) * (d - lo) / p.kneeDb + 1.0f;
            }
            if (d > threshold) {
                target = std::exp((threshold - d) * (1.0f - slope) * 0.115129255f);
            }
        }
    }
    const float g0 = m_current;
    const float diff = target - g0;
    const float step = 2.0f * static_cast<float>(m_maxFrames) / static_cast<float>(rate);
    float next = target;
    if (diff < -0.001f && p.attackSeconds > step) {
        next = g0 + diff * step / p.attackSeconds;
    } else if (diff > 0.001f && p.releaseSeconds > step) {
        next = g0 + diff * step / p.releaseSeconds;
    }
    m_current = next;
    float g = next * p.outputGain;
    if (valid) {
        if (m_filterMode) {
            ApplyFilterMode(samples, in.validFrameCount, g, p);
        } else {
            const std::size_t total = static_cast<std::size_t>(channels) * in.validFrameCount;
            std::size_t from = 0;
            if (g != m_lastApplied) {
                const std::uint32_t ramp = std::min(rate / 1000, in.validFrameCount);
                for (std::uint32_t i = 0; i < ramp; ++i) {
                    const float gain = m_lastApplied + static_cast<float>(i) * (g - m_lastApplied) /
                                                           static_cast<float>(rate / 1000);
                    for (std::uint32_t c = 0; c < channels; ++c) {
                        samples[static_cast<std::size_t>(i) * channels + c] *= gain;
                    }
                }
                from = static_cast<std::size_t>(ramp) * channels;
                m_lastApplied = g;
            }
            if (g == 0.0f) {
                std::memset(samples + from, 0, (total - from) * sizeof(float));
            } else if (g != 1.0f) {
                for (std::size_t i = from; i < total; ++i) {
                    samples[i] *= g;
                }
            }
        }
    } else if (m_filterMode) {
        ClearFilters();
    }
    if (m_gainOut != nullptr) {
        *m_gainOut = g;
    }
    EndProcess();
}

} // namespace qhgl
