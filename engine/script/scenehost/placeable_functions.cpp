// The root placeable host functions.
#include "engine/script/scenehost/placeable_functions.h"

#include <cmath>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/framework/fcurve.h"
#include "engine/script/host/object_arguments.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "engine/script/tasknodes/task_node.h"

namespace wexo::placeable {

namespace {

using impl_qhgl::IModelJoints;
using impl_qhgl::IScenePlaceable;
using impl_qhgl::S_JOINT_TRANSFORM;
using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;
using impl_qhgl::script::kCameraCategoryHash;
using impl_qhgl::script::kListCategoryHash;
using impl_qhgl::script::kPlaceableKindHash;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

constexpr std::uint32_t kLightKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Light");
constexpr std::uint32_t kFCurveKindHash = TypeHash("TypeInfo::Object::Animation::Data::FCurve");
constexpr float kDegreesToRadians = 0.0174532925222f;

impl_qhgl::ISceneObjectServices* Services() {
    return impl_qhgl::GetSceneObjectServices();
}

IScenePlaceable* AsPlaceable(const CSceneHostCall& call, CObject* object) {
    impl_qhgl::ISceneObjectServices* services = Services();
    return services != nullptr && object != nullptr ? services->FindPlaceable(call.Engine(), object)
                                                    : nullptr;
}

CObject* PlaceableObject(const CSceneHostCall& call, int k) {
    return call.Object(k, kPlaceableKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
}

IModelJoints* ModelJoints(const CSceneHostCall& call, CObject* object) {
    impl_qhgl::ISceneObjectServices* services = Services();
    return services != nullptr && object != nullptr ? services->FindModelJoints(call.Engine(), object)
                                                    : nullptr;
}

S_VECTOR4 WithW(const S_VECTOR4& v, float w) {
    return S_VECTOR4{v.x, v.y, v.z, w};
}

S_JOINT_TRANSFORM WorldTransform(IScenePlaceable* placeable) {
    S_JOINT_TRANSFORM t;
    placeable->GetWorldScale(&t.scale);
    placeable->GetWorldRotation(&t.rotation);
    placeable->GetWorldPosition(&t.translation);
    return t;
}

// Writes the three vectors in SQT form, or with the rotation as Euler angles (SRT form).
void WriteTransform(S_VECTOR4* out, const S_JOINT_TRANSFORM& t, bool eulerRotation) {
    out[0] = WithW(t.scale, 0.0f);
    if (eulerRotation) {
        qhgl::S_MATRIX rotation{};
        qhgl::MatrixFromQuaternion(&rotation, &t.rotation);
        S_VECTOR4 angles{};
        qhgl::MatrixToEulerAngles(&angles, &rotation);
        out[1] = angles;
    } else {
        out[1] = t.rotation;
    }
    out[2] = WithW(t.translation, 1.0f);
}

// The world or joint transform the Ex readers report for joint j.
S_JOINT_TRANSFORM ReadWorldOrJoint(const CSceneHostCall& call, CObject* object, IScenePlaceable* placeable,
                                   std::int32_t joint) {
    S_JOINT_TRANSFORM t = WorldTransform(placeable);
    if (joint < 0) {
        return t;
    }
    if (IModelJoints* joints = ModelJoints(call, object)) {
        if (joints->IsValidJoint(joint)) {
            joints->GetJointWorldTransform(joint, &t);
        }
        return t;
    }
    if (impl_qhgl::script::PassesKindTest(object, call.Engine(), kCameraCategoryHash,
                                          E_KIND_TEST::KIND_OR_EXACTLY)) {
        S_QUATERNION view{};
        if (Services()->GetCameraViewRotation(call.Engine(), object, &view)) {
            t.rotation = view;
        }
    }
    return t;
}

void SetWorldFromVectors(IScenePlaceable* placeable, const S_VECTOR4* v) {
    placeable->SetWorldScale(WithW(v[0], 0.0f));
    placeable->SetWorldRotation(v[1]);
    placeable->SetWorldPosition(WithW(v[2], 1.0f));
}

// Joint j of a model takes a world transform: directly for a root, through its parent's world otherwise.
void SetJointWorld(IModelJoints* joints, std::int32_t joint, const S_VECTOR4* v) {
    S_JOINT_TRANSFORM given;
    given.scale = v[0];
    given.rotation = v[1];
    given.translation = v[2];
    const std::int32_t parent = joints->GetJointParent(joint);
    if (parent < 0) {
        joints->SetJointLocal(joint, given);
        return;
    }
    S_JOINT_TRANSFORM parentWorld;
    joints->GetJointWorldTransform(parent, &parentWorld);
    qhgl::S_MATRIX parentMatrix{};
    qhgl::MatrixFromQuaternionTranslation(&parentMatrix, &parentWorld.rotation, &parentWorld.translation);
    qhgl::S_MATRIX parentInverse{};
    qhgl::MatrixInverseRigid(&parentInverse, &parentMatrix);
    S_QUATERNION rotation{};
    qhgl::QuaternionNormalize(&rotation, &given.rotation);
    const S_VECTOR4 translation = WithW(given.translation, 1.0f);
    qhgl::S_MATRIX world{};
    qhgl::MatrixFromQuaternionTranslation(&world, &rotation, &translation);
    const qhgl::S_MATRIX local = qhgl::MatrixMultiply(world, &parentInverse);
    S_JOINT_TRANSFORM result;
    const S_VECTOR4& s = parentWorld.scale;
    result.scale = S_VECTOR4{given.scale.x / s.x, given.scale.y / s.y, given.scale.z / s.z, 0.0f};
    qhgl::QuaternionFromMatrix(&result.rotation, &local);
    qhgl::QuaternionNormalize(&result.rotation, &result.rotation);
    result.translation = S_VECTOR4{local.r[3].x / s.x, local.r[3].y / s.y, local.r[3].z / s.z, 1.0f};
    joints->SetJointLocal(joint, result);
}

// The value of the curve object named by `hash` at `frame`; 0 for a missing or unbuilt curve.
float CurveValue(const CSceneHostCall& call, std::uint32_t hash, float frame) {
    CEngine* engine = call.Engine();
    if (engine == nullptr || hash == 0) {
        return 0.0f;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(nullptr, hash);
    if (reference == nullptr) {
        return 0.0f;
    }
    const CObject* curve = CObjectReference::Get(reference);
    float value = 0.0f;
    if (curve != nullptr && curve->m_instance != nullptr &&
        IsKindOrExactly(curve->m_typeInfo, engine, kFCurveKindHash)) {
        value = static_cast<float>(
            EvaluateFCurveObject(static_cast<const S_FCURVE_BLOCK*>(curve->m_instance), frame));
    }
    CObjectReference::Release(reference, nullptr, engine);
    return value;
}

enum class E_CHANNEL { TRANSLATION, SCALE, ROTATION };

std::uint16_t SetChannelWithFCurve(zop::CHostCallContext* context, E_CHANNEL channel) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    IScenePlaceable* placeable = AsPlaceable(call, call.Object(0));
    if (placeable == nullptr) {
        return 0;
    }
    const std::int32_t joint = call.Integer(2);
    // The frame is the call's one decimal: after the three curve hashes (and, for translation, one more
    // integer the signature carries).
    const int frameSlot = channel == E_CHANNEL::TRANSLATION ? 7 : 6;
    const float frame = call.Decimal(frameSlot);
    float values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = CurveValue(call, static_cast<std::uint32_t>(call.Integer(3 + i)), frame);
    }
    S_JOINT_TRANSFORM t;
    S_QUATERNION rotation = qhgl::QuaternionIdentity();
    if (channel == E_CHANNEL::ROTATION) {
        const bool flip = call.Boolean(7);
        const float a = values[0] * kDegreesToRadians;
        const float b = values[1] * kDegreesToRadians;
        const float c = values[2] * kDegreesToRadians;
        qhgl::S_MATRIX m = qhgl::MatrixIdentity();
        m.r[0] = S_VECTOR4{std::cos(c), std::sin(c), 0.0f, 0.0f};
        m.r[1] = S_VECTOR4{-std::sin(c), std::cos(c), 0.0f, 0.0f};
        qhgl::MatrixRotateXLocal(&m, &m, flip ? b : -b);
        qhgl::MatrixRotateYLocal(&m, &m, flip ? a - 3.1415927f : a);
        qhgl::QuaternionFromMatrix(&rotation, &m);
        qhgl::QuaternionNormalize(&rotation, &rotation);
    }
    if (!placeable->GetJointLocalTransform(joint, &t)) {
        return 0;
    }
    switch (channel) {
    case E_CHANNEL::TRANSLATION:
        t.translation = S_VECTOR4{values[0], values[1], values[2], t.translation.w};
        break;
    case E_CHANNEL::SCALE:
        t.scale = S_VECTOR4{values[0], values[1], values[2], t.scale.w};
        break;
    case E_CHANNEL::ROTATION:
        t.rotation = rotation;
        break;
    }
    placeable->SetJointLocalTransform(t, joint);
    return 0;
}

// Attaches the placeables of the object array at slot 0 whose indexes `take` accepts.
template <typename Take>
void AttachElements(const CSceneHostCall& call, const S_VECTOR4* transform, std::int32_t index,
                    std::int32_t kind, bool flag, Take take) {
    S_SCRIPT_ARRAY* array = base::internal::ResolveObjectArray(call.Context(), call.Integer(0));
    const std::uint32_t count = array != nullptr ? base::internal::GetArrayCount(array) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!take(static_cast<std::int32_t>(i))) {
            continue;
        }
        CObject* element = base::internal::GetArrayEntry(array, i);
        if (!impl_qhgl::script::PassesKindTest(element, call.Engine(), kPlaceableKindHash,
                                               E_KIND_TEST::KIND_OR_EXACTLY)) {
            continue;
        }
        if (IScenePlaceable* placeable = AsPlaceable(call, element)) {
            placeable->SetSecondaryAttach(call.Engine(), kind, index, transform, flag);
        }
    }
}

