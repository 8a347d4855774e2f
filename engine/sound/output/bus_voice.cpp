// The bus base (routing, send levels, destruction) and the mix and master buses with their effect chains,
// whose effect instances live in the bus's storage behind it.
#include "engine/sound/output/bus_voice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "engine/sound/dsp/compressor_effect.h"
#include "engine/sound/output/bus_storage.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {
using bus_storage::AlignUp;
using bus_storage::Carver;
using bus_storage::Slot;

CQHSLBusCapture::CQHSLBusCapture(std::uint8_t* slots) {
    m_ring.slots = slots;
    m_ring.slotCount = kSlotCount;
    m_ring.slotSize = kSlotSize;
}

QHSLResult CQHSLBusCapture::Read(std::uint32_t* channels, std::uint32_t* frames, void* destination,
                                 std::uint32_t capacity) {
    if (m_ring.filled.load(std::memory_order_acquire) <= 0) {
        *channels = 0;
        *frames = 0;
        return kQHSLOk;
    }
    const std::uint8_t* slot = m_ring.slots + static_cast<std::size_t>(m_readIndex) * m_ring.slotSize;
    QHSLCaptureSlotHeader header;
    std::memcpy(&header, slot, sizeof header);
    const std::uint64_t bytes = static_cast<std::uint64_t>(header.channels) * header.frames * 4;
    QHSLResult result = kQHSLOk;
    if (destination != nullptr) {
        if (capacity < bytes) {
            result = kQHSLBlockTooSmall;
        } else if (header.byteCount == 0) {
            std::memset(destination, 0, bytes);
        } else {
            std::memcpy(destination, slot + sizeof header, std::min<std::uint64_t>(header.byteCount, bytes));
        }
    }
    if (result == kQHSLOk) {
        *channels = header.channels;
        *frames = header.frames;
    }
    m_readIndex = static_cast<std::uint16_t>((m_readIndex + 1) % m_ring.slotCount);
    m_ring.filled.fetch_sub(1, std::memory_order_acq_rel);
    return result;
}

CQHSLBusVoice::CQHSLBusVoice(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                             std::uint32_t channels, std::uint32_t outputChannels)
    : m_node(node), m_storage(storage), m_engine(engine), m_channels(channels),
      m_outputChannels(outputChannels), m_lfeFoldDownGain(engine->LfeFoldDownGain()) {}

CQHSLBusVoice::~CQHSLBusVoice() {
    DestroyVoice();
}

void CQHSLBusVoice::DestroyVoice() {
    if (m_voice != nullptr) {
        m_voice->DestroyVoice();
        m_voice = nullptr;
    }
}

QHSLResult CQHSLBusVoice::GetNodeRecord(QHSLBusNodeDesc* out) const {
    std::memcpy(out, &m_node, sizeof(m_node));
    return kQHSLOk;
}

QHSLResult CQHSLBusVoice::GetSendLevel(std::uint32_t index, float* out) const {
    if (index > 3) {
        return kQHSLBadArgument;
    }
    *out = m_sendLevels[index];
    return kQHSLOk;
}

QHSLResult CQHSLBusVoice::SetSendLevel(std::int32_t index, float level) {
    if (index == -1) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            if (m_outputs[i] != nullptr) {
                if (const QHSLResult result = SetSendLevel(static_cast<std::int32_t>(i), level);
                    result != kQHSLOk) {
                    return result;
                }
            }
        }
        return kQHSLOk;
    }
    if (index < 0 || index > 3) {
        return kQHSLBadArgument;
    }
    if (level != m_sendLevels[index] && ApplySendLevel(static_cast<std::uint32_t>(index), level) == kQHSLOk) {
        m_sendLevels[index] = level;
    }
    return kQHSLOk;
}

QHSLResult CQHSLBusVoice::Destroy(CQHSLBusVoice* bus, void** storage) {
    if (bus == nullptr) {
        return kQHSLBadArgument;
    }
    if (storage != nullptr) {
        *storage = bus->m_storage;
    }
    std::destroy_at(bus);
    return kQHSLOk;
}

