// The audio output engine: source, submix and mastering voices forming a graph that a software mixer runs
// once per processing pass (sample-rate conversion, effect chains, volumes and send matrices), with engine
// and voice callbacks, deferred operation sets and the output devices its sink offers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/xapo.h"
#include "platform/kernel/critical_section.h"

namespace plat {

inline constexpr HRESULT kE_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT kXAUDIO2_E_INVALID_CALL = static_cast<HRESULT>(0x88960001u);
inline constexpr HRESULT kXAUDIO2_E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x88960004u);
inline constexpr HRESULT kCO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

inline constexpr std::uint32_t kXAUDIO2_COMMIT_NOW = 0;
inline constexpr std::uint32_t kXAUDIO2_COMMIT_ALL = 0;
inline constexpr std::uint32_t kXAUDIO2_MAX_CHANNELS = 64;
inline constexpr std::uint32_t kXAUDIO2_LOOP_INFINITE = 255;
inline constexpr std::uint32_t kXAUDIO2_END_OF_STREAM = 0x40;
inline constexpr std::uint16_t kWaveFormatPcm = 1;

struct S_XAUDIO2_DEVICE_DETAILS {
    char16_t deviceId[256];
    char16_t displayName[256];
    std::uint32_t role;
    S_WAVEFORMATEXTENSIBLE outputFormat;
};

struct S_XAUDIO2_VOICE_DETAILS {
    std::uint32_t creationFlags;
    std::uint32_t inputChannels;
    std::uint32_t inputSampleRate;
};

struct S_XAUDIO2_EFFECT_DESCRIPTOR {
    IXAPO* effect;
    bool initialState;
    std::uint32_t outputChannels;
};

struct S_XAUDIO2_EFFECT_CHAIN {
    std::uint32_t effectCount;
    const S_XAUDIO2_EFFECT_DESCRIPTOR* effects;
};

class IXAudio2Voice;

struct S_XAUDIO2_SEND_DESCRIPTOR {
    std::uint32_t flags;
    IXAudio2Voice* outputVoice;
};

struct S_XAUDIO2_VOICE_SENDS {
    std::uint32_t sendCount;
    const S_XAUDIO2_SEND_DESCRIPTOR* sends;
};

struct S_XAUDIO2_BUFFER {
    std::uint32_t flags;
    std::uint32_t audioBytes;
    const std::uint8_t* audioData;
    std::uint32_t playBegin;
    std::uint32_t playLength; // 0: to the end of the data
    std::uint32_t loopBegin;
    std::uint32_t loopLength; // 0: to the end of the play region
    std::uint32_t loopCount;  // 0 no loop, kXAUDIO2_LOOP_INFINITE without end
    void* context;
};

struct S_XAUDIO2_VOICE_STATE {
    void* currentBufferContext;
    std::uint32_t buffersQueued;
    std::uint64_t samplesPlayed;
};

class IXAudio2EngineCallback {
public:
    virtual void OnProcessingPassStart() = 0;
    virtual void OnProcessingPassEnd() = 0;
    virtual void OnCriticalError(HRESULT error) = 0;

protected:
    ~IXAudio2EngineCallback() = default;
};

class IXAudio2VoiceCallback {
public:
    virtual void OnVoiceProcessingPassStart(std::uint32_t bytesRequired) = 0;
    virtual void OnVoiceProcessingPassEnd() = 0;
    virtual void OnStreamEnd() = 0;
    virtual void OnBufferStart(void* context) = 0;
    virtual void OnBufferEnd(void* context) = 0;
    virtual void OnLoopEnd(void* context) = 0;
    virtual void OnVoiceError(void* context, HRESULT error) = 0;

protected:
    ~IXAudio2VoiceCallback() = default;
};

class CAudioEngine;

