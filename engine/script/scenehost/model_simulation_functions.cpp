// Model host functions for secondary motion, wind, collision registration and destruction, and the shared
// collision-world routines.
#include "engine/script/scenehost/model_simulation_functions.h"

#include <cmath>

#include "engine/core/spin_lock.h"
#include "engine/framework/task_scheduler.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "platform/kernel/clock.h"

namespace wexo {

namespace impl_qhgl {

namespace {

constexpr std::uint32_t kCollisionSceneKindHash = TypeHash("TypeInfo::Object::Physics::Scene");
constexpr std::uint16_t kNoGroup = 0xFFFF;

// Takes the world's lock word, running the worker's ready tasks (or sleeping) while another holds it.
void TakeWorldLock(std::uint32_t* lock, CWorkerContext* task) {
    while (!qhgl::TryLockWord(lock)) {
        if (task != nullptr && task->m_scheduler != nullptr) {
            if (!task->m_scheduler->RunOneTask(task)) {
                qhgl::YieldThread();
            }
        } else {
            plat::Sleep(1);
        }
    }
}

// Runs `body` on the model and on each first sub-model slot that holds a model after it.
template <typename Body> void ForModelAndSubModels(ISceneModel* model, Body body) {
    for (ISceneModel* m = model; m != nullptr; m = m->GetFirstSubModel()) {
        body(m);
    }
}

// The collision scene of the scene root: its world and lock and its group index.
struct S_SCENE_ROOT {
    bool found = false;
    S_COLLISION_WORLD_AND_LOCK world;
    std::uint16_t group = kNoGroup;
};

S_SCENE_ROOT FindSceneRoot(CWorkerContext* task, CEngine* engine) {
    S_SCENE_ROOT root;
    ISceneObjectServices* services = GetSceneObjectServices();
    if (engine == nullptr || services == nullptr) {
        return root;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(task, kCollisionSceneRootNameHash);
    CObject* object = reference != nullptr ? CObjectReference::Get(reference) : nullptr;
    if (object != nullptr) {
        root.found = true;
        if (!services->GetCollisionWorldAndLock(engine, object, &root.world, &root.group)) {
            root.world = S_COLLISION_WORLD_AND_LOCK{};
            root.group = kNoGroup;
        }
    }
    if (reference != nullptr) {
        CObjectReference::Release(reference, task, engine);
    }
    return root;
}

void AddObject(const S_SCENE_ROOT& root, CWorkerContext* task, qhgl::CCollisionObject* object) {
    const std::uint32_t bit = root.group % 32u;
    if (!TestCollisionGroupBit(object, bit)) {
        SetCollisionGroupBit(object, bit);
    }
    if (root.world.world != nullptr && root.world.lock != nullptr && object->m_world != root.world.world) {
        AddToWorldLocked(root.world, task, object);
    }
}

void RemoveObject(CWorkerContext* task, CEngine* engine, qhgl::CCollisionObject* object) {
    ISceneObjectServices* services = GetSceneObjectServices();
    if (object == nullptr || object->m_world == nullptr || services == nullptr) {
        return;
    }
    CObject* owner = services->GetCollisionWorldOwner(engine, object->m_world);
    S_COLLISION_WORLD_AND_LOCK world;
    std::uint16_t group = kNoGroup;
    if (!script::PassesKindTest(owner, engine, kCollisionSceneKindHash,
                                script::E_KIND_TEST::KIND_OR_EXACTLY) ||
        !services->GetCollisionWorldAndLock(engine, owner, &world, &group) || world.world == nullptr ||
        world.lock == nullptr) {
        return;
    }
    RemoveFromWorldLocked(world, task, object);
}

} // namespace

bool AddToWorldLocked(const S_COLLISION_WORLD_AND_LOCK& world, CWorkerContext* task,
                      qhgl::CCollisionObject* object) {
    TakeWorldLock(world.lock, task);
    const bool added = world.world->AddObject(object);
    qhgl::AtomicTakeFlag(world.lock);
    return added;
}

void RemoveFromWorldLocked(const S_COLLISION_WORLD_AND_LOCK& world, CWorkerContext* task,
                           qhgl::CCollisionObject* object) {
    TakeWorldLock(world.lock, task);
    world.world->RemoveObject(object);
    qhgl::AtomicTakeFlag(world.lock);
}

void SetCollisionGroupBit(qhgl::CCollisionObject* object, std::uint32_t bit) {
    if (object == nullptr || bit >= 16) {
        return;
    }
    object->Lock();
    object->m_callbackBits = static_cast<std::uint16_t>(object->m_callbackBits | (1u << bit));
    object->Unlock();
}

bool TestCollisionGroupBit(qhgl::CCollisionObject* object, std::uint32_t bit) {
    if (object == nullptr || bit >= 16) {
        return false;
    }
    object->Lock();
    const bool set = (object->m_callbackBits & (1u << bit)) != 0;
    object->Unlock();
    return set;
}

bool AddModelCollisionToWorld(ISceneModel* model, CWorkerContext* task, CEngine* engine) {
    bool result = true;
    ForModelAndSubModels(model, [&](ISceneModel* m) {
        const std::uint32_t count = m->GetCollisionObjectCount();
        if (count == 0 || !result) {
            return;
        }
        const S_SCENE_ROOT root = FindSceneRoot(task, engine);
        if (!root.found) {
            result = false;
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (qhgl::CCollisionObject* object = m->GetCollisionObject(i)) {
                AddObject(root, task, object);
            }
        }
    });
    return result;
}

bool RemoveModelCollisionFromWorld(ISceneModel* model, CWorkerContext* task, CEngine* engine) {
    ForModelAndSubModels(model, [&](ISceneModel* m) {
        for (std::uint32_t i = 0; i < m->GetCollisionObjectCount(); ++i) {
            RemoveObject(task, engine, m->GetCollisionObject(i));
        }
    });
    return true;
}

bool AddCollisionObjectToWorld(qhgl::CCollisionObject* object, CWorkerContext* task, CEngine* engine) {
    if (object == nullptr) {
        return true;
    }
    const S_SCENE_ROOT root = FindSceneRoot(task, engine);
    if (!root.found) {
        return false;
    }
    AddObject(root, task, object);
    if (ISceneObjectServices* services = GetSceneObjectServices()) {
        services->NotifyCollisionRegistered(engine, object);
    }
    return true;
}

bool RemoveCollisionObjectFromWorld(qhgl::CCollisionObject* object, CWorkerContext* task, CEngine* engine) {
    RemoveObject(task, engine, object);
    return true;
}

} // namespace impl_qhgl

namespace placeable::model {

namespace {

using impl_qhgl::ISceneModel;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;

ISceneModel* ModelAt(const CSceneHostCall& call, int k) {
    impl_qhgl::ISceneObjectServices* services = impl_qhgl::GetSceneObjectServices();
    CObject* object = call.Object(k, impl_qhgl::kModelPlaceableKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    return services != nullptr && object != nullptr ? services->FindModel(call.Engine(), object) : nullptr;
}

// Runs `body` on the model of the object argument at slots 0 and 1.
template <typename Body> std::uint16_t WithModel(zop::CHostCallContext* context, Body body) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    if (ISceneModel* model = ModelAt(call, 0)) {
        body(call, model);
    }
    return 0;
}

std::uint16_t Freeze(zop::CHostCallContext* context, std::uint32_t bit) {
    return WithModel(context, [bit](const CSceneHostCall&, ISceneModel* model) {
        if (model->HasClothController()) {
            model->SetClothCategory(bit, false);
        }
    });
}

// The two warps differ in the cloth's warp time for 0 and in whether the strand warps for 0.
std::uint16_t Warp(zop::CHostCallContext* context, float clothTimeAtZero, bool strandAtZero) {
    return WithModel(context, [=](const CSceneHostCall& call, ISceneModel* model) {
        const float t = call.Decimal(2);
        if (t < 0.0f) {
            return;
        }
        model->SetWarpTime(t);
        if (model->HasClothController()) {
            if (t > 0.0f) {
                model->SetClothWarpTime(t);
                model->RunClothWarp();
            } else {
                model->SetClothWarpTime(clothTimeAtZero);
            }
        }
        if (model->HasStrandController() && (t > 0.0f || strandAtZero)) {
            model->RunStrandWarp(t);
        }
    });
}

} // namespace

std::uint16_t FreezeAllCloth(zop::CHostCallContext* context) {
    return Freeze(context, impl_qhgl::CLOTH_CATEGORY_CLOTH);
}
std::uint16_t FreezeAllPonytail(zop::CHostCallContext* context) {
    return Freeze(context, impl_qhgl::CLOTH_CATEGORY_PONYTAIL);
}
std::uint16_t FreezeAllVerlet(zop::CHostCallContext* context) {
    return Freeze(context, impl_qhgl::CLOTH_CATEGORY_VERLET);
}
std::uint16_t FreezeAllVerletPonytail(zop::CHostCallContext* context) {
    return Freeze(context, impl_qhgl::CLOTH_CATEGORY_VERLET_PONYTAIL);
}
std::uint16_t FreezeAllSkinnedCloth(zop::CHostCallContext* context) {
    return Freeze(context, impl_qhgl::CLOTH_CATEGORY_SKINNED_CLOTH);
}
std::uint16_t FreezeAllCloth2(zop::CHostCallContext* context) {
    return Freeze(context, impl_qhgl::CLOTH_CATEGORY_CLOTH2);
}

std::uint16_t FreezeAllSwing(zop::CHostCallContext* context) {
    return WithModel(context,
                     [](const CSceneHostCall&, ISceneModel* model) { model->SetSwingEnabled(false); });
}

std::uint16_t WarpCloth(zop::CHostCallContext* context) {
    return Warp(context, -1.0f, true);
}

std::uint16_t WarpCloth2(zop::CHostCallContext* context) {
    return Warp(context, 0.0f, false);
}

std::uint16_t WarpResetCloth(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        const float t = call.Decimal(2);
        model->SetWarpTime(t);
        if (model->HasClothController()) {
            if (t > 0.0f) {
                model->SetClothWarpTime(t);
                model->RunClothWarp();
            } else if (t == 0.0f) {
                model->SetClothWarpTime(0.0f);
            }
            model->SetClothResetTime(t);
        }
        if (model->HasStrandController()) {
            model->ResetStrand(t);
        }
    });
}

std::uint16_t SetClothResetType(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        const float value = call.Decimal(2);
        if (!(value >= 0.0f) || value >= 2147483648.0f) {
            return;
        }
        const auto type = static_cast<std::int32_t>(value);
        model->SetClothResetType(type);
        if (model->HasClothController()) {
            model->SetClothControllerResetType(type);
        }
    });
}

