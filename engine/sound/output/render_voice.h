// What sample and stream render voices share: the voice interface, the record types and request and state
// bits, and a base holding the outputs with their matrices, the filter slots and fader of the effect chain,
// the source voice with its started and muted flags, and the record handling of outputs and filters.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/sound/core/registry.h"
#include "engine/sound/core/result.h"
#include "engine/sound/dsp/biquad_effect.h"
#include "engine/sound/dsp/volume_fader_effect.h"
#include "engine/sound/output/bus_parameters.h"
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

namespace render_voice {

template <class T> T Load(const QHSLParamRecord* record, std::uint32_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}

template <class T> void Put(QHSLParamRecord* record, std::uint32_t offset, const T& value) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}

// -18 for a type outside the two categories, -19 for a type without a size (minimum 0), -1 for a record
// shorter than its type's size.
QHSLResult CheckRecord(const QHSLParamRecord* record, std::uint32_t minimum);

// A chain walk: every record handled, the first error kept; -1 for an empty chain.
template <class Handler> QHSLResult Walk(QHSLParamRecord* chain, Handler&& handle) {
    if (chain == nullptr) {
        return kQHSLBadArgument;
    }
    QHSLResult first = kQHSLOk;
    for (QHSLParamRecord* record = chain; record != nullptr; record = record->next) {
        const QHSLResult result = handle(record);
        if (first == kQHSLOk) {
            first = result;
        }
    }
    return first;
}

} // namespace render_voice

class CQHSLRenderVoiceBase : public IQHSLRenderVoice, protected plat::IXAudio2VoiceCallback {
public:
    static constexpr std::uint32_t kMaxOutputs = 8;
    static constexpr std::uint32_t kMaxEffects = 4;

    std::uint32_t Requests() const { return m_requests; }
    std::uint32_t State() const { return m_state; }

    // -36 without a source.
    QHSLResult Play(bool softStart) override;
    void Stop() override;
    void FadeOut(float seconds) override;
    void Pause() override;
    void Resume() override;

protected:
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

    CQHSLRenderVoiceBase(CQHSLMixerGraph* graph, std::uint32_t maxChannels, std::uint32_t outputs,
                         std::uint32_t effects)
        : m_graph(graph), m_maxChannels(maxChannels), m_outputCount(outputs), m_effectCount(effects) {}

    virtual bool HasSource() const = 0;
    // Called when a stop request replaces every other request.
    virtual void OnStopRequested() {}
    // The state word with the pending requests folded in, as status records report it.
    std::uint32_t FoldedState() const;
    bool Playing() const;
    // Request bits taken only while the voice plays and no start is pending.
    void Mark(std::uint32_t bits);
    void StoreIfChanged(float* field, float value, std::uint32_t bits);
    void ResetRouting();
    // The output record (0x1004) for sources of the given channel count, and the filter record (0x1005).
    QHSLResult SetOutputRecord(QHSLParamRecord* record, std::uint32_t sourceChannels);
    QHSLResult GetOutputRecord(QHSLParamRecord* record) const;
    QHSLResult SetFilterRecord(QHSLParamRecord* record);
    QHSLResult GetFilterRecord(QHSLParamRecord* record) const;
    // The volume, frequency, output and filter records both voices share; false for other types.
    bool SetSharedRecord(QHSLParamRecord* record, std::uint32_t sourceChannels, QHSLResult* result);
    bool GetSharedRecord(QHSLParamRecord* record, QHSLResult* result) const;
    // The bus an output names when its channel count matches; null otherwise.
    CQHSLBusVoice* OutputBus(const SOutput& output) const;
    // Send descriptors of the valid outputs; every output's routing becomes the applied one.
    std::uint32_t CollectSends(plat::S_XAUDIO2_SEND_DESCRIPTOR* sends);
    // Sends each output's levels (gain x volume) for the outputs in the mask from the carrier voice; outputs
    // of more than maxLevels levels get no matrix. A column order maps source channel k to column order[k].
    void ApplyMatrices(plat::IXAudio2Voice* carrier, std::uint32_t mask, std::uint32_t maxLevels,
                       const std::uint8_t* order);
    // Rebuilds the carrier's send list and every matrix.
    void RebuildSends(plat::IXAudio2Voice* carrier, std::uint32_t maxLevels, const std::uint8_t* order);
    // Designs a filter slot's coefficients (pass-through when refused) and sends them to the carrier.
    void DesignFilter(plat::IXAudio2Voice* carrier, std::uint32_t slot);
    // Silences the source voice and notes the pass; the stop follows once the pass counter moved.
    void Mute();
    static void FaderNotice(void* user, std::uint32_t state);

