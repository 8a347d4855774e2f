// The mixer graph: sizing and checking a description, building the engine and the buses group by group in
// one block, wiring them, the pass hooks, and the commit of every bus's deferred changes.
#include "engine/sound/output/mixer_graph.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/sound/output/bus_kinds.h"
#include "engine/sound/output/bus_storage.h"
#include "engine/sound/output/reverb_bus.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {
namespace {

using bus_storage::AlignUp;

const QHSLBusNodeDesc kMasteringNode = {"Mastering", 7, 0, 1, 0, {-1, -1, -1, -1}};
const QHSLMixerGraphDesc kDefaultDesc = {
    sizeof(QHSLMixerGraphDesc), 0, 8, 1, 1, &kMasteringNode, 48000, 0, 0, 0, 0.0f, nullptr, nullptr};

// A group of the construction order: a kind with one variant, or every variant (-1).
struct SGroup {
    std::uint32_t kind;
    std::int32_t variant;
};
constexpr SGroup kGroups[] = {
    {0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1},  {0, 0},  {1, -1}, {2, 3}, {2, 2},
    {2, 7}, {2, 6}, {2, 5}, {2, 4}, {2, 1}, {2, 0}, {3, -1}, {4, -1}, {5, 3},  {5, 2}, {5, 7},
    {5, 6}, {5, 5}, {5, 4}, {5, 1}, {5, 0}, {6, 1}, {6, 0},  {7, 1},  {7, 0},
};

bool InGroup(const SGroup& group, const QHSLBusNodeDesc& node) {
    return node.kind == group.kind &&
           (group.variant < 0 || node.variant == static_cast<std::uint32_t>(group.variant));
}

bool VariantValid(const QHSLBusNodeDesc& node) {
    switch (node.kind) {
    case 0:
    case 2:
    case 5:
        return node.variant <= 7;
    case 6:
    case 7:
        return node.variant <= 1;
    default:
        return true;
    }
}

QHSLBusFormat GroupFormat(const SGroup& group, const QHSLMixerGraphDesc& desc) {
    QHSLBusFormat format{
        static_cast<std::uint32_t>(desc.channels), static_cast<std::uint32_t>(desc.sampleRate), 0, {}};
    const auto v = static_cast<std::uint32_t>(std::max(group.variant, 0));
    switch (group.kind) {
    case 0: {
        static constexpr std::uint8_t kMixOptions[8][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0},
                                                           {1, 1, 0, 0}, {0, 1, 0, 1}, {1, 1, 0, 1},
                                                           {0, 0, 1, 0}, {0, 1, 1, 0}};
        std::copy(kMixOptions[v], kMixOptions[v] + 4, format.option);
        break;
    }
    case 2:
    case 5:
        format.option[0] = static_cast<std::uint8_t>((v >> 1) & 1u);
        format.option[1] = static_cast<std::uint8_t>((v >> 2) & 1u);
        format.option[2] = static_cast<std::uint8_t>(v & 1u);
        break;
    case 4:
        format.channels = 1;
        break;
    case 6:
        format.option[0] = static_cast<std::uint8_t>(v);
        break;
    case 7:
        format.option[0] = static_cast<std::uint8_t>(v);
        format.option[1] = static_cast<std::uint8_t>((desc.flags >> 17) & 1u);
        break;
    default:
        break;
    }
    return format;
}

std::int32_t BusSize(std::uint32_t kind, std::uint32_t variant, const QHSLBusFormat& format) {
    switch (kind) {
    case 0:
        return CQHSLMixBus::QuerySize(variant, format);
    case 1:
        return CQHSLReverbBus::QuerySize(variant, format);
    case 2:
        return CQHSLCompressorBus::QuerySize(variant, format);
    case 3:
        return CQHSLEqualizerBus::QuerySize(variant, format);
    case 4:
        return CQHSLActivityDetectorBus::QuerySize(variant, format);
    case 5:
        return CQHSLGatedCompressorBus::QuerySize(variant, format);
    case 6:
        return CQHSLChannelStripBus::QuerySize(variant, format);
    case 7:
        return CQHSLMasterBus::QuerySize(variant, format);
    default:
        return kQHSLBadSource;
    }
}

