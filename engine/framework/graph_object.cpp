// Task-graph and render-graph objects.
#include "engine/framework/graph_object.h"

#include <new>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/graph_node_record.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/task_scheduler.h"
#include "engine/framework/wait.h"
#include "platform/kernel/clock.h"

namespace wexo {

CGraphObjectTypeInfo::CGraphObjectTypeInfo(const char* name, std::uint32_t typeHash,
                                           std::uint32_t propertyHash, const char* propertyName)
    : m_name(name), m_typeHash(typeHash), m_property{MakePropertyTypeCode(E_PROPERTY_U32, 1), propertyHash,
                                                     propertyName, 0} {}

std::uint32_t CGraphObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                        std::uint32_t first) const {
    if (count == 0 || first != 0) {
        return 0;
    }
    *out = m_property;
    return 1;
}

std::uint32_t CGraphObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? TypeHash("TypeInfo::Object::System") : 0;
}

ResultWord CGraphObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                        const CParameterList* list) {
    std::uint32_t fileHash = 0;
    void* destination[] = {&fileHash};
    const std::uint32_t size[] = {4};
    CopyPropertyValues(this, destination, size, 1, list);
    void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(CGraphContents), &kFrameworkTag);
    if (memory == nullptr) {
        return MakeResult(false);
    }
    auto* contents = new (memory) CGraphContents;
    contents->m_fileEntry = engine->FindTypeRecord(fileHash);
    if (contents->m_fileEntry != nullptr) {
        CObjectEntry* entries[] = {contents->m_fileEntry};
        if (!CObjectList::Append(object, engine, entries, 1)) {
            engine->GetObjectAllocator()->Free(memory);
            return MakeResult(false);
        }
        CObjectTable::AddUse(&engine->GetObjectTable(), contents->m_fileEntry);
    }
    object->m_instance = contents;
    object->PresetBuildSteps(0xFCu);
    return MakeResult(true);
}

void CGraphObjectTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    auto* contents = static_cast<CGraphContents*>(object->m_instance);
    if (contents != nullptr) {
        ReleaseGraphRecords(engine, contents);
        contents->~CGraphContents();
        engine->GetObjectAllocator()->Free(contents);
    }
    object->m_instance = nullptr;
    CObjectList::Clear(object, engine);
}

bool CreateGraphRecords(CEngine* engine, CGraphContents* contents, const internal::CGraphFileResource* file) {
    const std::uint32_t n = file->m_header.nodeCount;
    auto* records = static_cast<S_GRAPH_RECORD*>(engine->GetObjectAllocator()->AllocateCleared(
        sizeof(S_GRAPH_RECORD) * (n == 0 ? 1 : n), &kFrameworkTag));
    if (records == nullptr) {
        return false;
    }
    contents->m_records = records;
    const std::uint8_t* data = file->GetNodeData();
    std::vector<S_PARAMETER_RECORD> values;
    for (std::uint32_t i = 0; i < n; ++i) {
        new (&records[i]) S_GRAPH_RECORD{};
        contents->m_recordCount = i + 1;
        const std::uint8_t* at = file->m_nodeTable[i].record;
        const std::uint64_t available = file->m_nodeDataSize - static_cast<std::uint64_t>(at - data);
        values.resize(available / 12 + 1);
        S_GRAPH_NODE_VIEW view{};
        if (!ReadGraphNodeRecord(at, available, n, &view, values.data(),
                                 static_cast<std::uint32_t>(values.size()))) {
            RefuseLoad(ELoadRefusal::kMalformedValues, "graph: node record %u is malformed", i);
            return false;
        }
        S_GRAPH_RECORD& record = records[i];
        record.kindHash = view.kindHash;
        record.nameHash = view.nameHash;
        record.name = view.name;
        record.successors = view.successors;
        record.successorCount = view.successorCount;
        if (view.kindHash != 0) {
            record.info = dynamic_cast<INodeTypeInfo*>(engine->FindTypeInfo(view.kindHash));
            if (record.info == nullptr) {
                RefuseLoad(ELoadRefusal::kUnknownKind, "graph: node %u names kind 0x%08x", i, view.kindHash);
                return false;
            }
            record.node = record.info->CreateNode(engine, &view.values);
            if (record.node == nullptr) {
                RefuseLoad(ELoadRefusal::kNodeRefused, "graph: node %u of kind 0x%08x could not be created",
                           i, view.kindHash);
                return false;
            }
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t s = 0; s < records[i].successorCount; ++s) {
            ++records[records[i].successors[s]].predecessorCount;
        }
    }
    // Records in a cycle never become ready: a run would wait for them for ever.
    if (!IsGraphAcyclic(records, n)) {
        RefuseLoad(ELoadRefusal::kCycle, "graph: records wait on each other");
        return false;
    }
    contents->m_acyclic = true;
    return true;
}