std::uint16_t SetSelfWind(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        if (call.ArgumentCount() == 4) {
            model->SetSelfWind(call.Decimal(2), call.Decimal(3));
        } else {
            model->SetSelfWind(1.0e20f, 0.0f);
        }
    });
}

std::uint16_t SetSimpleWind(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        model->SetSimpleWind(call.Decimal(2), call.Decimal(3), call.Decimal(4), call.Integer(5));
    });
}

std::uint16_t SetWindPowerScaler(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        const float scaler = call.Decimal(2);
        if (scaler >= 0.0f) {
            model->SetWindPowerScaler(scaler);
        }
    });
}

std::uint16_t EnableVelocity(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        model->SetFlagBit(1, call.Boolean(2));
    });
}

std::uint16_t EnableBoundingCollision(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        if (call.Boolean(2)) {
            impl_qhgl::AddModelCollisionToWorld(model, nullptr, call.Engine());
        } else {
            impl_qhgl::RemoveModelCollisionFromWorld(model, nullptr, call.Engine());
        }
    });
}

std::uint16_t UpdateBoundingCollision(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall&, ISceneModel* model) {
        for (std::uint32_t i = 0; i < model->GetCollisionObjectCount(); ++i) {
            model->RefitCollisionObject(i);
        }
    });
}

