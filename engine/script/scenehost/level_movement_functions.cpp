// Level host functions for character movement, following cameras and orientation.
#include "engine/script/scenehost/level_movement_functions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_query.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/script/scenehost/camera_functions.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"

namespace wexo::placeable::level {

namespace {

using impl_qhgl::ISceneCamera;
using impl_qhgl::ISceneCharacterController;
using impl_qhgl::IScenePlaceable;
using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;
using impl_qhgl::script::kCameraCategoryHash;
using impl_qhgl::script::kPlaceableKindHash;
using impl_qhgl::script::PassesKindTest;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

constexpr float kEpsilon = 0.000011920929f;
constexpr float kMaxRadiusRatio = 0.9999881f;
constexpr float kPitchLimit = 1.4137167f;
constexpr float kGroundRayLength = 100000.0f;
constexpr std::uint64_t kGroundRayMask = 0x80000000u;
constexpr std::uint32_t kMoveOptions = 5;
constexpr std::uint32_t kMoveAndJumpOptions = 7;
constexpr int kMaxReferenceHops = 8;
constexpr std::uint32_t kReferenceCameraKindHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Camera::Reference");

impl_qhgl::ISceneObjectServices* Services() {
    return impl_qhgl::GetSceneObjectServices();
}

IScenePlaceable* PlaceableAt(const CSceneHostCall& call, int k) {
    CObject* object = call.Object(k, kPlaceableKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    return object != nullptr && Services() != nullptr ? Services()->FindPlaceable(call.Engine(), object)
                                                      : nullptr;
}

bool IsWorldPQModel(const CSceneHostCall& call, CObject* object) {
    return PassesKindTest(object, call.Engine(), impl_qhgl::kModelWorldPQKindHash,
                          E_KIND_TEST::KIND_OR_EXACTLY);
}

S_VECTOR4 RotateVector(const S_QUATERNION& q, const S_VECTOR4& v) {
    S_VECTOR4 out{};
    qhgl::QuaternionRotateVector(&out, &q, &v);
    return out;
}

// (0, 0, 1) rotated by q, normalised.
S_VECTOR4 ForwardAxis(const S_QUATERNION& q) {
    S_VECTOR4 f = RotateVector(q, S_VECTOR4{0, 0, 1, 0});
    const float length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    if (length > 0.0f) {
        f = S_VECTOR4{f.x / length, f.y / length, f.z / length, 0.0f};
    }
    return f;
}

S_QUATERNION Euler(float x, float y, float z) {
    const S_VECTOR4 angles{x, y, z, 0.0f};
    S_QUATERNION q{};
    qhgl::QuaternionFromEulerXYZ(&q, &angles);
    return q;
}

S_QUATERNION Multiply(const S_QUATERNION& a, const S_QUATERNION& b) {
    S_QUATERNION out{};
    qhgl::QuaternionMultiply(&out, &a, &b);
    return out;
}

// The camera behind an object argument: "Reference" cameras are followed to what they stand for, at most
// eight hops; a loop, a reference to nothing or an object without contents ends with no camera.
struct S_CAMERA {
    ISceneCamera* camera = nullptr;
    IScenePlaceable* placeable = nullptr;
    explicit operator bool() const { return camera != nullptr && placeable != nullptr; }
};

S_CAMERA ResolveCamera(const CSceneHostCall& call, int k) {
    S_CAMERA result;
    impl_qhgl::ISceneObjectServices* services = Services();
    CObject* object = call.Object(k);
    if (services == nullptr || object == nullptr) {
        return result;
    }
    CObject* visited[kMaxReferenceHops] = {};
    for (int hop = 0; hop < kMaxReferenceHops; ++hop) {
        if (object->m_instance == nullptr) {
            return result;
        }
        if (!PassesKindTest(object, call.Engine(), kReferenceCameraKindHash, E_KIND_TEST::KIND_OR_EXACTLY)) {
            break;
        }
        visited[hop] = object;
        CObject* target = services->GetReferencedCamera(call.Engine(), object);
        if (target == nullptr || std::find(visited, visited + hop + 1, target) != visited + hop + 1) {
            return result;
        }
        object = target;
    }
    if (!PassesKindTest(object, call.Engine(), kCameraCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY)) {
        return result;
    }
    result.camera = services->FindCamera(call.Engine(), object);
    result.placeable = services->FindPlaceable(call.Engine(), object);
    return result;
}

// The controller's shape sized by the radius ratio, then the move; true with the position reached.
bool MoveController(ISceneCharacterController* controller, const S_VECTOR4& position,
                    const S_VECTOR4& displacement, float ratio, std::uint32_t options, S_VECTOR4* reached) {
    S_VECTOR4 shape{};
    if (controller->GetShapeParameters(&shape)) {
        const float m = std::clamp(ratio, kEpsilon, kMaxRadiusRatio);
        const float s = shape.x + shape.y;
        controller->SetShapeParameters(S_VECTOR4{s * m, (1.0f - m) * s, s * m, 0.0f});
    }
    return controller->Move(reached, position, displacement, options);
}

ISceneCharacterController* ControllerOf(const CSceneHostCall& call, IScenePlaceable* placeable) {
    return placeable != nullptr ? placeable->GetCharacterController(call.Engine()) : nullptr;
}

// Near and far clip as the follow functions set them, then the camera update.
void ApplyClipAndUpdate(const CSceneHostCall& call, ISceneCamera* camera, float nearClip, float farClip) {
    if (nearClip > 0.0f) {
        camera->SetNearClip(nearClip);
    }
    if (farClip > 0.0f) {
        camera->SetFarClip(farClip);
    }
    if (camera->GetFarClip() <= camera->GetNearClip()) {
        camera->SetFarClip(camera->GetNearClip() + kEpsilon);
    }
    camera->Update(call.Engine());
}

// The camera's horizontal look direction reversed, its length and its elevation.
struct S_ELEVATION {
    float fx, fz, length, angle;
};

S_ELEVATION Elevation(const S_QUATERNION& rotation) {
    const S_VECTOR4 f = ForwardAxis(rotation);
    S_ELEVATION e{-f.x, -f.z, 0.0f, 0.0f};
    e.length = std::sqrt(e.fx * e.fx + e.fz * e.fz);
    e.angle = std::atan2(-f.y, e.length);
    return e;
}

// The camera's offset from its target at elevation a and distance D, turned by the yaw.
S_VECTOR4 Offset(const S_ELEVATION& e, float a, float distance, const S_QUATERNION& yaw) {
    const float length = std::max(e.length, kEpsilon);
    const S_VECTOR4 o{e.fx * std::cos(a) * distance / length, std::sin(a) * distance,
                      e.fz * std::cos(a) * distance / length, 0.0f};
    return RotateVector(yaw, o);
}

void PlaceCamera(const S_CAMERA& c, const S_VECTOR4& target, const S_VECTOR4& offset, float distance,
                 const S_QUATERNION& rotation) {
    c.placeable->SetWorldPosition(
        S_VECTOR4{target.x + offset.x, target.y + offset.y, target.z + offset.z, 1.0f});
    c.camera->SetTargetDistance(distance);
    c.placeable->SetWorldRotation(rotation);
}

} // namespace

std::uint16_t MoveWithCharacterController(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const float dirX = call.Decimal(2);
    const float dirZ = call.Decimal(3);
    if (std::fabs(dirX) <= kEpsilon && std::fabs(dirZ) <= kEpsilon) {
        return 0;
    }
    IScenePlaceable* placeable = PlaceableAt(call, 0);
    if (placeable == nullptr) {
        return 0;
    }
    const float speed = call.Decimal(4);
    const S_VECTOR4 d{speed * dirX, 0.0f, speed * dirZ, 0.0f};
    ISceneCharacterController* controller = ControllerOf(call, placeable);
    if (controller == nullptr) {
        placeable->Translate(d);
        return 0;
    }
    S_VECTOR4 p{};
    placeable->GetWorldPosition(&p);
    S_VECTOR4 reached{};
    if (MoveController(controller, p, d, call.Decimal(5), kMoveOptions, &reached)) {
        placeable->SetWorldPosition(reached);
    }
    return 0;
}

std::uint16_t MoveAndJumpWithCharacterController(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const float v = call.Decimal(5);
    const float g = call.Decimal(6);
    IScenePlaceable* placeable = PlaceableAt(call, 0);
    if (placeable == nullptr) {
        return call.Push(v);
    }
    const float speed = call.Decimal(4);
    const S_VECTOR4 d{speed * call.Decimal(2), v, speed * call.Decimal(3), 0.0f};
    ISceneCharacterController* controller = ControllerOf(call, placeable);
    if (controller == nullptr) {
        placeable->Translate(d);
        return call.Push(v - g);
    }
    S_VECTOR4 p{};
    placeable->GetWorldPosition(&p);
    S_VECTOR4 reached{};
    if (!MoveController(controller, p, d, call.Decimal(7), kMoveAndJumpOptions, &reached)) {
        return call.Push(v);
    }
    placeable->SetWorldPosition(reached);
    // Less vertical movement than asked: landed or hit a ceiling.
    const bool blocked = std::fabs(v) - kEpsilon > std::fabs(reached.y - p.y);
    return call.Push(blocked ? 0.0f : v - g);
}

std::uint16_t ApplyHeightCollision(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    impl_qhgl::ISceneObjectServices* services = Services();
    CObject* object = call.Object(0);
    if (services == nullptr || object == nullptr || !IsWorldPQModel(call, object)) {
        return call.Push(false);
    }
    IScenePlaceable* placeable = services->FindPlaceable(call.Engine(), object);
    qhgl::CCollisionObject* collision = services->FindModelCollisionObject(call.Engine(), object);
    if (placeable == nullptr || collision == nullptr || collision->m_world == nullptr) {
        return call.Push(false);
    }
    S_VECTOR4 p{};
    placeable->GetWorldPosition(&p);
    S_VECTOR4 lo{}, hi{};
    if (placeable->GetWorldBounds(call.Engine(), &lo, &hi, 1, -1)) {
        p.y += (hi.y - lo.y) * 0.5f; // the ray starts half the object's height above it
    }
    // The controller's own shape must not stop the ray.
    ISceneCharacterController* controller = placeable->GetCharacterController(call.Engine());
    const std::uint64_t savedFilter = controller != nullptr ? controller->GetCollisionFilter() : 0;
    if (controller != nullptr) {
        controller->SetCollisionFilter(0xFFFFFFFFu);
    }
    qhgl::S_COLLISION_RAY_QUERY query;
    query.origin = p;
    query.direction = S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f};
    query.mask = kGroundRayMask;
    query.maxDistance = kGroundRayLength;
    qhgl::CCollisionObject* hit = collision->m_world->QueryRayNearest(&query);
    if (controller != nullptr) {
        controller->SetCollisionFilter(savedFilter);
    }
    if (hit == nullptr) {
        return call.Push(false);
    }
    placeable->SetWorldPosition(S_VECTOR4{query.hitPoint.x, query.hitPoint.y, query.hitPoint.z, 1.0f});
    return call.Push(true);
}

std::uint16_t ApplyHeightMap(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const auto hash = static_cast<std::uint32_t>(call.Integer(2));
    if (hash == 0 || Services() == nullptr) {
        return 0;
    }
    const CNamedSceneObject field(call, hash);
    impl_qhgl::ISceneHeightQuery* query =
        field.Get() != nullptr ? Services()->FindHeightQuery(call.Engine(), field.Get()) : nullptr;
    IScenePlaceable* placeable = PlaceableAt(call, 0);
    if (query == nullptr || placeable == nullptr) {
        return 0;
    }
    S_VECTOR4 p{};
    placeable->GetWorldPosition(&p);
    const S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    float height = 0.0f;
    if (query->QueryHeight(p, S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f}, scale, &height) ||
        query->QueryHeight(p, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}, scale, &height)) {
        p.y = height;
        placeable->SetWorldPosition(p);
    }
    return 0;
}