QHSLResult CQHSLBusVoice::SetOutputs(std::uint32_t count, CQHSLBusVoice* const* buses) {
    if (count < 1 || count > 4 || buses == nullptr) {
        return kQHSLBadArgument;
    }
    plat::S_XAUDIO2_SEND_DESCRIPTOR sends[4] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        if (buses[i] == nullptr) {
            return kQHSLBadArgument;
        }
        sends[i] = {0, buses[i]->m_voice};
    }
    const plat::S_XAUDIO2_VOICE_SENDS list{count, sends};
    if (m_voice->SetOutputVoices(&list) != plat::kS_OK) {
        return kQHSLPlatformFailed;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        m_outputs[i] = buses[i];
        ApplySendLevel(i, 1.0f);
        m_sendLevels[i] = 1.0f;
    }
    return kQHSLOk;
}

QHSLResult CQHSLBusVoice::ClearOutputs() {
    const plat::S_XAUDIO2_VOICE_SENDS none{0, nullptr};
    if (m_voice->SetOutputVoices(&none) != plat::kS_OK) {
        return kQHSLPlatformFailed;
    }
    std::fill(std::begin(m_outputs), std::end(m_outputs), nullptr);
    return kQHSLOk;
}

QHSLResult CQHSLBusVoice::ApplySendLevel(std::uint32_t index, float level) {
    CQHSLBusVoice* output = m_outputs[index];
    if (output == nullptr) {
        return kQHSLOk;
    }
    float matrix[8 * 11];
    QHSLBuildSendMatrix(m_outputChannels, output->m_channels, level, m_lfeFoldDownGain, matrix);
    return m_voice->SetOutputMatrix(output->m_voice, m_outputChannels, output->m_channels, matrix,
                                    m_engine->OperationSet()) == plat::kS_OK
               ? kQHSLOk
               : kQHSLPlatformFailed;
}

QHSLResult CQHSLBusVoice::CreateVoice(const QHSLBusFormat& format,
                                      const plat::S_XAUDIO2_EFFECT_DESCRIPTOR* chain, std::uint32_t count) {
    m_stage = format.processingStage;
    if (m_engine->Platform()->CreateSubmixVoice(&m_voice, m_channels, kQHSLBusSampleRate, 0,
                                                format.processingStage, nullptr, nullptr) != plat::kS_OK) {
        m_voice = nullptr;
        return kQHSLPlatformFailed;
    }
    // Until routed a bus sends nowhere.
    const plat::S_XAUDIO2_VOICE_SENDS none{0, nullptr};
    m_voice->SetOutputVoices(&none);
    if (count != 0) {
        const plat::S_XAUDIO2_EFFECT_CHAIN list{count, chain};
        if (m_voice->SetEffectChain(&list) != plat::kS_OK) {
            return kQHSLPlatformFailed;
        }
    }
    return kQHSLOk;
}

// --- mix bus ----------------------------------------------------------------------------------------

CQHSLMixBus::CQHSLMixBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                         std::uint32_t channels)
    : CQHSLBusVoice(node, storage, engine, channels, channels) {}

CQHSLMixBus::~CQHSLMixBus() {
    DestroyVoice();
    if (m_meter != nullptr) {
        std::destroy_at(m_meter);
    }
    if (m_peakDetector != nullptr) {
        std::destroy_at(m_peakDetector);
    }
    if (m_user != nullptr) {
        std::destroy_at(m_user);
    }
    if (m_capture != nullptr) {
        std::destroy_at(m_capture);
    }
    if (m_captureRing != nullptr) {
        std::destroy_at(m_captureRing);
    }
}

std::int32_t CQHSLMixBus::QuerySize(std::uint32_t variant, const QHSLBusFormat& format) {
    if (variant > 7 || QHSLCheckBusFormat(EQHSLBusKind::Mix, variant, format) != kQHSLOk) {
        return kQHSLBadSource;
    }
    return static_cast<std::int32_t>(sizeof(CQHSLMixBus) + 8) +
           (format.option[2] != 0 ? Slot(sizeof(CQHSLUserFxEffect)) : 0) +
           (format.option[1] != 0 ? Slot(sizeof(CQHSLLevelMeterEffect)) : 0) +
           (format.option[0] != 0 ? Slot(sizeof(CQHSLPeakDetectorEffect)) : 0) +
           (format.option[3] != 0 ? Slot(sizeof(CQHSLCaptureEffect)) + Slot(sizeof(CQHSLBusCapture)) +
                                        Slot(CQHSLBusCapture::kStorage)
                                  : 0);
}

