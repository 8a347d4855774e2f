// The camera host functions.
#include "engine/script/scenehost/camera_functions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/framework/list_container.h"
#include "engine/script/host/object_arguments.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "engine/script/tasknodes/task_node.h"

namespace wexo::placeable::camera {

namespace {

using impl_qhgl::ISceneCamera;
using impl_qhgl::IScenePlaceable;
using impl_qhgl::S_CAMERA_VIEW;
using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;
using impl_qhgl::script::kCameraCategoryHash;
using impl_qhgl::script::kListCategoryHash;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

constexpr float kEpsilon = 0.000011920929f;
constexpr float kFitThreshold = 0.0011920929f;

impl_qhgl::ISceneObjectServices* Services() {
    return impl_qhgl::GetSceneObjectServices();
}

// The camera argument at slot k: its object, camera contents and placeable.
struct S_CAMERA {
    CObject* object = nullptr;
    ISceneCamera* camera = nullptr;
    IScenePlaceable* placeable = nullptr;
    explicit operator bool() const { return camera != nullptr && placeable != nullptr; }
};

S_CAMERA CameraArgument(const CSceneHostCall& call, int k, std::uint32_t kind = kCameraCategoryHash) {
    S_CAMERA c;
    impl_qhgl::ISceneObjectServices* services = Services();
    c.object = call.Object(k, kind, E_KIND_TEST::KIND_OR_EXACTLY);
    if (services != nullptr && c.object != nullptr) {
        c.camera = services->FindCamera(call.Engine(), c.object);
        c.placeable = services->FindPlaceable(call.Engine(), c.object);
    }
    return c;
}

S_VECTOR4 Rotate(const S_QUATERNION& q, const S_VECTOR4& v) {
    S_VECTOR4 out{};
    qhgl::QuaternionRotateVector(&out, &q, &v);
    return out;
}

S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// The stage object's bounds as FitStageObject takes them; false when it has none.
bool StageBounds(CEngine* engine, IScenePlaceable* stage, S_VECTOR4* lo, S_VECTOR4* hi) {
    if (!stage->GetWorldBounds(engine, lo, hi, 1, -1) && !stage->GetWorldBounds(engine, lo, hi, -1, -1)) {
        return false;
    }
    if (lo->x != hi->x || lo->y != hi->y || lo->z != hi->z) {
        return true;
    }
    // A single point: the object's own box through its own transform.
    qhgl::S_MATRIX m{};
    S_VECTOR4 localMin{}, localMax{};
    if (!stage->GetAttachTransform(1, &m) || !stage->GetLocalBounds(&localMin, &localMax)) {
        return false;
    }
    *lo = S_VECTOR4{FLT_MAX, FLT_MAX, FLT_MAX, 0};
    *hi = S_VECTOR4{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0};
    for (int i = 0; i < 8; ++i) {
        const S_VECTOR4 corner{(i & 1) ? localMax.x : localMin.x, (i & 2) ? localMax.y : localMin.y,
                               (i & 4) ? localMax.z : localMin.z, 1.0f};
        const S_VECTOR4 w = qhgl::Vector4Transform(corner, &m);
        *lo = S_VECTOR4{std::min(lo->x, w.x), std::min(lo->y, w.y), std::min(lo->z, w.z), 0};
        *hi = S_VECTOR4{std::max(hi->x, w.x), std::max(hi->y, w.y), std::max(hi->z, w.z), 0};
    }
    return true;
}

std::uint16_t ApplyMotionCommon(zop::CHostCallContext* context, bool extended) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = CameraArgument(call, 0);
    const CNamedSceneObject motion(call, static_cast<std::uint32_t>(call.Integer(2)));
    if (!c || motion.Get() == nullptr) {
        return 0;
    }
    const std::int32_t divisor = call.Integer(3);
    const double position = static_cast<double>(call.Integer(4)) / static_cast<double>(divisor);
    const std::int32_t flags = extended && call.Has(5) ? call.Integer(5) : 0;
    // Bit 0 keeps the camera's field of view through the motion.
    const float fieldOfView = c.camera->GetFieldOfView();
    c.camera->ApplyMotion(call.Engine(), motion.Get(), static_cast<float>(position));
    if ((flags & 1) != 0) {
        c.camera->SetFieldOfView(fieldOfView);
    }
    return 0;
}

} // namespace