std::uint16_t FootRaycastToFloor(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    IScenePlaceable* floor = PlaceableAt(call, 4);
    if (floor == nullptr) {
        return call.Push(false);
    }
    S_VECTOR4 origin{};
    S_QUATERNION rotation = qhgl::QuaternionIdentity();
    floor->GetWorldPosition(&origin);
    floor->GetWorldRotation(&rotation);
    const S_VECTOR4 n = RotateVector(rotation, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f});
    if (n.y == 0.0f) {
        return call.Push(false);
    }
    const S_VECTOR4* foot = call.Vectors(2, 1);
    S_VECTOR4* out = foot != nullptr ? call.Vectors(0, 2) : nullptr;
    if (out == nullptr) {
        return call.Push(false);
    }
    const S_VECTOR4 f = *foot;
    const float y = (n.x * origin.x + n.y * origin.y + n.z * origin.z - n.x * f.x - n.z * f.z) / n.y;
    out[0] = S_VECTOR4{f.x, y, f.z, 0.0f};
    out[1] = n;
    return call.Push(true);
}

std::uint16_t FollowCamera(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = ResolveCamera(call, 0);
    CObject* targetObject = call.Object(2, kPlaceableKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    IScenePlaceable* target =
        c && targetObject != nullptr ? Services()->FindPlaceable(call.Engine(), targetObject) : nullptr;
    if (target == nullptr) {
        return 0;
    }
    S_VECTOR4 t{};
    qhgl::S_MATRIX attach{};
    if (IsWorldPQModel(call, targetObject) && target->GetAttachTransform(call.Integer(4), &attach)) {
        t = attach.r[3];
    } else {
        target->GetWorldPosition(&t);
    }
    const float distance = call.Decimal(5);
    const float height = std::min(call.Decimal(6), distance);
    const float upperMargin = call.Decimal(7);
    const float lowerMargin = call.Decimal(8);
    const float yawDelta = call.Decimal(9);
    const float pitchDelta = call.Decimal(10);

    S_QUATERNION r = qhgl::QuaternionIdentity();
    c.placeable->GetWorldRotation(&r);
    const S_ELEVATION e = Elevation(r);
    const float base = std::atan2(height, std::sqrt(distance * distance - height * height));
    float a = e.angle;
    float applied = 0.0f;
    if ((a <= base + upperMargin && pitchDelta > 0.0f) || (a >= base + lowerMargin && pitchDelta < 0.0f)) {
        a += pitchDelta;
        applied = pitchDelta;
    }
    const S_QUATERNION yaw = Euler(0.0f, yawDelta, 0.0f);
    const S_VECTOR4 o = Offset(e, a, distance, yaw);
    r = Multiply(yaw, Multiply(r, Euler(applied, 0.0f, 0.0f)));
    PlaceCamera(c, t, o, distance, r);
    ApplyClipAndUpdate(call, c.camera, call.Decimal(11), call.Decimal(12));
    return 0;
}

std::uint16_t FollowCamera2(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = ResolveCamera(call, 0);
    IScenePlaceable* target = c ? PlaceableAt(call, 2) : nullptr;
    if (target == nullptr) {
        return 0;
    }
    S_VECTOR4 t{};
    target->GetWorldPosition(&t);
    const float distance = call.Decimal(4);
    S_QUATERNION r = qhgl::QuaternionIdentity();
    c.placeable->GetWorldRotation(&r);
    const S_ELEVATION e = Elevation(r);
    const float a = std::clamp(e.angle + call.Decimal(7), 0.0f, kPitchLimit);
    const float applied = a - e.angle;
    const S_QUATERNION yaw = Euler(0.0f, call.Decimal(6), 0.0f);
    S_VECTOR4 o = Offset(e, a, distance, yaw);
    o.y += call.Decimal(5);
    r = Multiply(yaw, Multiply(r, Euler(applied, 0.0f, 0.0f)));
    PlaceCamera(c, t, o, distance, r);
    ApplyClipAndUpdate(call, c.camera, call.Decimal(8), call.Decimal(9));
    return 0;
}

std::uint16_t TargetFov(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const S_CAMERA c = ResolveCamera(call, 0);
    if (!c) {
        return 0;
    }
    const float target = call.Decimal(2);
    const float step = std::fabs(call.Decimal(3));
    const float current = c.camera->GetFieldOfView();
    float next = current;
    if (target > current) {
        next = std::min(current + step, target);
    } else if (target < current) {
        next = std::max(current - step, target);
    }
    if (next != current) {
        c.camera->SetFieldOfView(next);
        c.camera->Update(call.Engine());
    }
    return 0;
}

std::uint16_t OrientateToSpecifiedXZDirection(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const std::int32_t tag = call.Integer(10);
    bool over = false;
    bool complete = true;
    S_VECTOR4 d{0.0f, 0.0f, 0.0f, 0.0f};
    const auto results = [&]() {
        return static_cast<std::uint16_t>(call.Push(tag) + call.Push(over) + call.Push(complete) +
                                          call.Push(d.x) + call.Push(d.z));
    };
    const float inputX = call.Decimal(4);
    const float inputZ = call.Decimal(5);
    if (std::fabs(inputX) <= kEpsilon && std::fabs(inputZ) <= kEpsilon) {
        return results();
    }
    impl_qhgl::ISceneObjectServices* services = Services();
    CObject* object = call.Object(0, kPlaceableKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    CObject* cameraObject = call.Object(2, kCameraCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
    IScenePlaceable* placeable =
        services != nullptr && object != nullptr ? services->FindPlaceable(call.Engine(), object) : nullptr;
    ISceneCamera* camera = services != nullptr && cameraObject != nullptr
                               ? services->FindCamera(call.Engine(), cameraObject)
                               : nullptr;
    impl_qhgl::S_CAMERA_VIEW view{};
    if (placeable == nullptr || camera == nullptr || !camera->CopyToCamera(&view)) {
        return results();
    }
    // The stick direction carried from the view into the world by the camera-to-world rotation.
    const qhgl::S_MATRIX toWorld = qhgl::MatrixInverse(view.view);
    const float inputLength = std::sqrt(inputX * inputX + inputZ * inputZ);
    const S_VECTOR4 v{inputX / inputLength, 0.0f, inputZ / inputLength, 0.0f};
    const S_VECTOR4 w{v.x * toWorld.r[0].x + v.y * toWorld.r[1].x + v.z * toWorld.r[2].x,
                      v.x * toWorld.r[0].y + v.y * toWorld.r[1].y + v.z * toWorld.r[2].y,
                      v.x * toWorld.r[0].z + v.y * toWorld.r[1].z + v.z * toWorld.r[2].z, 0.0f};
    const float wy = std::fabs(w.y);
    d = wy >= 0.9999881f && wy <= 1.0000119f ? v : S_VECTOR4{w.x, 0.0f, w.z, 0.0f};
    const float dLength = std::sqrt(d.x * d.x + d.z * d.z);
    if (dLength > 0.0f) {
        d = S_VECTOR4{d.x / dLength, 0.0f, d.z / dLength, 0.0f};
    }
    if (call.Integer(8) != 0 && call.Integer(9) != 0 && IsWorldPQModel(call, object)) {
        return results();
    }
    S_QUATERNION rotation = qhgl::QuaternionIdentity();
    placeable->GetWorldRotation(&rotation);
    S_VECTOR4 h = ForwardAxis(rotation);
    h.y = 0.0f;
    const float hLength = std::sqrt(h.x * h.x + h.z * h.z);
    if (hLength <= kEpsilon) {
        return results();
    }
    h = S_VECTOR4{h.x / hLength, 0.0f, h.z / hLength, 0.0f};
    const float crossY = h.z * d.x - h.x * d.z;
    const float angle = std::acos(std::clamp(h.x * d.x + h.z * d.z, -1.0f, 1.0f));
    const float maxTurn = call.Decimal(6);
    if (std::fabs(angle) > kEpsilon) {
        complete = angle <= maxTurn;
        const float turn = std::min(angle, maxTurn);
        placeable->Rotate(Euler(0.0f, crossY >= 0.0f ? turn : -turn, 0.0f));
    }
    over = angle > call.Decimal(7);
    return results();
}

std::uint16_t OrientateXZToSpecifiedPositionXZ(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    IScenePlaceable* placeable = PlaceableAt(call, 0);
    if (placeable == nullptr) {
        return call.Push(false);
    }
    S_VECTOR4 p{};
    placeable->GetWorldPosition(&p);
    const S_VECTOR4 delta{call.Decimal(3) - p.x, 0.0f, call.Decimal(4) - p.z, 0.0f};
    const float distance = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    if (distance < kEpsilon) {
        return call.Push(true);
    }
    const S_VECTOR4 dir{delta.x / distance, 0.0f, delta.z / distance, 0.0f};
    const S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    S_QUATERNION q{};
    qhgl::QuaternionFromTwoVectors(&q, &forward, &dir);
    qhgl::QuaternionNormalize(&q, &q);
    placeable->SetWorldRotation(q);
    const float step = std::fabs(call.Decimal(2));
    const float move = std::min(step, distance);
    placeable->Translate(S_VECTOR4{dir.x * move, 0.0f, dir.z * move, 0.0f});
    return call.Push(step >= distance);
}

} // namespace wexo::placeable::level
