// The behaviour, animation-player and audio node kinds.
#include "engine/script/tasknodes/behavior_audio_nodes.h"

#include <atomic>
#include <cmath>
#include <new>

#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/node_with_arguments.h"

namespace wexo {

namespace {

using UpdateBehaviorRoutine = decltype(S_BEHAVIOR_AUDIO_NODE_SERVICES::updateBehavior);
using UpdateSoundRoutine = decltype(S_BEHAVIOR_AUDIO_NODE_SERVICES::updateSound);
std::atomic<UpdateBehaviorRoutine> g_updateBehavior{nullptr};
std::atomic<UpdateSoundRoutine> g_updateSound{nullptr};

const S_PROPERTY_DESCRIPTOR kBehaviorUpdateProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "FrameParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
    NodeProperty(kNodeHashArrayProperty, "ArgumentObjectNameHashArray"),
};
// Declared for the graph files that name them; the node reads none of them.
const S_PROPERTY_DESCRIPTOR kAnimationPlayerProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "FrameParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
};
const S_PROPERTY_DESCRIPTOR kAudioUpdateProperties[] = {
    NodeProperty(kNodeHashProperty, "FrameParamObjectNameHash"),
};
const S_PROPERTY_DESCRIPTOR kAudioTestProperties[] = {
    NodeProperty(kNodeHashProperty, "FileStreamDataObjectNameHashA"),
    NodeProperty(kNodeHashProperty, "FileStreamDataObjectNameHashB"),
    NodeProperty(kNodeHashProperty, "MemStreamDataObjectNameHash_A"),
    NodeProperty(kNodeHashProperty, "MemStreamDataObjectNameHash_B"),
    NodeProperty(kNodeHashProperty, "MemStreamDataObjectNameHash_C"),
    NodeProperty(kNodeHashProperty, "SoundBankObjectNameHash"),
};
// The held slot of each audio-test property.
constexpr std::uint32_t kAudioTestSlots[] = {0, 1, 3, 4, 5, 7};

struct S_KIND_TABLE {
    const char* name;
    std::uint32_t hash;
    std::uint32_t category;
    const S_PROPERTY_DESCRIPTOR* properties;
    std::uint32_t propertyCount;
};
const S_KIND_TABLE kKinds[] = {
    {"Update", kBehaviorUpdateNodeHash, kBehaviorNodeCategoryHash, kBehaviorUpdateProperties, 4},
    {"Update", kAnimationPlayerUpdateNodeHash, kAnimationPlayerNodeCategoryHash, kAnimationPlayerProperties,
     3},
    {"Update", kAudioUpdateNodeHash, kAudioNodeCategoryHash, kAudioUpdateProperties, 1},
    {"Test", kAudioTestNodeHash, kAudioNodeCategoryHash, kAudioTestProperties, 6},
};

const S_FRAME_PARAMETERS* FrameParameters(const CObject* frame) {
    return frame != nullptr ? static_cast<const S_FRAME_PARAMETERS*>(frame->m_instance) : nullptr;
}

class CBehaviorWork final : public IListElementWork {
public:
    CBehaviorWork(CEngine* engine, CListContainer* list, UpdateBehaviorRoutine update, std::uint32_t rate,
                  const S_SCRIPT_ARRAY_REF* arguments)
        : m_engine(engine), m_list(list), m_update(update), m_rate(rate), m_arguments(arguments) {}
    void Run(CTask* task, std::uint32_t index) override {
        CObject* element = m_list->GetEntryLocked(index);
        CObject* behavior = element != nullptr ? element->m_creationChild : nullptr;
        if (behavior == nullptr) {
            return;
        }
        // A behaviour still loading is finished here, in this frame, before its first update.
        CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
        while (!IsSuccess(behavior->Build(context, m_engine))) {
            HelpOrYield(task);
        }
        if (behavior->m_instance != nullptr && m_update != nullptr) {
            m_update(task, m_engine, behavior, element, m_rate, m_arguments);
        }
    }

private:
    CEngine* m_engine;
    CListContainer* m_list;
    UpdateBehaviorRoutine m_update;
    std::uint32_t m_rate;
    const S_SCRIPT_ARRAY_REF* m_arguments;
};

constexpr CObject* CBehaviorUpdateTaskNode::*kBehaviorMembers[] = {&CBehaviorUpdateTaskNode::m_parallel,
                                                                   &CBehaviorUpdateTaskNode::m_frameParam,
                                                                   &CBehaviorUpdateTaskNode::m_list};

template <typename Node> Node* NewNode(CEngine* engine) {
    void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(Node), &kTaskNodeTag);
    return memory != nullptr ? new (memory) Node : nullptr;
}

template <typename Node> void DeleteNode(CEngine* engine, Node* node) {
    node->~Node();
    engine->GetObjectAllocator()->Free(node);
}

} // namespace

void SetBehaviorAudioNodeServices(const S_BEHAVIOR_AUDIO_NODE_SERVICES& services) {
    g_updateBehavior.store(services.updateBehavior, std::memory_order_release);
    g_updateSound.store(services.updateSound, std::memory_order_release);
}

std::uint32_t BehaviorUpdateRate(float delta, std::uint32_t framePerSecond) {
    return delta != 0.0f || std::isnan(delta) ? framePerSecond : 0;
}

void CBehaviorUpdateTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    CListContainer* list = GetListContents(m_list);
    const std::uint32_t count = list != nullptr ? list->GetCount() : 0;
    if (count == 0) {
        return;
    }
    const S_FRAME_PARAMETERS* frame = FrameParameters(m_frameParam);
    const std::uint32_t rate =
        frame != nullptr ? BehaviorUpdateRate(frame->deltaTime[0], frame->framePerSecond) : 0;
    const S_SCRIPT_ARRAY_REF arguments{m_arguments,
                                       MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, m_argumentCount)};
    CBehaviorWork work(engine, list, g_updateBehavior.load(std::memory_order_acquire), rate, &arguments);
    WalkListElements<CBehaviorUpdateRangeTask>(task, &work, count, GetParallelUnitNum(m_parallel));
}

ResultWord CBehaviorUpdateTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const singles[] = {m_parallel, m_frameParam, m_list};
    return PrepareArgumentNode(task, engine, singles, m_arguments, m_argumentCount, failed);
}

void CAudioUpdateTaskNode::Execute(CTask* task) {
    const S_FRAME_PARAMETERS* frame = FrameParameters(m_frameParam);
    UpdateSoundRoutine update = g_updateSound.load(std::memory_order_acquire);
    if (frame != nullptr && update != nullptr) {
        update(task, GetTaskEngine(task), frame->deltaTime[0]);
    }
}

ResultWord CAudioUpdateTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    return PrepareHeldObjects(task, engine, &m_frameParam, 1, failed);
}

ResultWord CAudioTestTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const held[] = {m_held[2], m_held[6]};
    return PrepareHeldObjects(task, engine, held, 2, failed);
}

CBehaviorAudioNodeTypeInfo::CBehaviorAudioNodeTypeInfo(E_KIND kind)
    : ITaskNodeTypeInfo(kKinds[kind].name, kKinds[kind].hash, kKinds[kind].category, kKinds[kind].properties,
                        kKinds[kind].propertyCount),
      m_kind(kind) {}

ITaskNode* CBehaviorAudioNodeTypeInfo::CreateNode(CTask* task, CEngine* engine, const CParameterList* list) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    switch (m_kind) {
    case BEHAVIOR_UPDATE:
        return CreateArgumentNode<CBehaviorUpdateTaskNode, 3>(this, task, engine, list, kBehaviorMembers);
    case ANIMATION_PLAYER_UPDATE:
        return NewNode<CAnimationPlayerUpdateTaskNode>(engine);
    case AUDIO_UPDATE: {
        std::uint32_t hash = 0;
        void* destinations[] = {&hash};
        const std::uint32_t sizes[] = {4};
        CopyNodePropertyValues(this, destinations, sizes, 1, list);
        CObject* frame = nullptr;
        if (!ResolveRequiredObjects(context, engine, &hash, &frame, 1)) {
            return nullptr;
        }
        auto* node = NewNode<CAudioUpdateTaskNode>(engine);
        if (node == nullptr) {
            ReleaseHeldObject(context, engine, frame);
            return nullptr;
        }
        node->m_frameParam = frame;
        return node;
    }
    case AUDIO_TEST: {
        std::uint32_t hashes[6] = {};
        void* destinations[6] = {};
        std::uint32_t sizes[6] = {};
        for (std::uint32_t i = 0; i < 6; ++i) {
            destinations[i] = &hashes[i];
            sizes[i] = 4;
        }
        CopyNodePropertyValues(this, destinations, sizes, 6, list);
        CObject* held[6] = {};
        if (!ResolveRequiredObjects(context, engine, hashes, held, 6)) {
            return nullptr;
        }
        auto* node = NewNode<CAudioTestTaskNode>(engine);
        if (node == nullptr) {
            ReleaseHeldObjects(context, engine, held, 6);
            return nullptr;
        }
        for (std::uint32_t i = 0; i < 6; ++i) {
            node->m_held[kAudioTestSlots[i]] = held[i];
        }
        return node;
    }
    }
    return nullptr;
}

void CBehaviorAudioNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* base) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    switch (m_kind) {
    case BEHAVIOR_UPDATE: {
        // Parallel parameters, list, frame parameters, then the argument objects.
        auto* node = static_cast<CBehaviorUpdateTaskNode*>(base);
        CObject* held[] = {node->m_parallel, node->m_list, node->m_frameParam};
        ReleaseHeldObjects(context, engine, held, 3);
        node->m_parallel = node->m_list = node->m_frameParam = nullptr;
        ReleaseHeldObjects(context, engine, node->m_arguments, node->m_argumentCount);
        DeleteNode(engine, node);
        return;
    }
    case ANIMATION_PLAYER_UPDATE:
        DeleteNode(engine, static_cast<CAnimationPlayerUpdateTaskNode*>(base));
        return;
    case AUDIO_UPDATE: {
        auto* node = static_cast<CAudioUpdateTaskNode*>(base);
        ReleaseHeldObject(context, engine, node->m_frameParam);
        DeleteNode(engine, node);
        return;
    }
    case AUDIO_TEST: {
        auto* node = static_cast<CAudioTestTaskNode*>(base);
        ReleaseHeldObjects(context, engine, node->m_held, CAudioTestTaskNode::kSlots);
        DeleteNode(engine, node);
        return;
    }
    }
}

} // namespace wexo
