// Level host functions on placeable transforms and visibility sets.
#include "engine/script/scenehost/level_transform_functions.h"

#include <atomic>

#include "engine/core/math/quaternion.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"

namespace wexo {

namespace impl_qhgl {

namespace {
std::atomic<ISceneObjectServices*> g_sceneObjectServices{nullptr};
} // namespace

void SetSceneObjectServices(ISceneObjectServices* services) {
    g_sceneObjectServices.store(services, std::memory_order_release);
}

ISceneObjectServices* GetSceneObjectServices() {
    return g_sceneObjectServices.load(std::memory_order_acquire);
}

} // namespace impl_qhgl

namespace placeable::level {

namespace {

using impl_qhgl::IScenePlaceable;
using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;
using impl_qhgl::script::kPlaceableKindHash;

IScenePlaceable* AsPlaceable(const CSceneHostCall& call, CObject* object) {
    impl_qhgl::ISceneObjectServices* services = impl_qhgl::GetSceneObjectServices();
    return services != nullptr && object != nullptr ? services->FindPlaceable(call.Engine(), object)
                                                    : nullptr;
}

// The placeable of the object argument at slots 0 and 1.
IScenePlaceable* ArgumentPlaceable(const CSceneHostCall& call) {
    return AsPlaceable(call, call.Object(0, kPlaceableKindHash, E_KIND_TEST::KIND_OR_EXACTLY));
}

qhgl::S_VECTOR4 Vector(const CSceneHostCall& call, int k, float w) {
    return qhgl::S_VECTOR4{call.Decimal(k), call.Decimal(k + 1), call.Decimal(k + 2), w};
}

qhgl::S_QUATERNION Rotation(const CSceneHostCall& call, int k) {
    const qhgl::S_VECTOR4 angles = Vector(call, k, 0.0f);
    qhgl::S_QUATERNION q{};
    qhgl::QuaternionFromEulerXYZ(&q, &angles);
    return q;
}

std::uint16_t PushPosition(const CSceneHostCall& call, IScenePlaceable* placeable) {
    qhgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
    if (placeable != nullptr) {
        placeable->GetWorldPosition(&position);
    } else {
        position = qhgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return static_cast<std::uint16_t>(call.Push(position.x) + call.Push(position.y) + call.Push(position.z));
}

// Runs `body` on the placeable named by the hash in slot 0 (the lookup reference is dropped on return).
template <typename Body> std::uint16_t WithNamedPlaceable(zop::CHostCallContext* context, Body body) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(0)), kPlaceableKindHash,
                                  E_KIND_TEST::KIND_OR_EXACTLY);
    if (IScenePlaceable* placeable = AsPlaceable(call, named.Get())) {
        body(call, placeable);
    }
    return 0;
}

// Runs `body` on the placeable of the object argument.
template <typename Body> std::uint16_t WithPlaceable(zop::CHostCallContext* context, Body body) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    if (IScenePlaceable* placeable = ArgumentPlaceable(call)) {
        body(call, placeable);
    }
    return 0;
}

} // namespace

std::uint16_t AddLocalRotationXYZ(zop::CHostCallContext* context) {
    return WithPlaceable(context, [](const CSceneHostCall& call, IScenePlaceable* placeable) {
        const qhgl::S_QUATERNION q = Rotation(call, 2);
        qhgl::S_QUATERNION current = qhgl::QuaternionIdentity();
        placeable->GetLocalRotation(&current);
        qhgl::S_QUATERNION product{};
        qhgl::QuaternionMultiply(&product, &q, &current);
        placeable->SetLocalRotation(product);
    });
}

std::uint16_t AddWorldPositionXYZ(zop::CHostCallContext* context) {
    return WithPlaceable(context, [](const CSceneHostCall& call, IScenePlaceable* placeable) {
        qhgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
        placeable->GetWorldPosition(&position);
        const qhgl::S_VECTOR4 offset = Vector(call, 2, 0.0f);
        placeable->SetWorldPosition(
            qhgl::S_VECTOR4{position.x + offset.x, position.y + offset.y, position.z + offset.z, position.w});
    });
}

std::uint16_t SetWorldPositionXYZ(zop::CHostCallContext* context) {
    return WithPlaceable(context, [](const CSceneHostCall& call, IScenePlaceable* placeable) {
        placeable->SetWorldPosition(Vector(call, 2, 1.0f));
    });
}

std::uint16_t SetWorldPositionXYZByObjectHash(zop::CHostCallContext* context) {
    return WithNamedPlaceable(context, [](const CSceneHostCall& call, IScenePlaceable* placeable) {
        placeable->SetWorldPosition(Vector(call, 1, 1.0f));
    });
}

std::uint16_t SetLocalPositionXYZByObjectHash(zop::CHostCallContext* context) {
    return WithNamedPlaceable(context, [](const CSceneHostCall& call, IScenePlaceable* placeable) {
        placeable->SetLocalPosition(Vector(call, 1, 1.0f));
    });
}

std::uint16_t SetLocalRotationXYZ(zop::CHostCallContext* context) {
    return WithPlaceable(context, [](const CSceneHostCall& call, IScenePlaceable* placeable) {
        placeable->SetLocalRotation(Rotation(call, 2));
    });
}

std::uint16_t SetLocalRotationXYZByObjectHash(zop::CHostCallContext* context) {
    return WithNamedPlaceable(context, [](const CSceneHostCall& call, IScenePlaceable* placeable) {
        placeable->SetLocalRotation(Rotation(call, 1));
    });
}

std::uint16_t SetLocalScaleXYZByObjectHash(zop::CHostCallContext* context) {
    return WithNamedPlaceable(context, [](const CSceneHostCall& call, IScenePlaceable* placeable) {
        placeable->SetLocalScale(Vector(call, 1, 0.0f));
    });
}

std::uint16_t GetWorldPositionXYZ(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    return PushPosition(call, ArgumentPlaceable(call));
}

std::uint16_t GetWorldPositionXYZByObjectHash(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(0)), kPlaceableKindHash,
                                  E_KIND_TEST::KIND_OR_EXACTLY);
    return PushPosition(call, AsPlaceable(call, named.Get()));
}

std::uint16_t SetVisibilityFlags(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(2)));
    impl_qhgl::ISceneObjectServices* services = impl_qhgl::GetSceneObjectServices();
    impl_qhgl::IVisibilitySet* set = services != nullptr && named.Get() != nullptr
                                         ? services->FindVisibilitySet(call.Engine(), named.Get())
                                         : nullptr;
    if (set == nullptr) {
        return 0;
    }
    const std::uint32_t mask = static_cast<std::uint32_t>(call.Integer(3));
    for (std::uint32_t i = 0; i < 32; ++i) {
        set->SetMemberFlag(call.Engine(), i, (mask >> i) & 1u ? 1 : 0);
    }
    return 0;
}

} // namespace placeable::level
} // namespace wexo
