// The render-registration nodes: creation from their properties, preparation and the per-frame walks.
#include "engine/script/tasknodes/render_registration_nodes.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"

namespace wexo {

namespace {

std::atomic<IRenderRegistrationServices*> g_services{nullptr};

const S_PROPERTY_DESCRIPTOR kBeginRegisterLightProperties[] = {
    NodeProperty(kNodeHashProperty, "ViewObjectNameHash"),
    NodeProperty(kNodeHashProperty, "TargetViewMask"),
    NodeProperty(MakePropertyTypeCode(E_PROPERTY_U32, kLightListSlots), "LightListContainerObjectNameHash"),
};
const S_PROPERTY_DESCRIPTOR kRegisterLightProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ViewObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "TargetViewMask"),
};
const S_PROPERTY_DESCRIPTOR kViewOnlyProperties[] = {
    NodeProperty(kNodeHashProperty, "ViewObjectNameHash"),
};
const S_PROPERTY_DESCRIPTOR kRegisterPlaceableProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ViewObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "OpaqueTargetViewMask"),
    NodeProperty(kNodeHashProperty, "AlphaTargetViewMask"),
    NodeProperty(kNodeHashProperty, "ShadowTargetViewMask"),
};

struct S_KIND_TABLE {
    const char* name;
    std::uint32_t hash;
    std::uint32_t category;
    const S_PROPERTY_DESCRIPTOR* properties;
    std::uint32_t propertyCount;
};
const S_KIND_TABLE kKinds[] = {
    {"BeginRegisterLight", kBeginRegisterLightNodeHash, kView3DNodeCategoryHash,
     kBeginRegisterLightProperties, 3},
    {"RegisterLightByListContainer", kRegisterLightByListContainerNodeHash, kView3DNodeCategoryHash,
     kRegisterLightProperties, 4},
    {"EndRegisterLightAndBeginRegisterPrimitive", kEndRegisterLightAndBeginRegisterPrimitiveNodeHash,
     kView3DNodeCategoryHash, kViewOnlyProperties, 1},
    {"RegisterScenePlaceableByListContainer", kRegisterScenePlaceableByListContainerNodeHash,
     kView3DNodeCategoryHash, kRegisterPlaceableProperties, 6},
    {"EndRegisterPrimitive", kEndRegisterPrimitiveNodeHash, kView3DNodeCategoryHash, kViewOnlyProperties, 1},
    {"CommitToNextRender", kCommitToNextRenderNodeHash, kViewNodeCategoryHash, nullptr, 0},
};

// Temporary arrays of up to this many entries live on the executing worker's stack.
constexpr std::uint32_t kStackEntries = 2048;

impl_qhgl::IRegistrationView* FindView(IRenderRegistrationServices* services, CEngine* engine,
                                       CObject* view) {
    return services != nullptr && view != nullptr ? services->FindView(engine, view) : nullptr;
}

class CLightWork final : public IListElementWork {
public:
    CLightWork(IRenderRegistrationServices* services, CEngine* engine, impl_qhgl::IRegistrationView* view,
               CListContainer* list, std::uint32_t mask)
        : m_services(services), m_engine(engine), m_view(view), m_list(list), m_mask(mask) {}
    void Run(CTask*, std::uint32_t index) override {
        CObject* light = m_list->GetEntryLocked(index);
        if (light != nullptr && light->m_instance != nullptr) {
            m_services->RegisterLight(m_engine, m_view, light, m_mask);
        }
    }

private:
    IRenderRegistrationServices* m_services;
    CEngine* m_engine;
    impl_qhgl::IRegistrationView* m_view;
    CListContainer* m_list;
    std::uint32_t m_mask;
};

