// The mixer graph pool: the one registered owner of the process's mixer graphs, built in one caller block,
// lending its graphs out; and the entry points the library uses on a graph (source voices sending into its
// buses, the output rate, the default description), with the device watcher's start and stop, which only
// happen while no pool exists.
#pragma once

#include <cstdint>

#include "engine/sound/output/mixer_graph.h"
#include "platform/audio/audio_engine.h"

namespace qhgl {

class CQHSLMixerGraphPool {
public:
    // -1 unless the description's size is 72 and its graph count 1; the graph sizing's failure as it comes.
    static std::int32_t QuerySize(const QHSLMixerGraphDesc& desc);
    // -1 for a null out, -7 for a block missing or too small, -10 while a pool exists; a graph's failure as
    // it comes (nothing is left registered or alive).
    static QHSLResult Create(const QHSLMixerGraphDesc& desc, plat::IAudioSink* sink, void* block,
                             std::uint32_t blockSize, CQHSLMixerGraphPool** out);
    // -1 for null; -2 (the pool intact) while a graph in use has attachments; else the block goes back.
    static QHSLResult Destroy(CQHSLMixerGraphPool* pool, void** block);

    // -1 for a null out, -11 when every graph is in use.
    QHSLResult AcquireGraph(CQHSLMixerGraph** out);
    // -1 for null or a graph not in use.
    QHSLResult ReleaseGraph(CQHSLMixerGraph* graph);

    // -16 (start) or -2 (stop) while a pool exists; -6 when the watcher cannot register.
    static QHSLResult StartDeviceWatcher();
    static QHSLResult StopDeviceWatcher();

private:
    using SList = QHSLList<CQHSLMixerGraph, &CQHSLMixerGraph::m_poolLinks>;

    explicit CQHSLMixerGraphPool(void* block) : m_block(block) {}
    QHSLResult Build(const QHSLMixerGraphDesc& desc, plat::IAudioSink* sink, std::int32_t graphSize);
    QHSLResult ShutDown();

    CQHSLMixerGraphPool* m_previous = nullptr;
    CQHSLMixerGraphPool* m_next = nullptr;
    void* m_block;
    plat::CCriticalSection m_lock;
    CQHSLMixerGraph** m_graphs = nullptr;
    std::uint32_t m_graphCount = 0;
    SList m_inUse;
    SList m_free;
};

// The output rate of the graph's engine; 48000 without a graph or engine.
float QHSLGetOutputSampleRate(CQHSLMixerGraph* graph);
CQHSLXAudio2Engine* QHSLGetGraphEngine(CQHSLMixerGraph* graph);
// A source voice sending into the graph's buses whose channel counts match (busIndices and busChannels hold
// sendCount entries; others are skipped); E_INVALIDARG without a graph or for a fifth matching send,
// XAUDIO2_E_DEVICE_INVALIDATED after the device was lost, else the platform's result.
plat::HRESULT QHSLCreateGraphSourceVoice(CQHSLMixerGraph* graph, plat::IXAudio2SourceVoice** out,
                                         const plat::S_WAVEFORMATEX* format, std::uint32_t flags,
                                         float maxFrequencyRatio, plat::IXAudio2VoiceCallback* callback,
                                         std::uint32_t sendCount, const std::int8_t* busIndices,
                                         const std::uint8_t* busChannels);
void QHSLDestroyGraphSourceVoice(CQHSLMixerGraph* graph, plat::IXAudio2SourceVoice* voice);

} // namespace qhgl