template <class T>
QHSLResult Make(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                CQHSLXAudio2Engine* engine, CQHSLBusVoice** out) {
    T* bus = nullptr;
    const QHSLResult result = T::Create(node, storage, format, engine, &bus);
    *out = bus;
    return result;
}

QHSLResult CreateBus(const QHSLBusNodeDesc& node, void* storage, const QHSLBusFormat& format,
                     CQHSLXAudio2Engine* engine, const QHSLMixerGraphDesc& desc, CQHSLBusVoice** out) {
    switch (node.kind) {
    case 0: {
        CQHSLMixBus* bus = nullptr;
        const QHSLResult result = CQHSLMixBus::Create(node, storage, format, engine, &bus, desc.busCallback,
                                                      desc.busCallbackContext);
        *out = bus;
        return result;
    }
    case 1:
        return Make<CQHSLReverbBus>(node, storage, format, engine, out);
    case 2:
        return Make<CQHSLCompressorBus>(node, storage, format, engine, out);
    case 3:
        return Make<CQHSLEqualizerBus>(node, storage, format, engine, out);
    case 4:
        return Make<CQHSLActivityDetectorBus>(node, storage, format, engine, out);
    case 5:
        return Make<CQHSLGatedCompressorBus>(node, storage, format, engine, out);
    case 6:
        return Make<CQHSLChannelStripBus>(node, storage, format, engine, out);
    case 7:
        return Make<CQHSLMasterBus>(node, storage, format, engine, out);
    default:
        return kQHSLBadSource;
    }
}

std::uint32_t Depth(const QHSLMixerGraphDesc& desc, std::uint32_t node, std::uint32_t* memo) {
    if (memo[node] != 0) {
        return memo[node];
    }
    std::uint32_t depth = 1;
    const QHSLBusNodeDesc& record = desc.nodes[node];
    for (std::uint32_t i = 0; i < record.outputCount; ++i) {
        if (record.outputs[i] >= 0) {
            depth = std::max(depth, 1 + Depth(desc, static_cast<std::uint32_t>(record.outputs[i]), memo));
        }
    }
    memo[node] = depth;
    return depth;
}

// Depth-first walk with the nodes on the current path marked 1 and the finished ones 2.
bool ReachesItself(const QHSLMixerGraphDesc& desc, std::uint32_t node, std::uint8_t* colour) {
    if (colour[node] != 0) {
        return colour[node] == 1;
    }
    colour[node] = 1;
    const QHSLBusNodeDesc& record = desc.nodes[node];
    for (std::uint32_t j = 0; j < record.outputCount; ++j) {
        if (record.outputs[j] >= 0 &&
            ReachesItself(desc, static_cast<std::uint32_t>(record.outputs[j]), colour)) {
            return true;
        }
    }
    colour[node] = 2;
    return false;
}

// Checks the counts and kinds, then the rules: -1 or -15.
QHSLResult CheckNodes(const QHSLMixerGraphDesc& desc) {
    if (desc.nodeCount > kQHSLMaxBuses || (desc.nodeCount != 0 && desc.nodes == nullptr)) {
        return kQHSLBadArgument;
    }
    for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
        if (desc.nodes[i].kind > 7) {
            return kQHSLBadArgument;
        }
    }
    return QHSLCheckMixerGraph(desc);
}

} // namespace

const QHSLMixerGraphDesc& QHSLDefaultMixerGraphDesc() {
    return kDefaultDesc;
}

QHSLResult QHSLCheckMixerGraph(const QHSLMixerGraphDesc& desc) {
    const std::uint32_t n = desc.nodeCount;
    if (n > kQHSLMaxBuses || (n != 0 && desc.nodes == nullptr)) {
        return kQHSLBadArgument;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const QHSLBusNodeDesc& node = desc.nodes[i];
        // Counts and indices the record cannot hold are refused rather than read past.
        if (node.outputCount > 4) {
            return kQHSLBadGraph;
        }
        for (std::uint32_t j = 0; j < node.outputCount; ++j) {
            const std::int32_t out = node.outputs[j];
            if (out < 0) {
                continue;
            }
            if (static_cast<std::uint32_t>(out) >= n || node.kind == 7 ||
                (node.kind == 4 && desc.nodes[out].kind != 5)) {
                return kQHSLBadGraph;
            }
            for (std::uint32_t k = 0; k < j; ++k) {
                if (node.outputs[k] == out) {
                    return kQHSLBadGraph;
                }
            }
        }
    }
    // A cycle: an output that leads back to a node still on the walk (each node is walked once).
    std::uint8_t colour[kQHSLMaxBuses] = {};
    for (std::uint32_t start = 0; start < n; ++start) {
        if (ReachesItself(desc, start, colour)) {
            return kQHSLBadGraph;
        }
    }
    return kQHSLOk;
}