template <typename Body>
std::uint16_t WithPlaceable(zop::CHostCallContext* context, int objectSlot, Body body) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* object = PlaceableObject(call, objectSlot);
    if (IScenePlaceable* placeable = AsPlaceable(call, object)) {
        body(call, object, placeable);
    }
    return 0;
}

} // namespace

std::uint16_t AddWorldPosition(zop::CHostCallContext* context) {
    return WithPlaceable(context, 0, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        placeable->Translate(S_VECTOR4{call.Decimal(2), call.Decimal(3), call.Decimal(4), 0.0f});
    });
}

std::uint16_t SetWorldPosition(zop::CHostCallContext* context) {
    return WithPlaceable(context, 0, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        placeable->SetWorldPosition(S_VECTOR4{call.Decimal(2), call.Decimal(3), call.Decimal(4), 1.0f});
    });
}

std::uint16_t SetWorldQuaternion(zop::CHostCallContext* context) {
    return WithPlaceable(context, 0, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        placeable->SetWorldRotation(
            S_QUATERNION{call.Decimal(2), call.Decimal(3), call.Decimal(4), call.Decimal(5)});
    });
}

std::uint16_t SetWorldQuaternionByVector(zop::CHostCallContext* context) {
    return WithPlaceable(context, 0, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        if (const S_VECTOR4* v = call.Vectors(2, 1)) {
            placeable->SetWorldRotation(*v);
        }
    });
}

