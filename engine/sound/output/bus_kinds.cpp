// The compressor, gated compressor, equaliser, activity detector and channel strip buses: their chains in
// the bus storage, their initial parameters and the conversions of user values.
#include "engine/sound/output/bus_kinds.h"

#include <cmath>
#include <memory>

#include "engine/sound/dsp/biquad_effect.h"
#include "engine/sound/dsp/meter_effects.h"
#include "engine/sound/output/bus_storage.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {

using bus_storage::AlignUp;
using bus_storage::Carver;
using bus_storage::Slot;

namespace {

bool InRange(float v, float low, float high) {
    return v >= low && v <= high; // NaN is outside every range
}

QHSLBiquadCoefficients PassRecord() {
    QHSLBiquadCoefficients pass{};
    pass.b0 = 1.0f;
    return pass;
}

QHSLResult SendTo(plat::IXAudio2SubmixVoice* voice, std::int32_t index, const void* record,
                  std::uint32_t size, std::uint32_t operationSet) {
    return voice->SetEffectParameters(static_cast<std::uint32_t>(index), record, size, operationSet) ==
                   plat::kS_OK
               ? kQHSLOk
               : kQHSLPlatformFailed;
}

// Designs the four bands, sends them to the equaliser (first in the chain) and keeps them once sent.
QHSLResult SendEqualizer(plat::IXAudio2SubmixVoice* voice, std::uint32_t operationSet,
                         const QHSLEqualizerBand bands[4], QHSLEqualizerBand stored[4]);

} // namespace

QHSLResult QHSLBuildCompressorRecord(const QHSLCompressorValues& v, QHSLCompressorParameters* out) {
    if (!InRange(v.threshold, 0.0f, 1.0f) || !InRange(v.slope, 0.0f, 1.0f) || !InRange(v.knee, 0.0f, 10.0f) ||
        !InRange(v.attack, 0.0f, 10.0f) || !InRange(v.release, 0.0f, 10.0f) || !InRange(v.gain, 0.0f, 2.0f)) {
        return kQHSLBadSource;
    }
    out->slope = v.slope;
    out->kneeDb = v.knee;
    out->thresholdDb = v.threshold <= 0.00001f ? -100.0f : 20.0f * std::log10(v.threshold);
    out->attackSeconds = v.attack;
    out->releaseSeconds = v.release;
    out->outputGain = v.gain;
    out->filterA = PassRecord();
    out->filterB = PassRecord();
    return kQHSLOk;
}

QHSLResult QHSLBuildFilterCompressorRecord(const QHSLCompressorValues& values, float lowPassHz,
                                           float highPassHz, QHSLCompressorParameters* out) {
    QHSLCompressorParameters record{};
    if (QHSLBuildCompressorRecord(values, &record) != kQHSLOk ||
        !DesignBiquad(static_cast<std::uint32_t>(EQHSLFilterType::LowPass), &record.filterA,
                      lowPassHz / static_cast<float>(kQHSLBusSampleRate), 0.707f, 1.0f) ||
        !DesignBiquad(static_cast<std::uint32_t>(EQHSLFilterType::HighPass), &record.filterB,
                      highPassHz / static_cast<float>(kQHSLBusSampleRate), 0.707f, 1.0f)) {
        return kQHSLBadSource;
    }
    *out = record;
    return kQHSLOk;
}

QHSLResult QHSLBuildEqualizerRecords(const QHSLEqualizerBand bands[4], QHSLBiquadCoefficients out[4]) {
    QHSLBiquadCoefficients records[4];
    for (int i = 0; i < 4; ++i) {
        if (bands[i].type == 0) {
            records[i] = PassRecord();
        } else if (!DesignBiquad(bands[i].type, &records[i],
                                 bands[i].frequency / static_cast<float>(kQHSLBusSampleRate), bands[i].q,
                                 bands[i].gain)) {
            return kQHSLBadSource;
        }
    }
    std::copy(records, records + 4, out);
    return kQHSLOk;
}

