// The physics node kinds: creation from their properties, preparation and the per-frame calls into the
// physics scene.
#include "engine/script/tasknodes/physics_task_nodes.h"

#include <atomic>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "platform/kernel/clock.h"

namespace wexo {

namespace {

std::atomic<IPhysicsNodeServices*> g_services{nullptr};

const S_PROPERTY_DESCRIPTOR kActionProperties[] = {
    NodeProperty(kNodeHashProperty, "EntityListContainerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ActionListContainerObjectNameHash"),
};
const S_PROPERTY_DESCRIPTOR kSimulateProperties[] = {
    NodeProperty(kNodeHashProperty, "PhysicsSceneObjectNameHash"),
    NodeProperty(kNodeHashProperty, "PhysicsSceneParamObjectNameHash"),
};
const S_PROPERTY_DESCRIPTOR kUpdateBPProperties[] = {
    NodeProperty(kNodeHashProperty, "PhysicsSceneObjectNameHash"),
};
const S_PROPERTY_DESCRIPTOR kUpdateEntityProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "FrameParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "PhysicsSceneObjectNameHash"),
};

struct S_KIND_TABLE {
    const char* name;
    std::uint32_t hash;
    const S_PROPERTY_DESCRIPTOR* properties;
    std::uint32_t propertyCount;
};
const S_KIND_TABLE kKinds[] = {
    {"Action", kPhysicsActionNodeHash, kActionProperties, 2},
    {"Simulate", kPhysicsSimulateNodeHash, kSimulateProperties, 2},
    {"UpdateBP", kPhysicsUpdateBPNodeHash, kUpdateBPProperties, 1},
    {"UpdateEntity", kPhysicsUpdateEntityNodeHash, kUpdateEntityProperties, 4},
};

impl_qhgl::CPhysicsSceneControl* FindScene(CEngine* engine, CObject* scene) {
    IPhysicsNodeServices* services = GetPhysicsNodeServices();
    return services != nullptr && scene != nullptr ? services->FindScene(engine, scene) : nullptr;
}

class CEntityWork final : public IListElementWork {
public:
    CEntityWork(IPhysicsNodeServices* services, CEngine* engine, CListContainer* list,
                impl_qhgl::CPhysicsSceneControl* scene, CObject* sceneObject)
        : m_services(services), m_engine(engine), m_list(list), m_scene(scene), m_sceneObject(sceneObject) {}
    void Run(CTask*, std::uint32_t index) override {
        CObject* entity = m_list->GetEntryLocked(index);
        if (entity != nullptr && entity->m_instance != nullptr) {
            m_services->UpdateEntityInScene(m_engine, entity, m_scene, m_sceneObject);
        }
    }

private:
    IPhysicsNodeServices* m_services;
    CEngine* m_engine;
    CListContainer* m_list;
    impl_qhgl::CPhysicsSceneControl* m_scene;
    CObject* m_sceneObject;
};

template <typename Node> Node* NewNode(CEngine* engine) {
    void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(Node), &kTaskNodeTag);
    return memory != nullptr ? new (memory) Node : nullptr;
}

template <typename Node> void DeleteNode(CEngine* engine, Node* node) {
    node->~Node();
    engine->GetObjectAllocator()->Free(node);
}

} // namespace

namespace impl_qhgl {

void AcquirePhysicsSceneLock(CTask* task, std::uint32_t* lock) {
    CTaskScheduler* scheduler = GetTaskScheduler(task);
    while (!qhgl::TryLockWord(lock)) {
        if (scheduler != nullptr) {
            scheduler->ExecutePendingOrYield(task->m_context, nullptr, 0);
        } else {
            plat::Sleep(1);
        }
    }
}

void ReleasePhysicsSceneLock(std::uint32_t* lock) {
    qhgl::AtomicTakeFlag(lock);
}

void CPhysicsSceneControl::FullStep(CTask* task, CEngine* engine, CObject* parameters) {
    AcquirePhysicsSceneLock(task, &m_sceneLock);
    RunFullStep(task, engine, parameters);
    ReleasePhysicsSceneLock(&m_sceneLock);
}

void CPhysicsSceneControl::CollisionOnlyStep(CTask* task, CObject* parameters) {
    AcquirePhysicsSceneLock(task, &m_sceneLock);
    RunCollisionOnlyStep(task, parameters);
    ReleasePhysicsSceneLock(&m_sceneLock);
}

} // namespace impl_qhgl

