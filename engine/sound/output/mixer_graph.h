// The mixer graph: the output engine and up to sixteen bus voices built in one caller block from a
// description (the main bank's output configuration or the built-in default), ordered so that every bus is
// processed after the buses that feed it, committed once per update in one operation set.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/core/registry.h"
#include "engine/sound/dsp/utility_effects.h"
#include "engine/sound/output/bus_parameters.h"
#include "engine/sound/output/bus_voice.h"
#include "platform/kernel/critical_section.h"

namespace plat {
class IAudioSink;
}

namespace qhgl {

class CQHSLXAudio2Engine;

struct QHSLMixerGraphDesc {
    std::uint32_t size;  // 72
    std::uint32_t flags; // bit 16 the debug engine; bit 17 the master bus's external-sync option
    std::int32_t channels;
    std::uint32_t graphCount;
    std::uint32_t nodeCount; // 0 to 16
    const QHSLBusNodeDesc* nodes;
    std::int32_t sampleRate; // 48000
    std::uint32_t processor;
    std::uint32_t deviceIndex;
    std::uint32_t speakerChannels;
    float lfeFoldDownGain;
    QHSLUserFxCallback busCallback; // for mix buses of variants 6 and 7
    void* busCallbackContext;
};
static_assert(sizeof(QHSLMixerGraphDesc) == 72, "mixer graph description");

inline constexpr std::uint32_t kQHSLMaxBuses = 16;

// One "Mastering" master bus of 8 channels at 48000 Hz.
const QHSLMixerGraphDesc& QHSLDefaultMixerGraphDesc();

// The property records of the hook and format operations share the parameter blocks' header.
using QHSLPropertyRecord = QHSLParameterBlock;
inline constexpr std::uint32_t kQHSLPropertyPassStart = 4096; // also the format record
inline constexpr std::uint32_t kQHSLPropertyPassEnd = 4097;

class CQHSLMixerGraph;
using QHSLGraphPassStartHook = void (*)(CQHSLMixerGraph* graph, void* context);
using QHSLGraphPassEndHook = void (*)(CQHSLMixerGraph* graph, std::uint32_t, void* context);

// -15 when a description breaks the graph's rules: a detector sending to anything but gated compressors, a
// master with outputs, an output listed twice, a cycle, more than 4 outputs or an output index outside the
// nodes.
QHSLResult QHSLCheckMixerGraph(const QHSLMixerGraphDesc& desc);

class CQHSLMixerGraph {
public:
    // Bytes of one graph with its engine and buses; -1 for bad channels, node count, sample rate, kind or
    // variant, -15 for the rules above, the bus classes' refusals (-24) as they come.
    static std::int32_t QuerySize(const QHSLMixerGraphDesc& desc);
    // Builds the graph at the block rounded up to 8 over the sink (the caller's); a failure is torn down
    // and returned (-1 also for a null block or out, or a block smaller than QuerySize).
    static QHSLResult Create(const QHSLMixerGraphDesc& desc, plat::IAudioSink* sink, void* block,
                             std::uint32_t blockSize, CQHSLMixerGraph** out);
    // Tears down and ends the graph in place; the block stays the caller's.
    static void Destroy(CQHSLMixerGraph* graph);

    QHSLResult GetHooks(QHSLPropertyRecord* chain);
    QHSLResult SetHooks(QHSLPropertyRecord* chain);
    // Writes the output rate and the frames of 10 ms into each format record.
    QHSLResult GetFormat(QHSLPropertyRecord* chain);
    std::uint32_t GetBusCount();
    QHSLResult GetBus(std::uint32_t index, CQHSLBusVoice** out);
    QHSLResult Start();
    QHSLResult Stop();
    // Every bus's pre-commit, the engine's commit of the current operation set, every bus's post-commit.
    QHSLResult Commit();
    void SetMuted(bool muted);
    CQHSLXAudio2Engine* Engine() const { return m_engine; }
    bool IsStopped();
    // Render voices attached to the graph's buses; a pool is not shut down while any is attached.
    void AddAttachment();
    void RemoveAttachment();
    bool HasAttachments();
    // One sample-voice pool per graph: false when one is attached already.
    bool ClaimSamplePool();
    void ReleaseSamplePool();
    // At most 16 stream-voice pools per graph: false for a 17th.
    bool ClaimStreamPool();
    void ReleaseStreamPool();

    // Links of the pool's free and in-use lists.
    QHSLListLinks<CQHSLMixerGraph> m_poolLinks;

private:
    CQHSLMixerGraph() = default;
    ~CQHSLMixerGraph();
    QHSLResult Build(const QHSLMixerGraphDesc& desc, plat::IAudioSink* sink, std::uint8_t* memory);
    QHSLResult Teardown();
    QHSLResult ExchangeHooks(QHSLPropertyRecord* chain, bool store);
    static void PassStart(void* self, std::uint32_t);
    static void PassEnd(void* self);
    friend class CQHSLMixerGraphPool;

    plat::CCriticalSection m_lock;
    CQHSLXAudio2Engine* m_engine = nullptr;
    bool m_stopped = true;
    CQHSLBusVoice** m_buses = nullptr;
    std::uint32_t m_busCount = 0;
    // The hooks are read by the processing thread: their own lock, never held while calling out.
    plat::CCriticalSection m_hookLock;
    QHSLGraphPassStartHook m_passStart = nullptr;
    void* m_passStartContext = nullptr;
    QHSLGraphPassEndHook m_passEnd = nullptr;
    void* m_passEndContext = nullptr;
    std::uint32_t m_attachments = 0;
    bool m_hasSamplePool = false;
    std::uint32_t m_streamPools = 0;
};

} // namespace qhgl
