// The reverb bus: the platform reverb made before the voice, its parameter block and the conversion of the
// room values.
#include "engine/sound/output/reverb_bus.h"

#include <cstring>
#include <memory>

#include "engine/sound/output/bus_storage.h"
#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/reverb.h"

namespace qhgl {

namespace {

bool InRange(float v, float low, float high) {
    return v >= low && v <= high; // NaN is outside every range
}

bool InRange(std::int32_t v, std::int32_t low, std::int32_t high) {
    return v >= low && v <= high;
}

} // namespace

QHSLResult QHSLBuildReverbRecord(const QHSLReverbValues& v, std::uint32_t variant,
                                 plat::S_REVERB_PARAMETERS* out) {
    if (!InRange(v.room, -10000, 0) || !InRange(v.roomHF, -10000, 0) || !InRange(v.decayTime, 0.1f, 20.0f) ||
        !InRange(v.decayHFRatio, 0.1f, 2.0f) || !InRange(v.reflections, -10000, 1000) ||
        !InRange(v.reflectionsDelay, 0.0f, 0.3f) || !InRange(v.reverb, -10000, 2000) ||
        !InRange(v.reverbDelay, 0.0f, 0.1f) || !InRange(v.diffusion, 0.0f, 100.0f) ||
        !InRange(v.density, 0.0f, 100.0f) || !InRange(v.hfReference, 20.0f, 20000.0f) ||
        !InRange(v.roomRolloffFactor, 0.0f, 10.0f)) {
        return kQHSLBadSource;
    }
    const plat::S_REVERB_I3DL2_PARAMETERS set{100.0f,
                                              v.room,
                                              v.roomHF,
                                              v.decayTime,
                                              v.decayHFRatio,
                                              v.reflections,
                                              v.reflectionsDelay,
                                              v.reverb,
                                              v.reverbDelay,
                                              v.diffusion,
                                              v.density,
                                              v.hfReference,
                                              v.roomRolloffFactor};
    plat::ReverbConvertI3DL2ToNative(&set, out);
    if (variant == 1) {
        out->reverbGain = -100.0f;
    } else if (variant == 2) {
        out->reflectionsGain = -100.0f;
    }
    return kQHSLOk;
}

CQHSLReverbBus::CQHSLReverbBus(const QHSLBusNodeDesc& node, void* storage, CQHSLXAudio2Engine* engine,
                               std::uint32_t outputChannels)
    : CQHSLBusVoice(node, storage, engine, 2, outputChannels) {}

CQHSLReverbBus::~CQHSLReverbBus() {
    DestroyVoice();
    if (m_reverb != nullptr) {
        m_reverb->Release();
    }
}

std::int32_t CQHSLReverbBus::QuerySize(std::uint32_t variant, const QHSLBusFormat& format) {
    if (QHSLCheckBusFormat(EQHSLBusKind::Reverb, variant, format) != kQHSLOk) {
        return kQHSLBadSource;
    }
    // The platform reverb is the platform's own memory; only the bus lives in the storage.
    return static_cast<std::int32_t>(sizeof(CQHSLReverbBus) + 8);
}

QHSLResult CQHSLReverbBus::Create(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                                  CQHSLXAudio2Engine* engine, CQHSLReverbBus** out) {
    if (QuerySize(node.variant, format) < 0) {
        return kQHSLBadSource;
    }
    if (storage == nullptr || engine == nullptr || out == nullptr) {
        return kQHSLBadArgument;
    }
    const std::uint32_t outputChannels = format.channels == 2 ? 2 : 6;
    auto* bus = new (bus_storage::AlignUp(storage, 8)) CQHSLReverbBus(node, storage, engine, outputChannels);
    if (plat::CreateAudioReverb(&bus->m_reverb) != plat::kS_OK) {
        bus->m_reverb = nullptr;
        Destroy(bus, nullptr);
        return kQHSLPlatformFailed;
    }
    const plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[1] = {{bus->m_reverb, true, outputChannels}};
    if (bus->CreateVoice(format, chain, 1) != kQHSLOk || bus->SetReverb(kQHSLSilentReverb) != kQHSLOk) {
        Destroy(bus, nullptr);
        return kQHSLPlatformFailed;
    }
    *out = bus;
    return kQHSLOk;
}

QHSLResult CQHSLReverbBus::SetReverb(const QHSLReverbValues& values) {
    plat::S_REVERB_PARAMETERS record{};
    if (const QHSLResult result = QHSLBuildReverbRecord(values, m_node.variant, &record); result != kQHSLOk) {
        return result;
    }
    if (m_voice->SetEffectParameters(0, &record, sizeof record, m_engine->OperationSet()) != plat::kS_OK) {
        return kQHSLPlatformFailed;
    }
    m_values = values;
    return kQHSLOk;
}

QHSLResult CQHSLReverbBus::HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool*) {
    if (access == EQHSLBlockAccess::Status || block->id != kQHSLBlockReverbOrCapture) {
        return Unhandled(access);
    }
    if (block->size < sizeof(QHSLParameterBlock) + sizeof(QHSLReverbValues)) {
        return kQHSLBadArgument;
    }
    auto* payload = reinterpret_cast<std::uint8_t*>(block) + sizeof(QHSLParameterBlock);
    if (access == EQHSLBlockAccess::Get) {
        std::memcpy(payload, &m_values, sizeof m_values);
        return kQHSLOk;
    }
    QHSLReverbValues values;
    std::memcpy(&values, payload, sizeof values);
    return SetReverb(values);
}

} // namespace qhgl
