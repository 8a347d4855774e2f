// The collision placeable: transform model, engine-object synchronisation, attachment and debug colour.
#include "engine/physics/collision_kinds/collision_placeable_object.h"

#include <new>

#include "engine/framework/engine.h"
#include "engine/physics/collision_kinds/internal/kind_math.h"

namespace wexo::impl_qhgl {

using namespace kmath;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

CSecondaryAttachment::CSecondaryAttachment(std::int32_t kind, std::int32_t index, const S_VECTOR4* sqt)
    : m_kind(kind), m_index(index), m_scale(sqt[0]), m_rotation(sqt[1]), m_translation(sqt[2]) {}

void StoreEngineGroupWords(qhgl::CCollisionObject* object, std::uint32_t groupId,
                           std::uint32_t ignoreGroupId) {
    object->Lock();
    object->m_groupBits = groupId;
    object->Unlock();
    object->Lock();
    object->m_ignoreMask = ignoreGroupId;
    object->Unlock();
}

CCollisionPlaceableObject::CCollisionPlaceableObject(CObject* pairBehavior, CObject* contactBehavior,
                                                     CObject* eventBehavior, std::uint32_t groupId,
                                                     std::uint32_t ignoreGroupId)
    : m_pairBehavior(pairBehavior), m_contactBehavior(contactBehavior), m_eventBehavior(eventBehavior),
      m_groupId(groupId), m_ignoreGroupId(ignoreGroupId) {}

bool CCollisionPlaceableObject::SetAttachment(CEngine* engine, std::int32_t kind, std::int32_t index,
                                              const S_VECTOR4* sqt) {
    if (kind != -1 || sqt == nullptr) {
        return false;
    }
    if (m_attachment != nullptr) {
        m_attachment->m_kind = -1;
        m_attachment->m_index = index;
        m_attachment->m_scale = sqt[0];
        m_attachment->m_rotation = sqt[1];
        m_attachment->m_translation = sqt[2];
    } else {
        void* block =
            engine->GetObjectAllocator()->AllocateAligned(sizeof(CSecondaryAttachment), 16, &kFrameworkTag);
        if (block == nullptr) {
            return false;
        }
        m_attachment = new (block) CSecondaryAttachment(-1, index, sqt);
    }
    SyncEngineObject(engine);
    return true;
}

void CCollisionPlaceableObject::FreeAttachment(CEngine* engine) {
    if (m_attachment != nullptr) {
        m_attachment->~CSecondaryAttachment();
        engine->GetObjectAllocator()->Free(m_attachment);
        m_attachment = nullptr;
    }
}

bool CCollisionPlaceableObject::ClearAttachment(CEngine* engine) {
    FreeAttachment(engine);
    SyncEngineObject(engine);
    return true;
}

S_VECTOR4 CCollisionPlaceableObject::GetWorldPosition() const {
    if (m_attachment == nullptr) {
        return WithW1(m_localPosition);
    }
    const S_VECTOR4 scaled = MultiplyKeepW(m_attachment->m_scale, m_localPosition);
    return WithW1(AddKeepW(Rotate(m_attachment->m_rotation, WithW0(scaled)), m_attachment->m_translation));
}

S_QUATERNION CCollisionPlaceableObject::GetWorldQuaternion() const {
    if (m_attachment == nullptr) {
        return m_localRotation;
    }
    return QNorm(QMul(m_attachment->m_rotation, m_localRotation));
}

S_VECTOR4 CCollisionPlaceableObject::GetWorldScale() const {
    if (m_attachment == nullptr) {
        return WithW0(m_localScale);
    }
    return WithW0(MultiplyKeepW(m_attachment->m_scale, m_localScale));
}

S_VECTOR4 CCollisionPlaceableObject::GetLocalPosition() const {
    return WithW1(m_localPosition);
}
S_VECTOR4 CCollisionPlaceableObject::GetLocalScale() const {
    return WithW0(m_localScale);
}

S_VECTOR4 CCollisionPlaceableObject::GetAttachmentTranslation() const {
    return m_attachment != nullptr ? WithW1(m_attachment->m_translation) : V(0, 0, 0, 1);
}
S_QUATERNION CCollisionPlaceableObject::GetAttachmentRotation() const {
    return m_attachment != nullptr ? m_attachment->m_rotation : S_QUATERNION{0, 0, 0, 1};
}
S_VECTOR4 CCollisionPlaceableObject::GetAttachmentScale() const {
    return m_attachment != nullptr ? WithW0(m_attachment->m_scale) : V(1, 1, 1, 0);
}

void CCollisionPlaceableObject::MoveEngineObject(const S_VECTOR4& oldWorld) {
    if (m_engineObject == nullptr) {
        return;
    }
    S_VECTOR4 centre{};
    m_engineObject->GetCenter(&centre);
    const S_VECTOR4 moved = WithW1(AddKeepW(centre, SubtractW0(GetWorldPosition(), oldWorld)));
    m_engineObject->SetPosition(&moved);
}

void CCollisionPlaceableObject::TurnEngineObject(const S_QUATERNION& oldConjugate) {
    if (m_engineObject == nullptr) {
        return;
    }
    const S_QUATERNION delta = QMul(GetWorldQuaternion(), oldConjugate);
    const S_VECTOR4 pivot = GetWorldPosition();
    S_VECTOR4 centre{};
    m_engineObject->GetCenter(&centre);
    const S_VECTOR4 moved = WithW1(AddKeepW(pivot, Rotate(delta, SubtractW0(centre, pivot))));
    m_engineObject->SetPosition(&moved);
    const S_QUATERNION turned = QNorm(QMul(delta, *m_engineObject->GetOrientation()));
    m_engineObject->SetOrientation(&turned);
}

void CCollisionPlaceableObject::ResizeEngineBox(const S_VECTOR4& oldWorldScale) {
    if (m_engineObject == nullptr || m_engineObject->GetShapeKind() != qhgl::kShapeBox) {
        return;
    }
    const S_VECTOR4 now = GetWorldScale();
    S_VECTOR4 half{};
    m_engineObject->GetLocalHalfExtents(&half);
    const S_VECTOR4 ratio = V(now.x * (1.0f / oldWorldScale.x), now.y * (1.0f / oldWorldScale.y),
                              now.z * (1.0f / oldWorldScale.z));
    const S_VECTOR4 size = WithW0(MultiplyKeepW(half, ratio));
    m_engineObject->SetSize(&size);
}

void CCollisionPlaceableObject::SetWorldPosition(const S_VECTOR4& p) {
    const S_VECTOR4 old = GetWorldPosition();
    if (m_attachment != nullptr) {
        const S_VECTOR4 inParent =
            Rotate(QConj(m_attachment->m_rotation), SubtractW0(p, m_attachment->m_translation));
        m_localPosition = WithW1(DivideKeepW(inParent, m_attachment->m_scale));
    } else {
        m_localPosition = WithW1(p);
    }
    MoveEngineObject(old);
}

void CCollisionPlaceableObject::SetWorldQuaternion(const S_QUATERNION& q) {
    const S_QUATERNION oldConjugate = QConj(GetWorldQuaternion());
    m_localRotation = m_attachment != nullptr ? QNorm(QMul(QConj(m_attachment->m_rotation), q)) : q;
    TurnEngineObject(oldConjugate);
}

void CCollisionPlaceableObject::SetWorldScale(const S_VECTOR4& s) {
    const S_VECTOR4 old = GetWorldScale();
    m_localScale = WithW0(m_attachment != nullptr ? DivideKeepW(s, m_attachment->m_scale) : s);
    ResizeEngineBox(old);
}

void CCollisionPlaceableObject::ApplyWorldScaleToEngine(const S_VECTOR4& s) {
    if (m_engineObject != nullptr) {
        const S_VECTOR4 size = WithW0(s);
        m_engineObject->SetSize(&size);
    }
}

void CCollisionPlaceableObject::SetLocalPosition(const S_VECTOR4& p) {
    const S_VECTOR4 old = GetWorldPosition();
    m_localPosition = WithW1(p);
    MoveEngineObject(old);
}

void CCollisionPlaceableObject::SetLocalQuaternion(const S_QUATERNION& q) {
    const S_QUATERNION oldConjugate = QConj(GetWorldQuaternion());
    m_localRotation = q;
    TurnEngineObject(oldConjugate);
}

void CCollisionPlaceableObject::SetLocalScale(const S_VECTOR4& s) {
    // The world value changes with the local one; the kind's own world-scale rule then applies it.
    const S_VECTOR4 world = m_attachment != nullptr ? MultiplyKeepW(m_attachment->m_scale, s) : s;
    SetWorldScale(WithW0(world));
}

void CCollisionPlaceableObject::AddWorldPosition(const S_VECTOR4& delta) {
    SetWorldPosition(WithW1(AddKeepW(GetWorldPosition(), delta)));
}

void CCollisionPlaceableObject::AddWorldRotation(const S_QUATERNION& q) {
    SetWorldQuaternion(QNorm(QMul(q, GetWorldQuaternion())));
}

bool CCollisionPlaceableObject::GetLocalBounds(CEngine*, S_VECTOR4*, S_VECTOR4*) {
    return false;
}
bool CCollisionPlaceableObject::IsHitRay(CEngine*, S_VECTOR4*, S_VECTOR4*, const qhgl::S_RAY&) {
    return false;
}
bool CCollisionPlaceableObject::IsInFrustum(CEngine*, const qhgl::S_FRUSTUM&) {
    return false;
}
bool CCollisionPlaceableObject::PickControlPoint(S_CONTROL_PICK* out, CEngine*, const qhgl::S_RAY&,
                                                 std::uint32_t, float) {
    if (out != nullptr) {
        out->flags = 0;
    }
    return false;
}
bool CCollisionPlaceableObject::AddEditOffset(const S_VECTOR4&) {
    return false;
}

bool CCollisionPlaceableObject::Draw(CEngine* engine, ICollisionDebugDrawer*) {
    SyncEngineObject(engine);
    return true;
}

void CCollisionPlaceableObject::GetDebugColour(std::uint32_t* colour) const {
    if (m_engineObject == nullptr || m_engineObject->m_world == nullptr) {
        *colour = kCollisionColourOutsideWorld;
    } else if ((m_state & kContactFlag) != 0) {
        *colour = kCollisionColourContact;
    } else if ((m_state & kPairFlag) != 0) {
        *colour = kCollisionColourPair;
    } else {
        *colour = kCollisionColourIdle;
    }
}

qhgl::CCollisionObject* CCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager*,
                                                                      const S_VECTOR4&, const S_QUATERNION&) {
    return nullptr;
}

