// Task-graph and render-graph objects: built from a graph-file resource into node records linked by their
// successors; task graphs run their nodes as tasks, render graphs in one dependency order.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/graph_node.h"
#include "engine/framework/object.h"
#include "engine/framework/renderer_interface.h"

namespace wexo {

class CObjectEntry;
class CTaskScheduler;

struct S_GRAPH_RECORD {
    IGraphNode* node; // null for the root record
    INodeTypeInfo* info;
    std::uint32_t kindHash;
    std::uint32_t nameHash;
    const char* name;
    const std::uint32_t* successors;
    std::uint32_t successorCount;
    std::uint32_t predecessorCount;
    std::atomic<std::uint32_t> unfinished; // predecessors not yet done in the current run
    S_GRAPH_RECORD* nextInOrder;
    // Set by PrepareProfiling for nodes that are no control nodes: a run wraps them in a profiling marker.
    bool marker;
};

class CGraphContents {
public:
    CObjectEntry* m_fileEntry = nullptr;
    S_GRAPH_RECORD* m_records = nullptr;
    std::uint32_t m_recordCount = 0;
    S_GRAPH_RECORD* m_firstInOrder = nullptr;
    std::uint32_t m_orderedCount = 0;
    // Set once the build found every record reachable in dependency order (no cycle); runs need it.
    bool m_acyclic = false;
};

constexpr std::uint32_t kTaskGraphHash = TypeHash("TypeInfo::Object::System::TaskGraph");
constexpr std::uint32_t kRenderGraphHash = TypeHash("TypeInfo::Object::System::RenderGraph");
constexpr std::uint32_t kTaskGraphFileResourceHashProperty = TypeHash("TaskGraphFileResourceHash");
constexpr std::uint32_t kRenderGraphFileResourceHashProperty = TypeHash("RenderGraphFileResourceHash");

// Build steps: 0 waits for the file and creates the nodes, 1 prepares them until all are ready.
class CGraphObjectTypeInfo : public IObjectTypeInfo {
public:
    CGraphObjectTypeInfo(const char* name, std::uint32_t typeHash, std::uint32_t propertyHash,
                         const char* propertyName);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return m_typeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;

private:
    const char* m_name;
    std::uint32_t m_typeHash;
    S_PROPERTY_DESCRIPTOR m_property;
};

class CTaskGraph {
public:
    // Runs every node once, each as a task after its predecessors; returns when all ran. False (nothing run)
    // for a graph its build did not find free of cycles.
    static bool Run(CGraphContents* graph, CTaskScheduler* scheduler, CWorkerContext* context,
                    CEngine* engine);
};

namespace internal {
class CGraphFileResource;
}

// Creates the records and nodes of a loaded graph file and checks that they can all run (refusals are
// recorded); false when a record is malformed, a node cannot be created or records wait on each other. The
// records made so far stay in `contents` for ReleaseGraphRecords either way.
bool CreateGraphRecords(CEngine* engine, CGraphContents* contents, const internal::CGraphFileResource* file);
void ReleaseGraphRecords(CEngine* engine, CGraphContents* contents);

// True when every record can run after its predecessors: no record waits, directly or not, on itself.
bool IsGraphAcyclic(const S_GRAPH_RECORD* records, std::uint32_t count);

// What a render-graph run asks of the renderer that draws it (the engine's renderer, when it draws render
// graphs). The renderer keeps the run state (work flags, view offset, skip regions) that the render nodes
// read and write.
class IRenderGraphRenderer : public IRenderer {
public:
    // False when the frame cannot be rendered; then no node runs and nothing is presented.
    virtual bool BeginRenderNode(CEngine* engine, std::uint32_t frameNumber,
                                 impl_qhgl::CRenderGraphFrameContext* context) = 0;
    virtual void EndRenderNode(CEngine* engine, std::uint32_t frameNumber, std::uint32_t workCount,
                               impl_qhgl::CRenderGraphFrameContext* context) = 0;
    virtual void Present(CEngine* engine, std::uint32_t frameNumber,
                         impl_qhgl::CRenderGraphFrameContext* context, bool present) = 0;
    // True while a skip region skips (no per-node markers are opened then).
    virtual bool IsSkipping() const = 0;
    virtual void BeginProfileMarker(const char* name) = 0;
    virtual void EndProfileMarker() = 0;
    virtual void OnWorkBatch() {}
    virtual void OnRecordDone(const S_GRAPH_RECORD*) {}
    virtual void OnDeviceReset(CEngine*) {}
    // True once after the device was reset: the engine then resets the graph's nodes before the frame.
    virtual bool TakeDeviceResetReport() { return false; }
    // Called once per rendered frame, before the graph's run.
    virtual void OnFrameHook(CEngine*, std::uint32_t /*frameNumber*/) {}
};

class CRenderGraph {
public:
    // --- Frames with a renderer ---------------------------------------------------------------------------
    // One frame: BeginRenderNode, every record from `first` along the run order, EndRenderNode and Present.
    // False when the renderer refused the frame.
    static bool Run(IRenderGraphRenderer* renderer, CEngine* engine, S_GRAPH_RECORD* first,
                    std::uint32_t frameNumber, impl_qhgl::CRenderGraphFrameContext* context, bool present);
    // The record walk of a run without its frame brackets (nested graphs use it): adds one to *workCount
    // per record whose node reported work and offers the renderer a batch after every fourth.
    static void RunRecords(IRenderGraphRenderer* renderer, CEngine* engine, S_GRAPH_RECORD* first,
                           std::uint32_t frameNumber, impl_qhgl::CRenderGraphFrameContext* context,
                           std::uint32_t* workCount);
    // A record's node inside its profiling marker (when the record has one and nothing is skipped).
    static bool ExecuteRecord(S_GRAPH_RECORD* record, IRenderGraphRenderer* renderer, CEngine* engine,
                              std::uint32_t frameNumber, impl_qhgl::CRenderGraphFrameContext* context);
    // The renderer's own reset, then every node's in run order.
    static void ResetDevice(IRenderGraphRenderer* renderer, S_GRAPH_RECORD* first, CEngine* engine);
    // Marks every record whose node is no control node.
    static void PrepareProfiling(CGraphContents* graph);
    // The marker name of a record: its name, or "0x" and the eight lower-case hex digits of its kind.
    static const char* GetMarkerName(const S_GRAPH_RECORD* record, char (&buffer)[11]);

    // Lays the records out in one order: from the root record, a record follows once its last predecessor
    // has been placed (depth first). Answers the number of records placed.
    static std::uint32_t OrderRecords(CGraphContents* graph);
    // --- Frames without a renderer ------------------------------------------------------------------------
    // Executes the ordered records in turn; answers how many did work.
    static std::uint32_t Run(CGraphContents* graph, CWorkerContext* context, CEngine* engine);
    static bool ExecuteRecord(S_GRAPH_RECORD* record, CWorkerContext* context, CEngine* engine);
    static void ResetDevice(CGraphContents* graph, CEngine* engine);
};

} // namespace wexo