std::uint16_t FitStageObject(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CEngine* engine = call.Engine();
    const S_CAMERA c = CameraArgument(call, 0);
    CObject* listObject = call.Object(2, kListCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
    const CNamedSceneObject stageObject(call, static_cast<std::uint32_t>(call.Integer(4)),
                                        impl_qhgl::kModelWorldPQKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    CListContainer* list = GetListContents(listObject);
    IScenePlaceable* stage =
        stageObject.Get() != nullptr ? Services()->FindPlaceable(engine, stageObject.Get()) : nullptr;
    if (!c || stage == nullptr || list == nullptr || !list->AddOne(stageObject.Get())) {
        return 0;
    }
    S_QUATERNION r = qhgl::QuaternionIdentity();
    stage->GetWorldRotation(&r);
    const float fieldOfView = c.camera->GetFieldOfView();
    float farClip = c.camera->GetFarClip();
    S_VECTOR4 lo{}, hi{};
    if (!StageBounds(engine, stage, &lo, &hi)) {
        return 0;
    }
    const S_VECTOR4 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f};
    const float radius = qhgl::Vector3Length(Sub(hi, centre));
    S_VECTOR4 direction{};
    qhgl::DirectionFromYawPitchDegrees(&direction, call.Decimal(6), call.Decimal(5));
    const S_VECTOR4 view = Rotate(r, direction);
    const S_VECTOR4 up = qhgl::Vector3Normalize(Rotate(r, S_VECTOR4{0, 1, 0, 0}));
    const float t = radius / std::tan(fieldOfView * 0.5f);
    const float distance = std::sqrt(t * t - radius * radius);
    S_VECTOR4 offset{view.x * distance, view.y * distance, view.z * distance, 0.0f};
    const float zoom = call.Decimal(7);
    if (std::fabs(zoom) > kEpsilon && zoom > 0.0f) {
        offset = S_VECTOR4{offset.x / zoom, offset.y / zoom, offset.z / zoom, 0.0f};
    }
    const S_VECTOR4 position{centre.x - offset.x, centre.y - offset.y, centre.z - offset.z, 1.0f};
    const float d = qhgl::Vector3Length(offset);
    const S_VECTOR4 forward = qhgl::Vector3Normalize(offset);
    const S_VECTOR4 scaled{forward.x * d, forward.y * d, forward.z * d, 0.0f};
    if (std::fabs(scaled.x) < kFitThreshold && std::fabs(scaled.y) < kFitThreshold &&
        std::fabs(scaled.z) < kFitThreshold) {
        return 0;
    }
    qhgl::S_MATRIX frame{};
    qhgl::MatrixFromDirectionAndUp(&frame, &forward, &up);
    S_QUATERNION rotation{};
    qhgl::QuaternionFromMatrix(&rotation, &frame);
    qhgl::QuaternionNormalize(&rotation, &rotation);
    if (farClip < d) {
        farClip = 2.0f * d;
    }
    c.placeable->SetWorldPosition(position);
    c.placeable->SetWorldRotation(rotation);
    c.camera->SetTargetDistance(d);
    c.camera->SetFieldOfView(fieldOfView);
    c.camera->SetFarClip(farClip);
    return 0;
}

std::uint16_t Orbit(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = CameraArgument(call, 0);
    const S_VECTOR4* quaternion = c ? call.Vectors(2, 1) : nullptr;
    S_CAMERA_VIEW copy{};
    if (quaternion == nullptr || !c.camera->CopyToCamera(&copy)) {
        return 0;
    }
    const S_QUATERNION q = *quaternion;
    const float d = qhgl::Vector3Length(Sub(copy.at, copy.eye));
    S_VECTOR4 p{};
    S_QUATERNION rotation = qhgl::QuaternionIdentity();
    c.placeable->GetWorldPosition(&p);
    c.placeable->GetWorldRotation(&rotation);
    const S_VECTOR4 f = qhgl::Vector3Normalize(Rotate(rotation, S_VECTOR4{0, 0, 1, 0}));
    const S_VECTOR4 reach{f.x * d, f.y * d, f.z * d, 0.0f};
    const S_VECTOR4 pivot{p.x + reach.x, p.y + reach.y, p.z + reach.z, 1.0f};
    const S_VECTOR4 turned = Rotate(q, reach);
    c.placeable->Rotate(q);
    c.placeable->SetWorldPosition(
        S_VECTOR4{pivot.x - turned.x, pivot.y - turned.y, pivot.z - turned.z, 1.0f});
    return 0;
}

std::uint16_t CommitChanges(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = CameraArgument(call, 0);
    if (!c) {
        return 0;
    }
    const float sideways = call.Has(2) ? call.Decimal(2) : 0.0f;
    if (sideways != 0.0f) {
        c.camera->Update(call.Engine());
        S_CAMERA_VIEW copy{};
        if (c.camera->CopyToCamera(&copy)) {
            const qhgl::S_MATRIX toWorld = qhgl::MatrixInverse(copy.view);
            S_VECTOR4 local{};
            c.placeable->GetLocalPosition(&local);
            c.placeable->SetLocalPosition(S_VECTOR4{local.x + sideways * toWorld.r[0].x,
                                                    local.y + sideways * toWorld.r[0].y,
                                                    local.z + sideways * toWorld.r[0].z, 1.0f});
        }
    }
    c.camera->Update(call.Engine());
    return 0;
}

std::uint16_t CalcAt(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = CameraArgument(call, 2);
    S_VECTOR4* out = c ? call.Vectors(0, 1) : nullptr;
    S_CAMERA_VIEW copy{};
    if (out == nullptr || !c.camera->CopyToCamera(&copy)) {
        return call.Push(0.0f);
    }
    *out = copy.at;
    return call.Push(qhgl::Vector3Length(Sub(copy.at, copy.eye)));
}

std::uint16_t CalcAtWithFocalLength(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = CameraArgument(call, 2);
    S_VECTOR4* out = c ? call.Vectors(0, 1) : nullptr;
    S_CAMERA_VIEW copy{};
    if (out == nullptr || !c.camera->CopyToCamera(&copy)) {
        return 0;
    }
    const S_VECTOR4 d = Sub(copy.at, copy.eye);
    const float length = qhgl::Vector3Length(d);
    const float focal = call.Decimal(4);
    if (length <= kEpsilon) {
        out->x = copy.at.x;
        out->y = copy.at.y;
        out->z = copy.at.z;
    } else {
        out->x = copy.eye.x + d.x / length * focal;
        out->y = copy.eye.y + d.y / length * focal;
        out->z = copy.eye.z + d.z / length * focal;
    }
    return 0;
}

std::uint16_t ApplyCameraOffset(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = CameraArgument(call, 0);
    base::internal::S_PARAMETER position, rotation;
    if (!c || !base::internal::FindParameter(c.object, impl_qhgl::kCameraPositionOffsetHash, &position) ||
        !base::internal::FindParameter(c.object, impl_qhgl::kCameraRotationOffsetHash, &rotation) ||
        position.m_kind != E_PROPERTY_F32 || rotation.m_kind != E_PROPERTY_F32 || position.m_count < 3 ||
        rotation.m_count < 3) {
        return 0;
    }
    float p[3], r[3];
    std::memcpy(p, position.At(0), sizeof(p));
    std::memcpy(r, rotation.At(0), sizeof(r));
    if (p[0] != 0.0f || p[1] != 0.0f || p[2] != 0.0f) {
        c.placeable->Translate(S_VECTOR4{p[0], p[1], p[2], 0.0f});
    }
    if (r[0] != 0.0f || r[1] != 0.0f || r[2] != 0.0f) {
        const S_VECTOR4 angles{r[0] * 0.017453292f, r[1] * 0.017453292f, r[2] * 0.017453292f, 0.0f};
        S_QUATERNION q{};
        qhgl::QuaternionFromEulerXYZ(&q, &angles);
        c.placeable->Rotate(q);
    }
    return 0;
}

std::uint16_t ApplyMotion(zop::CHostCallContext* context) {
    return ApplyMotionCommon(context, false);
}

std::uint16_t ApplyMotionEx(zop::CHostCallContext* context) {
    return ApplyMotionCommon(context, true);
}

std::uint16_t GetTimeOfDay(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = CameraArgument(call, 0);
    float first = 0.0f, second = 0.0f;
    if (!c || !c.camera->GetTimeOfDay(&first, &second)) {
        first = second = 0.0f;
    }
    return static_cast<std::uint16_t>(call.Push(first) + call.Push(second));
}

std::uint16_t SetTimeOfDay(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        if (const S_CAMERA c = CameraArgument(call, 0)) {
            c.camera->SetTimeOfDay(call.Decimal(2), call.Decimal(3));
        }
    }
    return 0;
}

