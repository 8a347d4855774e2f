// The "Print" node.
#include "engine/script/tasknodes/print_task_node.h"

#include <new>

#include "engine/core/debug_log.h"
#include "engine/framework/engine.h"

namespace wexo {

namespace {
const S_PROPERTY_DESCRIPTOR kPrintProperties[] = {NodeProperty(kNodeNameProperty, "Name")};
constexpr std::uint32_t kNameSize = 16;
} // namespace

void CPrintTaskNode::Execute(CTask* task) {
    qhgl::DebugPrintf("CPrintTaskNode Execute [%.16s] Depth[%d] Owner[%d]\n", m_name,
                      task != nullptr ? static_cast<int>(task->m_depth) : 0, GetTaskWorkerIndex(task));
}

CPrintTaskNodeTypeInfo::CPrintTaskNodeTypeInfo()
    : ITaskNodeTypeInfo("Print", kPrintNodeHash, kTaskNodeCategoryHash, kPrintProperties, 1) {}

ITaskNode* CPrintTaskNodeTypeInfo::CreateNode(CTask*, CEngine* engine, const CParameterList* list) {
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    auto* name = static_cast<char*>(allocator->AllocateCleared(kNameSize, &kTaskNodeTag));
    if (name == nullptr) {
        return nullptr;
    }
    void* destinations[] = {name};
    const std::uint32_t sizes[] = {kNameSize};
    CopyNodePropertyValues(this, destinations, sizes, 1, list);
    void* memory = allocator->AllocateCleared(sizeof(CPrintTaskNode), &kTaskNodeTag);
    if (memory == nullptr) {
        allocator->Free(name);
        return nullptr;
    }
    return new (memory) CPrintTaskNode(name);
}

void CPrintTaskNodeTypeInfo::ReleaseNode(CTask*, CEngine* engine, ITaskNode* node) {
    auto* print = static_cast<CPrintTaskNode*>(node);
    engine->GetObjectAllocator()->Free(print->m_name);
    print->~CPrintTaskNode();
    engine->GetObjectAllocator()->Free(print);
}

} // namespace wexo
