// Level behaviours, level events, level sounds and generated effect instances.
#include "engine/script/scenehost/level_behavior_functions.h"

#include <algorithm>
#include <atomic>

#include "engine/core/math/quaternion.h"
#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/script/behavior/behavior_tree_objects.h"
#include "engine/script/host/object_arguments.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/tasknodes/task_node.h"
#include "platform/kernel/clock.h"

namespace wexo {

namespace impl_qhgl {
namespace {
std::atomic<ILevelSoundServices*> g_soundServices{nullptr};
} // namespace

void SetLevelSoundServices(ILevelSoundServices* services) {
    g_soundServices.store(services, std::memory_order_release);
}
} // namespace impl_qhgl

namespace placeable::level {

namespace {

using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;
using impl_qhgl::script::kPlaceableKindHash;

constexpr std::uint32_t kEffectPropertyCount = 17;
constexpr std::uint32_t kEffectFlagProperty = 3;

CListContainer* ListOf(const CNamedSceneObject& named) {
    return named.Get() != nullptr ? GetListContents(named.Get()) : nullptr;
}

// Adds the placeable named by slot 0 to the list named by `listHash`, once.
std::uint16_t AddNamedPlaceableToList(zop::CHostCallContext* context, std::uint32_t listHash) {
    CSceneHostCall call(context);
    if (!call.Fetch() || call.Integer(0) == 0) {
        return 0;
    }
    const CNamedSceneObject list(call, listHash);
    const CNamedSceneObject object(call, static_cast<std::uint32_t>(call.Integer(0)), kPlaceableKindHash,
                                   E_KIND_TEST::KIND_OR_EXACTLY);
    if (CListContainer* contents = ListOf(list); contents != nullptr && object.Get() != nullptr) {
        contents->AddUnique(call.Worker(), call.Engine(), object.Get());
    }
    return 0;
}

void RemoveFromBehaviorList(const CSceneHostCall& call, CObject* object) {
    const CNamedSceneObject list(call, impl_qhgl::kLevelBehaviorListNameHash);
    if (CListContainer* contents = ListOf(list); contents != nullptr && object != nullptr) {
        contents->RemoveAndRelease(call.Worker(), call.Engine(), object);
    }
}

// Runs the object's staged build to completion: helping the worker's scheduler when the call runs on one,
// else yielding between attempts.
void BuildToCompletion(CWorkerContext* worker, CEngine* engine, CObject* object) {
    while (!IsSuccess(object->Build(worker, engine))) {
        CTaskScheduler* scheduler = worker != nullptr ? worker->m_scheduler : nullptr;
        if (scheduler == nullptr || !scheduler->RunOneTask(worker)) {
            plat::YieldThread();
        }
    }
}

enum class E_SOUND { PLAY, STOP };

void Sound(const CSceneHostCall& call, CObject* sound, E_SOUND action) {
    impl_qhgl::ILevelSoundServices* services = impl_qhgl::g_soundServices.load(std::memory_order_acquire);
    if (services == nullptr || sound == nullptr) {
        return;
    }
    if (action == E_SOUND::PLAY) {
        services->Play(call.Engine(), sound);
    } else {
        services->Stop(call.Engine(), sound);
    }
}

std::uint16_t SoundByObject(zop::CHostCallContext* context, E_SOUND action) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        Sound(call, call.Object(0), action);
    }
    return 0;
}

std::uint16_t SoundByHash(zop::CHostCallContext* context, E_SOUND action) {
    CSceneHostCall call(context);
    if (call.Fetch() && call.Integer(0) != 0) {
        const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(0)));
        Sound(call, named.Get(), action);
    }
    return 0;
}

} // namespace

std::uint16_t StartBehaviorByObjectHash(zop::CHostCallContext* context) {
    return AddNamedPlaceableToList(context, impl_qhgl::kLevelBehaviorListNameHash);
}

std::uint16_t PlayLevelEventByObjectHash(zop::CHostCallContext* context) {
    return AddNamedPlaceableToList(context, impl_qhgl::kLevelEventListNameHash);
}

std::uint16_t StopBehavior(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch() || call.Integer(0) == 0) {
        return 0;
    }
    RemoveFromBehaviorList(call, call.Object(0, kPlaceableKindHash, E_KIND_TEST::KIND_OR_EXACTLY));
    return 0;
}

std::uint16_t StopBehaviorByObjectHash(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch() || call.Integer(0) == 0) {
        return 0;
    }
    const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(0)));
    RemoveFromBehaviorList(call, named.Found());
    return 0;
}

