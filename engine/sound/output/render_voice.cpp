// The render voices' shared part: output and filter records, sends and matrices, filter designs, muting and
// the fader's notice.
#include "engine/sound/output/render_voice.h"

#include <algorithm>

#include "engine/sound/output/bus_voice.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {

using namespace render_voice;

QHSLResult render_voice::CheckRecord(const QHSLParamRecord* record, std::uint32_t minimum) {
    const std::uint32_t category = record->id & 0xf000u;
    if (category != 0x1000u && category != 0x2000u) {
        return kQHSLOtherCategory;
    }
    if (minimum == 0) {
        return kQHSLUnlistedType;
    }
    return record->size < minimum ? kQHSLBadArgument : kQHSLOk;
}

QHSLResult CQHSLRenderVoiceBase::Play(bool softStart) {
    if (!HasSource()) {
        return kQHSLNoSource;
    }
    m_requests = kStart;
    m_softStart = softStart;
    return kQHSLOk;
}

void CQHSLRenderVoiceBase::Stop() {
    if ((m_requests & kStopNow) != 0) {
        return;
    }
    if ((m_requests & kFadeOut) != 0 || (m_state & 0x21) == kPlaying) {
        m_requests = kStopNow;
        OnStopRequested();
    } else {
        m_requests &= ~(kStart | kPause);
    }
}

void CQHSLRenderVoiceBase::FadeOut(float seconds) {
    if ((m_requests & (kStopNow | kFadeOut)) != 0) {
        return;
    }
    if ((m_state & kPlaying) == 0 && (m_requests & kStart) == 0) {
        m_requests &= ~(kStart | kPause);
        return;
    }
    if ((m_requests & kStart) != 0) {
        m_requests = kStopNow;
        OnStopRequested();
        return;
    }
    if ((m_state & kFading) != 0) {
        return;
    }
    m_requests |= kFadeOut;
    m_fadeOutRequested = seconds;
}

void CQHSLRenderVoiceBase::Pause() {
    m_requests &= ~kResume;
    if ((m_requests & kStopNow) != 0) {
        return;
    }
    if ((m_requests & kStart) == 0 && ((m_state & kPaused) != 0 || (m_state & kPlaying) == 0)) {
        return;
    }
    m_requests |= kPause;
}

void CQHSLRenderVoiceBase::Resume() {
    m_requests &= ~kPause;
    if ((m_state & kPaused) != 0 && (m_requests & (kStart | kStopNow)) == 0) {
        m_requests |= kResume;
    }
}

std::uint32_t CQHSLRenderVoiceBase::FoldedState() const {
    std::uint32_t state = m_state;
    if ((m_requests & kStart) != 0) {
        state |= 9;
    } else if ((m_requests & kFadeOut) != 0) {
        state |= 0x10;
    } else if ((m_requests & kStopNow) != 0) {
        state |= 0x20;
    }
    if ((m_requests & kPause) != 0) {
        state |= kPaused;
    } else if ((m_requests & kResume) != 0) {
        state &= ~kPaused;
    }
    return state;
}

bool CQHSLRenderVoiceBase::Playing() const {
    return (m_state & kPlaying) != 0 && (m_requests & kStart) == 0;
}

void CQHSLRenderVoiceBase::Mark(std::uint32_t bits) {
    if (Playing()) {
        m_requests |= bits;
    }
}

void CQHSLRenderVoiceBase::StoreIfChanged(float* field, float value, std::uint32_t bits) {
    if (value != *field) {
        *field = value;
        Mark(bits);
    }
}

void CQHSLRenderVoiceBase::ResetRouting() {
    for (SOutput& output : m_outputs) {
        output = SOutput{};
    }
    for (SFilter& filter : m_filters) {
        filter = SFilter{};
    }
}