QHSLResult CQHSLMixBus::Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                               CQHSLXAudio2Engine* engine, CQHSLMixBus** out, QHSLUserFxCallback callback,
                               void* context) {
    if (QuerySize(node.variant, format) < 0) {
        return kQHSLBadSource;
    }
    if (storage == nullptr || engine == nullptr || out == nullptr) {
        return kQHSLBadArgument;
    }
    auto* bus = new (AlignUp(storage, 8)) CQHSLMixBus(node, storage, engine, format.channels);
    Carver carver{reinterpret_cast<std::uint8_t*>(bus) + sizeof(CQHSLMixBus)};
    plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[4];
    std::uint32_t count = 0;
    if (format.option[2] != 0) {
        bus->m_user = carver.Make<CQHSLUserFxEffect>(node.variant >= 6 ? callback : nullptr, context);
        chain[count++] = {bus->m_user, true, format.channels};
    }
    if (format.option[1] != 0) {
        bus->m_meter = carver.Make<CQHSLLevelMeterEffect>();
        bus->m_meterIndex = static_cast<std::int32_t>(count);
        chain[count++] = {bus->m_meter, true, format.channels};
    }
    if (format.option[0] != 0) {
        bus->m_peakDetector = carver.Make<CQHSLPeakDetectorEffect>(&bus->m_peak);
        bus->m_peakIndex = static_cast<std::int32_t>(count);
        chain[count++] = {bus->m_peakDetector, true, format.channels};
    }
    if (format.option[3] != 0) {
        auto* slots = carver.Make<std::array<std::uint8_t, CQHSLBusCapture::kStorage>>();
        bus->m_captureRing = carver.Make<CQHSLBusCapture>(slots->data());
        bus->m_capture = carver.Make<CQHSLCaptureEffect>(bus->m_captureRing->Ring());
        chain[count++] = {bus->m_capture, true, format.channels};
    }
    if (bus->CreateVoice(format, chain, count) != kQHSLOk) {
        Destroy(bus, nullptr);
        return kQHSLPlatformFailed;
    }
    *out = bus;
    return kQHSLOk;
}

QHSLResult CQHSLMixBus::SetUserParameters(const void* block) {
    if (m_user == nullptr) {
        return kQHSLWrongState;
    }
    if (m_voice->SetEffectParameters(0, block, sizeof m_userBlock, m_engine->OperationSet()) != plat::kS_OK) {
        return kQHSLPlatformFailed;
    }
    std::memcpy(m_userBlock, block, sizeof m_userBlock);
    return kQHSLOk;
}

QHSLResult CQHSLMixBus::GetUserParameters(void* block) const {
    if (m_user == nullptr) {
        return kQHSLWrongState;
    }
    std::memcpy(block, m_userBlock, sizeof m_userBlock);
    return kQHSLOk;
}

QHSLResult CQHSLMixBus::ReadCapture(std::uint32_t* channels, std::uint32_t* frames, void* destination,
                                    std::uint32_t capacity) {
    if (m_captureRing == nullptr) {
        return kQHSLWrongState;
    }
    return m_captureRing->Read(channels, frames, destination, capacity);
}

QHSLResult CQHSLMixBus::SetOutputs(std::uint32_t count, CQHSLBusVoice* const* buses) {
    if (!IsKeySource()) {
        return CQHSLBusVoice::SetOutputs(count, buses);
    }
    if (count < 1 || count > 4 || buses == nullptr) {
        return kQHSLBadArgument;
    }
    // A key source carries no audio: its peak becomes the level its keyed compressors follow. Every output
    // is checked before any compressor is handed the peak.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (buses[i] == nullptr) {
            return kQHSLBadArgument;
        }
        if (buses[i]->KeyedCompressor() == nullptr) {
            return kQHSLBadGraph;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        buses[i]->KeyedCompressor()->SetKeyLevelSource(&m_peak);
        m_outputs[i] = buses[i];
    }
    return kQHSLOk;
}

QHSLResult CQHSLMixBus::ClearOutputs() {
    if (IsKeySource()) {
        for (CQHSLBusVoice* output : m_outputs) {
            if (output != nullptr && output->KeyedCompressor() != nullptr) {
                output->KeyedCompressor()->SetKeyLevelSource(nullptr);
            }
        }
    }
    return CQHSLBusVoice::ClearOutputs();
}

QHSLResult CQHSLMixBus::SetSendLevel(std::int32_t index, float level) {
    if (!IsKeySource()) {
        return CQHSLBusVoice::SetSendLevel(index, level);
    }
    if (index < 0 || index > 3) {
        return kQHSLBadArgument;
    }
    m_sendLevels[index] = level; // no audio is sent: the level is only kept
    return kQHSLOk;
}