void ReleaseGraphRecords(CEngine* engine, CGraphContents* contents) {
    for (std::uint32_t i = 0; i < contents->m_recordCount; ++i) {
        S_GRAPH_RECORD& record = contents->m_records[i];
        if (record.node != nullptr) {
            record.info->ReleaseNode(engine, record.node);
        }
        record.~S_GRAPH_RECORD();
    }
    engine->GetObjectAllocator()->Free(contents->m_records);
    contents->m_records = nullptr;
    contents->m_recordCount = 0;
    contents->m_firstInOrder = nullptr;
}

ResultWord CGraphObjectTypeInfo::BuildStep(CWorkerContext*, CEngine* engine, CObject* object,
                                           std::uint32_t* step, bool* failed) {
    auto* contents = static_cast<CGraphContents*>(object->m_instance);
    if (*step == 0) {
        CObjectEntry* entry = contents != nullptr ? contents->m_fileEntry : nullptr;
        if (entry == nullptr || (entry->m_state.load(std::memory_order_acquire) & kEntryFailedBit) != 0 ||
            (entry->m_typeHash != internal::kTaskGraphFileHash &&
             entry->m_typeHash != internal::kRenderGraphFileHash)) {
            *failed = true;
            return MakeResult(false);
        }
        if (!CObjectList::IsAllReady(object, engine)) {
            return MakeResult(false);
        }
        auto* file =
            static_cast<const internal::CGraphFileResource*>(CObjectEntry::GetInstanceIfReady(entry, engine));
        if (!CreateGraphRecords(engine, contents, file)) {
            *failed = true;
            return MakeResult(false);
        }
        contents->m_acyclic = true;
        *step = 1;
        return MakeResult(false);
    }
    // Step 1: prepare every node, most recent record first, until all are ready.
    bool ready = true;
    for (std::uint32_t i = contents->m_recordCount; i-- > 0;) {
        S_GRAPH_RECORD& record = contents->m_records[i];
        if (record.node == nullptr) {
            continue;
        }
        bool nodeFailed = false;
        const ResultWord result = record.node->Prepare(nullptr, engine, &nodeFailed);
        if (nodeFailed) {
            *failed = true;
            return MakeResult(false);
        }
        ready = ready && IsSuccess(result);
    }
    if (!ready) {
        return MakeResult(false);
    }
    *step = 8;
    return MakeResult(true);
}

// ---------------------------------------------------------------------------------------------------------

namespace {
struct S_RUN {
    CGraphContents* graph;
    CTaskScheduler* scheduler;
    CEngine* engine;
    std::atomic<std::uint32_t> remaining;
};

class CGraphNodeTask final : public CTask {
public:
    CGraphNodeTask(S_RUN* run, S_GRAPH_RECORD* record) : m_run(run), m_record(record) {}
    void Execute(CWorkerContext* context) override;

private:
    S_RUN* m_run;
    S_GRAPH_RECORD* m_record;
};

void Release(S_RUN* run, S_GRAPH_RECORD* record, CWorkerContext* context) {
    auto* task = run->scheduler->AllocateTask<CGraphNodeTask>(S_TASK_DESCRIPTION{}, run, record);
    if (task != nullptr) {
        run->scheduler->PushReadyTask(task);
        return;
    }
    CGraphNodeTask here(run, record); // out of memory: run it on this thread
    here.Execute(context);
}

void CGraphNodeTask::Execute(CWorkerContext* context) {
    if (m_record->node != nullptr) {
        m_record->node->Execute(context, m_run->engine);
    }
    for (std::uint32_t s = 0; s < m_record->successorCount; ++s) {
        S_GRAPH_RECORD* next = &m_run->graph->m_records[m_record->successors[s]];
        if (next->unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Release(m_run, next, context);
        }
    }
    m_run->remaining.fetch_sub(1, std::memory_order_acq_rel);
}
} // namespace