QHSLResult CQHSLRenderVoiceBase::SetOutputRecord(QHSLParamRecord* record, std::uint32_t sourceChannels) {
    const auto index = Load<std::uint32_t>(record, 16);
    if (index >= m_outputCount) {
        return kQHSLOutputIndexRange;
    }
    const auto bus = Load<std::int32_t>(record, 20);
    const auto sources = Load<std::uint32_t>(record, 24);
    const auto destinations = Load<std::uint32_t>(record, 28);
    // A matrix holds 8 levels per source channel: wider layouts are refused, not written past.
    if (sources != sourceChannels || destinations == 0 || destinations > 8 || sources > 8) {
        return kQHSLChannelCount;
    }
    const auto gain = Load<float>(record, 32);
    float matrix[8 * 8] = {};
    for (std::uint32_t s = 0; s < sources; ++s) {
        for (std::uint32_t d = 0; d < destinations; ++d) {
            matrix[s * 8 + d] = Load<float>(record, 36 + 4 * (s * destinations + d));
        }
    }
    SOutput& output = m_outputs[index];
    if (bus != output.bus) {
        output.bus = bus;
        output.gain = gain;
        output.sourceChannels = sources;
        output.destinationChannels = destinations;
        std::copy(std::begin(matrix), std::end(matrix), output.matrix);
        Mark((1u << (12 + index)) | (1u << (20 + index)));
        return kQHSLOk;
    }
    StoreIfChanged(&output.gain, gain, 1u << (12 + index));
    if (sources != output.sourceChannels || destinations != output.destinationChannels ||
        !std::equal(std::begin(matrix), std::end(matrix), output.matrix)) {
        output.sourceChannels = sources;
        output.destinationChannels = destinations;
        std::copy(std::begin(matrix), std::end(matrix), output.matrix);
        Mark(1u << (20 + index));
    }
    return kQHSLOk;
}