namespace {

QHSLResult SendEqualizer(plat::IXAudio2SubmixVoice* voice, std::uint32_t operationSet,
                         const QHSLEqualizerBand bands[4], QHSLEqualizerBand stored[4]) {
    QHSLBiquadCoefficients records[4];
    if (const QHSLResult result = QHSLBuildEqualizerRecords(bands, records); result != kQHSLOk) {
        return result;
    }
    if (const QHSLResult result = SendTo(voice, 0, records, sizeof records, operationSet);
        result != kQHSLOk) {
        return result;
    }
    std::copy(bands, bands + 4, stored);
    return kQHSLOk;
}

} // namespace

// --- compressor and gated compressor ----------------------------------------------------------------

CQHSLCompressorBus::CQHSLCompressorBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                                       const QHSLBusFormat& format)
    : CQHSLBusVoice(node, storage, engine, format.channels, format.channels), m_keyed(format.option[0] != 0),
      m_filterMode(format.option[1] != 0) {}

CQHSLCompressorBus::~CQHSLCompressorBus() {
    // The key source lets go first: its peak must not be read by a compressor that is going away.
    if (m_compressor != nullptr) {
        m_compressor->SetKeyLevelSource(nullptr);
    }
    DestroyVoice();
    if (m_compressor != nullptr) {
        m_compressor->Release();
        std::destroy_at(m_compressor);
    }
    if (m_meter != nullptr) {
        std::destroy_at(m_meter);
    }
}

std::int32_t CQHSLCompressorBus::QuerySize(std::uint32_t variant, const QHSLBusFormat& format) {
    if (QHSLCheckBusFormat(EQHSLBusKind::Compressor, variant, format) != kQHSLOk) {
        return kQHSLBadSource;
    }
    return static_cast<std::int32_t>(sizeof(CQHSLGatedCompressorBus) + 8) +
           (format.option[2] != 0 ? Slot(sizeof(CQHSLLevelMeterEffect)) : 0) +
           Slot(sizeof(CQHSLMSFilterCompressorEffect));
}

template <class T>
QHSLResult CQHSLCompressorBus::Build(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                                     CQHSLXAudio2Engine* engine, T** out) {
    if (CQHSLCompressorBus::QuerySize(node.variant, format) < 0) {
        return kQHSLBadSource;
    }
    if (storage == nullptr || engine == nullptr || out == nullptr) {
        return kQHSLBadArgument;
    }
    T* bus = new (AlignUp(storage, 8)) T(node, storage, engine, format);
    Carver carver{reinterpret_cast<std::uint8_t*>(bus) + sizeof(T)};
    plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[2];
    std::uint32_t count = 0;
    if (format.option[2] != 0) {
        bus->m_meter = carver.template Make<CQHSLLevelMeterEffect>();
        chain[count++] = {bus->m_meter, true, format.channels};
    }
    bus->m_compressor = carver.template Make<CQHSLMSFilterCompressorEffect>(
        static_cast<std::uint8_t>(bus->m_filterMode), &bus->m_gain);
    // The bus holds its own reference: a key source may still point at the compressor after the chain let go.
    bus->m_compressor->AddRef();
    bus->m_compressorIndex = static_cast<std::int32_t>(count);
    chain[count++] = {bus->m_compressor, true, format.channels};
    if (bus->CreateVoice(format, chain, count) != kQHSLOk || bus->Resend() != kQHSLOk) {
        Destroy(bus, nullptr);
        return kQHSLPlatformFailed;
    }
    *out = bus;
    return kQHSLOk;
}

QHSLResult CQHSLCompressorBus::Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                                      CQHSLXAudio2Engine* engine, CQHSLCompressorBus** out) {
    return Build(node, storage, format, engine, out);
}

QHSLResult CQHSLCompressorBus::Send(const QHSLCompressorParameters& record) {
    return SendTo(m_voice, m_compressorIndex, &record, sizeof record, m_engine->OperationSet());
}

QHSLResult CQHSLCompressorBus::Resend() {
    QHSLCompressorParameters record{};
    const QHSLResult built =
        m_filterMode ? QHSLBuildFilterCompressorRecord(m_values, m_lowPassHz, m_highPassHz, &record)
                     : QHSLBuildCompressorRecord(m_values, &record);
    return built != kQHSLOk ? built : Send(record);
}

