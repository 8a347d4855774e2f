// Rigid-body placeables: body build through the scene's command pass, transform exchange and shape sizing.
#include "engine/physics/physics_kinds/phys_rigid_body_object.h"

#include <algorithm>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision_kinds/internal/kind_math.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"

namespace wexo::impl_qhgl {

using namespace kmath;
using qhgl::S_MATRIX;

namespace {

S_MATRIX Inverse(const S_MATRIX& m) {
    return qhgl::MatrixInverse(m);
}

S_MATRIX Product(const S_MATRIX& a, const S_MATRIX& b) {
    S_MATRIX out;
    qhgl::MatrixMultiply(&out, &a, &b);
    return out;
}

S_QUATERNION RotationOf(const S_MATRIX& m) {
    S_QUATERNION q;
    qhgl::QuaternionFromMatrix(&q, &m);
    return q;
}

S_MATRIX Placement(const S_QUATERNION& q, const S_VECTOR4& t) {
    S_MATRIX m;
    qhgl::MatrixFromQuaternionTranslation(&m, &q, &t);
    return m;
}

S_VECTOR4 BodyPosition(const qhgl::CPhysEntity* body) {
    S_VECTOR4 p;
    S_QUATERNION q;
    body->GetOwnPose(&p, &q);
    return p;
}

S_QUATERNION BodyOrientation(const qhgl::CPhysEntity* body) {
    S_VECTOR4 p;
    S_QUATERNION q;
    body->GetOwnPose(&p, &q);
    return q;
}

} // namespace

bool SetBodyKinematic(qhgl::CPhysEntity* body, bool kinematic) {
    if (body == nullptr || body->m_state == nullptr) {
        return false;
    }
    const std::int32_t kind = kinematic ? qhgl::PHYS_ENTITY_KINEMATIC : qhgl::PHYS_ENTITY_DYNAMIC;
    if (body->m_kind == kind) {
        return true;
    }
    qhgl::CPhysScene* scene = body->m_scene;
    if (scene != nullptr) {
        if (kinematic) {
            scene->m_dynamicCount -= scene->m_dynamicCount != 0 ? 1u : 0u;
            ++scene->m_kinematicCount;
        } else {
            scene->m_kinematicCount -= scene->m_kinematicCount != 0 ? 1u : 0u;
            ++scene->m_dynamicCount;
        }
        scene->m_structureFlag = 1;
    }
    // A body that becomes kinematic stops where it is; its pose stays in the motion state.
    if (kinematic) {
        body->m_linearVelocity = V(0, 0, 0);
        body->m_angularVelocity = V(0, 0, 0);
        body->m_state->angularMomentum = V(0, 0, 0);
    }
    body->m_kind = kind;
    return true;
}

void SetBodyInertia(qhgl::CPhysEntity* body, float x, float y, float z) {
    if (body == nullptr || !body->IsDynamic() || body->m_state == nullptr) {
        return;
    }
    body->m_state->inertia = V(x, y, z, 1.0f);
    body->m_state->inverseInertia = V(1.0f / x, 1.0f / y, 1.0f / z, 1.0f);
}

// ---------------------------------------------------------------------------------------------- base

CPhysRigidBodyObject::CPhysRigidBodyObject(const float inertia[3], float mass, float friction,
                                           float restitution, S_PHYS_BODY_DESCRIPTION* description,
                                           const S_MATRIX& localInverse, std::uint32_t flags)
    : inertiaTensor{inertia[0], inertia[1], inertia[2]}, mass(mass), friction(friction),
      restitution(restitution), bodyDescription(description), localInverse(localInverse), flags(flags) {}

CPhysRigidBodyObject::CPhysRigidBodyObject(qhgl::CPhysEntity* body, const S_MATRIX& localInverse,
                                           std::uint32_t flags)
    : inertiaTensor{1.0f, 1.0f, 1.0f}, mass(1.0f), friction(body != nullptr ? body->m_friction : 0.2f),
      restitution(body != nullptr ? body->m_restitution : 0.2f), bodyDescription(nullptr), body(body),
      localInverse(localInverse), flags(flags) {
    if (body == nullptr) {
        return;
    }
    if (body->m_state == nullptr || !body->IsDynamic()) {
        mass = qhgl::kImmovableMass;
        inertiaTensor[0] = inertiaTensor[1] = inertiaTensor[2] = qhgl::kImmovableMass;
    } else {
        mass = body->m_state->mass;
        inertiaTensor[0] = body->m_state->inertia.x;
        inertiaTensor[1] = body->m_state->inertia.y;
        inertiaTensor[2] = body->m_state->inertia.z;
    }
}

void CPhysRigidBodyObject::MoveBy(const S_VECTOR4& v) {
    if (body == nullptr) {
        return;
    }
    const S_VECTOR4 p = BodyPosition(body);
    body->SetPosition(V(p.x + v.x, p.y + v.y, p.z + v.z, v.w));
}

void CPhysRigidBodyObject::RotateBy(const S_QUATERNION& q) {
    if (body == nullptr) {
        return;
    }
    body->SetOrientation(QMul(q, BodyOrientation(body)));
}

bool CPhysRigidBodyObject::EnsureBody(CPhysSceneObject* scene, CEngine* engine, CObject* self,
                                      CObject* sceneObject) {
    if (body != nullptr) {
        return true;
    }
    if (scene == nullptr || self == nullptr) {
        return false;
    }
    if (sceneRef != sceneObject) {
        if (sceneRef != nullptr) {
            sceneRef->Release(nullptr, engine);
        }
        sceneRef = sceneObject;
        if (sceneRef != nullptr) {
            sceneRef->AddRef();
        }
    }
    // The command owns a weak reference, which the command pass gives back once the build has run.
    self->AddWeakRef();
    if (!scene->EnqueueCommand(kPhysCommandBuildRigidBody, self)) {
        self->ReleaseWeak(nullptr, engine);
        return false;
    }
    return false;
}

S_MATRIX CPhysRigidBodyObject::ComputeWorldMatrix() const {
    const S_MATRIX local = Inverse(localInverse);
    if (bodyDescription == nullptr) {
        return local;
    }
    return Product(local, bodyDescription->worldPlacement);
}

S_VECTOR4 CPhysRigidBodyObject::ComputeWorldPosition() const {
    if (bodyDescription == nullptr) {
        return V(0, 0, 0, 1);
    }
    return WithW1(ComputeWorldMatrix().r[3]);
}

S_QUATERNION CPhysRigidBodyObject::ComputeWorldOrientation() const {
    if (bodyDescription == nullptr) {
        return S_QUATERNION{0, 0, 0, 1};
    }
    return RotationOf(ComputeWorldMatrix());
}

S_QUATERNION CPhysRigidBodyObject::GetInverseWorldOrientation() const {
    if (body != nullptr) {
        return QConj(BodyOrientation(body));
    }
    if (bodyDescription == nullptr) {
        return S_QUATERNION{0, 0, 0, 1};
    }
    return QConj(ComputeWorldOrientation());
}

S_VECTOR4 CPhysRigidBodyObject::GetWorldPosition() const {
    return WithW1(body != nullptr ? BodyPosition(body) : ComputeWorldPosition());
}

S_QUATERNION CPhysRigidBodyObject::GetWorldOrientation() const {
    return body != nullptr ? BodyOrientation(body) : ComputeWorldOrientation();
}

void CPhysRigidBodyObject::SetWorldPosition(const S_VECTOR4& position) {
    if (body != nullptr) {
        body->SetPosition(WithW1(position));
        return;
    }
    if (bodyDescription == nullptr) {
        return;
    }
    // L x W maps the origin to t_L R_W + t_W: solve for t_L, keeping both rotations.
    const S_MATRIX& w = bodyDescription->worldPlacement;
    S_MATRIX local = Inverse(localInverse);
    const S_VECTOR4 d = SubtractW0(position, w.r[3]);
    // R_W is a rotation: its inverse is its transpose, so t_L = d R_Wᵀ.
    local.r[3] = V(Vector3Dot(d, w.r[0]), Vector3Dot(d, w.r[1]), Vector3Dot(d, w.r[2]), 1.0f);
    localInverse = Inverse(local);
}

void CPhysRigidBodyObject::SetWorldOrientation(const S_QUATERNION& orientation) {
    const S_QUATERNION q = QNorm(orientation);
    if (body != nullptr) {
        body->SetOrientation(q);
        return;
    }
    if (bodyDescription == nullptr) {
        return;
    }
    const S_VECTOR4 keep = ComputeWorldPosition();
    // R_L R_W = R_q, so R_L = R_q R_Wᵀ.
    const S_MATRIX& w = bodyDescription->worldPlacement;
    S_MATRIX wRotation = w;
    wRotation.r[3] = V(0, 0, 0, 1);
    S_MATRIX wInverse;
    qhgl::MatrixTranspose4x4(&wInverse, &wRotation);
    S_MATRIX local = Product(Placement(q, V(0, 0, 0, 1)), wInverse);
    local.r[3] = V(0, 0, 0, 1);
    localInverse = Inverse(local);
    SetWorldPosition(keep);
}

void CPhysRigidBodyObject::SetSize(const S_VECTOR4&) {
    if (body != nullptr && body->GetShape() != nullptr) {
        ResizeCollisionShape(body->GetShape());
    }
}

bool CPhysRigidBodyObject::SetKinematicSwitch(bool on) {
    const bool old = (flags & kRigidRuntimeKinematic) != 0;
    if (on && !old) {
        flags = (flags | kRigidRuntimeKinematic) & ~(kRigidForceDynamic | kRigidForceKinematic);
        SetBodyKinematic(body, true);
    } else if (!on && old) {
        flags &= ~(kRigidRuntimeKinematic | kRigidForceDynamic | kRigidForceKinematic);
        SetBodyKinematic(body, (flags & kRigidKinematic) != 0);
    }
    return old;
}

void CPhysRigidBodyObject::SyncTransform(S_VECTOR4* position, S_QUATERNION* orientation) {
    if (body == nullptr) {
        if (bodyDescription != nullptr) {
            bodyDescription->worldPlacement = Placement(*orientation, *position);
        }
        return;
    }
    if ((flags & kRigidRuntimeKinematic) != 0) {
        return;
    }
    const S_QUATERNION localRotation = RotationOf(localInverse);
    const S_VECTOR4 localTranslation = WithW0(localInverse.r[3]);
    const bool kinematic = (flags & kRigidForceKinematic) != 0 ||
                           ((flags & kRigidKinematic) != 0 && (flags & kRigidForceDynamic) == 0);
    if (kinematic) {
        const S_VECTOR4 offset = Rotate(*orientation, ScaleKeepW(localTranslation, -1.0f));
        body->SetPosition(AddKeepW(*position, offset));
        body->SetOrientation(QMul(*orientation, localRotation));
        return;
    }
    const S_QUATERNION bodyOrientation = BodyOrientation(body);
    *position = WithW1(AddKeepW(BodyPosition(body), Rotate(bodyOrientation, localTranslation)));
    *orientation = QNorm(QMul(bodyOrientation, localRotation));
}

bool CPhysRigidBodyObject::BuildRigidBody(CPhysSceneObject* scene, CEngine* engine) {
    if (body != nullptr || bodyDescription == nullptr) {
        return true;
    }
    qhgl::S_PHYS_ENTITY_DESC desc{};
    desc.position = V(0, 0, 0, 0);
    desc.orientation = S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = V(0, 0, 0, 0);
    desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
    desc.linearVelocity = V(bodyDescription->initialVelocity[0], bodyDescription->initialVelocity[1],
                            bodyDescription->initialVelocity[2]);
    desc.angularVelocity =
        V(bodyDescription->initialAngularVelocity[0], bodyDescription->initialAngularVelocity[1],
          bodyDescription->initialAngularVelocity[2]);
    desc.inertia[0] = inertiaTensor[0];
    desc.inertia[1] = inertiaTensor[1];
    desc.inertia[2] = inertiaTensor[2];
    desc.mass = mass;
    desc.friction = friction;
    desc.restitution = restitution;
    // The description keeps the low bit of the switch value only (2, the runtime switch, makes a dynamic
    // body; the switch then applies from its next change).
    std::uint32_t kinematic = flags & kRigidKinematic;
    if ((flags & kRigidForceKinematic) != 0) {
        kinematic = 1;
    } else if ((flags & kRigidForceDynamic) != 0) {
        kinematic = 0;
    } else if ((flags & kRigidRuntimeKinematic) != 0) {
        kinematic = 2;
    }
    desc.kind = (kinematic & 1u) != 0 ? qhgl::PHYS_ENTITY_KINEMATIC : qhgl::PHYS_ENTITY_DYNAMIC;
    desc.massIsGiven = 1;
    // The mass frame sits at the body's own origin.
    desc.massFrameIsLocal = 1;
    const S_MATRIX m = Product(Inverse(localInverse), bodyDescription->worldPlacement);
    body = CreateBody(&desc, WithW1(m.r[3]), RotationOf(m), scene, engine);
    // The description came from the engine's object allocator; without the engine it stays for the release.
    if (engine != nullptr) {
        engine->GetObjectAllocator()->Free(bodyDescription);
        bodyDescription = nullptr;
    }
    return true;
}

qhgl::S_ORIENTED_BOX CPhysRigidBodyObject::GetWorldOrientedBox() const {
    qhgl::S_ORIENTED_BOX box{};
    box.centre = GetWorldPosition();
    const S_QUATERNION q = GetWorldOrientation();
    box.axis[0] = Rotate(q, V(1, 0, 0));
    box.axis[1] = Rotate(q, V(0, 1, 0));
    box.axis[2] = Rotate(q, V(0, 0, 1));
    box.halfExtents = GetScale();
    return box;
}

qhgl::CPhysEntity* CPhysRigidBodyObject::MakeBody(qhgl::S_PHYS_ENTITY_DESC* description,
                                                  qhgl::CCollisionObject* shape, const S_VECTOR4& position,
                                                  const S_QUATERNION& orientation, CPhysSceneObject* scene) {
    if (shape == nullptr) {
        return nullptr;
    }
    description->shape = shape;
    description->position = position;
    description->orientation = orientation;
    qhgl::CPhysEntity* made = scene != nullptr ? scene->CreateRigidBody(*description) : nullptr;
    // The body holds its own reference to the shape.
    shape->Release();
    return made;
}

// ---------------------------------------------------------------------------------------------- box

void CPhysBoxObject::SetSize(const S_VECTOR4& size) {
    halfExtents = size;
    CPhysRigidBodyObject::SetSize(size);
}

qhgl::CPhysEntity* CPhysBoxObject::CreateBody(qhgl::S_PHYS_ENTITY_DESC* description,
                                              const S_VECTOR4& position, const S_QUATERNION& orientation,
                                              CPhysSceneObject* scene, CEngine*) {
    qhgl::CCollisionObjectManager* manager = qhgl::GetCollisionObjectManager();
    if (manager == nullptr) {
        return nullptr;
    }
    return MakeBody(description, CreateCollisionShape(manager), position, orientation, scene);
}

qhgl::CCollisionObject* CPhysBoxObject::CreateCollisionShape(qhgl::CCollisionObjectManager* manager) const {
    const qhgl::S_ORIENTED_BOX box = GetWorldOrientedBox();
    qhgl::S_BOX_DESC desc{};
    desc.centre = box.centre;
    desc.axis[0] = box.axis[0];
    desc.axis[1] = box.axis[1];
    desc.axis[2] = box.axis[2];
    desc.halfExtents = WithW0(box.halfExtents);
    return manager->CreateBox(&desc);
}

void CPhysBoxObject::ResizeCollisionShape(qhgl::CCollisionObject* shape) const {
    const S_VECTOR4 size = halfExtents;
    shape->SetSize(&size);
}

bool CPhysBoxObject::SubmitDraw(CEngine*, ICollisionDebugDrawer* drawer, std::uint32_t colour) {
    if (drawer == nullptr) {
        return false;
    }
    drawer->DrawBox(GetWorldOrientedBox(), colour, false);
    return true;
}

// ---------------------------------------------------------------------------------------------- sphere

void CPhysSphereObject::SetSize(const S_VECTOR4& size) {
    radius = std::max(size.x, std::max(size.y, size.z));
    CPhysRigidBodyObject::SetSize(size);
}

qhgl::CPhysEntity* CPhysSphereObject::CreateBody(qhgl::S_PHYS_ENTITY_DESC* description,
                                                 const S_VECTOR4& position, const S_QUATERNION& orientation,
                                                 CPhysSceneObject* scene, CEngine*) {
    qhgl::CCollisionObjectManager* manager = qhgl::GetCollisionObjectManager();
    if (manager == nullptr) {
        return nullptr;
    }
    return MakeBody(description, CreateCollisionShape(manager), position, orientation, scene);
}

qhgl::CCollisionObject*
CPhysSphereObject::CreateCollisionShape(qhgl::CCollisionObjectManager* manager) const {
    qhgl::S_SPHERE_DESC desc{};
    desc.centre = WithW0(GetWorldPosition());
    desc.radius = V(radius, radius, radius);
    return manager->CreateSphere(&desc);
}

void CPhysSphereObject::ResizeCollisionShape(qhgl::CCollisionObject* shape) const {
    const S_VECTOR4 size = V(radius, radius, radius, 0.0f);
    shape->SetSize(&size);
}

bool CPhysSphereObject::SubmitDraw(CEngine*, ICollisionDebugDrawer* drawer, std::uint32_t colour) {
    if (drawer == nullptr) {
        return false;
    }
    qhgl::S_SPHERE sphere{};
    sphere.centre = GetWorldPosition();
    sphere.radius = radius;
    drawer->DrawSphere(sphere, colour, false);
    return true;
}

} // namespace wexo::impl_qhgl