bool CQHSLMixBus::ReadMeter(QHSLLevelMeterBlock* out) const {
    if (m_meter == nullptr) {
        return false;
    }
    m_meter->GetParameters(out, sizeof(*out));
    return true;
}

// --- master bus -------------------------------------------------------------------------------------

CQHSLMasterBus::CQHSLMasterBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                               std::uint32_t channels)
    : CQHSLBusVoice(node, storage, engine, channels, channels) {}

CQHSLMasterBus::~CQHSLMasterBus() {
    DestroyVoice();
    if (m_meter != nullptr) {
        std::destroy_at(m_meter);
    }
    if (m_silencer != nullptr) {
        std::destroy_at(m_silencer);
    }
    if (m_capture != nullptr) {
        std::destroy_at(m_capture);
    }
    if (m_captureRing != nullptr) {
        std::destroy_at(m_captureRing);
    }
}

std::int32_t CQHSLMasterBus::QuerySize(std::uint32_t variant, const QHSLBusFormat& format) {
    if (variant > 1 || QHSLCheckBusFormat(EQHSLBusKind::Master, variant, format) != kQHSLOk) {
        return kQHSLBadSource;
    }
    return static_cast<std::int32_t>(sizeof(CQHSLMasterBus) + 8) +
           (format.option[0] != 0 ? Slot(sizeof(CQHSLLevelMeterEffect)) : 0) +
           (format.option[1] != 0 ? Slot(sizeof(CQHSLCaptureEffect)) + Slot(sizeof(CQHSLBusCapture)) +
                                        Slot(CQHSLBusCapture::kStorage)
                                  : 0) +
           Slot(sizeof(CQHSLSilencerEffect));
}

QHSLResult CQHSLMasterBus::Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                                  CQHSLXAudio2Engine* engine, CQHSLMasterBus** out) {
    if (QuerySize(node.variant, format) < 0) {
        return kQHSLBadSource;
    }
    if (storage == nullptr || engine == nullptr || out == nullptr) {
        return kQHSLBadArgument;
    }
    auto* bus = new (AlignUp(storage, 8)) CQHSLMasterBus(node, storage, engine, format.channels);
    Carver carver{reinterpret_cast<std::uint8_t*>(bus) + sizeof(CQHSLMasterBus)};
    plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[3];
    std::uint32_t count = 0;
    if (format.option[0] != 0) {
        bus->m_meter = carver.Make<CQHSLLevelMeterEffect>();
        chain[count++] = {bus->m_meter, true, format.channels};
    }
    if (format.option[1] != 0) {
        auto* slots = carver.Make<std::array<std::uint8_t, CQHSLBusCapture::kStorage>>();
        bus->m_captureRing = carver.Make<CQHSLBusCapture>(slots->data());
        bus->m_capture = carver.Make<CQHSLCaptureEffect>(bus->m_captureRing->Ring());
        chain[count++] = {bus->m_capture, true, format.channels};
    }
    bus->m_silencer = carver.Make<CQHSLSilencerEffect>(&bus->m_silenced);
    chain[count++] = {bus->m_silencer, true, format.channels};
    if (bus->CreateVoice(format, chain, count) != kQHSLOk) {
        Destroy(bus, nullptr);
        return kQHSLPlatformFailed;
    }
    if (const QHSLResult result = engine->ConnectMasterBus(bus->m_voice, format.channels);
        result != kQHSLOk) {
        Destroy(bus, nullptr);
        return result;
    }
    bus->m_voice->SetVolume(1.0f);
    *out = bus;
    return kQHSLOk;
}

bool CQHSLMasterBus::ReadMeter(QHSLLevelMeterBlock* out) const {
    if (m_meter == nullptr) {
        return false;
    }
    m_meter->GetParameters(out, sizeof(*out));
    return true;
}

} // namespace qhgl

namespace qhgl {

QHSLResult CQHSLMasterBus::ReadCapture(std::uint32_t* channels, std::uint32_t* frames, void* destination,
                                       std::uint32_t capacity) {
    if (m_captureRing == nullptr) {
        *channels = 0;
        *frames = 0;
        return kQHSLOk;
    }
    return m_captureRing->Read(channels, frames, destination, capacity);
}

} // namespace qhgl