// Walks either a list container or a flat array of placeables (the bucket list).
class CPlaceableWork final : public IListElementWork {
public:
    CPlaceableWork(IRenderRegistrationServices* services, CEngine* engine, impl_qhgl::IRegistrationView* view,
                   CListContainer* list, const CScenePlaceableBucketList* buckets, const std::uint32_t* masks)
        : m_services(services), m_engine(engine), m_view(view), m_list(list), m_buckets(buckets),
          m_masks(masks) {}
    void Run(CTask* task, std::uint32_t index) override {
        CObject* element = m_buckets != nullptr ? m_buckets->GetEntry(index) : m_list->GetEntryLocked(index);
        if (element != nullptr && element->m_instance != nullptr) {
            m_services->RegisterPlaceableToView(task, m_engine, m_view, element, m_masks);
        }
    }

private:
    IRenderRegistrationServices* m_services;
    CEngine* m_engine;
    impl_qhgl::IRegistrationView* m_view;
    CListContainer* m_list;
    const CScenePlaceableBucketList* m_buckets;
    const std::uint32_t* m_masks;
};

struct S_COST_PAIR {
    std::uint32_t cost;
    CObject* element;
};

// A temporary array on the stack when it fits, else from the engine allocator; freed with the scope.
template <typename T> class CScratchArray {
public:
    CScratchArray(CEngine* engine, std::uint32_t count, T* stack, std::uint32_t stackCount)
        : m_engine(engine) {
        if (count <= stackCount) {
            m_items = stack;
        } else {
            m_heap =
                static_cast<T*>(engine->GetObjectAllocator()->Allocate(sizeof(T) * count, &kTaskNodeTag));
            m_items = m_heap;
        }
    }
    ~CScratchArray() {
        if (m_heap != nullptr) {
            m_engine->GetObjectAllocator()->Free(m_heap);
        }
    }
    CScratchArray(const CScratchArray&) = delete;
    CScratchArray& operator=(const CScratchArray&) = delete;
    T* Get() const { return m_items; }

private:
    CEngine* m_engine;
    T* m_items = nullptr;
    T* m_heap = nullptr;
};

// Registers the placeables with contents dealt by cost into one range task per bucket; false when nothing
// qualified or the scratch memory or tasks could not be had (the caller then walks the list).
bool RegisterByCost(CTask* task, CEngine* engine, IRenderRegistrationServices* services,
                    impl_qhgl::IRegistrationView* view, CListContainer* list, std::uint32_t count,
                    std::uint32_t unit, const std::uint32_t* masks) {
    CTaskScheduler* scheduler = GetTaskScheduler(task);
    const std::uint32_t workers = scheduler != nullptr ? scheduler->GetWorkerCount() : 1;
    S_COST_PAIR stackPairs[kStackEntries];
    CScratchArray<S_COST_PAIR> pairs(engine, count, stackPairs, kStackEntries);
    if (pairs.Get() == nullptr) {
        return false;
    }
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        CObject* element = list->GetEntryLocked(i);
        if (element != nullptr && element->m_instance != nullptr) {
            pairs.Get()[k++] = S_COST_PAIR{services->GetRegistrationCost(element), element};
        }
    }
    if (k == 0) {
        return false;
    }
    std::sort(pairs.Get(), pairs.Get() + k,
              [](const S_COST_PAIR& a, const S_COST_PAIR& b) { return a.cost > b.cost; });
    const std::uint32_t buckets = std::min(k, workers == 0 ? 1u : workers);
    CObject* stackFlat[kStackEntries];
    CScratchArray<CObject*> sorted(engine, k * 2, stackFlat, kStackEntries);
    if (sorted.Get() == nullptr) {
        return false;
    }
    CObject** flat = sorted.Get() + k;
    for (std::uint32_t j = 0; j < k; ++j) {
        sorted.Get()[j] = pairs.Get()[j].element;
    }
    std::uint32_t stackStarts[65];
    CScratchArray<std::uint32_t> starts(engine, buckets + 1, stackStarts, 65);
    if (starts.Get() == nullptr) {
        return false;
    }
    DealPlaceablesByCost(sorted.Get(), k, buckets, flat, starts.Get());

    const CScenePlaceableBucketList bucketList(flat, k);
    CPlaceableWork work(services, engine, view, nullptr, &bucketList, masks);
    const std::uint32_t chunk = std::max(unit, 2u);
    if (scheduler == nullptr) {
        for (std::uint32_t i = 0; i < k; ++i) {
            work.Run(task, i);
        }
        return true;
    }
    task->m_pendingChildren.exchange(buckets + 1, std::memory_order_acq_rel);
    for (std::uint32_t b = buckets; b-- > 0;) {
        auto* range = scheduler->AllocateTask<CRegisterScenePlaceableRangeTask>(
            S_TASK_DESCRIPTION{task, 1}, &work, starts.Get()[b], starts.Get()[b + 1], chunk);
        if (range == nullptr) {
            // Out of task memory: this bucket is walked here and no longer awaited.
            for (std::uint32_t i = starts.Get()[b]; i < starts.Get()[b + 1]; ++i) {
                work.Run(task, i);
            }
            task->m_pendingChildren.fetch_sub(1, std::memory_order_acq_rel);
            continue;
        }
        scheduler->PushReadyTask(range);
    }
    scheduler->WaitForChildTasks(task->m_context, task);
    return true;
}