std::uint16_t SetWorldSQTFromVector4x3(zop::CHostCallContext* context) {
    return WithPlaceable(context, 0, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        if (const S_VECTOR4* v = call.Vectors(2, 3)) {
            SetWorldFromVectors(placeable, v);
        }
    });
}

std::uint16_t SetWorldSQTFromVector4x3Ex(zop::CHostCallContext* context) {
    return WithPlaceable(context, 0, [](CSceneHostCall& call, CObject* object, IScenePlaceable* placeable) {
        const S_VECTOR4* v = call.Vectors(2, 3);
        if (v == nullptr) {
            return;
        }
        const std::int32_t joint = call.Integer(4);
        if (joint < 0) {
            SetWorldFromVectors(placeable, v);
            return;
        }
        IModelJoints* joints = ModelJoints(call, object);
        if (joints != nullptr && joints->IsValidJoint(joint)) {
            SetJointWorld(joints, joint, v);
        }
    });
}

std::uint16_t SetLocalSQTFromVector4x3(zop::CHostCallContext* context) {
    return WithPlaceable(context, 0, [](CSceneHostCall& call, CObject* object, IScenePlaceable* placeable) {
        const S_VECTOR4* v = call.Vectors(2, 3);
        if (v == nullptr) {
            return;
        }
        const std::int32_t joint = call.Integer(4);
        if (joint < 0) {
            placeable->SetLocalScale(WithW(v[0], 0.0f));
            placeable->SetLocalRotation(v[1]);
            placeable->SetLocalPosition(WithW(v[2], 1.0f));
            return;
        }
        IModelJoints* joints = ModelJoints(call, object);
        if (joints != nullptr && joints->IsValidJoint(joint)) {
            S_JOINT_TRANSFORM local;
            local.scale = v[0];
            local.rotation = v[1];
            local.translation = v[2];
            joints->SetJointLocal(joint, local);
        }
    });
}