bool IsGraphAcyclic(const S_GRAPH_RECORD* records, std::uint32_t count) {
    std::vector<std::uint32_t> waiting(count);
    std::vector<std::uint32_t> ready;
    for (std::uint32_t i = 0; i < count; ++i) {
        waiting[i] = records[i].predecessorCount;
        if (waiting[i] == 0) {
            ready.push_back(i);
        }
    }
    for (std::size_t at = 0; at < ready.size(); ++at) {
        const S_GRAPH_RECORD& record = records[ready[at]];
        for (std::uint32_t s = 0; s < record.successorCount; ++s) {
            if (--waiting[record.successors[s]] == 0) {
                ready.push_back(record.successors[s]);
            }
        }
    }
    return ready.size() == count;
}

bool CTaskGraph::Run(CGraphContents* graph, CTaskScheduler* scheduler, CWorkerContext* context,
                     CEngine* engine) {
    if (graph == nullptr || graph->m_records == nullptr || !graph->m_acyclic) {
        return false;
    }
    for (std::uint32_t i = 0; i < graph->m_recordCount; ++i) {
        graph->m_records[i].unfinished.store(graph->m_records[i].predecessorCount, std::memory_order_relaxed);
    }
    if (scheduler == nullptr) {
        // No workers: the same dependency order on this thread, without recursion.
        std::vector<S_GRAPH_RECORD*> ready;
        for (std::uint32_t i = 0; i < graph->m_recordCount; ++i) {
            if (graph->m_records[i].predecessorCount == 0) {
                ready.push_back(&graph->m_records[i]);
            }
        }
        for (std::size_t at = 0; at < ready.size(); ++at) {
            S_GRAPH_RECORD* record = ready[at];
            if (record->node != nullptr) {
                record->node->Execute(context, engine);
            }
            for (std::uint32_t s = 0; s < record->successorCount; ++s) {
                S_GRAPH_RECORD* next = &graph->m_records[record->successors[s]];
                if (next->unfinished.fetch_sub(1, std::memory_order_relaxed) == 1) {
                    ready.push_back(next);
                }
            }
        }
        return true;
    }
    S_RUN run{graph, scheduler, engine, {graph->m_recordCount}};
    for (std::uint32_t i = 0; i < graph->m_recordCount; ++i) {
        if (graph->m_records[i].predecessorCount == 0) {
            Release(&run, &graph->m_records[i], context);
        }
    }
    while (run.remaining.load(std::memory_order_acquire) != 0) {
        if (!scheduler->RunOneTask(context)) {
            plat::YieldThread();
        }
    }
    return true;
}

std::uint32_t CRenderGraph::OrderRecords(CGraphContents* graph) {
    graph->m_firstInOrder = nullptr;
    graph->m_orderedCount = 0;
    if (graph->m_records == nullptr) {
        return 0;
    }
    std::vector<std::uint32_t> waiting(graph->m_recordCount);
    for (std::uint32_t i = 0; i < graph->m_recordCount; ++i) {
        waiting[i] = graph->m_records[i].predecessorCount;
    }
    S_GRAPH_RECORD* last = nullptr;
    std::vector<std::uint32_t> stack;
    for (std::uint32_t i = 0; i < graph->m_recordCount; ++i) {
        if (graph->m_records[i].kindHash == 0 && waiting[i] == 0) {
            stack.push_back(i);
            break;
        }
    }
    while (!stack.empty()) {
        const std::uint32_t index = stack.back();
        stack.pop_back();
        S_GRAPH_RECORD* record = &graph->m_records[index];
        record->nextInOrder = nullptr;
        (last != nullptr ? last->nextInOrder : graph->m_firstInOrder) = record;
        last = record;
        ++graph->m_orderedCount;
        // Reverse push keeps successors in their stored order on the depth-first walk.
        for (std::uint32_t s = record->successorCount; s-- > 0;) {
            const std::uint32_t next = record->successors[s];
            if (waiting[next] != 0 && --waiting[next] == 0) {
                stack.push_back(next);
            }
        }
    }
    return graph->m_orderedCount;
}