template <typename Node> Node* NewNode(CEngine* engine, Node&& prototype) {
    void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(Node), &kTaskNodeTag);
    return memory != nullptr ? new (memory) Node(static_cast<Node&&>(prototype)) : nullptr;
}

} // namespace

void SetRenderRegistrationServices(IRenderRegistrationServices* services) {
    g_services.store(services, std::memory_order_release);
}

IRenderRegistrationServices* GetRenderRegistrationServices() {
    return g_services.load(std::memory_order_acquire);
}

void DealPlaceablesByCost(CObject* const* sortedByCost, std::uint32_t count, std::uint32_t bucketCount,
                          CObject** flat, std::uint32_t* bucketStarts) {
    if (bucketCount == 0) {
        bucketStarts[0] = 0;
        return;
    }
    // The first count - B * (u - 1) buckets hold u elements, the others u - 1.
    const std::uint32_t u = (count + bucketCount - 1) / bucketCount;
    const std::uint32_t full = count - bucketCount * (u - 1);
    bucketStarts[0] = 0;
    for (std::uint32_t b = 0; b < bucketCount; ++b) {
        bucketStarts[b + 1] = bucketStarts[b] + (b < full ? u : u - 1);
    }
    for (std::uint32_t j = 0; j < count; ++j) {
        flat[bucketStarts[j % bucketCount] + j / bucketCount] = sortedByCost[j];
    }
}

void CBeginRegisterLightTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    if (impl_qhgl::IRegistrationView* view = FindView(GetRenderRegistrationServices(), engine, m_view)) {
        view->RunBeginRegisterLightTask(task, engine, 0, m_targetViewMask, m_lightLists, kLightListSlots);
    }
}

ResultWord CBeginRegisterLightTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    return PrepareHeldObjects(task, engine, &m_view, 1, failed);
}

void CRegisterLightByListContainerTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    IRenderRegistrationServices* services = GetRenderRegistrationServices();
    impl_qhgl::IRegistrationView* view = FindView(services, engine, m_view);
    CListContainer* list = GetListContents(m_list);
    const std::uint32_t count = list != nullptr ? list->GetCount() : 0;
    if (view == nullptr || count == 0) {
        return;
    }
    CLightWork work(services, engine, view, list, m_targetViewMask);
    WalkListElements<CRegisterLightRangeTask>(task, &work, count, GetParallelUnitNum(m_parallel));
}

ResultWord CRegisterLightByListContainerTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const held[] = {m_parallel, m_view, m_list};
    return PrepareHeldObjects(task, engine, held, 3, failed);
}

ResultWord CViewOnlyTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    return PrepareHeldObjects(task, engine, &m_view, 1, failed);
}

void CEndRegisterLightAndBeginRegisterPrimitiveTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    if (impl_qhgl::IRegistrationView* view = FindView(GetRenderRegistrationServices(), engine, m_view)) {
        view->RunEndRegisterLightTask(task, engine);
    }
}

void CEndRegisterPrimitiveTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    IRenderRegistrationServices* services = GetRenderRegistrationServices();
    if (impl_qhgl::IRegistrationView* view = FindView(services, engine, m_view)) {
        view->RunEndRegisterPrimitiveTask(task, engine);
        services->TakeViewRenderPacket(task, engine, m_view);
    }
}

void CRegisterPlaceableTask::Execute(CWorkerContext*) {
    IRenderRegistrationServices* services = GetRenderRegistrationServices();
    if (services != nullptr && m_view != nullptr && m_element != nullptr &&
        m_element->m_instance != nullptr) {
        services->RegisterPlaceableToView(this, m_engine, m_view, m_element, m_masks);
    }
}

void CRegisterScenePlaceableByListContainerTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    IRenderRegistrationServices* services = GetRenderRegistrationServices();
    impl_qhgl::IRegistrationView* view = FindView(services, engine, m_view);
    CListContainer* list = GetListContents(m_list);
    const std::uint32_t count = list != nullptr ? list->GetCount() : 0;
    if (view == nullptr || count == 0) {
        return;
    }
    const auto* parallel =
        m_parallel != nullptr ? static_cast<const S_PARALLEL_PARAMETERS*>(m_parallel->m_instance) : nullptr;
    std::uint32_t unit = parallel != nullptr ? parallel->parallelUnitNum : 0;
    std::int32_t type = parallel != nullptr ? parallel->parallelType : 0;
    services->AdjustParallelParameters(engine, &type, &unit);
    if (type == 1 && RegisterByCost(task, engine, services, view, list, count, unit, m_masks)) {
        return;
    }
    CPlaceableWork work(services, engine, view, list, nullptr, m_masks);
    WalkListElements<CRegisterScenePlaceableRangeTask>(task, &work, count, unit);
}

ResultWord CRegisterScenePlaceableByListContainerTaskNode::Prepare(CTask* task, CEngine* engine,
                                                                   bool* failed) {
    CObject* const held[] = {m_parallel, m_view, m_list};
    return PrepareHeldObjects(task, engine, held, 3, failed);
}

void CCommitToNextRenderTaskNode::Execute(CTask* task) {
    if (CEngine* engine = GetTaskEngine(task)) {
        engine->CommitToNextRender(task->m_context, nullptr);
    }
}

CRenderRegistrationNodeTypeInfo::CRenderRegistrationNodeTypeInfo(E_KIND kind)
    : ITaskNodeTypeInfo(kKinds[kind].name, kKinds[kind].hash, kKinds[kind].category, kKinds[kind].properties,
                        kKinds[kind].propertyCount),
      m_kind(kind) {}