std::uint16_t InitCharactorSimulationCollision(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        const impl_qhgl::script::CNamedSceneObject scene(call, impl_qhgl::kCharacterSimulationSceneNameHash);
        model->InitSimulationCollision(call.Engine(), scene.Get(), 0, -1);
        model->ResetPosePhysics();
    });
}

std::uint16_t TermCharactorSimulationCollision(zop::CHostCallContext* context) {
    return WithModel(context,
                     [](const CSceneHostCall&, ISceneModel* model) { model->TermSimulationCollision(); });
}

std::uint16_t UpdateCharactorSimulationCollision(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    impl_qhgl::ISceneObjectServices* services = impl_qhgl::GetSceneObjectServices();
    if (services == nullptr ||
        call.Object(0, impl_qhgl::script::kCameraCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY) == nullptr) {
        return 0;
    }
    const impl_qhgl::script::CNamedSceneObject scene(call, impl_qhgl::kCharacterSimulationSceneNameHash);
    if (scene.Get() != nullptr) {
        services->StepCharacterSimulation(call.Engine(), scene.Get());
    }
    return 0;
}

std::uint16_t RegisterCollision(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        // Values are numbered from 1 in reading order; the groups past value 7 are read only when the call
        // carries them, and unread values count as 0.
        const int count = call.ArgumentCount();
        const auto integer = [&](int value, int needed) {
            return count > needed ? call.Integer(value - 1) : 0;
        };
        const auto decimal = [&](int value, int needed) {
            return count > needed ? call.Decimal(value - 1) : 0.0f;
        };
        const std::int32_t v3 = call.Integer(2);
        const std::int32_t v4 = call.Integer(3);
        const std::int32_t v7 = call.Integer(6);
        const qhgl::S_VECTOR4 first{decimal(11, 10), decimal(12, 16), decimal(13, 16), 0.0f};
        const qhgl::S_VECTOR4 second{decimal(15, 16), decimal(16, 16), decimal(17, 16), 0.0f};
        model->RegisterPhysicsBody(call.Engine(), v3 == v4 + 1, v7, integer(8, 10), integer(9, 10) == 1,
                                   integer(14, 16) == 1, integer(10, 10), first, second);
    });
}

std::uint16_t RegisterDestruction(zop::CHostCallContext* context) {
    return WithModel(context, [](const CSceneHostCall& call, ISceneModel* model) {
        const std::int32_t a = call.Integer(2);
        const std::int32_t b = call.Integer(3);
        const std::int32_t c = call.Integer(4);
        const std::int32_t d = call.Integer(5);
        if (a == b + 1) {
            if (model->IsDestructionRegistered()) {
                model->SetDestructionRegistration(call.Engine(), 1, true, true, false);
            }
        } else if (!model->IsDestructionRegistered()) {
            model->SetDestructionRegistration(call.Engine(), 0, true, true, false);
        }
        model->SetDestructionFrame(call.Engine(), a, c - b);
        model->SetDestructionRange(call.Engine(), c, b, d);
    });
}

} // namespace placeable::model

} // namespace wexo