// Every voice: its input format, effect chain, volumes and sends. Calls with an operation set other than
// kXAUDIO2_COMMIT_NOW wait for CommitChanges of that set.
class IXAudio2Voice {
public:
    void GetVoiceDetails(S_XAUDIO2_VOICE_DETAILS* out) const;
    HRESULT SetOutputVoices(const S_XAUDIO2_VOICE_SENDS* sends);
    HRESULT SetEffectChain(const S_XAUDIO2_EFFECT_CHAIN* chain);
    HRESULT EnableEffect(std::uint32_t index, std::uint32_t operationSet = 0);
    HRESULT DisableEffect(std::uint32_t index, std::uint32_t operationSet = 0);
    void GetEffectState(std::uint32_t index, bool* enabled) const;
    HRESULT SetEffectParameters(std::uint32_t index, const void* parameters, std::uint32_t size,
                                std::uint32_t operationSet = 0);
    HRESULT GetEffectParameters(std::uint32_t index, void* parameters, std::uint32_t size);
    HRESULT SetVolume(float volume, std::uint32_t operationSet = 0);
    void GetVolume(float* volume) const;
    HRESULT SetChannelVolumes(std::uint32_t channels, const float* volumes, std::uint32_t operationSet = 0);
    // The matrix is destinationChannels rows of sourceChannels gains (row-major, as a send mixes them).
    HRESULT SetOutputMatrix(IXAudio2Voice* destination, std::uint32_t sourceChannels,
                            std::uint32_t destinationChannels, const float* matrix,
                            std::uint32_t operationSet = 0);
    HRESULT GetOutputMatrix(IXAudio2Voice* destination, std::uint32_t sourceChannels,
                            std::uint32_t destinationChannels, float* matrix) const;
    void DestroyVoice();

    struct S_STATE;
    S_STATE& State() const { return *m_state; }

protected:
    IXAudio2Voice(CAudioEngine* engine, std::unique_ptr<S_STATE> state);
    ~IXAudio2Voice();
    IXAudio2Voice(const IXAudio2Voice&) = delete;
    IXAudio2Voice& operator=(const IXAudio2Voice&) = delete;

    CAudioEngine* m_engine;
    std::unique_ptr<S_STATE> m_state;
    friend class CAudioEngine;
};

class IXAudio2SourceVoice final : public IXAudio2Voice {
public:
    HRESULT Start(std::uint32_t flags = 0, std::uint32_t operationSet = 0);
    HRESULT Stop(std::uint32_t flags = 0, std::uint32_t operationSet = 0);
    // The data stays the caller's until OnBufferEnd for it.
    HRESULT SubmitSourceBuffer(const S_XAUDIO2_BUFFER* buffer);
    HRESULT FlushSourceBuffers();
    HRESULT Discontinuity();
    HRESULT ExitLoop(std::uint32_t operationSet = 0);
    void GetState(S_XAUDIO2_VOICE_STATE* out) const;
    HRESULT SetFrequencyRatio(float ratio, std::uint32_t operationSet = 0);
    void GetFrequencyRatio(float* ratio) const;

private:
    using IXAudio2Voice::IXAudio2Voice;
    friend class CAudioEngine;
};

class IXAudio2SubmixVoice final : public IXAudio2Voice {
private:
    using IXAudio2Voice::IXAudio2Voice;
    friend class CAudioEngine;
};

class IXAudio2MasteringVoice final : public IXAudio2Voice {
private:
    using IXAudio2Voice::IXAudio2Voice;
    friend class CAudioEngine;
};

// Where mixed frames go: a device the engine's passes feed. The sink decides when frames are pulled (its
// own device thread, a real-time pacing thread, or the caller of a headless pull).
class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    virtual std::uint32_t GetDeviceCount() = 0;
    virtual bool GetDeviceDetails(std::uint32_t index, S_XAUDIO2_DEVICE_DETAILS* out) = 0;
    // Starts pulling interleaved float frames of the given layout from the render function.
    using RenderFunction = std::function<void(float* out, std::uint32_t frames)>;
    virtual bool Open(std::uint32_t deviceIndex, std::uint32_t channels, std::uint32_t sampleRate,
                      RenderFunction render) = 0;
    // After Close returns the render function is never called again.
    virtual void Close() = 0;
};

class CAudioEngine {
public:
    // The sink stays the caller's and must outlive the engine.
    explicit CAudioEngine(IAudioSink* sink);
    ~CAudioEngine();
    CAudioEngine(const CAudioEngine&) = delete;
    CAudioEngine& operator=(const CAudioEngine&) = delete;