QHSLResult CQHSLCompressorBus::SetCompressor(const QHSLCompressorValues& values) {
    QHSLCompressorParameters record{};
    if (const QHSLResult result = QHSLBuildCompressorRecord(values, &record); result != kQHSLOk) {
        return result;
    }
    if (const QHSLResult result = Send(record); result != kQHSLOk) {
        return result;
    }
    m_values = values;
    return kQHSLOk;
}

QHSLResult CQHSLCompressorBus::SetFilterCompressor(const QHSLCompressorValues& values, float lowPassHz,
                                                   float highPassHz) {
    if (!m_filterMode) {
        return kQHSLUnlistedType;
    }
    QHSLCompressorParameters record{};
    if (const QHSLResult result = QHSLBuildFilterCompressorRecord(values, lowPassHz, highPassHz, &record);
        result != kQHSLOk) {
        return result;
    }
    if (const QHSLResult result = Send(record); result != kQHSLOk) {
        return result;
    }
    m_values = values;
    m_lowPassHz = lowPassHz;
    m_highPassHz = highPassHz;
    return kQHSLOk;
}

bool CQHSLCompressorBus::ReadMeter(QHSLLevelMeterBlock* out) const {
    if (m_meter == nullptr) {
        return false;
    }
    m_meter->GetParameters(out, sizeof(*out));
    return true;
}

std::int32_t CQHSLGatedCompressorBus::QuerySize(std::uint32_t variant, const QHSLBusFormat& format) {
    return CQHSLCompressorBus::QuerySize(variant, format);
}

QHSLResult CQHSLGatedCompressorBus::Create(const QHSLBusNodeDesc& node, void* storage,
                                           const QHSLBusFormat& format, CQHSLXAudio2Engine* engine,
                                           CQHSLGatedCompressorBus** out) {
    return Build(node, storage, format, engine, out);
}

QHSLResult CQHSLGatedCompressorBus::Send(const QHSLCompressorParameters& record) {
    QHSLCompressorParameters sent = record;
    if (!m_active) {
        sent.slope = 1.0f; // no gain reduction while nothing is active
    }
    return SendTo(m_voice, m_compressorIndex, &sent, sizeof sent, 0);
}

QHSLResult CQHSLGatedCompressorBus::PostCommit() {
    const bool request = m_request;
    m_request = false;
    if (request == m_active) {
        return kQHSLOk;
    }
    m_active = request;
    return Resend();
}

// --- equaliser --------------------------------------------------------------------------------------

CQHSLEqualizerBus::CQHSLEqualizerBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                                     std::uint32_t channels)
    : CQHSLBusVoice(node, storage, engine, channels, channels) {}

CQHSLEqualizerBus::~CQHSLEqualizerBus() {
    DestroyVoice();
    if (m_equalizer != nullptr) {
        std::destroy_at(m_equalizer);
    }
}

std::int32_t CQHSLEqualizerBus::QuerySize(std::uint32_t variant, const QHSLBusFormat& format) {
    if (QHSLCheckBusFormat(EQHSLBusKind::Equalizer, variant, format) != kQHSLOk) {
        return kQHSLBadSource;
    }
    return static_cast<std::int32_t>(sizeof(CQHSLEqualizerBus) + 8) +
           Slot(sizeof(CQHSLParametricEqualizerEffect));
}

QHSLResult CQHSLEqualizerBus::Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                                     CQHSLXAudio2Engine* engine, CQHSLEqualizerBus** out) {
    if (QuerySize(node.variant, format) < 0) {
        return kQHSLBadSource;
    }
    if (storage == nullptr || engine == nullptr || out == nullptr) {
        return kQHSLBadArgument;
    }
    auto* bus = new (AlignUp(storage, 8)) CQHSLEqualizerBus(node, storage, engine, format.channels);
    Carver carver{reinterpret_cast<std::uint8_t*>(bus) + sizeof(CQHSLEqualizerBus)};
    bus->m_equalizer = carver.Make<CQHSLParametricEqualizerEffect>();
    const plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[1] = {{bus->m_equalizer, true, format.channels}};
    if (bus->CreateVoice(format, chain, 1) != kQHSLOk || bus->SetEqualizer(bus->m_bands) != kQHSLOk) {
        Destroy(bus, nullptr);
        return kQHSLPlatformFailed;
    }
    *out = bus;
    return kQHSLOk;
}