std::int32_t CQHSLMixerGraph::QuerySize(const QHSLMixerGraphDesc& desc) {
    if (desc.channels < 1 || desc.channels > 8 || desc.nodeCount > kQHSLMaxBuses ||
        desc.sampleRate != 48000) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult result = CheckNodes(desc); result != kQHSLOk) {
        return result;
    }
    std::int64_t size =
        sizeof(CQHSLMixerGraph) + 8 + 8ll * desc.nodeCount + 8 + CQHSLXAudio2Engine::QuerySize();
    for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
        const QHSLBusNodeDesc& node = desc.nodes[i];
        if (!VariantValid(node)) {
            return kQHSLBadArgument;
        }
        for (const SGroup& group : kGroups) {
            if (InGroup(group, node)) {
                const std::int32_t bus = BusSize(node.kind, node.variant, GroupFormat(group, desc));
                if (bus < 0) {
                    return bus;
                }
                size += bus;
                break;
            }
        }
    }
    return size > INT32_MAX ? kQHSLBadArgument : static_cast<std::int32_t>(size);
}

QHSLResult CQHSLMixerGraph::Create(const QHSLMixerGraphDesc& desc, plat::IAudioSink* sink, void* block,
                                   std::uint32_t blockSize, CQHSLMixerGraph** out) {
    const std::int32_t size = QuerySize(desc);
    if (size < 0) {
        return size;
    }
    if (block == nullptr || out == nullptr || blockSize < static_cast<std::uint32_t>(size)) {
        return kQHSLBadArgument;
    }
    auto* graph = new (AlignUp(block, 8)) CQHSLMixerGraph();
    const QHSLResult result = graph->Build(desc, sink, reinterpret_cast<std::uint8_t*>(graph + 1));
    if (result != kQHSLOk) {
        graph->~CQHSLMixerGraph();
        return result;
    }
    *out = graph;
    return kQHSLOk;
}

void CQHSLMixerGraph::Destroy(CQHSLMixerGraph* graph) {
    if (graph != nullptr) {
        graph->Teardown();
        graph->~CQHSLMixerGraph();
    }
}

CQHSLMixerGraph::~CQHSLMixerGraph() {
    if (m_engine != nullptr) {
        CQHSLXAudio2Engine::Destroy(m_engine, nullptr);
    }
}