bool CRenderGraph::ExecuteRecord(S_GRAPH_RECORD* record, CWorkerContext* context, CEngine* engine) {
    if (record == nullptr || record->node == nullptr) {
        return false;
    }
    record->node->Execute(context, engine);
    return true;
}

std::uint32_t CRenderGraph::Run(CGraphContents* graph, CWorkerContext* context, CEngine* engine) {
    std::uint32_t worked = 0;
    for (S_GRAPH_RECORD* record = graph != nullptr ? graph->m_firstInOrder : nullptr; record != nullptr;
         record = record->nextInOrder) {
        worked += ExecuteRecord(record, context, engine) ? 1 : 0;
    }
    return worked;
}

bool CRenderGraph::Run(IRenderGraphRenderer* renderer, CEngine* engine, S_GRAPH_RECORD* first,
                       std::uint32_t frameNumber, impl_qhgl::CRenderGraphFrameContext* context,
                       bool present) {
    if (renderer == nullptr || !renderer->BeginRenderNode(engine, frameNumber, context)) {
        return false;
    }
    std::uint32_t workCount = 0;
    RunRecords(renderer, engine, first, frameNumber, context, &workCount);
    renderer->EndRenderNode(engine, frameNumber, workCount, context);
    renderer->Present(engine, frameNumber, context, present);
    return true;
}

void CRenderGraph::RunRecords(IRenderGraphRenderer* renderer, CEngine* engine, S_GRAPH_RECORD* first,
                              std::uint32_t frameNumber, impl_qhgl::CRenderGraphFrameContext* context,
                              std::uint32_t* workCount) {
    for (S_GRAPH_RECORD* record = first; record != nullptr; record = record->nextInOrder) {
        if (ExecuteRecord(record, renderer, engine, frameNumber, context)) {
            ++*workCount;
            if (*workCount % 4 == 0) {
                renderer->OnWorkBatch();
            }
        }
        renderer->OnRecordDone(record);
    }
}

const char* CRenderGraph::GetMarkerName(const S_GRAPH_RECORD* record, char (&buffer)[11]) {
    if (record->name != nullptr && record->name[0] != '\0') {
        return record->name;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    buffer[0] = '0';
    buffer[1] = 'x';
    for (int i = 0; i < 8; ++i) {
        buffer[2 + i] = kDigits[(record->kindHash >> (28 - 4 * i)) & 0xFu];
    }
    buffer[10] = '\0';
    return buffer;
}

bool CRenderGraph::ExecuteRecord(S_GRAPH_RECORD* record, IRenderGraphRenderer* renderer, CEngine* engine,
                                 std::uint32_t frameNumber, impl_qhgl::CRenderGraphFrameContext* context) {
    if (record == nullptr || record->node == nullptr) {
        return false;
    }
    const bool marked = record->marker && renderer != nullptr && !renderer->IsSkipping();
    if (marked) {
        char buffer[11];
        renderer->BeginProfileMarker(GetMarkerName(record, buffer));
    }
    const bool worked = record->node->ExecuteFrame(engine, frameNumber, context);
    if (marked) {
        renderer->EndProfileMarker();
    }
    return worked;
}

void CRenderGraph::ResetDevice(IRenderGraphRenderer* renderer, S_GRAPH_RECORD* first, CEngine* engine) {
    if (renderer != nullptr) {
        renderer->OnDeviceReset(engine);
    }
    for (S_GRAPH_RECORD* record = first; record != nullptr; record = record->nextInOrder) {
        if (record->node != nullptr) {
            record->node->OnDeviceReset(engine);
        }
    }
}

void CRenderGraph::PrepareProfiling(CGraphContents* graph) {
    for (std::uint32_t i = 0; graph != nullptr && i < graph->m_recordCount; ++i) {
        S_GRAPH_RECORD& record = graph->m_records[i];
        record.marker = record.node != nullptr && !record.node->IsControlNode();
    }
}

void CRenderGraph::ResetDevice(CGraphContents* graph, CEngine* engine) {
    for (std::uint32_t i = 0; graph != nullptr && i < graph->m_recordCount; ++i) {
        if (graph->m_records[i].node != nullptr) {
            graph->m_records[i].node->OnDeviceReset(engine);
        }
    }
}

} // namespace wexo