void CCollisionPlaceableObject::SyncEngineObject(CEngine*) {
    m_state &= ~(kPairFlag | kContactFlag);
    if (m_engineObject == nullptr) {
        return;
    }
    const S_VECTOR4 position = GetWorldPosition();
    const S_QUATERNION rotation = GetWorldQuaternion();
    const S_VECTOR4 scale = GetWorldScale();
    m_engineObject->SetPosition(&position);
    m_engineObject->SetOrientation(&rotation);
    m_engineObject->SetSize(&scale);
    StoreEngineGroupWords(m_engineObject, m_groupId, m_ignoreGroupId);
}

CObject* CCollisionPlaceableObject::GetDebugMesh(CEngine*) {
    return nullptr;
}
void CCollisionPlaceableObject::GetVertexControlIds(std::uint32_t*) const {}
void CCollisionPlaceableObject::BuildDebugTriangles(CEngine*, float*, float*, std::uint32_t) {}

S_VECTOR4 CCollisionPlaceableObject::EngineCentre() const {
    if (m_engineObject == nullptr) {
        return V(0, 0, 0, 1);
    }
    S_VECTOR4 c{};
    m_engineObject->GetCenter(&c);
    return c;
}

S_QUATERNION CCollisionPlaceableObject::EngineOrientation() const {
    return m_engineObject != nullptr ? m_engineObject->m_orientation : S_QUATERNION{0, 0, 0, 1};
}

S_VECTOR4 CCollisionPlaceableObject::EngineHalfExtents() const {
    if (m_engineObject == nullptr) {
        return V(1, 1, 1, 1);
    }
    S_VECTOR4 h{};
    m_engineObject->GetLocalHalfExtents(&h);
    return h;
}

} // namespace wexo::impl_qhgl
