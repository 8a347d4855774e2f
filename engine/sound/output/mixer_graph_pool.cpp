// The mixer graph pool with its process-wide registry, and the graph entry points of the output.
#include "engine/sound/output/mixer_graph_pool.h"

#include <new>

#include "engine/sound/output/bus_storage.h"
#include "engine/sound/output/device_watcher.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {
namespace {

// The registry: at most one pool at a time, and the device watcher only moves while there is none.
struct SRegistry {
    plat::CCriticalSection lock;
    std::uint32_t count = 0;
};

SRegistry& Registry() {
    static SRegistry registry;
    return registry;
}

using bus_storage::AlignUp;

} // namespace

std::int32_t CQHSLMixerGraphPool::QuerySize(const QHSLMixerGraphDesc& desc) {
    if (desc.size != sizeof(QHSLMixerGraphDesc) || desc.graphCount != 1) {
        return kQHSLBadArgument;
    }
    const std::int32_t graph = CQHSLMixerGraph::QuerySize(desc);
    if (graph < 0) {
        return graph;
    }
    const std::int64_t size = sizeof(CQHSLMixerGraphPool) + 8 + 8ll * desc.graphCount + 8 +
                              static_cast<std::int64_t>(desc.graphCount) * (graph + 8);
    return size > INT32_MAX ? kQHSLBadArgument : static_cast<std::int32_t>(size);
}

