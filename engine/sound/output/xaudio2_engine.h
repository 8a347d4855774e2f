// The sound library's output engine: it owns the platform engine and its mastering voice (behind a
// silencing effect that a lost device turns on), the speaker map of the chosen device, the operation sets of
// deferred voice calls, and the engine callbacks through which the platform's processing passes drive the
// library.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/result.h"
#include "engine/sound/dsp/utility_effects.h"
#include "platform/audio/audio_engine.h"

namespace qhgl {

struct QHSLEngineDesc {
    std::uint32_t flags;     // bit 0: the debug engine
    std::uint32_t processor; // 0: any
    std::uint32_t sampleRate;
    std::uint32_t masteringFlags; // always 0
    std::uint32_t deviceIndex;
    std::uint32_t speakerChannels; // the layout the game asked for, 2 to 8
};

// The pass hooks: pass start receives the bytes the pass needs (0 where the platform does not say).
struct QHSLEngineHooks {
    void (*passStart)(void* context, std::uint32_t bytesRequired) = nullptr;
    void* passStartContext = nullptr;
    void (*passEnd)(void* context) = nullptr;
    void* passEndContext = nullptr;
};

// Speaker map entries, in order; -1 for a speaker absent or not used.
enum EQHSLSpeaker : int {
    kQHSLFrontLeft,
    kQHSLFrontRight,
    kQHSLFrontCentre,
    kQHSLLowFrequency,
    kQHSLSideLeft,
    kQHSLSideRight,
    kQHSLBackLeft,
    kQHSLBackRight,
    kQHSLSpeakerCount
};

// From a device's channel mask (0: derived from its channel count) and the layout asked for.
void QHSLBuildSpeakerMap(std::uint32_t channelMask, std::uint32_t channels, std::uint32_t requestedChannels,
                         std::int32_t out[kQHSLSpeakerCount]);
// The operation set after `current`: bit 31 always set, never 0 or 0xFFFFFFFF.
std::uint32_t QHSLNextOperationSet(std::uint32_t current);

inline constexpr std::uint32_t kQHSLFirstOperationSet = 0x80000000u;

class CQHSLXAudio2Engine {
public:
    static std::uint32_t QuerySize() { return sizeof(CQHSLXAudio2Engine) + 8; }
    // -1 for null storage, size 0 (or too small) or null out. The engine is placed at the storage rounded
    // up to 8 and started over the sink (which stays the caller's); a failed start is undone and returned.
    static QHSLResult Create(const QHSLEngineDesc& desc, float lfeFoldDownGain, plat::IAudioSink* sink,
                             void* storage, std::uint32_t size, const QHSLEngineHooks& hooks,
                             CQHSLXAudio2Engine** out);
    // Stops, hands back the storage pointer and destroys the engine in place.
    static QHSLResult Destroy(CQHSLXAudio2Engine* engine, void** storage);

    // -16 when a platform engine exists; -5 for a platform failure; the mastering voice's result unchanged.
    QHSLResult Start();
    // Safe on a half-started engine; 0.
    QHSLResult Stop();
    // Starts and stops the platform's processing passes under the engine lock; starting answers the
    // platform's result (CO_E_NOTINITIALIZED without a platform engine).
    plat::HRESULT StartProcessing();
    void StopProcessing();
    // One processing pass rendered on the caller's thread while processing is stopped: -27 without an
    // engine, -5 when the platform refuses (processing runs, or the device is lost).
    QHSLResult RenderPassByHand();
    // Commits the current operation set and moves to the next; -27 without an engine, -5 when the
    // platform refuses.
    QHSLResult CommitPendingChanges();
    // Sends a bus to the mastering voice only, with the level matrix its channel layout asks for.
    QHSLResult ConnectMasterBus(plat::IXAudio2Voice* voice, std::uint32_t sourceChannels);
    bool IsHealthy();
    // The device watcher's handler: a device that went away or changed; only the device in use, only
    // while running, silences and stops the engine.
    static void DeviceGone(void* context, const char16_t* deviceId);

    std::uint32_t OperationSet() const { return m_operationSet.load(std::memory_order_acquire); }
    std::uint32_t PassCount() const { return m_passCount.load(std::memory_order_acquire); }
    bool HasCriticalError() const { return m_criticalError.load(std::memory_order_acquire) != 0; }
    bool IsDeviceLost() const { return m_deviceLost.load(std::memory_order_acquire) != 0; }
    const std::int32_t* SpeakerMap() const { return m_speakerMap; }
    plat::CAudioEngine* Platform() const { return m_engine.get(); }
    plat::IXAudio2MasteringVoice* MasteringVoice() const { return m_master; }
    const plat::S_XAUDIO2_VOICE_DETAILS& MasteringDetails() const { return m_masterDetails; }
    std::uint32_t ProcessorUsed() const { return m_processorUsed; }
    float LfeFoldDownGain() const { return m_lfeFoldDownGain; }

private:
    class CQHSLEngineCallback final : public plat::IXAudio2EngineCallback {
    public:
        explicit CQHSLEngineCallback(CQHSLXAudio2Engine* owner) : m_owner(owner) {}
        void OnProcessingPassStart() override;
        void OnProcessingPassEnd() override;
        void OnCriticalError(plat::HRESULT error) override;

    private:
        CQHSLXAudio2Engine* m_owner;
    };

    CQHSLXAudio2Engine(const QHSLEngineDesc& desc, float lfeFoldDownGain, plat::IAudioSink* sink,
                       void* storage, const QHSLEngineHooks& hooks);
    ~CQHSLXAudio2Engine();

    CQHSLCriticalSectionLock m_lock;
    void* m_storage;
    plat::IAudioSink* m_sink;
    std::unique_ptr<plat::CAudioEngine> m_engine;
    plat::IXAudio2MasteringVoice* m_master = nullptr;
    QHSLEngineDesc m_settings;
    std::uint32_t m_processorUsed = 0;
    float m_lfeFoldDownGain;
    std::atomic<std::uint32_t> m_operationSet{kQHSLFirstOperationSet};
    std::atomic<std::uint32_t> m_deviceLost{0};
    CQHSLSilencerEffect m_silencer;
    plat::S_XAUDIO2_DEVICE_DETAILS m_device{};
    plat::S_XAUDIO2_VOICE_DETAILS m_masterDetails{};
    std::int32_t m_speakerMap[kQHSLSpeakerCount];
    CQHSLEngineCallback m_callback;
    QHSLEngineHooks m_hooks;
    std::atomic<std::uint32_t> m_passCount{0};
    std::atomic<std::uint32_t> m_criticalError{0};
    std::atomic<std::uint32_t> m_running{0};
};

} // namespace qhgl
