// The simple and the placeable impulse.
#include "engine/physics/physics_kinds/phys_impulse.h"

#include <cmath>
#include <new>

#include "engine/core/math/math.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_query.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/rigid/phys_entity.h"

namespace wexo::impl_qhgl {

namespace {

using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

constexpr float kShortestImpulse = 0.000011920929f;

S_QUATERNION Multiply(const S_QUATERNION& p, const S_QUATERNION& q) {
    S_QUATERNION out;
    qhgl::QuaternionMultiply(&out, &p, &q);
    return out;
}
S_QUATERNION Inverse(const S_QUATERNION& q) {
    S_QUATERNION out;
    qhgl::QuaternionInverse(&out, &q);
    return out;
}
S_VECTOR4 Rotate(const S_QUATERNION& q, const S_VECTOR4& v) {
    S_VECTOR4 out;
    qhgl::QuaternionRotateVector(&out, &q, &v);
    return out;
}
S_VECTOR4 DivideByScale(const S_VECTOR4& v, const S_VECTOR4& s) {
    return S_VECTOR4{v.x / s.x, v.y / s.y, v.z / s.z, v.w};
}

} // namespace

void CPhysSimpleImpulseObject::Apply(const IPhysActionTargets& targets, qhgl::u64, qhgl::u64) {
    for (u32 i = 0; i < targets.GetCount(); ++i) {
        qhgl::CPhysEntity* body = targets.GetBody(i);
        if (body != nullptr) {
            body->AddImpulseAtPosition(impulse, actionPoint);
        }
    }
}

bool CPhysPlaceableImpulseObject::AttachTo(qhgl::s32 id, const S_VECTOR4& scale,
                                           const S_QUATERNION& orientation, const S_VECTOR4& position) {
    if (!m_parent) {
        m_parent.reset(new (std::nothrow) S_IMPULSE_PARENT());
        if (!m_parent) {
            return false;
        }
        m_parent->attachKind = -1;
    }
    m_parent->id = id;
    m_parent->scale = scale;
    m_parent->orientation = orientation;
    m_parent->position = position;
    return true;
}

bool CPhysPlaceableImpulseObject::Detach() {
    m_parent.reset();
    return true;
}

void CPhysPlaceableImpulseObject::MoveBy(const S_VECTOR4& v) {
    S_VECTOR4 d = v;
    if (m_parent) {
        d = DivideByScale(Rotate(Inverse(m_parent->orientation), v), m_parent->scale);
    }
    localPosition.x += d.x;
    localPosition.y += d.y;
    localPosition.z += d.z;
}

void CPhysPlaceableImpulseObject::RotateBy(const S_QUATERNION& q) {
    S_QUATERNION turn = q;
    if (m_parent) {
        turn = Multiply(Multiply(Inverse(m_parent->orientation), q), m_parent->orientation);
    }
    const S_QUATERNION turned = Multiply(turn, localOrientation);
    qhgl::QuaternionNormalize(&localOrientation, &turned);
}

void CPhysPlaceableImpulseObject::SetWorldPosition(const S_VECTOR4& p) {
    if (m_parent) {
        const S_VECTOR4 offset = qhgl::Vector4Subtract(p, m_parent->position);
        localPosition = DivideByScale(Rotate(Inverse(m_parent->orientation), offset), m_parent->scale);
    } else {
        localPosition = p;
    }
    localPosition.w = 1.0f;
}

void CPhysPlaceableImpulseObject::SetWorldOrientation(const S_QUATERNION& q) {
    localOrientation = m_parent ? Multiply(Inverse(m_parent->orientation), q) : q;
}

S_VECTOR4 CPhysPlaceableImpulseObject::GetWorldPosition() const {
    S_VECTOR4 p = localPosition;
    if (m_parent) {
        const S_VECTOR4& s = m_parent->scale;
        const S_VECTOR4 scaled{p.x * s.x, p.y * s.y, p.z * s.z, 0.0f};
        p = qhgl::Vector4Add(m_parent->position, Rotate(m_parent->orientation, scaled));
    }
    p.w = 1.0f;
    return p;
}

S_QUATERNION CPhysPlaceableImpulseObject::GetWorldOrientation() const {
    return m_parent ? Multiply(m_parent->orientation, localOrientation) : localOrientation;
}

S_VECTOR4 CPhysPlaceableImpulseObject::GetScale() const {
    if (m_parent) {
        S_VECTOR4 s = m_parent->scale;
        s.w = 0.0f;
        return s;
    }
    return S_VECTOR4{1.0f, 1.0f, 1.0f, 0.0f};
}

void CPhysPlaceableImpulseObject::GetImpulse(S_VECTOR4* position, S_VECTOR4* impulse) const {
    *impulse = S_VECTOR4{};
    if ((impulseFlags & kImpulseArmed) != 0) {
        *impulse = Rotate(GetWorldOrientation(), S_VECTOR4{0.0f, 0.0f, impulseMagnitude, 0.0f});
    }
    *position = GetWorldPosition();
}

float CPhysPlaceableImpulseObject::ArrowLength() const {
    if (impulseMagnitude < kShortestImpulse) {
        return 0.0f;
    }
    if (visualTau >= kShortestImpulse) {
        return (1.0f - std::exp(-impulseMagnitude / visualTau)) * visualMaxScale;
    }
    return visualMaxScale;
}

bool CPhysPlaceableImpulseObject::DrawDebugArrow(IPhysArrowDrawer* drawer) const {
    const float length = ArrowLength();
    if (drawer == nullptr || length <= 0.0f || !drawer->HasFigureShader()) {
        return false;
    }
    const qhgl::S_QUATERNION q = GetWorldOrientation();
    const S_VECTOR4 p = GetWorldPosition();
    const S_VECTOR4 x = Rotate(q, S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f});
    const S_VECTOR4 y = Rotate(q, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f});
    const S_VECTOR4 z = Rotate(q, S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f});
    const auto along = [&](float t) { return S_VECTOR4{p.x + z.x * t, p.y + z.y * t, p.z + z.z * t, 1.0f}; };
    qhgl::S_ORIENTED_BOX cull{};
    cull.centre = along(0.5f * length);
    cull.axis[0] = x;
    cull.axis[1] = y;
    cull.axis[2] = z;
    cull.halfExtents = S_VECTOR4{0.005f * length, 0.005f * length, 0.5f * length, 0.0f};
    if (!drawer->SubmitCullBox(cull)) {
        return false;
    }
    const S_VECTOR4 headBase = along(0.667f * length);
    drawer->DrawLine(S_VECTOR4{p.x, p.y, p.z, 1.0f}, headBase, kImpulseArrowColour, kImpulseArrowSortKey);
    // The unit shape's long axis (local Y) turned a quarter about X onto +Z, then into the world.
    qhgl::S_MATRIX head;
    head.r[0] = qhgl::Vector4Scale(x, 0.005f * length);
    head.r[1] = qhgl::Vector4Scale(z, 0.333f * length);
    head.r[2] = qhgl::Vector4Scale(y, -0.005f * length);
    head.r[3] = headBase;
    drawer->DrawFigure(head, kImpulseArrowColour, kImpulseArrowSortKey);
    return true;
}

bool ApplyPlaceableImpulse(CPhysSceneObject* scene, const CPhysPlaceableImpulseObject& impulse,
                           float rayLength) {
    if (scene == nullptr || scene->GetCollisionWorld() == nullptr) {
        return false;
    }
    S_VECTOR4 position;
    S_VECTOR4 j;
    impulse.GetImpulse(&position, &j);
    const float length = std::sqrt(j.x * j.x + j.y * j.y + j.z * j.z);
    if (length < kShortestImpulse) {
        return false;
    }
    qhgl::S_COLLISION_RAY_QUERY query;
    query.origin = position;
    query.direction = S_VECTOR4{j.x / length, j.y / length, j.z / length, 0.0f};
    query.maxDistance = rayLength;
    qhgl::CCollisionObject* hit = scene->GetCollisionWorld()->QueryRayNearest(&query);
    if (hit == nullptr || hit->m_ownerBody == nullptr) {
        return false;
    }
    static_cast<qhgl::CPhysEntity*>(hit->m_ownerBody)->AddImpulseAtPosition(j, query.hitPoint);
    return true;
}

} // namespace wexo::impl_qhgl