    void OnVoiceProcessingPassStart(std::uint32_t) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override { m_started.store(false, std::memory_order_release); }
    void OnBufferStart(void*) override {}
    void OnBufferEnd(void*) override {}
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, plat::HRESULT) override {}

    CQHSLMixerGraph* m_graph;
    plat::IXAudio2SourceVoice* m_voice = nullptr;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_fadeDone{false};
    bool m_muted = false;
    std::uint32_t m_mutedAtPass = 0;
    std::uint32_t m_requests = 0;
    std::uint32_t m_state = 0;
    std::uint32_t m_maxChannels;
    std::uint32_t m_outputCount;
    std::uint32_t m_effectCount;
    float m_volume = 1.0f;
    float m_frequency = 1.0f;
    bool m_softStart = false;
    float m_fadeOutRequested = -1.0f;
    SOutput m_outputs[kMaxOutputs];
    SFilter m_filters[kMaxEffects];
    std::optional<CQHSLBiquadFilterEffect> m_filterEffects[kMaxEffects];
    std::optional<CQHSLVolumeFaderEffect> m_fader;
    float m_fadeLevel = 1.0f;
};

// A pool's lock with its free and active voice lists (the voices link through their member m_links).
template <class TVoice> class CQHSLVoiceLists {
public:
    // -1 for a null out, -11 when every voice is active.
    QHSLResult Acquire(TVoice** out) {
        if (out == nullptr) {
            return kQHSLBadArgument;
        }
        plat::CCriticalSectionGuard guard(m_lock);
        TVoice* voice = m_free.Head();
        if (voice == nullptr) {
            return kQHSLNothingFree;
        }
        m_free.Unlink(voice);
        m_active.PushBack(voice);
        *out = voice;
        return kQHSLOk;
    }
    // -1 for a voice not active.
    QHSLResult Release(TVoice* voice) {
        plat::CCriticalSectionGuard guard(m_lock);
        if (voice == nullptr || !IsActive(voice)) {
            return kQHSLBadArgument;
        }
        m_active.Unlink(voice);
        m_free.PushBack(voice);
        return kQHSLOk;
    }

protected:
    using List = QHSLList<TVoice, &TVoice::m_links>;
    bool IsActive(const TVoice* voice) const {
        for (TVoice* at = m_active.Head(); at != nullptr; at = List::Next(at)) {
            if (at == voice) {
                return true;
            }
        }
        return false;
    }
    // Runs f on one voice of the active list; -1 for a voice not in it.
    template <class F> QHSLResult OnActive(TVoice* voice, F&& f) {
        plat::CCriticalSectionGuard guard(m_lock);
        if (voice == nullptr || !IsActive(voice)) {
            return kQHSLBadArgument;
        }
        f(voice);
        return kQHSLOk;
    }
    template <class F> void ForEachActive(F&& f) {
        plat::CCriticalSectionGuard guard(m_lock);
        for (TVoice* voice = m_active.Head(); voice != nullptr; voice = List::Next(voice)) {
            f(voice);
        }
    }

    plat::CCriticalSection m_lock;
    List m_free;
    List m_active;
};

} // namespace qhgl