std::uint16_t GetWorldSQTToVector4x3(zop::CHostCallContext* context) {
    return WithPlaceable(context, 2, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        if (S_VECTOR4* out = call.Vectors(0, 3)) {
            WriteTransform(out, WorldTransform(placeable), false);
        }
    });
}

std::uint16_t GetWorldSQTToVector4x3Ex(zop::CHostCallContext* context) {
    return WithPlaceable(context, 2, [](CSceneHostCall& call, CObject* object, IScenePlaceable* placeable) {
        if (S_VECTOR4* out = call.Vectors(0, 3)) {
            WriteTransform(out, ReadWorldOrJoint(call, object, placeable, call.Integer(4)), false);
        }
    });
}

std::uint16_t GetWorldSRTToVector4x3Ex(zop::CHostCallContext* context) {
    return WithPlaceable(context, 2, [](CSceneHostCall& call, CObject* object, IScenePlaceable* placeable) {
        if (S_VECTOR4* out = call.Vectors(0, 3)) {
            WriteTransform(out, ReadWorldOrJoint(call, object, placeable, call.Integer(4)), true);
        }
    });
}

std::uint16_t GetLocalSQTToVector4x3(zop::CHostCallContext* context) {
    return WithPlaceable(context, 2, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        if (S_VECTOR4* out = call.Vectors(0, 3)) {
            S_JOINT_TRANSFORM t; // the identity unless the joint is known
            placeable->GetJointLocalTransform(call.Integer(4), &t);
            WriteTransform(out, t, false);
        }
    });
}

std::uint16_t GetLocalSRTToVector4x3(zop::CHostCallContext* context) {
    return WithPlaceable(context, 2, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        if (S_VECTOR4* out = call.Vectors(0, 3)) {
            S_JOINT_TRANSFORM t;
            placeable->GetJointLocalTransform(call.Integer(4), &t);
            WriteTransform(out, t, true);
        }
    });
}