std::uint16_t Reset(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        if (const S_CAMERA c = CameraArgument(call, 0)) {
            c.camera->Reset();
        }
    }
    return 0;
}

std::uint16_t CopyLastCommitCamera(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        const S_CAMERA destination = CameraArgument(call, 0);
        const S_CAMERA source = CameraArgument(call, 2);
        if (destination && source) {
            destination.camera->CopyLastCommit(source.camera);
        }
    }
    return 0;
}

std::uint16_t CheckLocation(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    S_CAMERA c = CameraArgument(call, 0, impl_qhgl::kPerspectiveCameraKindHash);
    if (!c) {
        c = CameraArgument(call, 0, impl_qhgl::kOrthoCameraKindHash);
    }
    if (!c) {
        return 0;
    }
    const std::uint32_t flags = call.Has(2) ? static_cast<std::uint32_t>(call.Integer(2)) : 0u;
    const std::int32_t index = call.Has(3) ? call.Integer(3) : -1;
    c.camera->Update(call.Engine());
    c.camera->CheckLocation(call.Worker(), call.Engine(), flags & 0x17u, 0, index);
    return 0;
}

std::uint16_t SetForceHide(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch() || Services() == nullptr) {
        return 0;
    }
    for (int k = 0; k < call.ArgumentCount(); ++k) {
        const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(k)));
        if (named.Get() != nullptr) {
            Services()->ClearForceHide(call.Engine(), named.Get());
        }
    }
    return 0;
}

