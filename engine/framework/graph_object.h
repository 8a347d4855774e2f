// Task-graph and render-graph objects: built from a graph-file resource into node records linked by their
// successors; task graphs run their nodes as tasks, render graphs in one dependency order.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/graph_node.h"
#include "engine/framework/object.h"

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

// True when every record can run after its predecessors: no record waits, directly or not, on itself.
bool IsGraphAcyclic(const S_GRAPH_RECORD* records, std::uint32_t count);

class CRenderGraph {
public:
    // Lays the records out in one order: from the root record, a record follows once its last predecessor
    // has been placed (depth first). Answers the number of records placed.
    static std::uint32_t OrderRecords(CGraphContents* graph);
    // Executes the ordered records in turn; answers how many did work.
    static std::uint32_t Run(CGraphContents* graph, CWorkerContext* context, CEngine* engine);
    static bool ExecuteRecord(S_GRAPH_RECORD* record, CWorkerContext* context, CEngine* engine);
    static void ResetDevice(CGraphContents* graph, CEngine* engine);
};

} // namespace wexo