std::uint16_t GetBoneBindPose(zop::CHostCallContext* context) {
    return WithPlaceable(context, 2, [](CSceneHostCall& call, CObject* object, IScenePlaceable* placeable) {
        const std::int32_t joint = call.Integer(4);
        S_VECTOR4* out = joint >= 0 ? call.Vectors(0, 3) : nullptr;
        if (out == nullptr) {
            return;
        }
        S_JOINT_TRANSFORM t = WorldTransform(placeable);
        IModelJoints* joints = ModelJoints(call, object);
        if (joints != nullptr && joints->IsValidJoint(joint)) {
            joints->GetJointBindPoseWorldTransform(joint, &t);
        }
        WriteTransform(out, t, false);
    });
}

std::uint16_t CalcDirectionAndUp(zop::CHostCallContext* context) {
    return WithPlaceable(context, 2, [](CSceneHostCall& call, CObject*, IScenePlaceable* placeable) {
        S_VECTOR4* out = call.Vectors(0, 2);
        if (out == nullptr) {
            return;
        }
        S_QUATERNION q = qhgl::QuaternionIdentity();
        placeable->GetWorldRotation(&q);
        const S_VECTOR4 z{0.0f, 0.0f, 1.0f, 0.0f}, y{0.0f, 1.0f, 0.0f, 0.0f};
        S_VECTOR4 forward{}, up{};
        qhgl::QuaternionRotateVector(&forward, &q, &z);
        qhgl::QuaternionRotateVector(&up, &q, &y);
        out[0] = WithW(qhgl::Vector3Normalize(forward), q.w);
        out[1] = WithW(qhgl::Vector3Normalize(up), q.w);
    });
}

std::uint16_t SetLocalTranslationWithFCurve(zop::CHostCallContext* context) {
    return SetChannelWithFCurve(context, E_CHANNEL::TRANSLATION);
}

std::uint16_t SetLocalScaleWithFCurve(zop::CHostCallContext* context) {
    return SetChannelWithFCurve(context, E_CHANNEL::SCALE);
}

std::uint16_t SetLocalRotationWithFCurve(zop::CHostCallContext* context) {
    return SetChannelWithFCurve(context, E_CHANNEL::ROTATION);
}

std::uint16_t Attach(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_VECTOR4* transform = call.Vectors(2, 3);
    if (transform == nullptr) {
        return 0;
    }
    const std::int32_t start = call.Integer(1);
    AttachElements(call, transform, call.Integer(4), call.Integer(5), call.Boolean(6),
                   [start](std::int32_t i) { return start < 0 || i == start; });
    return 0;
}

std::uint16_t AttachAll(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_VECTOR4* transform = call.Vectors(3, 3);
    if (transform == nullptr) {
        return 0;
    }
    const std::int32_t first = call.Integer(1);
    const std::int32_t last = call.Integer(2);
    AttachElements(call, transform, call.Integer(5), call.Integer(6), call.Boolean(7),
                   [first, last](std::int32_t i) { return !(first <= i && i <= last); });
    return 0;
}

std::uint16_t IsHitRay(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    IScenePlaceable* placeable = AsPlaceable(call, PlaceableObject(call, 4));
    S_VECTOR4* hitOut = placeable != nullptr ? call.Vectors(0, 1) : nullptr;
    const S_VECTOR4* ray = hitOut != nullptr ? call.Vectors(2, 2) : nullptr;
    bool hit = false;
    if (ray != nullptr) {
        S_VECTOR4 point{};
        hit = placeable->HitRay(call.Engine(), &point, ray, 0, S_VECTOR4{1.0f, 1.0f, 1.0f, 0.0f});
        if (hit) {
            *hitOut = point;
        }
    }
    // A call whose arrays did not resolve was failed by the reader; its result is still the neutral false.
    return call.Push(hit);
}

std::uint16_t NotifyTransformChangedToOctree(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* object = PlaceableObject(call, 0);
    if (object != nullptr && Services() != nullptr) {
        Services()->NotifyTransformChanged(call.Engine(), object);
    }
    return 0;
}