QHSLResult CQHSLMixerGraphPool::Create(const QHSLMixerGraphDesc& desc, plat::IAudioSink* sink, void* block,
                                       std::uint32_t blockSize, CQHSLMixerGraphPool** out) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    const std::int32_t size = QuerySize(desc);
    if (size < 0) {
        return size;
    }
    if (block == nullptr || blockSize < static_cast<std::uint32_t>(size)) {
        return kQHSLBlockTooSmall;
    }
    SRegistry& registry = Registry();
    plat::CCriticalSectionGuard guard(registry.lock);
    if (registry.count != 0) {
        return kQHSLLimitReached;
    }
    auto* pool = new (AlignUp(block, 8)) CQHSLMixerGraphPool(block);
    if (const QHSLResult result = pool->Build(desc, sink, CQHSLMixerGraph::QuerySize(desc));
        result != kQHSLOk) {
        pool->~CQHSLMixerGraphPool();
        return result;
    }
    ++registry.count;
    *out = pool;
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraphPool::Build(const QHSLMixerGraphDesc& desc, plat::IAudioSink* sink,
                                      std::int32_t graphSize) {
    if (graphSize < 0) {
        return kQHSLWrongState;
    }
    plat::CCriticalSectionGuard guard(m_lock);
    m_graphs = reinterpret_cast<CQHSLMixerGraph**>(AlignUp(this + 1, 8));
    std::fill(m_graphs, m_graphs + desc.graphCount, nullptr);
    m_graphCount = 0;
    std::uint8_t* base = reinterpret_cast<std::uint8_t*>(m_graphs + desc.graphCount);
    for (std::uint32_t i = 0; i < desc.graphCount; ++i) {
        std::uint8_t* at = base + static_cast<std::size_t>(i) * (static_cast<std::size_t>(graphSize) + 8);
        CQHSLMixerGraph* graph = nullptr;
        const QHSLResult result =
            CQHSLMixerGraph::Create(desc, sink, at, static_cast<std::uint32_t>(graphSize) + 8, &graph);
        if (result != kQHSLOk) {
            for (std::uint32_t j = m_graphCount; j > 0; --j) {
                CQHSLMixerGraph::Destroy(m_graphs[j - 1]);
            }
            m_inUse = {};
            m_free = {};
            m_graphs = nullptr;
            m_graphCount = 0;
            return result;
        }
        m_graphs[i] = graph;
        m_free.PushBack(graph);
        ++m_graphCount;
    }
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraphPool::ShutDown() {
    plat::CCriticalSectionGuard guard(m_lock);
    for (CQHSLMixerGraph* graph = m_inUse.Head(); graph != nullptr; graph = SList::Next(graph)) {
        if (graph->HasAttachments()) {
            return kQHSLBusy;
        }
    }
    for (std::uint32_t i = 0; i < m_graphCount; ++i) {
        CQHSLMixerGraph::Destroy(m_graphs[i]);
    }
    m_inUse = {};
    m_free = {};
    m_graphs = nullptr;
    m_graphCount = 0;
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraphPool::Destroy(CQHSLMixerGraphPool* pool, void** block) {
    if (pool == nullptr) {
        return kQHSLBadArgument;
    }
    SRegistry& registry = Registry();
    plat::CCriticalSectionGuard guard(registry.lock);
    if (const QHSLResult result = pool->ShutDown(); result != kQHSLOk) {
        return result;
    }
    --registry.count;
    void* own = pool->m_block;
    pool->~CQHSLMixerGraphPool();
    if (block != nullptr) {
        *block = own;
    }
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraphPool::AcquireGraph(CQHSLMixerGraph** out) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard guard(m_lock);
    CQHSLMixerGraph* graph = m_free.Head();
    if (graph == nullptr) {
        return kQHSLNothingFree;
    }
    m_free.Unlink(graph);
    m_inUse.PushBack(graph);
    *out = graph;
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraphPool::ReleaseGraph(CQHSLMixerGraph* graph) {
    if (graph == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard guard(m_lock);
    for (CQHSLMixerGraph* used = m_inUse.Head(); used != nullptr; used = SList::Next(used)) {
        if (used == graph) {
            m_inUse.Unlink(graph);
            m_free.PushBack(graph);
            return kQHSLOk;
        }
    }
    return kQHSLBadArgument;
}

QHSLResult CQHSLMixerGraphPool::StartDeviceWatcher() {
    SRegistry& registry = Registry();
    plat::CCriticalSectionGuard guard(registry.lock);
    if (registry.count != 0) {
        return kQHSLAlreadyDone;
    }
    return CQHSLDeviceWatcher::Instance()->RegisterForLibrary();
}

QHSLResult CQHSLMixerGraphPool::StopDeviceWatcher() {
    SRegistry& registry = Registry();
    plat::CCriticalSectionGuard guard(registry.lock);
    if (registry.count != 0) {
        return kQHSLBusy;
    }
    CQHSLDeviceWatcher::Instance()->Unregister();
    return kQHSLOk;
}

float QHSLGetOutputSampleRate(CQHSLMixerGraph* graph) {
    if (graph == nullptr || graph->Engine() == nullptr) {
        return 48000.0f;
    }
    return static_cast<float>(graph->Engine()->MasteringDetails().inputSampleRate);
}

CQHSLXAudio2Engine* QHSLGetGraphEngine(CQHSLMixerGraph* graph) {
    return graph != nullptr ? graph->Engine() : nullptr;
}

plat::HRESULT QHSLCreateGraphSourceVoice(CQHSLMixerGraph* graph, plat::IXAudio2SourceVoice** out,
                                         const plat::S_WAVEFORMATEX* format, std::uint32_t flags,
                                         float maxFrequencyRatio, plat::IXAudio2VoiceCallback* callback,
                                         std::uint32_t sendCount, const std::int8_t* busIndices,
                                         const std::uint8_t* busChannels) {
    if (graph == nullptr || graph->Engine() == nullptr) {
        return plat::kE_INVALIDARG;
    }
    plat::S_XAUDIO2_SEND_DESCRIPTOR sends[4] = {};
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < sendCount; ++i) {
        CQHSLBusVoice* bus = nullptr;
        if (busIndices[i] < 0 || graph->GetBus(static_cast<std::uint32_t>(busIndices[i]), &bus) != kQHSLOk ||
            bus == nullptr || bus->GetChannels() != busChannels[i]) {
            continue;
        }
        if (count == 4) {
            return plat::kE_INVALIDARG;
        }
        sends[count++] = {0, bus->Voice()};
    }
    CQHSLXAudio2Engine* engine = graph->Engine();
    if (engine->IsDeviceLost()) {
        return plat::kXAUDIO2_E_DEVICE_INVALIDATED;
    }
    const plat::S_XAUDIO2_VOICE_SENDS list{count, count != 0 ? sends : nullptr};
    return engine->Platform()->CreateSourceVoice(out, format, flags, maxFrequencyRatio, callback, &list,
                                                 nullptr);
}

void QHSLDestroyGraphSourceVoice(CQHSLMixerGraph* graph, plat::IXAudio2SourceVoice* voice) {
    if (graph != nullptr && graph->Engine() != nullptr && voice != nullptr) {
        voice->DestroyVoice();
    }
}

} // namespace qhgl
