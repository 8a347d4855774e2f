// Creation, preparation and release shared by the node kinds that hold some required objects followed by
// the variable "ArgumentObjectNameHashArray" of argument objects in the same block.
#pragma once

#include <cstdint>
#include <new>

#include "engine/framework/engine.h"
#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kArgumentsProperty = TypeHash("ArgumentObjectNameHashArray");

// The common creation: copies the single hashes (the first `singleCount` properties),
// resolves them as required objects, then the argument array into a block with room for it behind the
// record. Null after releasing everything taken when an object is missing or memory runs out.
template <typename Node, std::uint32_t SingleCount>
inline Node* CreateArgumentNode(ITaskNodeTypeInfo* info, CTask* task, CEngine* engine,
                                const CParameterList* list, CObject* Node::*const (&members)[SingleCount]) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    std::uint32_t hashes[SingleCount] = {};
    void* destinations[SingleCount + 1] = {};
    std::uint32_t sizes[SingleCount + 1] = {};
    for (std::uint32_t i = 0; i < SingleCount; ++i) {
        destinations[i] = &hashes[i];
        sizes[i] = sizeof(std::uint32_t);
    }
    CopyNodePropertyValues(info, destinations, sizes, SingleCount + 1, list);
    CObject* singles[SingleCount] = {};
    if (!ResolveRequiredObjects(context, engine, hashes, singles, SingleCount)) {
        return nullptr;
    }
    const std::uint32_t n = GetHashArrayCount(list, kArgumentsProperty);
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    void* memory = allocator->AllocateCleared(sizeof(Node) + sizeof(CObject*) * n, &kTaskNodeTag);
    if (memory == nullptr) {
        ReleaseHeldObjects(context, engine, singles, SingleCount);
        return nullptr;
    }
    auto** arguments = reinterpret_cast<CObject**>(static_cast<std::uint8_t*>(memory) + sizeof(Node));
    if (!ResolveHeldObjectArray(context, engine, list, kArgumentsProperty, arguments, n)) {
        ReleaseHeldObjects(context, engine, singles, SingleCount);
        allocator->Free(memory);
        return nullptr;
    }
    Node* node = new (memory) Node;
    for (std::uint32_t i = 0; i < SingleCount; ++i) {
        node->*members[i] = singles[i];
    }
    node->m_arguments = arguments;
    node->m_argumentCount = n;
    return node;
}

template <typename Node, std::uint32_t SingleCount>
inline void ReleaseArgumentNode(CTask* task, CEngine* engine, ITaskNode* base,
                                CObject* Node::*const (&members)[SingleCount]) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    auto* node = static_cast<Node*>(base);
    for (std::uint32_t i = 0; i < SingleCount; ++i) {
        ReleaseHeldObject(context, engine, node->*members[i]);
        node->*members[i] = nullptr;
    }
    ReleaseHeldObjects(context, engine, node->m_arguments, node->m_argumentCount);
    node->m_arguments = nullptr;
    node->m_argumentCount = 0;
    node->~Node();
    engine->GetObjectAllocator()->Free(node);
}

// Builds the single objects in order, then every argument object.
template <std::uint32_t SingleCount>
inline ResultWord PrepareArgumentNode(CTask* task, CEngine* engine, CObject* const (&singles)[SingleCount],
                                      CObject* const* arguments, std::uint32_t argumentCount, bool* failed) {
    const ResultWord result = PrepareHeldObjects(task, engine, singles, SingleCount, failed);
    if (!IsSuccess(result) || *failed) {
        return result;
    }
    return PrepareHeldObjects(task, engine, arguments, argumentCount, failed);
}

} // namespace wexo