std::uint16_t NotifyChangedToOctreeByObjectHash(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(0)), kPlaceableKindHash,
                                  E_KIND_TEST::KIND_OR_EXACTLY);
    if (named.Get() != nullptr && Services() != nullptr) {
        Services()->NotifyTransformChanged(call.Engine(), named.Get());
    }
    return 0;
}

std::uint16_t UpdateBehavior(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CEngine* engine = call.Engine();
    S_SCRIPT_ARRAY* array = base::internal::ResolveObjectArray(call.Context(), call.Integer(0));
    const std::int64_t arrayCount = array != nullptr ? base::internal::GetArrayCount(array) : 0;
    const std::int64_t start = call.Integer(1);
    std::int64_t count = call.Integer(2);
    if (count == 0) {
        count = arrayCount - start;
    }
    if (array == nullptr || start < 0 || count < 0 || start + count > arrayCount) {
        return 0;
    }
    // Categories have no objects of their own, so "is or derives from" answers as "derives from" would.
    // The camera may be an empty element; a present one must be a camera.
    S_SCRIPT_ARRAY* cameraArray = base::internal::ResolveObjectArray(call.Context(), call.Integer(3));
    const std::uint32_t cameraIndex = static_cast<std::uint32_t>(call.Integer(4));
    CObject* camera = cameraArray != nullptr && cameraIndex < base::internal::GetArrayCount(cameraArray)
                          ? base::internal::GetArrayEntry(cameraArray, cameraIndex)
                          : nullptr;
    if (camera != nullptr && !impl_qhgl::script::PassesKindTest(camera, engine, kCameraCategoryHash,
                                                                E_KIND_TEST::KIND_OR_EXACTLY)) {
        return 0;
    }
    const std::int32_t lightCount = call.Integer(7);
    std::vector<CObject*> lights;
    if (lightCount > 0) {
        const std::int32_t lightStart = call.Integer(6);
        for (std::int32_t i = 0; i < lightCount; ++i) {
            CObject* light = base::internal::ResolveObject(call.Context(), call.Integer(5), lightStart + i);
            if (!impl_qhgl::script::PassesKindTest(light, engine, kLightKindHash,
                                                   E_KIND_TEST::KIND_OR_EXACTLY)) {
                return 0;
            }
            lights.push_back(light);
        }
    }
    CObject* list = base::internal::ResolveObject(call.Context(), call.Integer(8), call.Integer(9));
    if (list != nullptr &&
        !impl_qhgl::script::PassesKindTest(list, engine, kListCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY)) {
        return 0;
    }
    std::vector<IScenePlaceable*> placeables;
    for (std::int64_t i = start; i < start + count; ++i) {
        CObject* element = base::internal::GetArrayEntry(array, static_cast<std::uint32_t>(i));
        IScenePlaceable* placeable = impl_qhgl::script::PassesKindTest(element, engine, kPlaceableKindHash,
                                                                       E_KIND_TEST::KIND_OR_EXACTLY)
                                         ? AsPlaceable(call, element)
                                         : nullptr;
        if (placeable == nullptr) {
            return 0; // one missing placeable updates none
        }
        placeables.push_back(placeable);
    }
    const float time = static_cast<float>(call.Integer(10)) / 60.0f;
    for (std::size_t i = 0; i < placeables.size(); ++i) {
        CObject* element = base::internal::GetArrayEntry(
            array, static_cast<std::uint32_t>(start + static_cast<std::int64_t>(i)));
        placeables[i]->UpdateBehavior(engine, element, camera, lightCount > 0 ? lights.data() : nullptr,
                                      lightCount > 0 ? static_cast<std::uint32_t>(lightCount) : 0, list, time,
                                      call.Boolean(11), call.Boolean(12));
    }
    return 0;
}

} // namespace wexo::placeable