void SetPhysicsNodeServices(IPhysicsNodeServices* services) {
    g_services.store(services, std::memory_order_release);
}

IPhysicsNodeServices* GetPhysicsNodeServices() {
    return g_services.load(std::memory_order_acquire);
}

void CPhysicsActionTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    IPhysicsNodeServices* services = GetPhysicsNodeServices();
    CListContainer* actions = GetListContents(m_actionList);
    CListContainer* entities = GetListContents(m_entityList);
    if (services != nullptr && actions != nullptr) {
        const std::uint32_t count = actions->GetCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            CObject* action = actions->GetEntryLocked(i);
            if (action != nullptr && action->m_instance != nullptr) {
                services->ApplyAction(engine, action, entities);
            }
        }
    }
    // Actions hand their work to other threads; the pause gives them a head start before the graph goes on.
    plat::Sleep(1);
}

ResultWord CPhysicsActionTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const held[] = {m_entityList, m_actionList};
    return PrepareHeldObjects(task, engine, held, 2, failed);
}

void CPhysicsSimulateTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    impl_qhgl::CPhysicsSceneControl* scene = FindScene(engine, m_scene);
    if (scene == nullptr || (scene->m_mode & impl_qhgl::CPhysicsSceneControl::kModeDisabled) != 0) {
        return;
    }
    using Control = impl_qhgl::CPhysicsSceneControl;
    if ((scene->m_mode & Control::kModeFullSimulation) != 0) {
        qhgl::SpinLockAcquireBits(&scene->m_busy, Control::kBusyStepping);
        scene->FullStep(task, engine, m_parameters);
        qhgl::SpinLockReleaseBits(&scene->m_busy, Control::kBusyStepping);
        return;
    }
    if ((scene->m_flags & Control::kFlagCollisionOnlyStep) != 0 && scene->m_coreCounter <= 0) {
        qhgl::SpinLockAcquireBits(&scene->m_busy, Control::kBusyStepping);
        scene->CollisionOnlyStep(task, m_parameters);
        qhgl::SpinLockReleaseBits(&scene->m_busy, Control::kBusyStepping);
    }
}

ResultWord CPhysicsSimulateTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const held[] = {m_scene, m_parameters};
    return PrepareHeldObjects(task, engine, held, 2, failed);
}

void CPhysicsUpdateBPTaskNode::Execute(CTask* task) {
    impl_qhgl::CPhysicsSceneControl* scene = FindScene(GetTaskEngine(task), m_scene);
    if (scene == nullptr) {
        return;
    }
    impl_qhgl::AcquirePhysicsSceneLock(task, &scene->m_sceneLock);
    scene->UpdateBroadPhase();
    impl_qhgl::ReleasePhysicsSceneLock(&scene->m_sceneLock);
}

ResultWord CPhysicsUpdateBPTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    return PrepareHeldObjects(task, engine, &m_scene, 1, failed);
}

void CPhysicsUpdateEntityTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    IPhysicsNodeServices* services = GetPhysicsNodeServices();
    CListContainer* list = GetListContents(m_list);
    const std::uint32_t count = list != nullptr ? list->GetCount() : 0;
    impl_qhgl::CPhysicsSceneControl* scene = FindScene(engine, m_scene);
    if (count == 0 || scene == nullptr) {
        return;
    }
    CEntityWork work(services, engine, list, scene, m_scene);
    WalkListElements<CPhysicsUpdateEntityRangeTask>(task, &work, count, GetParallelUnitNum(m_parallel));
}

ResultWord CPhysicsUpdateEntityTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const held[] = {m_parallel, m_frameParam, m_list, m_scene};
    return PrepareHeldObjects(task, engine, held, 4, failed);
}