QHSLResult CQHSLMixerGraph::Build(const QHSLMixerGraphDesc& desc, plat::IAudioSink* sink,
                                  std::uint8_t* memory) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (const QHSLResult result = CheckNodes(desc); result != kQHSLOk) {
        return result;
    }
    m_buses = reinterpret_cast<CQHSLBusVoice**>(AlignUp(memory, 8));
    std::fill(m_buses, m_buses + desc.nodeCount, nullptr);
    m_busCount = desc.nodeCount;
    std::uint8_t* cursor = reinterpret_cast<std::uint8_t*>(m_buses + desc.nodeCount);
    const QHSLEngineDesc engineDesc{
        (desc.flags >> 16) & 1u, desc.processor,      static_cast<std::uint32_t>(desc.sampleRate), 0,
        desc.deviceIndex,        desc.speakerChannels};
    QHSLEngineHooks hooks;
    hooks.passStart = &CQHSLMixerGraph::PassStart;
    hooks.passStartContext = this;
    hooks.passEnd = &CQHSLMixerGraph::PassEnd;
    hooks.passEndContext = this;
    QHSLResult result = CQHSLXAudio2Engine::Create(engineDesc, desc.lfeFoldDownGain, sink, cursor,
                                                   CQHSLXAudio2Engine::QuerySize(), hooks, &m_engine);
    if (result != kQHSLOk) {
        m_engine = nullptr;
        Teardown();
        return result;
    }
    m_engine->MasteringVoice()->SetVolume(1.0f, 0);
    cursor += CQHSLXAudio2Engine::QuerySize();
    std::uint32_t depths[kQHSLMaxBuses] = {};
    for (const SGroup& group : kGroups) {
        QHSLBusFormat format = GroupFormat(group, desc);
        for (std::uint32_t i = 0; i < desc.nodeCount && result == kQHSLOk; ++i) {
            const QHSLBusNodeDesc& node = desc.nodes[i];
            if (!InGroup(group, node)) {
                continue;
            }
            if (!VariantValid(node)) {
                result = kQHSLBadArgument;
                break;
            }
            const std::int32_t size = BusSize(node.kind, node.variant, format);
            if (size < 0) {
                result = size;
                break;
            }
            format.processingStage = QHSLBusProcessingStage(Depth(desc, i, depths));
            result = CreateBus(node, cursor, format, m_engine, desc, &m_buses[i]);
            cursor += size;
        }
        if (result != kQHSLOk) {
            Teardown();
            return result;
        }
    }
    for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
        const QHSLBusNodeDesc& node = desc.nodes[i];
        if (m_buses[i] == nullptr || node.outputCount == 0) {
            continue;
        }
        CQHSLBusVoice* outputs[4];
        std::uint32_t count = 0;
        for (std::uint32_t j = 0; j < node.outputCount; ++j) {
            const std::int32_t index = node.outputs[j];
            if (index >= 0 && m_buses[index] != nullptr) {
                outputs[count++] = m_buses[index];
            }
        }
        if (count > 0) {
            m_buses[i]->SetOutputs(count, outputs); // a refused connection leaves the bus unrouted
        }
    }
    // The buses' initial parameters and sends land before the first pass rather than with the first update.
    m_engine->CommitPendingChanges();
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraph::Teardown() {
    plat::CCriticalSectionGuard guard(m_lock);
    for (std::uint32_t i = 0; i < m_busCount; ++i) {
        if (m_buses[i] != nullptr) {
            m_buses[i]->ClearOutputs();
        }
    }
    for (std::uint32_t i = 0; i < m_busCount; ++i) {
        if (m_buses[i] != nullptr) {
            CQHSLBusVoice::Destroy(m_buses[i], nullptr);
            m_buses[i] = nullptr;
        }
    }
    m_buses = nullptr;
    m_busCount = 0;
    if (m_engine != nullptr) {
        CQHSLXAudio2Engine::Destroy(m_engine, nullptr);
        m_engine = nullptr;
    }
    m_stopped = true;
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraph::GetHooks(QHSLPropertyRecord* chain) {
    return ExchangeHooks(chain, false);
}

QHSLResult CQHSLMixerGraph::SetHooks(QHSLPropertyRecord* chain) {
    return ExchangeHooks(chain, true);
}

QHSLResult CQHSLMixerGraph::ExchangeHooks(QHSLPropertyRecord* chain, bool store) {
    if (chain == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard guard(m_hookLock);
    for (QHSLPropertyRecord* record = chain; record != nullptr; record = record->next) {
        if (record->size < 32 ||
            (record->id != kQHSLPropertyPassStart && record->id != kQHSLPropertyPassEnd)) {
            continue;
        }
        // The payload is the hook's function, then its context.
        const bool start = record->id == kQHSLPropertyPassStart;
        void* function = start ? static_cast<void*>(&m_passStart) : static_cast<void*>(&m_passEnd);
        void* context =
            start ? static_cast<void*>(&m_passStartContext) : static_cast<void*>(&m_passEndContext);
        auto* payload = reinterpret_cast<std::uint8_t*>(record + 1);
        if (store) {
            std::memcpy(function, payload, sizeof(void*));
            std::memcpy(context, payload + 8, sizeof(void*));
        } else {
            std::memcpy(payload, function, sizeof(void*));
            std::memcpy(payload + 8, context, sizeof(void*));
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraph::GetFormat(QHSLPropertyRecord* chain) {
    if (chain == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard guard(m_lock);
    const std::int32_t rate =
        m_engine != nullptr ? static_cast<std::int32_t>(m_engine->MasteringDetails().inputSampleRate) : 0;
    for (QHSLPropertyRecord* record = chain; record != nullptr; record = record->next) {
        if (record->id == kQHSLPropertyPassStart && record->size >= 24) {
            const std::int32_t values[2] = {
                rate, static_cast<std::int32_t>(static_cast<std::uint32_t>(rate) / 100)};
            std::memcpy(record + 1, values, sizeof values);
        }
    }
    return kQHSLOk;
}

std::uint32_t CQHSLMixerGraph::GetBusCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_busCount;
}

QHSLResult CQHSLMixerGraph::GetBus(std::uint32_t index, CQHSLBusVoice** out) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (index >= m_busCount) {
        return kQHSLBadArgument;
    }
    if (out != nullptr) {
        *out = m_buses[index];
    }
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraph::Start() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_stopped && m_engine != nullptr) {
        m_engine->StartProcessing();
        m_stopped = false;
    }
    return kQHSLOk;
}

QHSLResult CQHSLMixerGraph::Stop() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!m_stopped) {
        if (m_engine != nullptr) {
            m_engine->StopProcessing();
        }
        m_stopped = true;
    }
    return kQHSLOk;
}

void CQHSLMixerGraph::AddAttachment() {
    plat::CCriticalSectionGuard guard(m_lock);
    ++m_attachments;
}

void CQHSLMixerGraph::RemoveAttachment() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_attachments > 0) {
        --m_attachments;
    }
}

