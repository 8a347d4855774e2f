// The output engine's start and stop sequences, speaker map, master connection, operation sets, pass
// callbacks and device-loss handling.
#include "engine/sound/output/xaudio2_engine.h"

#include "engine/sound/output/device_watcher.h"

#include <algorithm>
#include <bit>
#include <new>

namespace qhgl {
namespace {

constexpr float kHalfPower = 0.7071f;

std::uint32_t DefaultMask(std::uint32_t channels) {
    switch (channels) {
    case 2:
        return 0x3;
    case 3:
        return 0xB;
    case 4:
        return 0x33;
    case 5:
        return 0x607;
    case 6:
        return 0x60F;
    case 7:
        return 0x70F;
    case 8:
        return 0x63F;
    default:
        return 0;
    }
}

bool SameId(const char16_t* a, const char16_t* b) {
    for (std::size_t i = 0; i < 256; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
        if (a[i] == u'\0') {
            return true;
        }
    }
    return true;
}

} // namespace

void QHSLBuildSpeakerMap(std::uint32_t channelMask, std::uint32_t channels, std::uint32_t requestedChannels,
                         std::int32_t out[kQHSLSpeakerCount]) {
    const std::uint32_t count = std::min<std::uint32_t>(channels, 11);
    const std::uint32_t mask = channelMask != 0 ? channelMask : DefaultMask(count);
    auto index = [mask](std::uint32_t bit) {
        return (mask & bit) != 0 ? std::popcount(mask & (bit - 1)) : -1;
    };
    std::int32_t map[kQHSLSpeakerCount] = {index(0x1),   index(0x2),   index(0x4),  index(0x8),
                                           index(0x200), index(0x400), index(0x10), index(0x20)};
    std::fill(out, out + kQHSLSpeakerCount, -1);
    if (map[kQHSLFrontLeft] < 0 || map[kQHSLFrontRight] < 0) {
        return;
    }
    // Side and back speakers count only in pairs; a lone side pair stands in for the back pair.
    if (map[kQHSLSideLeft] < 0 || map[kQHSLSideRight] < 0) {
        map[kQHSLSideLeft] = map[kQHSLSideRight] = -1;
    }
    if (map[kQHSLBackLeft] < 0 || map[kQHSLBackRight] < 0) {
        map[kQHSLBackLeft] = map[kQHSLBackRight] = -1;
    }
    if (map[kQHSLSideLeft] >= 0 && map[kQHSLBackLeft] < 0) {
        map[kQHSLBackLeft] = map[kQHSLSideLeft];
        map[kQHSLBackRight] = map[kQHSLSideRight];
        map[kQHSLSideLeft] = map[kQHSLSideRight] = -1;
    }
    bool keep[kQHSLSpeakerCount] = {true, true, false, false, false, false, false, false};
    switch (requestedChannels) {
    case 3:
        keep[kQHSLLowFrequency] = true;
        break;
    case 4:
        keep[kQHSLBackLeft] = keep[kQHSLBackRight] = true;
        break;
    case 5:
        keep[kQHSLFrontCentre] = keep[kQHSLBackLeft] = keep[kQHSLBackRight] = true;
        break;
    case 6:
    case 7:
        keep[kQHSLFrontCentre] = keep[kQHSLLowFrequency] = keep[kQHSLBackLeft] = keep[kQHSLBackRight] = true;
        break;
    case 8:
        std::fill(std::begin(keep), std::end(keep), true);
        break;
    default:
        break;
    }
    for (int i = 0; i < kQHSLSpeakerCount; ++i) {
        out[i] = keep[i] ? map[i] : -1;
    }
}

std::uint32_t QHSLNextOperationSet(std::uint32_t current) {
    std::uint32_t next = current;
    do {
        next = (next + 1) | 0x80000000u;
    } while (next == 0 || next == 0xFFFFFFFFu);
    return next;
}

CQHSLXAudio2Engine::CQHSLXAudio2Engine(const QHSLEngineDesc& desc, float lfeFoldDownGain,
                                       plat::IAudioSink* sink, void* storage, const QHSLEngineHooks& hooks)
    : m_storage(storage), m_sink(sink), m_settings(desc), m_lfeFoldDownGain(lfeFoldDownGain),
      m_silencer(&m_deviceLost), m_callback(this), m_hooks(hooks) {
    std::fill(std::begin(m_speakerMap), std::end(m_speakerMap), -1);
}

CQHSLXAudio2Engine::~CQHSLXAudio2Engine() {
    Stop();
}

QHSLResult CQHSLXAudio2Engine::Create(const QHSLEngineDesc& desc, float lfeFoldDownGain,
                                      plat::IAudioSink* sink, void* storage, std::uint32_t size,
                                      const QHSLEngineHooks& hooks, CQHSLXAudio2Engine** out) {
    if (storage == nullptr || size < QuerySize() || out == nullptr) {
        return kQHSLBadArgument;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(storage);
    void* place = reinterpret_cast<void*>((address + 7) & ~std::uintptr_t{7});
    QHSLEngineDesc settings = desc;
    settings.flags = desc.flags & 1;
    settings.masteringFlags = 0;
    auto* engine = new (place) CQHSLXAudio2Engine(settings, lfeFoldDownGain, sink, storage, hooks);
    const QHSLResult result = engine->Start();
    if (result != kQHSLOk) {
        engine->Stop();
        engine->~CQHSLXAudio2Engine();
        return result;
    }
    *out = engine;
    return kQHSLOk;
}

QHSLResult CQHSLXAudio2Engine::Destroy(CQHSLXAudio2Engine* engine, void** storage) {
    if (engine == nullptr) {
        return kQHSLBadArgument;
    }
    const QHSLResult result = engine->Stop();
    if (storage != nullptr) {
        *storage = engine->m_storage;
    }
    engine->~CQHSLXAudio2Engine();
    return result;
}

QHSLResult CQHSLXAudio2Engine::Start() {
    if (m_engine != nullptr) {
        return kQHSLAlreadyDone;
    }
    // The watcher's lock is taken before, never inside, the engine's: its notices take them in that order.
    CQHSLDeviceWatcher::Instance()->SetHandler(&CQHSLXAudio2Engine::DeviceGone, this);
    CQHSLScopedLock lock(&m_lock);
    if (m_sink == nullptr) {
        return kQHSLPlatformFailed;
    }
    m_engine = std::make_unique<plat::CAudioEngine>(m_sink);
    // The engine stays stopped until the mixer graph has built its buses.
    m_engine->StopEngine();
    m_processorUsed = m_settings.processor != 0 ? m_settings.processor : 0xFFFFFFFFu;
    if (m_engine->RegisterForCallbacks(&m_callback) != plat::kS_OK ||
        m_engine->GetDeviceDetails(m_settings.deviceIndex, &m_device) != plat::kS_OK) {
        return kQHSLPlatformFailed;
    }
    QHSLBuildSpeakerMap(m_device.outputFormat.channelMask, m_device.outputFormat.format.channels,
                        m_settings.speakerChannels, m_speakerMap);
    m_deviceLost.store(0, std::memory_order_release);
    const std::uint32_t channels = std::min<std::uint32_t>(m_device.outputFormat.format.channels, 11);
    const plat::S_XAUDIO2_EFFECT_DESCRIPTOR silencer{&m_silencer, true, channels};
    const plat::S_XAUDIO2_EFFECT_CHAIN chain{1, &silencer};
    const plat::HRESULT created =
        m_engine->CreateMasteringVoice(&m_master, channels, m_settings.sampleRate, m_settings.masteringFlags,
                                       m_settings.deviceIndex, &chain);
    if (created != plat::kS_OK) {
        m_master = nullptr;
        return created;
    }
    m_running.store(1, std::memory_order_release);
    m_master->GetVoiceDetails(&m_masterDetails);
    return kQHSLOk;
}

QHSLResult CQHSLXAudio2Engine::Stop() {
    {
        CQHSLScopedLock lock(&m_lock);
        if (m_engine != nullptr) {
            m_engine->StopEngine();
        }
        m_running.store(0, std::memory_order_release);
    }
    CQHSLDeviceWatcher::Instance()->ClearHandler();
    if (m_master != nullptr) {
        m_master->DestroyVoice();
        m_master = nullptr;
    }
    if (m_engine != nullptr) {
        m_engine->UnregisterForCallbacks(&m_callback);
        CQHSLScopedLock lock(&m_lock);
        m_engine.reset();
    }
    return kQHSLOk;
}

plat::HRESULT CQHSLXAudio2Engine::StartProcessing() {
    CQHSLScopedLock lock(&m_lock);
    return m_engine != nullptr ? m_engine->StartEngine() : plat::kCO_E_NOTINITIALIZED;
}

void CQHSLXAudio2Engine::StopProcessing() {
    CQHSLScopedLock lock(&m_lock);
    if (m_engine != nullptr) {
        m_engine->StopEngine();
    }
}

QHSLResult CQHSLXAudio2Engine::RenderPassByHand() {
    plat::CAudioEngine* engine = nullptr;
    {
        CQHSLScopedLock lock(&m_lock);
        engine = m_engine.get();
    }
    if (engine == nullptr) {
        return kQHSLNoOutput;
    }
    // Outside the engine lock: the pass calls back into the library, which may take it.
    return engine->RunPassByHand() ? kQHSLOk : kQHSLPlatformFailed;
}

QHSLResult CQHSLXAudio2Engine::CommitPendingChanges() {
    if (m_engine == nullptr) {
        return kQHSLNoOutput;
    }
    const std::uint32_t set = m_operationSet.load(std::memory_order_acquire);
    m_operationSet.store(QHSLNextOperationSet(set), std::memory_order_release);
    return m_engine->CommitChanges(set) == plat::kS_OK ? kQHSLOk : kQHSLPlatformFailed;
}

QHSLResult CQHSLXAudio2Engine::ConnectMasterBus(plat::IXAudio2Voice* voice, std::uint32_t sourceChannels) {
    if (voice == nullptr) {
        return kQHSLBadArgument;
    }
    if (m_master == nullptr) {
        return kQHSLNoOutput;
    }
    const plat::S_XAUDIO2_SEND_DESCRIPTOR send{0, m_master};
    const plat::S_XAUDIO2_VOICE_SENDS sends{1, &send};
    if (voice->SetOutputVoices(&sends) != plat::kS_OK) {
        return kQHSLPlatformFailed;
    }
    const std::uint32_t destination = m_masterDetails.inputChannels;
    const std::int32_t* map = m_speakerMap;
    if (destination < 2 || map[kQHSLFrontLeft] < 0 || map[kQHSLFrontRight] < 0 || sourceChannels < 2 ||
        sourceChannels > 8) {
        return kQHSLOk;
    }
    float matrix[11 * 8] = {};
    auto set = [&](std::int32_t speaker, std::uint32_t source, float level) {
        matrix[static_cast<std::uint32_t>(speaker) * sourceChannels + source] += level;
    };
    // The first speaker of the list that exists takes the source at full level; with none, the fallback
    // speaker takes it at half power.
    auto route = [&](std::uint32_t source, EQHSLSpeaker first, EQHSLSpeaker second, EQHSLSpeaker fallback) {
        if (map[first] >= 0) {
            set(map[first], source, 1.0f);
        } else if (map[second] >= 0) {
            set(map[second], source, 1.0f);
        } else {
            set(map[fallback], source, kHalfPower);
        }
    };
    set(map[kQHSLFrontLeft], 0, 1.0f);
    set(map[kQHSLFrontRight], 1, 1.0f);
    if (sourceChannels == 8) {
        route(4, kQHSLSideLeft, kQHSLBackLeft, kQHSLFrontLeft);
        route(5, kQHSLSideRight, kQHSLBackRight, kQHSLFrontRight);
        route(6, kQHSLBackLeft, kQHSLSideLeft, kQHSLFrontLeft);
        route(7, kQHSLBackRight, kQHSLSideRight, kQHSLFrontRight);
    } else if (sourceChannels == 6) {
        route(4, kQHSLBackLeft, kQHSLSideLeft, kQHSLFrontLeft);
        route(5, kQHSLBackRight, kQHSLSideRight, kQHSLFrontRight);
    }
    if (sourceChannels == 6 || sourceChannels == 8) {
        if (map[kQHSLFrontCentre] >= 0) {
            set(map[kQHSLFrontCentre], 2, 1.0f);
        } else {
            set(map[kQHSLFrontLeft], 2, kHalfPower);
            set(map[kQHSLFrontRight], 2, kHalfPower);
        }
        if (map[kQHSLLowFrequency] >= 0) {
            set(map[kQHSLLowFrequency], 3, 1.0f);
        } else {
            set(map[kQHSLFrontLeft], 3, m_lfeFoldDownGain * kHalfPower);
            set(map[kQHSLFrontRight], 3, m_lfeFoldDownGain * kHalfPower);
        }
    }
    voice->SetOutputMatrix(m_master, sourceChannels, destination, matrix, 0);
    return kQHSLOk;
}

bool CQHSLXAudio2Engine::IsHealthy() {
    CQHSLScopedLock lock(&m_lock);
    return m_engine != nullptr && m_criticalError.load(std::memory_order_acquire) == 0 &&
           m_running.load(std::memory_order_acquire) == 1;
}

void CQHSLXAudio2Engine::DeviceGone(void* context, const char16_t* deviceId) {
    auto* engine = static_cast<CQHSLXAudio2Engine*>(context);
    if (engine == nullptr || deviceId == nullptr) {
        return;
    }
    CQHSLScopedLock lock(&engine->m_lock);
    if (engine->m_running.load(std::memory_order_acquire) != 1 ||
        !SameId(deviceId, engine->m_device.deviceId)) {
        return;
    }
    engine->m_deviceLost.store(1, std::memory_order_release);
    engine->m_engine->StopEngine();
    engine->m_running.store(0, std::memory_order_release);
}

void CQHSLXAudio2Engine::CQHSLEngineCallback::OnProcessingPassStart() {
    m_owner->m_passCount.fetch_add(1, std::memory_order_acq_rel);
    if (m_owner->m_hooks.passStart != nullptr) {
        m_owner->m_hooks.passStart(m_owner->m_hooks.passStartContext, 0);
    }
}

void CQHSLXAudio2Engine::CQHSLEngineCallback::OnProcessingPassEnd() {
    if (m_owner->m_hooks.passEnd != nullptr) {
        m_owner->m_hooks.passEnd(m_owner->m_hooks.passEndContext);
    }
}

void CQHSLXAudio2Engine::CQHSLEngineCallback::OnCriticalError(plat::HRESULT) {
    m_owner->m_criticalError.store(1, std::memory_order_release);
}

} // namespace qhgl
