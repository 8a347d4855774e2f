// Render voices for sounds held whole in memory: a pool of sample voices in one caller block, each owning a
// source voice of the output engine that sends into buses of the mixer graph. The system's voice logic
// describes the source and the routing with parameter records and sets request bits; once per update pass
// the pool turns the requests into platform calls and reads the playback state back.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/sound/core/registry.h"
#include "engine/sound/core/result.h"
#include "engine/sound/dsp/biquad_effect.h"
#include "engine/sound/dsp/volume_fader_effect.h"
#include "engine/sound/output/bus_parameters.h"
#include "engine/sound/output/voice_pool_desc.h"
#include "platform/audio/audio_engine.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class CQHSLMixerGraph;
class CQHSLBusVoice;

// Voice records share the parameter blocks' header; the category is the type's top hex digit.
using QHSLParamRecord = QHSLParameterBlock;
inline constexpr std::uint32_t kQHSLRecordSource = 0x1000; // PCM source (set), any source (get), status
inline constexpr std::uint32_t kQHSLRecordFades = 0x1001;
inline constexpr std::uint32_t kQHSLRecordVolume = 0x1002;
inline constexpr std::uint32_t kQHSLRecordFrequency = 0x1003;
inline constexpr std::uint32_t kQHSLRecordOutput = 0x1004;
inline constexpr std::uint32_t kQHSLRecordFilter = 0x1005;
inline constexpr std::uint32_t kQHSLRecordAdpcmSource = 0x2000;
inline constexpr std::uint32_t kQHSLRecordXwmaSource = 0x2001;

// Source kinds beyond the PCM sample formats 1 to 4.
inline constexpr std::uint32_t kQHSLSourceAdpcm = 4096;
inline constexpr std::uint32_t kQHSLSourceXwma = 4097;

// Request bits and state words of a render voice.
namespace render_voice {
inline constexpr std::uint32_t kStart = 1u << 0;
inline constexpr std::uint32_t kStopNow = 1u << 1;
inline constexpr std::uint32_t kFadeOut = 1u << 2;
inline constexpr std::uint32_t kFadeTimes = 1u << 3;
inline constexpr std::uint32_t kFrequency = 1u << 5;
inline constexpr std::uint32_t kPause = 1u << 6;
inline constexpr std::uint32_t kResume = 1u << 7;
inline constexpr std::uint32_t kEffectBits = 0xfu << 8;
inline constexpr std::uint32_t kGainBits = 0xffu << 12;
inline constexpr std::uint32_t kRoutingBits = 0xffu << 20;

inline constexpr std::uint32_t kPlaying = 1u << 0;
inline constexpr std::uint32_t kEnded = 1u << 1;
inline constexpr std::uint32_t kPaused = 1u << 2;
inline constexpr std::uint32_t kAwaitingStart = 1u << 3;
inline constexpr std::uint32_t kFading = 1u << 4;
inline constexpr std::uint32_t kStopping = 1u << 5;
inline constexpr std::uint32_t kReleasing = 1u << 6;
} // namespace render_voice

class IQHSLRenderVoice {
public:
    virtual QHSLResult GetParams(QHSLParamRecord* chain) = 0;
    virtual QHSLResult SetParams(QHSLParamRecord* chain) = 0;
    virtual QHSLResult GetStatus(QHSLParamRecord* chain) = 0;
    virtual QHSLResult Play(bool softStart) = 0;
    virtual void Stop() = 0;
    virtual void FadeOut(float seconds) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual ~IQHSLRenderVoice() = default;
};

class CQHSLSampleVoicePool;

class CQHSLSampleVoice final : public IQHSLRenderVoice, private plat::IXAudio2VoiceCallback {
public:
    static constexpr std::uint32_t kMaxOutputs = 8;
    static constexpr std::uint32_t kMaxEffects = 4;

    QHSLResult GetParams(QHSLParamRecord* chain) override;
    QHSLResult SetParams(QHSLParamRecord* chain) override;
    QHSLResult GetStatus(QHSLParamRecord* chain) override;
    // -36 without a source.
    QHSLResult Play(bool softStart) override;
    void Stop() override;
    void FadeOut(float seconds) override;
    void Pause() override;
    void Resume() override;
    ~CQHSLSampleVoice() override;

    std::uint32_t Requests() const { return m_requests; }
    std::uint32_t State() const { return m_state; }
    std::uint32_t Position() const { return m_position > m_startOffset ? m_position - m_startOffset : 0; }

    QHSLListLinks<CQHSLSampleVoice> m_links;

private:
    friend class CQHSLSampleVoicePool;