std::uint16_t SetVideoStreamset(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        const S_CAMERA c = CameraArgument(call, 0);
        const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(2)));
        if (c && named.Found() != nullptr) {
            c.camera->SetVideoStreamSet(call.Engine(), named.Found());
        }
    }
    return 0;
}

std::uint16_t DisableLowResolutionEffect(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        if (const S_CAMERA c = CameraArgument(call, 0)) {
            c.camera->DisableLowResolutionEffect();
        }
    }
    return 0;
}

std::uint16_t ShaderDeltaTimeScaler(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch() || Services() == nullptr ||
        call.Object(0, kCameraCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY) == nullptr) {
        return 0;
    }
    const CNamedSceneObject renderer(call, impl_qhgl::kRenderWorldNameHash);
    impl_qhgl::S_SHADER_CLOCK_VIEW* clock =
        renderer.Get() != nullptr ? Services()->FindShaderClock(call.Engine(), renderer.Get()) : nullptr;
    if (clock == nullptr) {
        return 0;
    }
    const float scale = std::max(call.Decimal(2), 0.0f);
    clock->delta *= scale;
    float time = clock->baseTime + clock->delta;
    while (time > 3600.0f) {
        time -= 3600.0f;
    }
    clock->time = time;
    return 0;
}

} // namespace wexo::placeable::camera