ITaskNode* CRenderRegistrationNodeTypeInfo::CreateNode(CTask* task, CEngine* engine,
                                                       const CParameterList* list) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    switch (m_kind) {
    case BEGIN_REGISTER_LIGHT: {
        std::uint32_t view = 0;
        std::uint32_t mask = kAllViewsMask;
        std::uint32_t lists[kLightListSlots] = {};
        void* destinations[] = {&view, &mask, lists};
        const std::uint32_t sizes[] = {4, 4, sizeof(lists)};
        CopyNodePropertyValues(this, destinations, sizes, 3, list);
        CBeginRegisterLightTaskNode prototype;
        if (!ResolveRequiredObjects(context, engine, &view, &prototype.m_view, 1)) {
            return nullptr;
        }
        // A light-list hash that names nothing leaves a null entry.
        for (std::uint32_t i = 0; i < kLightListSlots; ++i) {
            prototype.m_lightLists[i] =
                lists[i] != 0 ? ResolveHeldObject(context, engine, lists[i]) : nullptr;
        }
        prototype.m_targetViewMask = mask;
        auto* node = NewNode(engine, static_cast<CBeginRegisterLightTaskNode&&>(prototype));
        if (node == nullptr) {
            ReleaseHeldObject(context, engine, prototype.m_view);
            ReleaseHeldObjects(context, engine, prototype.m_lightLists, kLightListSlots);
        }
        return node;
    }
    case REGISTER_LIGHT_BY_LIST:
    case REGISTER_PLACEABLE_BY_LIST: {
        std::uint32_t hashes[3] = {};
        std::uint32_t masks[3] = {kAllViewsMask, kAllViewsMask, kAllViewsMask};
        void* destinations[] = {&hashes[0], &hashes[1], &hashes[2], &masks[0], &masks[1], &masks[2]};
        const std::uint32_t sizes[] = {4, 4, 4, 4, 4, 4};
        CopyNodePropertyValues(this, destinations, sizes, m_kind == REGISTER_LIGHT_BY_LIST ? 4 : 6, list);
        CObject* held[3] = {};
        if (!ResolveRequiredObjects(context, engine, hashes, held, 3)) {
            return nullptr;
        }
        ITaskNode* node = nullptr;
        if (m_kind == REGISTER_LIGHT_BY_LIST) {
            CRegisterLightByListContainerTaskNode prototype;
            prototype.m_parallel = held[0];
            prototype.m_view = held[1];
            prototype.m_list = held[2];
            prototype.m_targetViewMask = masks[0];
            node = NewNode(engine, static_cast<CRegisterLightByListContainerTaskNode&&>(prototype));
        } else {
            CRegisterScenePlaceableByListContainerTaskNode prototype;
            prototype.m_parallel = held[0];
            prototype.m_view = held[1];
            prototype.m_list = held[2];
            std::copy(masks, masks + 3, prototype.m_masks);
            node = NewNode(engine, static_cast<CRegisterScenePlaceableByListContainerTaskNode&&>(prototype));
        }
        if (node == nullptr) {
            ReleaseHeldObjects(context, engine, held, 3);
        }
        return node;
    }
    case END_LIGHT_BEGIN_PRIMITIVE:
    case END_PRIMITIVE: {
        std::uint32_t hash = 0;
        void* destinations[] = {&hash};
        const std::uint32_t sizes[] = {4};
        CopyNodePropertyValues(this, destinations, sizes, 1, list);
        CObject* view = nullptr;
        if (!ResolveRequiredObjects(context, engine, &hash, &view, 1)) {
            return nullptr;
        }
        CViewOnlyTaskNode* node = nullptr;
        if (m_kind == END_PRIMITIVE) {
            node = NewNode(engine, CEndRegisterPrimitiveTaskNode{});
        } else {
            node = NewNode(engine, CEndRegisterLightAndBeginRegisterPrimitiveTaskNode{});
        }
        if (node == nullptr) {
            ReleaseHeldObject(context, engine, view);
            return nullptr;
        }
        node->m_view = view;
        return node;
    }
    case COMMIT:
        return NewNode(engine, CCommitToNextRenderTaskNode{});
    }
    return nullptr;
}

void CRenderRegistrationNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* base) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    switch (m_kind) {
    case BEGIN_REGISTER_LIGHT: {
        auto* node = static_cast<CBeginRegisterLightTaskNode*>(base);
        ReleaseHeldObject(context, engine, node->m_view);
        ReleaseHeldObjects(context, engine, node->m_lightLists, kLightListSlots);
        break;
    }
    case REGISTER_LIGHT_BY_LIST: {
        auto* node = static_cast<CRegisterLightByListContainerTaskNode*>(base);
        CObject* held[] = {node->m_parallel, node->m_view, node->m_list};
        ReleaseHeldObjects(context, engine, held, 3);
        break;
    }
    case REGISTER_PLACEABLE_BY_LIST: {
        auto* node = static_cast<CRegisterScenePlaceableByListContainerTaskNode*>(base);
        CObject* held[] = {node->m_parallel, node->m_view, node->m_list};
        ReleaseHeldObjects(context, engine, held, 3);
        break;
    }
    case END_LIGHT_BEGIN_PRIMITIVE:
    case END_PRIMITIVE:
        ReleaseHeldObject(context, engine, static_cast<CViewOnlyTaskNode*>(base)->m_view);
        break;
    case COMMIT:
        break;
    }
    base->~ITaskNode();
    engine->GetObjectAllocator()->Free(base);
}

} // namespace wexo