QHSLResult CQHSLRenderVoiceBase::GetOutputRecord(QHSLParamRecord* record) const {
    const auto index = Load<std::uint32_t>(record, 16);
    if (index >= m_outputCount) {
        Put(record, 20, std::int32_t{-1});
        Put(record, 24, std::uint32_t{0});
        Put(record, 28, std::uint32_t{0});
        Put(record, 32, 0.0f);
        return kQHSLOutputIndexRange;
    }
    const SOutput& output = m_outputs[index];
    Put(record, 20, output.bus);
    Put(record, 24, output.sourceChannels);
    Put(record, 28, output.destinationChannels);
    Put(record, 32, output.gain);
    for (std::uint32_t s = 0; s < output.sourceChannels; ++s) {
        for (std::uint32_t d = 0; d < output.destinationChannels; ++d) {
            Put(record, 36 + 4 * (s * output.destinationChannels + d), output.matrix[s * 8 + d]);
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLRenderVoiceBase::SetFilterRecord(QHSLParamRecord* record) {
    const auto slot = Load<std::uint32_t>(record, 16);
    if (slot >= m_effectCount) {
        return kQHSLEffectSlotRange;
    }
    SFilter& filter = m_filters[slot];
    filter.stored = Load<std::uint32_t>(record, 20);
    filter.type = Load<std::uint32_t>(record, 24);
    filter.frequency = Load<float>(record, 28);
    filter.q = Load<float>(record, 32);
    filter.gain = Load<float>(record, 36);
    Mark(1u << (8 + slot));
    return kQHSLOk;
}

QHSLResult CQHSLRenderVoiceBase::GetFilterRecord(QHSLParamRecord* record) const {
    const auto slot = Load<std::uint32_t>(record, 16);
    const SFilter filter = slot < m_effectCount ? m_filters[slot] : SFilter{};
    Put(record, 20, filter.stored);
    Put(record, 24, filter.type);
    Put(record, 28, filter.frequency);
    Put(record, 32, filter.q);
    Put(record, 36, filter.gain);
    return slot < m_effectCount ? kQHSLOk : kQHSLEffectSlotRange;
}

bool CQHSLRenderVoiceBase::SetSharedRecord(QHSLParamRecord* record, std::uint32_t sourceChannels,
                                           QHSLResult* result) {
    switch (record->id) {
    case kQHSLRecordVolume:
        StoreIfChanged(&m_volume, Load<float>(record, 16), kGainBits);
        *result = kQHSLOk;
        return true;
    case kQHSLRecordFrequency:
        StoreIfChanged(&m_frequency, Load<float>(record, 16), kFrequency);
        *result = kQHSLOk;
        return true;
    case kQHSLRecordOutput:
        *result = SetOutputRecord(record, sourceChannels);
        return true;
    case kQHSLRecordFilter:
        *result = SetFilterRecord(record);
        return true;
    default:
        return false;
    }
}

bool CQHSLRenderVoiceBase::GetSharedRecord(QHSLParamRecord* record, QHSLResult* result) const {
    switch (record->id) {
    case kQHSLRecordVolume:
        Put(record, 16, m_volume);
        *result = kQHSLOk;
        return true;
    case kQHSLRecordFrequency:
        Put(record, 16, m_frequency);
        *result = kQHSLOk;
        return true;
    case kQHSLRecordOutput:
        *result = GetOutputRecord(record);
        return true;
    case kQHSLRecordFilter:
        *result = GetFilterRecord(record);
        return true;
    default:
        return false;
    }
}

CQHSLBusVoice* CQHSLRenderVoiceBase::OutputBus(const SOutput& output) const {
    CQHSLBusVoice* bus = nullptr;
    if (output.bus < 0 || m_graph->GetBus(static_cast<std::uint32_t>(output.bus), &bus) != kQHSLOk ||
        bus == nullptr || bus->GetChannels() != output.destinationChannels) {
        return nullptr;
    }
    return bus;
}

std::uint32_t CQHSLRenderVoiceBase::CollectSends(plat::S_XAUDIO2_SEND_DESCRIPTOR* sends) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < m_outputCount; ++i) {
        if (CQHSLBusVoice* bus = OutputBus(m_outputs[i])) {
            sends[count++] = {0, bus->Voice()};
        }
        m_outputs[i].applied = m_outputs[i].bus;
    }
    return count;
}

void CQHSLRenderVoiceBase::ApplyMatrices(plat::IXAudio2Voice* carrier, std::uint32_t mask,
                                         std::uint32_t maxLevels, const std::uint8_t* order) {
    for (std::uint32_t i = 0; i < m_outputCount; ++i) {
        const SOutput& output = m_outputs[i];
        CQHSLBusVoice* bus = (mask & (1u << i)) != 0 ? OutputBus(output) : nullptr;
        if (bus == nullptr || output.sourceChannels * output.destinationChannels > maxLevels) {
            continue;
        }
        float levels[8 * 8];
        for (std::uint32_t d = 0; d < output.destinationChannels; ++d) {
            for (std::uint32_t s = 0; s < output.sourceChannels; ++s) {
                const std::uint32_t column = order != nullptr ? order[s] : s;
                levels[d * output.sourceChannels + s] =
                    output.matrix[column * 8 + d] * output.gain * m_volume;
            }
        }
        carrier->SetOutputMatrix(bus->Voice(), output.sourceChannels, output.destinationChannels, levels,
                                 m_graph->Engine()->OperationSet());
    }
}

void CQHSLRenderVoiceBase::RebuildSends(plat::IXAudio2Voice* carrier, std::uint32_t maxLevels,
                                        const std::uint8_t* order) {
    plat::S_XAUDIO2_SEND_DESCRIPTOR sends[kMaxOutputs];
    const std::uint32_t count = CollectSends(sends);
    const plat::S_XAUDIO2_VOICE_SENDS list{count, count != 0 ? sends : nullptr};
    carrier->SetOutputVoices(&list);
    ApplyMatrices(carrier, 0xff, maxLevels, order);
}

void CQHSLRenderVoiceBase::DesignFilter(plat::IXAudio2Voice* carrier, std::uint32_t slot) {
    const SFilter& filter = m_filters[slot];
    QHSLBiquadCoefficients record{0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (filter.type != 0) {
        QHSLBiquadCoefficients designed{};
        const float rate = static_cast<float>(m_graph->Engine()->MasteringDetails().inputSampleRate);
        if (DesignBiquad(filter.type, &designed, filter.frequency / rate, filter.q, filter.gain)) {
            record = designed;
        }
    }
    carrier->SetEffectParameters(slot, &record, sizeof record, 0);
}

void CQHSLRenderVoiceBase::Mute() {
    m_voice->SetVolume(0.0f);
    m_muted = true;
    m_mutedAtPass = m_graph->Engine()->PassCount();
}

void CQHSLRenderVoiceBase::FaderNotice(void* user, std::uint32_t state) {
    if (state == CQHSLVolumeFaderEffect::FadedFromLevel) {
        static_cast<CQHSLRenderVoiceBase*>(user)->m_fadeDone.store(true, std::memory_order_release);
    }
}

} // namespace qhgl