QHSLResult CQHSLEqualizerBus::SetEqualizer(const QHSLEqualizerBand bands[4]) {
    return SendEqualizer(m_voice, m_engine->OperationSet(), bands, m_bands);
}

// --- activity detector ------------------------------------------------------------------------------

CQHSLActivityDetectorBus::CQHSLActivityDetectorBus(const QHSLBusNodeDesc& node, void* storage,
                                                   CQHSLXAudio2Engine* engine)
    : CQHSLBusVoice(node, storage, engine, 1, 1) {}

CQHSLActivityDetectorBus::~CQHSLActivityDetectorBus() {
    DestroyVoice();
    if (m_detector != nullptr) {
        std::destroy_at(m_detector);
    }
}

std::int32_t CQHSLActivityDetectorBus::QuerySize(std::uint32_t variant, const QHSLBusFormat& format) {
    if (QHSLCheckBusFormat(EQHSLBusKind::ActivityDetector, variant, format) != kQHSLOk) {
        return kQHSLBadSource;
    }
    return static_cast<std::int32_t>(sizeof(CQHSLActivityDetectorBus) + 8) +
           Slot(sizeof(CQHSLLevelDetectorEffect));
}

QHSLResult CQHSLActivityDetectorBus::Create(const QHSLBusNodeDesc& node, void* storage,
                                            const QHSLBusFormat& format, CQHSLXAudio2Engine* engine,
                                            CQHSLActivityDetectorBus** out) {
    if (QuerySize(node.variant, format) < 0) {
        return kQHSLBadSource;
    }
    if (storage == nullptr || engine == nullptr || out == nullptr) {
        return kQHSLBadArgument;
    }
    auto* bus = new (AlignUp(storage, 8)) CQHSLActivityDetectorBus(node, storage, engine);
    Carver carver{reinterpret_cast<std::uint8_t*>(bus) + sizeof(CQHSLActivityDetectorBus)};
    bus->m_detector = carver.Make<CQHSLLevelDetectorEffect>(&bus->m_level);
    const plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[1] = {{bus->m_detector, true, 1}};
    if (bus->CreateVoice(format, chain, 1) != kQHSLOk || bus->SetDetector(1.0f, 0.0f) != kQHSLOk) {
        Destroy(bus, nullptr);
        return kQHSLPlatformFailed;
    }
    *out = bus;
    return kQHSLOk;
}

QHSLResult CQHSLActivityDetectorBus::SetOutputs(std::uint32_t count, CQHSLBusVoice* const* buses) {
    if (count < 1 || count > 4 || buses == nullptr) {
        return kQHSLBadArgument;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (buses[i] == nullptr || buses[i]->Kind() != EQHSLBusKind::GatedCompressor) {
            return kQHSLBadArgument;
        }
    }
    std::copy(buses, buses + count, m_outputs);
    return kQHSLOk;
}

QHSLResult CQHSLActivityDetectorBus::ClearOutputs() {
    std::fill(std::begin(m_outputs), std::end(m_outputs), nullptr);
    return kQHSLOk;
}

QHSLResult CQHSLActivityDetectorBus::SetSendLevel(std::int32_t index, float level) {
    if (index < 0 || index > 3) {
        return index == -1 ? kQHSLOk : kQHSLBadArgument;
    }
    m_sendLevels[index] = level; // no audio is sent: the level is only kept
    return kQHSLOk;
}