CPhysicsNodeTypeInfo::CPhysicsNodeTypeInfo(E_KIND kind)
    : ITaskNodeTypeInfo(kKinds[kind].name, kKinds[kind].hash, kPhysicsNodeCategoryHash,
                        kKinds[kind].properties, kKinds[kind].propertyCount),
      m_kind(kind) {}

ITaskNode* CPhysicsNodeTypeInfo::CreateNode(CTask* task, CEngine* engine, const CParameterList* list) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    const std::uint32_t propertyCount = kKinds[m_kind].propertyCount;
    std::uint32_t hashes[4] = {};
    void* destinations[] = {&hashes[0], &hashes[1], &hashes[2], &hashes[3]};
    const std::uint32_t sizes[] = {4, 4, 4, 4};
    CopyNodePropertyValues(this, destinations, sizes, propertyCount, list);
    CObject* held[4] = {};
    switch (m_kind) {
    case SIMULATE: {
        if (!ResolveRequiredObjects(context, engine, hashes, held, 1)) {
            return nullptr;
        }
        // The parameter object's name must be known; a name that holds no object leaves the node without
        // parameters.
        bool found = false;
        held[1] = ResolveHeldObject(context, engine, hashes[1], &found);
        if (!found) {
            ReleaseHeldObject(context, engine, held[0]);
            return nullptr;
        }
        auto* node = NewNode<CPhysicsSimulateTaskNode>(engine);
        if (node == nullptr) {
            ReleaseHeldObjects(context, engine, held, 2);
            return nullptr;
        }
        node->m_scene = held[0];
        node->m_parameters = held[1];
        return node;
    }
    case ACTION:
    case UPDATE_BP:
    case UPDATE_ENTITY:
        break;
    }
    if (!ResolveRequiredObjects(context, engine, hashes, held, propertyCount)) {
        return nullptr;
    }
    ITaskNode* result = nullptr;
    if (m_kind == ACTION) {
        if (auto* node = NewNode<CPhysicsActionTaskNode>(engine)) {
            node->m_entityList = held[0];
            node->m_actionList = held[1];
            result = node;
        }
    } else if (m_kind == UPDATE_BP) {
        if (auto* node = NewNode<CPhysicsUpdateBPTaskNode>(engine)) {
            node->m_scene = held[0];
            result = node;
        }
    } else if (auto* node = NewNode<CPhysicsUpdateEntityTaskNode>(engine)) {
        node->m_parallel = held[0];
        node->m_frameParam = held[1];
        node->m_list = held[2];
        node->m_scene = held[3];
        result = node;
    }
    if (result == nullptr) {
        ReleaseHeldObjects(context, engine, held, propertyCount);
    }
    return result;
}

void CPhysicsNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* base) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    switch (m_kind) {
    case ACTION: {
        auto* node = static_cast<CPhysicsActionTaskNode*>(base);
        CObject* held[] = {node->m_entityList, node->m_actionList};
        ReleaseHeldObjects(context, engine, held, 2);
        DeleteNode(engine, node);
        return;
    }
    case SIMULATE: {
        auto* node = static_cast<CPhysicsSimulateTaskNode*>(base);
        CObject* held[] = {node->m_scene, node->m_parameters};
        ReleaseHeldObjects(context, engine, held, 2);
        DeleteNode(engine, node);
        return;
    }
    case UPDATE_BP: {
        auto* node = static_cast<CPhysicsUpdateBPTaskNode*>(base);
        ReleaseHeldObject(context, engine, node->m_scene);
        DeleteNode(engine, node);
        return;
    }
    case UPDATE_ENTITY: {
        auto* node = static_cast<CPhysicsUpdateEntityTaskNode*>(base);
        // Parallel parameters, entity list, frame parameters, scene.
        CObject* held[] = {node->m_parallel, node->m_list, node->m_frameParam, node->m_scene};
        ReleaseHeldObjects(context, engine, held, 4);
        DeleteNode(engine, node);
        return;
    }
    }
}

} // namespace wexo
