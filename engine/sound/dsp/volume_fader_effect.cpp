// The volume fader effect.
#include "engine/sound/dsp/volume_fader_effect.h"

#include <algorithm>
#include <cstring>

namespace qhgl {

CQHSLVolumeFaderEffect::CQHSLVolumeFaderEffect(float* level, QHSLFaderCallback callback, void* user)
    : CQHSLParameterEffect(EQHSLEffectClass::VolumeFader, false), m_levelOut(level), m_callback(callback),
      m_user(user) {}

void CQHSLVolumeFaderEffect::OnLocked() {
    m_state = Idle;
    m_pointCount = 0;
    m_segment = 0;
    m_position = 0;
    m_current = 1.0f;
}

void CQHSLVolumeFaderEffect::SetState(std::uint32_t state) {
    if (state != m_state) {
        m_state = state;
        if (m_callback != nullptr && state != Idle) {
            m_callback(m_user, state);
        }
    }
}

void CQHSLVolumeFaderEffect::Apply(const QHSLFaderParameters& parameters) {
    const std::uint32_t rate = m_format.samplesPerSec;
    if (rate < plat::kXapoMinFrameRate || rate > plat::kXapoMaxFrameRate || parameters.points == nullptr ||
        parameters.mode > 1 || parameters.count > kMaxPoints) {
        return;
    }
    if (parameters.count == 0) {
        m_pointCount = 0;
        return;
    }
    const float scale = parameters.mode == 0 ? 1.0f : m_current;
    Point built[kMaxPoints + 1];
    std::uint32_t end = 0;
    for (std::uint32_t i = 0; i < parameters.count; ++i) {
        const QHSLFaderPoint& p = parameters.points[i];
        if (!(p.seconds >= 0.001f && p.seconds <= 100.0f) || !(p.level >= 0.0f && p.level <= 1.0f)) {
            return;
        }
        const auto frames = static_cast<std::uint32_t>(static_cast<float>(rate) * p.seconds);
        if (frames < 1) {
            return;
        }
        end += frames;
        built[i + 1] = {end, p.level * scale};
    }
    if (parameters.mode == 0) {
        m_current = 0.0f;
    }
    built[0] = {0, parameters.mode == 0 ? 0.0f : m_current};
    std::memcpy(m_points, built, sizeof(Point) * (parameters.count + 1));
    m_pointCount = parameters.count + 1;
    m_segment = 0;
    m_position = 0;
    SetState(parameters.mode == 0 ? FadingIn : FadingFromLevel);
}

void CQHSLVolumeFaderEffect::Finish() {
    const Point& last = m_points[m_pointCount - 1];
    m_position = last.endFrame;
    m_segment = m_pointCount - 1;
    m_current = last.level;
    SetState(m_state == FadingFromLevel ? FadedFromLevel : FadedIn);
}

float CQHSLVolumeFaderEffect::ValueAt(std::uint64_t position) const {
    const Point& a = m_points[m_segment];
    const Point& b = m_points[m_segment + 1];
    return static_cast<float>(position - a.endFrame) / static_cast<float>(b.endFrame - a.endFrame) *
               (b.level - a.level) +
           a.level;
}

void CQHSLVolumeFaderEffect::Process(std::uint32_t, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                     std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                                     bool enabled) {
    bool isNew = false;
    QHSLFaderParameters parameters;
    std::memcpy(&parameters, BeginProcess(&isNew), sizeof parameters);
    if (isNew) {
        Apply(parameters);
    }
    EndProcess();
    if (!enabled) {
        return;
    }
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    const std::uint32_t channels = Channels();
    auto* samples = static_cast<float*>(in.buffer);
    const bool fading = m_state == FadingIn || m_state == FadingFromLevel;
    if (in.bufferFlags != plat::XAPO_BUFFER_VALID) {
        outputs[0].bufferFlags = plat::XAPO_BUFFER_SILENT;
        if (fading && m_pointCount > 1) {
            m_position += in.validFrameCount;
            while (m_segment + 1 < m_pointCount && m_position >= m_points[m_segment + 1].endFrame) {
                ++m_segment;
            }
            if (m_segment + 1 >= m_pointCount) {
                Finish();
            } else {
                m_current = ValueAt(m_position);
            }
        }
    } else if (fading && m_pointCount > 1) {
        std::uint32_t frame = 0;
        while (frame < in.validFrameCount && m_segment + 1 < m_pointCount) {
            const Point& a = m_points[m_segment];
            const Point& b = m_points[m_segment + 1];
            const auto n = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(in.validFrameCount - frame, b.endFrame - m_position));
            for (std::uint32_t j = 0; j < n; ++j) {
                const float gain = static_cast<float>(m_position - a.endFrame + j) /
                                       static_cast<float>(b.endFrame - a.endFrame) * (b.level - a.level) +
                                   a.level;
                float* f = samples + static_cast<std::size_t>(frame + j) * channels;
                for (std::uint32_t c = 0; c < channels; ++c) {
                    f[c] *= gain;
                }
                m_current = gain;
            }
            m_position += n;
            frame += n;
            if (m_position >= b.endFrame) {
                ++m_segment;
            }
        }
        if (m_segment + 1 >= m_pointCount) {
            Finish();
            const float level = m_current;
            if (level < 1.0f) {
                for (std::size_t i = static_cast<std::size_t>(frame) * channels,
                                 end = static_cast<std::size_t>(in.validFrameCount) * channels;
                     i < end; ++i) {
                    samples[i] = level > 0.0f ? samples[i] * level : 0.0f;
                }
            }
        }
    } else if ((m_state == FadedIn || m_state == FadedFromLevel) && m_current < 1.0f) {
        if (m_current > 0.0f) {
            for (std::size_t i = 0, end = static_cast<std::size_t>(in.validFrameCount) * channels; i < end;
                 ++i) {
                samples[i] *= m_current;
            }
        } else {
            outputs[0].bufferFlags = plat::XAPO_BUFFER_SILENT;
        }
    }
    if (m_levelOut != nullptr) {
        *m_levelOut = m_current;
    }
}

} // namespace qhgl