QHSLResult CQHSLActivityDetectorBus::PreCommit(std::uint32_t) {
    const float level = m_level;
    m_active = !std::signbit(level);
    m_magnitude = std::fabs(level);
    if (m_active) {
        for (CQHSLBusVoice* output : m_outputs) {
            if (output != nullptr) {
                output->RequestActivation();
            }
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLActivityDetectorBus::SetDetector(float threshold, float holdSeconds) {
    if (!InRange(threshold, 0.0f, 1.0f) || !InRange(holdSeconds, 0.0f, 10.0f)) {
        return kQHSLBadSource;
    }
    const QHSLLevelDetectorParameters record{threshold, holdSeconds};
    if (const QHSLResult result = SendTo(m_voice, 0, &record, sizeof record, m_engine->OperationSet());
        result != kQHSLOk) {
        return result;
    }
    m_threshold = threshold;
    m_hold = holdSeconds;
    return kQHSLOk;
}

// --- channel strip ----------------------------------------------------------------------------------

CQHSLChannelStripBus::CQHSLChannelStripBus(const QHSLBusNodeDesc& node, void* storage,
                                           CQHSLXAudio2Engine* engine, std::uint32_t channels)
    : CQHSLBusVoice(node, storage, engine, channels, channels) {}

CQHSLChannelStripBus::~CQHSLChannelStripBus() {
    DestroyVoice();
    if (m_equalizer != nullptr) {
        std::destroy_at(m_equalizer);
    }
    if (m_meter != nullptr) {
        std::destroy_at(m_meter);
    }
    if (m_compressor != nullptr) {
        std::destroy_at(m_compressor);
    }
}

std::int32_t CQHSLChannelStripBus::QuerySize(std::uint32_t variant, const QHSLBusFormat& format) {
    if (QHSLCheckBusFormat(EQHSLBusKind::ChannelStrip, variant, format) != kQHSLOk) {
        return kQHSLBadSource;
    }
    return static_cast<std::int32_t>(sizeof(CQHSLChannelStripBus) + 8) +
           Slot(sizeof(CQHSLParametricEqualizerEffect)) +
           (format.option[0] != 0 ? Slot(sizeof(CQHSLLevelMeterEffect)) : 0) +
           Slot(sizeof(CQHSLMSFilterCompressorEffect));
}

QHSLResult CQHSLChannelStripBus::Create(const QHSLBusNodeDesc& node, void* storage,
                                        const QHSLBusFormat& format, CQHSLXAudio2Engine* engine,
                                        CQHSLChannelStripBus** out) {
    if (QuerySize(node.variant, format) < 0) {
        return kQHSLBadSource;
    }
    if (storage == nullptr || engine == nullptr || out == nullptr) {
        return kQHSLBadArgument;
    }
    auto* bus = new (AlignUp(storage, 8)) CQHSLChannelStripBus(node, storage, engine, format.channels);
    Carver carver{reinterpret_cast<std::uint8_t*>(bus) + sizeof(CQHSLChannelStripBus)};
    plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[3];
    std::uint32_t count = 0;
    bus->m_equalizer = carver.Make<CQHSLParametricEqualizerEffect>();
    chain[count++] = {bus->m_equalizer, true, format.channels};
    if (format.option[0] != 0) {
        bus->m_meter = carver.Make<CQHSLLevelMeterEffect>();
        chain[count++] = {bus->m_meter, true, format.channels};
    }
    bus->m_compressor = carver.Make<CQHSLMSFilterCompressorEffect>(std::uint8_t{0}, &bus->m_gain);
    bus->m_compressorIndex = static_cast<std::int32_t>(count);
    chain[count++] = {bus->m_compressor, true, format.channels};
    if (bus->CreateVoice(format, chain, count) != kQHSLOk || bus->SetEqualizer(bus->m_bands) != kQHSLOk ||
        bus->SetCompressor(bus->m_values) != kQHSLOk) {
        Destroy(bus, nullptr);
        return kQHSLPlatformFailed;
    }
    *out = bus;
    return kQHSLOk;
}

QHSLResult CQHSLChannelStripBus::SetEqualizer(const QHSLEqualizerBand bands[4]) {
    return SendEqualizer(m_voice, m_engine->OperationSet(), bands, m_bands);
}

QHSLResult CQHSLChannelStripBus::SetCompressor(const QHSLCompressorValues& values) {
    QHSLCompressorParameters record{};
    if (const QHSLResult result = QHSLBuildCompressorRecord(values, &record); result != kQHSLOk) {
        return result;
    }
    if (const QHSLResult result =
            SendTo(m_voice, m_compressorIndex, &record, sizeof record, m_engine->OperationSet());
        result != kQHSLOk) {
        return result;
    }
    m_values = values;
    return kQHSLOk;
}

bool CQHSLChannelStripBus::ReadMeter(QHSLLevelMeterBlock* out) const {
    if (m_meter == nullptr) {
        return false;
    }
    m_meter->GetParameters(out, sizeof(*out));
    return true;
}

} // namespace qhgl
