// Render voices for sounds held whole in memory: a pool of sample voices in one caller block, each owning a
// source voice of the output engine that sends into buses of the mixer graph. The system's voice logic
// describes the source and the routing with parameter records and sets request bits; once per update pass
// the pool turns the requests into platform calls and reads the playback state back.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/sound/core/registry.h"
#include "engine/sound/output/render_voice.h"
#include "engine/sound/output/voice_pool_desc.h"
#include "platform/audio/audio_engine.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class CQHSLMixerGraph;
class CQHSLBusVoice;

class CQHSLSampleVoicePool;

class CQHSLSampleVoice final : public CQHSLRenderVoiceBase {
public:
    QHSLResult GetParams(QHSLParamRecord* chain) override;
    QHSLResult SetParams(QHSLParamRecord* chain) override;
    QHSLResult GetStatus(QHSLParamRecord* chain) override;
    ~CQHSLSampleVoice() override;

    std::uint32_t Position() const { return m_position > m_startOffset ? m_position - m_startOffset : 0; }

    QHSLListLinks<CQHSLSampleVoice> m_links;

private:
    friend class CQHSLSampleVoicePool;
    friend class CQHSLVoiceLists<CQHSLSampleVoice>;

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

    CQHSLSampleVoice(CQHSLMixerGraph* graph, std::uint32_t maxChannels, std::uint32_t outputs,
                     std::uint32_t effects);
    void ResetPlayback();
    bool HasSource() const override { return m_source.data != nullptr; }
    QHSLResult SetSource(QHSLParamRecord* record);
    QHSLResult SetOne(QHSLParamRecord* record);
    QHSLResult GetOne(QHSLParamRecord* record);
    // Processing (under the pool lock, on the update thread).
    QHSLResult ProcessStart();
    void ProcessControl();
    void ProcessChanges();
    void UpdateState();
    void StopVoice();
    void ReleaseSource();

    std::uint64_t m_playedBase = 0;
    std::uint32_t m_end = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_startOffset = 0;
    SSource m_source;
    float m_fadeIn = 0.0f;
    float m_fadeOutDefault = 0.0f;
    bool m_startPaused = false;
    QHSLFaderPoint m_fadePoint{};
};

class CQHSLSampleVoicePool : public CQHSLVoiceLists<CQHSLSampleVoice> {
public:
    // Bytes of a pool; -1 for a descriptor outside the limits.
    static std::int32_t QuerySize(const QHSLSampleVoicePoolDesc& desc);
    // -1 for a null out or bad descriptor, -7 for memory missing or too small, -10 when the graph has a
    // sample-voice pool already.
    static QHSLResult Create(const QHSLSampleVoicePoolDesc& desc, void* memory, std::uint32_t size,
                             CQHSLSampleVoicePool** out);
    static QHSLResult Destroy(CQHSLSampleVoicePool* pool, void** memory);

    // Once per update pass: reads every active voice's playback back.
    QHSLResult UpdateStates();
    // Once per update pass: turns pending requests into platform calls; failures show in the voices' states.
    QHSLResult ProcessRequests();
    CQHSLMixerGraph* Graph() const { return m_graph; }

private:
    friend class CQHSLSampleVoice;
    CQHSLSampleVoicePool(void* memory, const QHSLSampleVoicePoolDesc& desc);
    ~CQHSLSampleVoicePool();
    void WarmUp(std::uint32_t format);

    void* m_memory;
    CQHSLMixerGraph* m_graph;
    CQHSLSampleVoice** m_voices = nullptr;
    std::uint32_t m_voiceCount = 0;
};

} // namespace qhgl