    HRESULT RegisterForCallbacks(IXAudio2EngineCallback* callback);
    void UnregisterForCallbacks(IXAudio2EngineCallback* callback);
    HRESULT GetDeviceCount(std::uint32_t* out);
    HRESULT GetDeviceDetails(std::uint32_t index, S_XAUDIO2_DEVICE_DETAILS* out);

    // Input channels 1 to 64 and a rate of 1000 to 200000; the sink is opened on the device in this layout.
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** out, std::uint32_t inputChannels,
                                 std::uint32_t inputSampleRate, std::uint32_t flags,
                                 std::uint32_t deviceIndex, const S_XAUDIO2_EFFECT_CHAIN* chain);
    // Submix voices run at the mastering rate; a lower processing stage runs first.
    HRESULT CreateSubmixVoice(IXAudio2SubmixVoice** out, std::uint32_t inputChannels,
                              std::uint32_t inputSampleRate, std::uint32_t flags,
                              std::uint32_t processingStage, const S_XAUDIO2_VOICE_SENDS* sends,
                              const S_XAUDIO2_EFFECT_CHAIN* chain);
    // 16-bit PCM or 32-bit float sources; the ratio bound is accepted for the frequency ratio's range.
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** out, const S_WAVEFORMATEX* format, std::uint32_t flags,
                              float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                              const S_XAUDIO2_VOICE_SENDS* sends, const S_XAUDIO2_EFFECT_CHAIN* chain);

    HRESULT StartEngine();
    void StopEngine();
    HRESULT CommitChanges(std::uint32_t operationSet);

    // The sink's render entry: whole passes of 10 ms at the mastering rate are mixed and handed out in
    // the sizes the sink asks for; silence while the engine is stopped.
    void Render(float* out, std::uint32_t frames);
    // One processing pass on the caller's thread while the engine is stopped (the device hears silence
    // meanwhile): how a host renders block by block. False while the engine runs on its own, before the
    // mastering voice exists or once the device is lost.
    bool RunPassByHand();
    // The sink's device went away: critical-error callbacks, and the engine stops pulling passes.
    void ReportCriticalError(HRESULT error);

    std::uint32_t FramesPerPass() const { return m_framesPerPass; }
    std::uint64_t PassCount() const { return m_passCount.load(std::memory_order_acquire); }

    // Used by the voices.
    void Defer(std::uint32_t operationSet, const void* owner, std::function<void()> change);
    CCriticalSection& Lock() { return m_lock; }
    void Destroy(IXAudio2Voice* voice);
    IXAudio2MasteringVoice* Master() const { return m_master; }
    HRESULT LockEffects(IXAudio2Voice::S_STATE& state, const S_XAUDIO2_EFFECT_CHAIN* chain);
    // The channels after the chain and room in the pass buffers for the widest layout of the chain.
    void SetOutputLayout(IXAudio2Voice::S_STATE& state, std::uint32_t channels, std::uint32_t widest);

private:
    void RunPass();
    void MixSource(IXAudio2SourceVoice* voice);
    void Finish(IXAudio2Voice::S_STATE& state);
    void Send(IXAudio2Voice* voice);
    HRESULT CheckSends(const S_XAUDIO2_VOICE_SENDS* sends, std::uint32_t stage) const;

    IAudioSink* m_sink;
    CCriticalSection m_lock;
    std::vector<IXAudio2EngineCallback*> m_callbacks;
    std::vector<IXAudio2SourceVoice*> m_sources;
    std::vector<IXAudio2SubmixVoice*> m_submixes; // kept by processing stage
    IXAudio2MasteringVoice* m_master = nullptr;
    struct S_PENDING {
        std::uint32_t set;
        const void* owner;
        std::function<void()> change;
    };
    std::vector<S_PENDING> m_pending;
    std::vector<float> m_passOut;
    std::uint32_t m_passOutUsed = 0;
    std::uint32_t m_framesPerPass = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_deviceLost{false};
    std::atomic<std::uint64_t> m_passCount{0};
};

} // namespace plat