bool CQHSLMixerGraph::ClaimSamplePool() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_hasSamplePool) {
        return false;
    }
    m_hasSamplePool = true;
    return true;
}

void CQHSLMixerGraph::ReleaseSamplePool() {
    plat::CCriticalSectionGuard guard(m_lock);
    m_hasSamplePool = false;
}

bool CQHSLMixerGraph::ClaimStreamPool() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_streamPools >= 16) {
        return false;
    }
    ++m_streamPools;
    return true;
}

void CQHSLMixerGraph::ReleaseStreamPool() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_streamPools > 0) {
        --m_streamPools;
    }
}

bool CQHSLMixerGraph::HasAttachments() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_attachments > 0;
}

bool CQHSLMixerGraph::IsStopped() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_stopped;
}

QHSLResult CQHSLMixerGraph::Commit() {
    for (std::uint32_t i = 0; i < m_busCount; ++i) {
        if (m_buses[i] != nullptr) {
            m_buses[i]->PreCommit(i);
        }
    }
    if (m_engine != nullptr) {
        m_engine->CommitPendingChanges();
    }
    for (std::uint32_t i = 0; i < m_busCount; ++i) {
        if (m_buses[i] != nullptr) {
            m_buses[i]->PostCommit();
        }
    }
    return kQHSLOk;
}

void CQHSLMixerGraph::SetMuted(bool muted) {
    if (m_engine != nullptr && m_engine->MasteringVoice() != nullptr) {
        m_engine->MasteringVoice()->SetVolume(muted ? 0.0f : 1.0f, 0);
    }
}

void CQHSLMixerGraph::PassStart(void* self, std::uint32_t) {
    auto* graph = static_cast<CQHSLMixerGraph*>(self);
    QHSLGraphPassStartHook hook;
    void* context;
    {
        plat::CCriticalSectionGuard guard(graph->m_hookLock);
        hook = graph->m_passStart;
        context = graph->m_passStartContext;
    }
    if (hook != nullptr) {
        hook(graph, context);
    }
}

void CQHSLMixerGraph::PassEnd(void* self) {
    auto* graph = static_cast<CQHSLMixerGraph*>(self);
    QHSLGraphPassEndHook hook;
    void* context;
    {
        plat::CCriticalSectionGuard guard(graph->m_hookLock);
        hook = graph->m_passEnd;
        context = graph->m_passEndContext;
    }
    if (hook != nullptr) {
        hook(graph, 0, context);
    }
}

} // namespace qhgl