    struct SOutput {
        std::int32_t bus = -1;
        std::int32_t applied = -1;
        std::uint32_t sourceChannels = 0;
        std::uint32_t destinationChannels = 0;
        float gain = 1.0f;
        float matrix[8 * 8] = {}; // [source x 8 + destination]
    };
    struct SFilter {
        std::uint32_t stored = 0;
        std::uint32_t type = 0;
        float frequency = 1000.0f;
        float q = 1.0f;
        float gain = 1.0f;
    };
    struct SSource {
        std::uint32_t kind = 0;
        const std::uint8_t* data = nullptr;
        std::uint32_t bytes = 0;
        std::uint32_t channels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t frames = 0;
        std::uint32_t playBegin = 0;
        std::uint32_t loopStart = ~0u;
        std::uint32_t blockAlign = 0;
        std::uint32_t perBlockOrRate = 0; // samples per block (ADPCM), average bytes per second (xWMA)
        std::uint16_t stored = 0;
    };

    CQHSLSampleVoice(CQHSLSampleVoicePool* pool, std::uint32_t maxChannels, std::uint32_t outputs,
                     std::uint32_t effects);
    void ResetPlayback();
    QHSLResult SetSource(QHSLParamRecord* record);
    QHSLResult SetOne(QHSLParamRecord* record);
    QHSLResult GetOne(QHSLParamRecord* record);
    bool Playing() const;
    void Mark(std::uint32_t bits);
    void StoreIfChanged(float* field, float value, std::uint32_t bits);
    // Processing (under the pool lock, on the update thread).
    QHSLResult ProcessStart();
    void ProcessControl();
    void ProcessChanges();
    void UpdateState();
    void ApplyMatrices(std::uint32_t mask);
    // The bus an output names when its channel count matches; null otherwise.
    CQHSLBusVoice* OutputBus(const SOutput& output) const;
    // Send descriptors of the valid outputs; every output's routing becomes the applied one.
    std::uint32_t CollectSends(plat::S_XAUDIO2_SEND_DESCRIPTOR* sends);
    void RebuildSends();
    void DesignFilter(std::uint32_t slot);
    void Mute();
    void StopVoice();
    void ReleaseSource();

    // The platform's notices: only the end of the stream matters.
    void OnVoiceProcessingPassStart(std::uint32_t) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override { m_started.store(false, std::memory_order_release); }
    void OnBufferStart(void*) override {}
    void OnBufferEnd(void*) override {}
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, plat::HRESULT) override {}
    static void FaderNotice(void* user, std::uint32_t state);

    CQHSLSampleVoicePool* m_pool;
    plat::IXAudio2SourceVoice* m_voice = nullptr;
    std::uint64_t m_playedBase = 0;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_fadeDone{false};
    bool m_muted = false;
    std::uint32_t m_mutedAtPass = 0;
    std::uint32_t m_requests = 0;
    std::uint32_t m_state = 0;
    std::uint32_t m_end = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_startOffset = 0;
    std::uint32_t m_maxChannels;
    std::uint32_t m_outputCount;
    std::uint32_t m_effectCount;
    SSource m_source;
    float m_volume = 1.0f;
    float m_frequency = 1.0f;
    float m_fadeIn = 0.0f;
    float m_fadeOutDefault = 0.0f;
    float m_fadeOutRequested = -1.0f;
    bool m_softStart = false;
    bool m_startPaused = false;
    SOutput m_outputs[kMaxOutputs];
    SFilter m_filters[kMaxEffects];
    std::optional<CQHSLBiquadFilterEffect> m_filterEffects[kMaxEffects];
    std::optional<CQHSLVolumeFaderEffect> m_fader;
    QHSLFaderPoint m_fadePoint{};
    float m_fadeLevel = 1.0f;
};

class CQHSLSampleVoicePool {
public:
    // Bytes of a pool; -1 for a descriptor outside the limits.
    static std::int32_t QuerySize(const QHSLSampleVoicePoolDesc& desc);
    // -1 for a null out or bad descriptor, -7 for memory missing or too small, -10 when the graph has a
    // sample-voice pool already.
    static QHSLResult Create(const QHSLSampleVoicePoolDesc& desc, void* memory, std::uint32_t size,
                             CQHSLSampleVoicePool** out);
    static QHSLResult Destroy(CQHSLSampleVoicePool* pool, void** memory);

    // -11 when every voice is active.
    QHSLResult Acquire(CQHSLSampleVoice** out);
    // -1 for a voice not active.
    QHSLResult Release(CQHSLSampleVoice* voice);
    // Once per update pass: reads every active voice's playback back.
    QHSLResult UpdateStates();
    // Once per update pass: turns pending requests into platform calls; failures show in the voices' states.
    QHSLResult ProcessRequests();
    CQHSLMixerGraph* Graph() const { return m_graph; }

private:
    friend class CQHSLSampleVoice;
    using SList = QHSLList<CQHSLSampleVoice, &CQHSLSampleVoice::m_links>;
    CQHSLSampleVoicePool(void* memory, const QHSLSampleVoicePoolDesc& desc);
    ~CQHSLSampleVoicePool();
    void WarmUp(std::uint32_t format);

    void* m_memory;
    CQHSLMixerGraph* m_graph;
    plat::CCriticalSection m_lock;
    CQHSLSampleVoice** m_voices = nullptr;
    std::uint32_t m_voiceCount = 0;
    SList m_free;
    SList m_active;
};

} // namespace qhgl