std::uint16_t ExecuteBehaviorByObjectHash(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch() || call.Integer(4) == 0) {
        return 0;
    }
    CObject* target = call.Object(2);
    if (target == nullptr) {
        return 0;
    }
    CEngine* engine = call.Engine();
    CWorkerContext* worker = call.Worker();
    const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(4)));
    CObject* behavior = named.Found();
    if (behavior == nullptr || behavior->m_typeInfo == nullptr ||
        !IsNodeKindOf(behavior->m_typeInfo, engine, kBehaviorCategoryHash)) {
        return 0;
    }
    BuildToCompletion(worker, engine, behavior);
    auto* data = static_cast<IBehaviorObjectData*>(behavior->m_instance);
    if (data == nullptr) {
        return 0;
    }
    // The argument array: the script array's elements, never more than it holds.
    S_SCRIPT_ARRAY* array = base::internal::ResolveObjectArray(call.Context(), call.Integer(0));
    const std::uint32_t held = array != nullptr ? base::internal::GetArrayCount(array) : 0;
    const std::uint32_t count = std::min(static_cast<std::uint32_t>(std::max(call.Integer(1), 0)), held);
    S_SCRIPT_ARRAY_REF arguments{array != nullptr ? array->m_data : nullptr,
                                 MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, count)};
    data->Run(worker, engine, target, call.Integer(5), &arguments);
    return 0;
}

std::uint16_t PlaySound(zop::CHostCallContext* context) {
    return SoundByObject(context, E_SOUND::PLAY);
}

std::uint16_t PlaySoundByObjectHash(zop::CHostCallContext* context) {
    return SoundByHash(context, E_SOUND::PLAY);
}

std::uint16_t StopSound(zop::CHostCallContext* context) {
    return SoundByObject(context, E_SOUND::STOP);
}

std::uint16_t StopSoundByObjectHash(zop::CHostCallContext* context) {
    return SoundByHash(context, E_SOUND::STOP);
}

std::uint16_t CreateEffectInstance(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CEngine* engine = call.Engine();
    const CNamedSceneObject list(call, impl_qhgl::kGeneratedInstanceListNameHash);
    CListContainer* contents = ListOf(list);
    auto* kind =
        engine != nullptr ? dynamic_cast<IObjectTypeInfo*>(engine->FindTypeInfo(kWorldPQKindHash)) : nullptr;
    if (contents == nullptr || kind == nullptr) {
        return 0;
    }
    S_PROPERTY_DESCRIPTOR descriptors[kEffectPropertyCount];
    for (S_PROPERTY_DESCRIPTOR& d : descriptors) {
        d = S_PROPERTY_DESCRIPTOR{0xE000000u, 0, "", 0};
    }
    kind->EnumerateProperties(descriptors, kEffectPropertyCount, 0);
    // Arguments in signature order: the display-set hash, then 21 decimals.
    const std::uint32_t displayset = static_cast<std::uint32_t>(call.Integer(0));
    float d[22] = {};
    for (int i = 1; i < 22; ++i) {
        d[i] = call.Decimal(i);
    }
    const float position[3] = {d[7], d[8], d[9]};
    const qhgl::S_VECTOR4 angles{d[4], d[5], d[6], 0.0f};
    qhgl::S_QUATERNION rotation{};
    qhgl::QuaternionFromEulerXYZ(&rotation, &angles);
    const float scale[3] = {d[1], d[2], d[3]};
    const void* values[kEffectPropertyCount] = {&displayset, position, &rotation, nullptr, &d[10], &d[11],
                                                &d[12],      &d[13],   &d[14],    &d[15],  &d[16], &d[17],
                                                &d[18],      &d[19],   scale,     &d[20],  &d[21]};
    S_PARAMETER_RECORD records[kEffectPropertyCount];
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < kEffectPropertyCount; ++i) {
        if (i == kEffectFlagProperty) {
            continue; // the kind's default stays
        }
        records[n++] = S_PARAMETER_RECORD{descriptors[i].typeCode, descriptors[i].nameHash,
                                          descriptors[i].name, 0, values[i]};
    }
    const CParameterList parameters{n, records};
    CObject* instance = engine->CreateObject(nullptr, kind, &parameters);
    if (instance == nullptr) {
        return 0;
    }
    while (!IsSuccess(instance->Build(nullptr, engine))) {
        plat::YieldThread();
    }
    // The list keeps the creation reference's object; ClearGeneratedInstance drops that reference.
    contents->AddUnique(call.Worker(), engine, instance);
    return 0;
}

std::uint16_t ClearGeneratedInstance(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject list(call, impl_qhgl::kGeneratedInstanceListNameHash);
    CListContainer* contents = ListOf(list);
    if (contents == nullptr) {
        return 0;
    }
    const std::uint32_t count = contents->GetCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        ReleaseHeldObject(call.Worker(), call.Engine(), contents->GetEntryLocked(i));
    }
    contents->Clear(call.Worker(), call.Engine());
    return 0;
}

} // namespace placeable::level
} // namespace wexo
