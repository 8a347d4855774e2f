// Render voices for sounds that arrive buffer by buffer: decoded streams of one or more tracks (added
// through a submix), a queue of submitted buffers, fade envelopes, track volumes and level meters; and
// their pools.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/sound/codecs/xwma_decoder.h"
#include "engine/sound/dsp/meter_effects.h"
#include "engine/sound/output/render_voice.h"
#include "engine/sound/output/voice_pool_desc.h"

namespace qhgl {

inline constexpr std::uint32_t kQHSLRecordTrackVolume = 0x1006;
inline constexpr std::uint32_t kQHSLRecordPcmFormat = 0x2000;
inline constexpr std::uint32_t kQHSLRecordXwmaFormat = 0x2002;
inline constexpr std::uint32_t kQHSLStreamSampleXwma = 4098;

// Fills an envelope record (0x1001, 152 bytes, no next record): up to 8 fade-in and 8 fade-out points.
void QHSLInitFadeEnvelopeRecord(QHSLParamRecord* record, const QHSLFaderPoint* fadeIn,
                                std::uint32_t fadeInCount, const QHSLFaderPoint* fadeOut,
                                std::uint32_t fadeOutCount);

class CQHSLStreamVoicePool;

class CQHSLStreamVoice final : public CQHSLRenderVoiceBase {
public:
    static constexpr std::uint32_t kMaxTracks = 8;
    static constexpr std::uint32_t kMaxQueue = 16;

    QHSLResult GetParams(QHSLParamRecord* chain) override;
    // A format record while the voice plays ends the walk with -2.
    QHSLResult SetParams(QHSLParamRecord* chain) override;
    QHSLResult GetStatus(QHSLParamRecord* chain) override;
    // Queues buffers (0x1000 records of data and bytes, or decoder requests for xWMA); all or none: -1 null
    // chain, -46 before the start, -49 after the end, -47 queue full, -22 wrong record, -48 null or
    // misaligned data.
    QHSLResult SubmitBuffers(QHSLParamRecord* chain, bool endOfStream);
    ~CQHSLStreamVoice() override;

    std::uint64_t HighestPlayed() const { return m_highestPlayed; }
    QHSLListLinks<CQHSLStreamVoice> m_links;

private:
    friend class CQHSLStreamVoicePool;
    friend class CQHSLVoiceLists<CQHSLStreamVoice>;

    struct SFormat {
        std::uint32_t sampleType = 0;
        std::uint32_t channels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t tracks = 0;
        std::uint32_t blockSize = 0;
        std::uint32_t validBits = 0;
        std::uint32_t speakerMask = 0;
        std::uint32_t channelOrder = 0;
        QHSLXwmaFormatExt xwma{};
    };
    struct SEntry {
        const std::uint8_t* data = nullptr;
        std::uint32_t bytes = 0;
        std::atomic<std::uint32_t> state{0}; // 0 free, 1 queued, 2 submitted, 3 playing, 4 played
        std::uint32_t playBegin = 0;
        std::uint32_t playLength = 0;
        std::uint32_t decodedBytes = 0;
    };

    CQHSLStreamVoice(CQHSLMixerGraph* graph, const QHSLStreamVoicePoolDesc& desc);
    QHSLResult SetFormat(QHSLParamRecord* record);
    bool HasSource() const override { return m_format.channels != 0; }
    void OnStopRequested() override { m_trackRequests = 0; }
    QHSLResult SetOne(QHSLParamRecord* record);
    QHSLResult GetOne(QHSLParamRecord* record);
    plat::IXAudio2Voice* Carrier() const;
    const std::uint8_t* ColumnOrder() const;
    std::uint32_t FaderIndex() const { return (m_meter.has_value() ? 1u : 0u) + m_effectCount; }
    void SendFade(std::uint32_t direction, const QHSLFaderPoint* points, std::uint32_t count);
    void ApplyTrackVolumes();
    void ClearQueue();
    void StopAndFlush();
    void StopNow();
    QHSLResult ProcessStart();
    void ProcessControl();
    void ProcessChanges();
    void UpdateState();
    void ReleaseVoices();
    void OnBufferStart(void* context) override;
    void OnBufferEnd(void* context) override;

    std::uint32_t m_maxTracks;
    std::uint32_t m_depth;
    std::uint32_t m_meterFlags;
    std::uint32_t m_trackRequests = 0;
    plat::IXAudio2SubmixVoice* m_submix = nullptr;
    SFormat m_format;
    float m_trackVolumes[kMaxTracks] = {1, 1, 1, 1, 1, 1, 1, 1};
    QHSLFaderPoint m_fadeInPoints[8] = {};
    std::uint32_t m_fadeInCount = 0;
    QHSLFaderPoint m_fadeOutPoints[8] = {};
    std::uint32_t m_fadeOutCount = 0;
    QHSLFaderPoint m_sent[8] = {}; // the points the fader holds
    bool m_startPaused = false;
    SEntry m_queue[kMaxQueue];
    std::uint32_t m_writeIndex = 0;
    std::uint32_t m_waiting = 0;
    std::uint32_t m_submitted = 0;
    std::uint64_t m_framesSubmitted = 0;
    bool m_endOfStream = false;
    bool m_startDeferred = false;
    bool m_reclaimFlag = false;
    std::uint64_t m_highestPlayed = 0;
    std::uint64_t m_previousPlayed = 0;
    std::uint32_t m_stalls = 0;
    std::optional<CQHSLLevelMeterEffect> m_meter;
};

class CQHSLStreamVoicePool : public CQHSLVoiceLists<CQHSLStreamVoice> {
public:
    // -1 for a descriptor outside the limits.
    static std::int32_t QuerySize(const QHSLStreamVoicePoolDesc& desc);
    // -1 null out or bad descriptor, -7 memory missing or too small, -10 a 17th pool on the graph.
    static QHSLResult Create(const QHSLStreamVoicePoolDesc& desc, void* memory, std::uint32_t size,
                             CQHSLStreamVoicePool** out);
    static QHSLResult Destroy(CQHSLStreamVoicePool* pool, void** memory);
    // The single-voice forms answer -1 for a voice not active.
    QHSLResult UpdateVoiceState(CQHSLStreamVoice* voice);
    QHSLResult UpdateStates();
    QHSLResult ProcessVoice(CQHSLStreamVoice* voice);
    QHSLResult ProcessRequests();

private:
    CQHSLStreamVoicePool(void* memory, CQHSLMixerGraph* graph) : m_memory(memory), m_graph(graph) {}
    ~CQHSLStreamVoicePool();
    static void Process(CQHSLStreamVoice* voice);
    static void Update(CQHSLStreamVoice* voice);

    void* m_memory;
    CQHSLMixerGraph* m_graph;
    CQHSLStreamVoice** m_voices = nullptr;
    std::uint32_t m_voiceCount = 0;
};

} // namespace qhgl
