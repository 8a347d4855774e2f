// Rigid-body entity record, its operations and its per-step motion update.
#include "engine/physics/rigid/phys_entity.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/rigid/phys_constraint_graph.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_scene.h"

namespace qhgl {

namespace {

S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
S_VECTOR4 Scale(const S_VECTOR4& a, float s) {
    return S_VECTOR4{a.x * s, a.y * s, a.z * s, a.w * s};
}
S_VECTOR4 Xyz(const S_VECTOR4& a, float w = 0.0f) {
    return S_VECTOR4{a.x, a.y, a.z, w};
}
S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
S_VECTOR4 Rotate(const S_QUATERNION& q, const S_VECTOR4& v) {
    S_VECTOR4 out;
    QuaternionRotateVector(&out, &q, &v);
    return out;
}
S_QUATERNION Multiply(const S_QUATERNION& p, const S_QUATERNION& q) {
    S_QUATERNION out;
    QuaternionMultiply(&out, &p, &q);
    return out;
}
S_QUATERNION Conjugate(const S_QUATERNION& q) {
    return S_QUATERNION{-q.x, -q.y, -q.z, q.w};
}
S_QUATERNION Normalize(const S_QUATERNION& q) {
    S_QUATERNION out;
    QuaternionNormalize(&out, &q);
    return out;
}

} // namespace

S_PHYS_ENTITY_DEFAULTS& GetPhysEntityDefaults() {
    static S_PHYS_ENTITY_DEFAULTS defaults;
    return defaults;
}

S_VECTOR4 BoxInertia(float mass, float a, float b, float c) {
    const float k = mass / 3.0f;
    return S_VECTOR4{k * (b * b + c * c), k * (a * a + c * c), k * (a * a + b * b), 1.0f};
}

CPhysEntity::CPhysEntity(CPhysScene* scene, const S_PHYS_ENTITY_DESC& desc, S_PHYS_ENTITY_STATE* state)
    : m_linearVelocity(desc.linearVelocity), m_angularVelocity(desc.angularVelocity),
      m_friction(desc.friction), m_restitution(desc.restitution), m_kind(desc.kind), m_scene(scene) {
    if (m_kind != PHYS_ENTITY_DYNAMIC || state == nullptr) {
        return;
    }
    m_state = state;
    S_PHYS_ENTITY_STATE& s = *state;
    s = S_PHYS_ENTITY_STATE{};
    s.maxAngularSpeed = -1.0f;
    s.angularDamping = -1.0f;
    s.sleepEnergyThreshold = -1.0f;
    s.impulseThreshold = -1.0f;
    s.secondThreshold = -1.0f;
    if (desc.massFrameIsLocal != 0) {
        s.orientation = Multiply(desc.orientation, desc.massOrientation);
        s.position = Add(Xyz(desc.position), Rotate(desc.orientation, Xyz(desc.massPosition)));
    } else {
        s.orientation = desc.massOrientation;
        s.position = Xyz(desc.massPosition);
    }
    s.position.w = 1.0f;
    s.inverseOrientation = Conjugate(s.orientation);
    s.mass = desc.mass;
    s.inertia = S_VECTOR4{desc.inertia[0], desc.inertia[1], desc.inertia[2], 1.0f};
    UpdateInverseInertia();
    // The shape keeps the descriptor's pose relative to the mass frame.
    m_referencePosition = Rotate(s.inverseOrientation, Sub(Xyz(desc.position), Xyz(s.position)));
    m_referenceOrientation = Multiply(s.inverseOrientation, desc.orientation);
    s.shapePosition = desc.linearVelocity;
    s.shapeOrientation = desc.angularVelocity;
    s.pendingSlot = -1;
    const S_VECTOR4 w = Rotate(s.inverseOrientation, m_angularVelocity);
    s.kineticEnergy = 0.5f * s.mass * Dot3(m_linearVelocity, m_linearVelocity) +
                      0.5f * (s.inertia.x * w.x * w.x + s.inertia.y * w.y * w.y + s.inertia.z * w.z * w.z);
    s.previousKineticEnergy = 0.0f;
}

CPhysEntity::~CPhysEntity() {
    m_id = -1;
    m_reserved = 0;
    m_solverWords[0] = 0;
    m_solverWords[1] = 0;
    if (m_shape != nullptr) {
        m_shape->Release();
        m_shape = nullptr;
    }
}

// --- Shape ------------------------------------------------------------------------------------------------

void CPhysEntity::AttachShape(CCollisionObject* shape) {
    m_shape = shape;
    if (shape != nullptr) {
        shape->AddReference();
        shape->Lock();
        shape->m_ownerBody = this;
        shape->Unlock();
    }
}

void CPhysEntity::SetShapePosition(const S_VECTOR4& position) {
    if (m_shape != nullptr) {
        m_shape->SetPosition(&position);
    }
}

void CPhysEntity::SetShapePose(const S_VECTOR4& position, const S_QUATERNION& orientation) {
    if (m_shape != nullptr) {
        m_shape->SetPosition(&position);
        m_shape->SetOrientation(&orientation);
    }
    m_inverseShapeOrientation = Conjugate(orientation);
}

void CPhysEntity::SetShapePoseWithInverse(const S_VECTOR4& position, const S_QUATERNION& orientation,
                                          const S_QUATERNION& inverse) {
    if (m_shape != nullptr) {
        m_shape->SetPosition(&position);
        m_shape->SetOrientation(&orientation);
    }
    m_inverseShapeOrientation = inverse;
}

void CPhysEntity::GetShapeWorldPose(S_VECTOR4* position, S_QUATERNION* orientation) const {
    if (m_shape == nullptr) {
        // Without a shape, the pose a shape would have: from the mass frame (dynamic) or the reference pose.
        if (m_state != nullptr) {
            *position = Add(Xyz(m_state->position), Rotate(m_state->orientation, m_referencePosition));
            *orientation = Normalize(Multiply(m_state->orientation, m_referenceOrientation));
        } else {
            *position = Xyz(m_referencePosition);
            *orientation = m_referenceOrientation;
        }
        return;
    }
    m_shape->GetCenter(position);
    *orientation = *m_shape->GetOrientation();
}

// --- Pose and velocity ------------------------------------------------------------------------------------

const S_QUATERNION* CPhysEntity::GetInverseOrientation() const {
    return m_state != nullptr ? &m_state->inverseOrientation : &m_inverseShapeOrientation;
}

void CPhysEntity::Wake() {
    // Islands are not kept yet: every node is awake and there is nothing to wake.
}

CPhysJoint* CPhysEntity::GetFirstJoint() const {
    for (const S_PHYS_GRAPH_EDGE* edge = m_graphNode != nullptr ? m_graphNode->firstEdge : nullptr;
         edge != nullptr; edge = CPhysConstraintGraph::NextInRing(edge, m_graphNode)) {
        if (edge->type != kPhysEdgeContact) {
            return static_cast<CPhysJoint*>(edge->object);
        }
    }
    return nullptr;
}

CPhysJoint* CPhysEntity::GetNextJoint(CPhysJoint* joint) const {
    if (joint == nullptr || joint->m_edge == nullptr || m_graphNode == nullptr) {
        return joint;
    }
    for (const S_PHYS_GRAPH_EDGE* edge = CPhysConstraintGraph::NextInRing(joint->m_edge, m_graphNode);
         edge != nullptr; edge = CPhysConstraintGraph::NextInRing(edge, m_graphNode)) {
        if (edge->type != kPhysEdgeContact) {
            return static_cast<CPhysJoint*>(edge->object);
        }
    }
    return joint;
}

bool CPhysEntity::BreakJointChain(std::int32_t depth) {
    if (m_graphNode == nullptr || m_scene == nullptr) {
        return false;
    }
    CPhysConstraintGraph& graph = m_scene->m_graph;
    graph.ClearScratch();
    if (!graph.CollectWeldChain(m_graphNode, depth)) {
        graph.ClearScratch();
        return false;
    }
    // Islands are not kept yet: the neighbours across non-weld edges are awake already.
    for (std::uint32_t i = 0; i < graph.GetScratchCount(); ++i) {
        graph.RemoveEdges(graph.GetScratch()[i], 1u << PHYS_JOINT_WELD, false);
    }
    graph.ClearScratch();
    return true;
}

std::int32_t CPhysEntity::CountContactPoints(const CPhysEntity* other) const {
    for (const S_PHYS_GRAPH_EDGE* edge = m_graphNode != nullptr ? m_graphNode->firstEdge : nullptr;
         edge != nullptr; edge = CPhysConstraintGraph::NextInRing(edge, m_graphNode)) {
        if (edge->type == kPhysEdgeContact &&
            (other == nullptr || CPhysConstraintGraph::OtherEnd(edge, m_graphNode)->entity == other)) {
            return edge->pointCount;
        }
    }
    return 0;
}

std::int32_t CPhysEntity::GetContactPoints(const CPhysEntity* other, S_VECTOR4* out) const {
    for (const S_PHYS_GRAPH_EDGE* edge = m_graphNode != nullptr ? m_graphNode->firstEdge : nullptr;
         edge != nullptr; edge = CPhysConstraintGraph::NextInRing(edge, m_graphNode)) {
        if (edge->type != kPhysEdgeContact ||
            CPhysConstraintGraph::OtherEnd(edge, m_graphNode)->entity != other) {
            continue;
        }
        // An edge without its pair, or one whose pair holds fewer points, answers only the points it has.
        const auto* pair = static_cast<const S_PHYS_CONTACT_PAIR*>(edge->object);
        if (pair == nullptr || pair->points == nullptr) {
            return 0;
        }
        const std::int32_t count = edge->pointCount < pair->count ? edge->pointCount : pair->count;
        for (std::int32_t i = 0; i < count; ++i) {
            const S_PHYS_CONTACT_POINT& point = pair->points[i];
            const S_VECTOR4& witness = point.firstEntity == this ? point.witness[0] : point.witness[1];
            out[i] = S_VECTOR4{witness.x, witness.y, witness.z, 0.0f};
        }
        return count < 0 ? 0 : count;
    }
    return 0;
}

void CPhysEntity::RemoveFlaggedJoints() {
    if (m_graphNode != nullptr && m_scene != nullptr) {
        m_scene->m_graph.RemoveEdges(m_graphNode, 63u, false);
    }
}

void CPhysEntity::SetPosition(const S_VECTOR4& position) {
    if (m_state == nullptr) {
        m_referencePosition = position;
        SetShapePosition(position);
    } else {
        m_state->position = Xyz(position, 1.0f);
        const S_VECTOR4 shape = Add(Xyz(position), Rotate(m_state->orientation, m_referencePosition));
        SetShapePosition(shape);
    }
    Wake();
}

void CPhysEntity::SetOrientation(const S_QUATERNION& orientation) {
    if (m_state == nullptr) {
        m_referenceOrientation = orientation;
        SetShapePose(m_referencePosition, orientation);
    } else {
        m_state->orientation = orientation;
        m_state->inverseOrientation = Conjugate(orientation);
        SyncShapeFromState();
    }
    Wake();
}

void CPhysEntity::SetPose(const S_VECTOR4& position, const S_QUATERNION& orientation) {
    if (m_state == nullptr) {
        m_referencePosition = position;
        m_referenceOrientation = orientation;
        SetShapePose(position, orientation);
    } else {
        m_state->position = Xyz(position, 1.0f);
        m_state->orientation = orientation;
        m_state->inverseOrientation = Conjugate(orientation);
        SyncShapeFromState();
    }
    Wake();
}

void CPhysEntity::SetLinearVelocity(const S_VECTOR4& v) {
    m_linearVelocity = v;
    Wake();
}

void CPhysEntity::AddLinearVelocity(const S_VECTOR4& v) {
    m_linearVelocity = Add(m_linearVelocity, v);
    Wake();
}

void CPhysEntity::SetAngularVelocity(const S_VECTOR4& w) {
    m_angularVelocity = w;
    UpdateAngularMomentum();
    Wake();
}

void CPhysEntity::AddAngularVelocity(const S_VECTOR4& w) {
    m_angularVelocity = Add(m_angularVelocity, w);
    UpdateAngularMomentum();
    Wake();
}

// --- Forces and impulses ----------------------------------------------------------------------------------

void CPhysEntity::AddForce(const S_VECTOR4& force) {
    if (IsImmovable()) {
        return;
    }
    m_state->linearImpulse = Add(m_state->linearImpulse, Scale(Xyz(force), m_scene->m_timeStep));
    Wake();
}

void CPhysEntity::AddForceAtPosition(const S_VECTOR4& force, const S_VECTOR4& position) {
    if (IsImmovable()) {
        return;
    }
    const S_VECTOR4 impulse = Scale(Xyz(force), m_scene->m_timeStep);
    m_state->linearImpulse = Add(m_state->linearImpulse, impulse);
    m_state->angularMomentum =
        Add(m_state->angularMomentum, Cross(Sub(Xyz(position), Xyz(m_state->position)), impulse));
    Wake();
}

void CPhysEntity::AddTorque(const S_VECTOR4& torque) {
    if (IsImmovable()) {
        return;
    }
    m_state->angularMomentum = Add(m_state->angularMomentum, Scale(Xyz(torque), m_scene->m_timeStep));
    Wake();
}

void CPhysEntity::AddImpulse(const S_VECTOR4& impulse) {
    if (IsImmovable()) {
        return;
    }
    m_state->linearImpulse = Add(m_state->linearImpulse, impulse);
    CheckPending();
}

void CPhysEntity::AddImpulseAtPosition(const S_VECTOR4& impulse, const S_VECTOR4& position) {
    if (IsImmovable()) {
        return;
    }
    m_state->angularImpulse =
        Add(m_state->angularImpulse, Cross(Sub(Xyz(position), Xyz(m_state->position)), Xyz(impulse)));
    m_state->linearImpulse = Add(m_state->linearImpulse, impulse);
    CheckPending();
}

void CPhysEntity::CheckPending() {
    const float threshold = m_state->impulseThreshold > 0.0f ? m_state->impulseThreshold
                                                             : GetPhysEntityDefaults().impulseThreshold;
    const S_VECTOR4& j = m_state->linearImpulse;
    if (std::sqrt(Dot3(j, j)) > threshold && m_state->pendingSlot == -1 && m_scene != nullptr) {
        m_state->pendingSlot = m_scene->ListPending(this);
    }
    Wake();
}

// --- Pinning, holding, mass -------------------------------------------------------------------------------

bool CPhysEntity::SetPinned(bool on) {
    if (m_kind != PHYS_ENTITY_DYNAMIC) {
        return false;
    }
    // An entity jointed to an immovable one cannot be pinned: the joint would hold two immovable ends.
    if (on && m_graphNode != nullptr && m_graphNode->edgeCount > m_graphNode->counters[0]) {
        for (const S_PHYS_GRAPH_EDGE* edge = m_graphNode->firstEdge; edge != nullptr;
             edge = CPhysConstraintGraph::NextInRing(edge, m_graphNode)) {
            const CPhysEntity* other = CPhysConstraintGraph::OtherEnd(edge, m_graphNode)->entity;
            if (other->m_kind == PHYS_ENTITY_KINEMATIC ||
                (other->m_kind == PHYS_ENTITY_DYNAMIC && other->m_pinned != 0)) {
                return false;
            }
        }
    }
    if ((m_pinned != 0) == on) {
        return true;
    }
    m_pinned = on ? 1 : 0;
    if (m_graphNode != nullptr) {
        m_graphNode->movable = on ? 0 : 1;
    }
    if (m_scene != nullptr) {
        m_scene->m_graphFlag = 1;
    }
    if (on) {
        m_linearVelocity = S_VECTOR4{0, 0, 0, 0};
        m_angularVelocity = S_VECTOR4{0, 0, 0, 0};
    }
    if (m_scene != nullptr) {
        m_scene->m_structureFlag = 1;
    }
    return true;
}

void CPhysEntity::SetHeld(bool on) {
    const std::uint8_t value = on ? 1 : 0;
    if (value != m_held && m_scene != nullptr) {
        m_scene->m_graphFlag = 1;
    }
    m_held = value;
}

void CPhysEntity::UpdateInverseInertia() {
    if (m_state == nullptr) {
        return;
    }
    const S_VECTOR4& i = m_state->inertia;
    m_state->inverseInertia = S_VECTOR4{1.0f / i.x, 1.0f / i.y, 1.0f / i.z, 1.0f};
}

void CPhysEntity::FitMassToShape() {
    if (m_scene == nullptr || m_scene->m_autoMassOn == 0 || !IsDynamic() || m_pinned != 0 ||
        m_shape == nullptr) {
        return;
    }
    const float m = m_scene->m_autoMass;
    const float e = m_scene->m_autoMassMinimumHalfExtent;
    S_VECTOR4 h;
    m_shape->GetLocalHalfExtents(&h);
    const S_VECTOR4 clamped{std::max(h.x, e), std::max(h.y, e), std::max(h.z, e), 0.0f};
    const CollisionShapeKind kind = m_shape->GetShapeKind();
    if (kind <= kShapeCapsule) {
        m_shape->SetSize(&clamped);
    } else {
        // Scaling mesh-like geometry per axis is not offered by the collision objects yet; other kinds keep
        // their geometry and their mass.
        return;
    }
    m_state->inertia = BoxInertia(m, clamped.x, clamped.y, clamped.z);
    UpdateInverseInertia();
    m_state->mass = m;
}

void CPhysEntity::SyncShapeFromState() {
    if (m_state == nullptr) {
        return;
    }
    const S_VECTOR4 position = Add(Xyz(m_state->position), Rotate(m_state->orientation, m_referencePosition));
    SetShapePose(position, Normalize(Multiply(m_state->orientation, m_referenceOrientation)));
}

void CPhysEntity::RebaseMassFrame(float mass, const S_VECTOR4& position, const S_QUATERNION& orientation,
                                  const S_VECTOR4& inertia, const S_VECTOR4& linearVelocity,
                                  const S_VECTOR4& angularMomentum, const S_VECTOR4& linearImpulse,
                                  const S_VECTOR4& angularImpulse) {
    if (m_state == nullptr) {
        return;
    }
    m_savedReferencePosition = m_referencePosition;
    m_savedReferenceOrientation = m_referenceOrientation;
    m_savedInverseReferenceOrientation = Conjugate(m_referenceOrientation);
    m_state->savedInertia = m_state->inertia;
    m_state->savedMass = m_state->mass;
    S_VECTOR4 shapePosition;
    S_QUATERNION shapeOrientation;
    GetShapeWorldPose(&shapePosition, &shapeOrientation);
    const S_QUATERNION inverse = Conjugate(orientation);
    m_referencePosition = Rotate(inverse, Sub(Xyz(shapePosition), Xyz(position)));
    m_referenceOrientation = Multiply(inverse, shapeOrientation);
    m_state->inertia = Xyz(inertia, 1.0f);
    m_state->mass = mass;
    UpdateInverseInertia();
    m_state->position = Xyz(position, 1.0f);
    m_state->orientation = orientation;
    m_state->inverseOrientation = inverse;
    m_state->angularMomentum = Xyz(angularMomentum);
    m_state->linearImpulse = Xyz(linearImpulse);
    m_state->angularImpulse = Xyz(angularImpulse);
    m_linearVelocity = linearVelocity;
    m_clusterMember = 1;
    m_cluster = nullptr; // the rigid cluster of the graph node; there is no graph yet
}

void CPhysEntity::RestoreMassFrame() {
    if (m_state == nullptr) {
        return;
    }
    const S_VECTOR4 c0 = Xyz(m_state->position);
    S_VECTOR4 shapePosition;
    S_QUATERNION shapeOrientation;
    GetShapeWorldPose(&shapePosition, &shapeOrientation);
    m_referencePosition = m_savedReferencePosition;
    m_referenceOrientation = m_savedReferenceOrientation;
    const S_QUATERNION orientation = Multiply(shapeOrientation, Conjugate(m_referenceOrientation));
    const S_VECTOR4 c1 = Sub(Xyz(shapePosition), Rotate(orientation, m_referencePosition));
    m_linearVelocity = Add(m_linearVelocity, Cross(m_angularVelocity, Sub(c1, c0)));
    m_state->position = Xyz(c1, 1.0f);
    m_state->orientation = orientation;
    m_state->inverseOrientation = Conjugate(orientation);
    m_state->inertia = m_state->savedInertia;
    UpdateInverseInertia();
    m_state->mass = m_state->savedMass;
    UpdateAngularMomentum();
    m_state->angularImpulse = Add(m_state->angularImpulse, Cross(Sub(c1, c0), m_state->linearImpulse));
    m_clusterMember = 0;
    m_cluster = nullptr;
}

void CPhysEntity::GetOwnPose(S_VECTOR4* position, S_QUATERNION* orientation) const {
    if (m_clusterMember != 0) {
        S_VECTOR4 p;
        S_QUATERNION q;
        GetShapeWorldPose(&p, &q);
        *orientation = Multiply(q, m_savedInverseReferenceOrientation);
        *position = Sub(Xyz(p), Rotate(*orientation, m_savedReferencePosition));
        return;
    }
    if (m_state == nullptr) {
        *position = Xyz(m_referencePosition);
        *orientation = m_referenceOrientation;
        return;
    }
    *position = Xyz(m_state->position);
    *orientation = m_state->orientation;
}

void CPhysEntity::CopyMotionTo(CPhysEntity* target) const {
    if (target == nullptr) {
        return;
    }
    if (target->m_state != nullptr) {
        S_VECTOR4 position;
        S_QUATERNION orientation;
        if (m_state != nullptr) {
            position = m_state->position;
            orientation = m_state->orientation;
        } else {
            position = m_referencePosition;
            orientation = m_referenceOrientation;
        }
        target->m_state->position = Xyz(position, 1.0f);
        target->m_state->orientation = orientation;
        target->m_state->inverseOrientation = Conjugate(orientation);
    }
    target->m_angularVelocity = m_angularVelocity;
    target->m_linearVelocity = m_linearVelocity;
    target->UpdateAngularMomentum();
    if (target->m_state != nullptr) {
        target->UpdateEnergyAndSleepCounters();
        target->UpdateShapePoseCache();
    }
}

// --- Motion update ----------------------------------------------------------------------------------------

void CPhysEntity::ComputeWorldInertia(S_MATRIX* out) const {
    if (IsImmovable()) {
        for (S_VECTOR4& row : out->r) {
            row = S_VECTOR4{kImmovableMass, kImmovableMass, kImmovableMass, kImmovableMass};
        }
        return;
    }
    // I = R D Rᵀ, with R's columns the mass frame's axes in world space.
    const S_VECTOR4 axes[3] = {Rotate(m_state->orientation, S_VECTOR4{1, 0, 0, 0}),
                               Rotate(m_state->orientation, S_VECTOR4{0, 1, 0, 0}),
                               Rotate(m_state->orientation, S_VECTOR4{0, 0, 1, 0})};
    const float d[3] = {m_state->inertia.x, m_state->inertia.y, m_state->inertia.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += axes[k][i] * d[k] * axes[k][j];
            }
            out->r[i][j] = sum;
        }
        out->r[i][3] = 0.0f;
    }
    out->r[3] = S_VECTOR4{0, 0, 0, 1};
}

void CPhysEntity::GetAngularMomentum(S_VECTOR4* out) const {
    if (IsImmovable()) {
        return;
    }
    S_MATRIX inertia;
    ComputeWorldInertia(&inertia);
    const S_VECTOR4& w = m_angularVelocity;
    for (int i = 0; i < 3; ++i) {
        (*out)[i] = inertia.r[i][0] * w.x + inertia.r[i][1] * w.y + inertia.r[i][2] * w.z;
    }
    out->w = 0.0f;
}

void CPhysEntity::UpdateAngularMomentum() {
    if (m_state == nullptr) {
        return;
    }
    S_MATRIX inertia;
    ComputeWorldInertia(&inertia);
    const S_VECTOR4& w = m_angularVelocity;
    for (int i = 0; i < 3; ++i) {
        m_state->angularMomentum[i] = inertia.r[i][0] * w.x + inertia.r[i][1] * w.y + inertia.r[i][2] * w.z;
    }
    m_state->angularMomentum.w = 0.0f;
}

void CPhysEntity::Integrate(float dt) {
    const S_VECTOR4& v = m_linearVelocity;
    const S_VECTOR4& w = m_angularVelocity;
    if (m_state == nullptr) {
        return; // kinematic and stateless entities store nothing
    }
    const S_VECTOR4 p = Add(m_state->position, S_VECTOR4{v.x * dt, v.y * dt, v.z * dt, 0.0f});
    const float theta = std::sqrt(Dot3(w, w)) * dt * 0.5f;
    const float s =
        theta > kPhysSmallHalfAngle ? std::sin(theta) / theta : 1.0f - theta * theta * 0.16666667f;
    const float k = dt * 0.5f * s;
    const S_QUATERNION dq{w.x * k, w.y * k, w.z * k, std::cos(theta)};
    const S_QUATERNION q = Normalize(Multiply(dq, m_state->orientation));
    m_state->position = Xyz(p, 1.0f);
    m_state->orientation = q;
    m_state->inverseOrientation = Conjugate(q);
}

void CPhysEntity::ProcessVelocities() {
    if (m_state == nullptr) {
        return;
    }
    const S_PHYS_ENTITY_DEFAULTS& defaults = GetPhysEntityDefaults();
    S_VECTOR4& w = m_angularVelocity;
    const float w2 = Dot3(w, w);
    const float limit =
        m_state->maxAngularSpeed >= 0.0f ? m_state->maxAngularSpeed : defaults.maxAngularSpeed;
    if (w2 < defaults.angularRestSpeed * defaults.angularRestSpeed) {
        w = S_VECTOR4{0, 0, 0, 0};
    } else {
        if (w2 > limit * limit) {
            w = Scale(w, limit / std::sqrt(w2));
        }
        w = Scale(w, m_state->angularDamping >= 0.0f ? m_state->angularDamping : defaults.angularDamping);
    }
    UpdateAngularMomentum();
    const float vmax = defaults.maxLinearSpeed;
    const float v2 = Dot3(m_linearVelocity, m_linearVelocity);
    if (vmax > 0.0f && v2 > vmax * vmax) {
        m_linearVelocity = Scale(m_linearVelocity, vmax / std::sqrt(v2));
    }
    UpdateEnergyAndSleepCounters();
}

void CPhysEntity::UpdateEnergyAndSleepCounters() {
    if (m_state == nullptr) {
        return;
    }
    S_PHYS_ENTITY_STATE& s = *m_state;
    const S_VECTOR4 w = Rotate(s.inverseOrientation, m_angularVelocity);
    s.previousKineticEnergy = s.kineticEnergy;
    s.kineticEnergy = 0.5f * s.mass * Dot3(m_linearVelocity, m_linearVelocity) +
                      0.5f * (s.inertia.x * w.x * w.x + s.inertia.y * w.y * w.y + s.inertia.z * w.z * w.z);
    const float threshold = s.sleepEnergyThreshold >= 0.0f ? s.sleepEnergyThreshold
                                                           : GetPhysEntityDefaults().sleepEnergyThreshold;
    if (s.kineticEnergy >= s.mass * threshold) {
        s.quietCounter = 0;
    } else {
        s.quietCounter = static_cast<std::uint8_t>(std::min<int>(s.quietCounter + 1, kPhysCounterCeiling));
    }
    if (s.kineticEnergy > s.previousKineticEnergy) {
        s.risingCounter = static_cast<std::uint8_t>(std::min<int>(s.risingCounter + 1, kPhysCounterCeiling));
    } else {
        s.risingCounter = 0;
    }
}

void CPhysEntity::UpdateShapePoseCache() {
    if (m_state == nullptr) {
        return;
    }
    m_state->shapePosition =
        Xyz(Add(Xyz(m_state->position), Rotate(m_state->orientation, m_referencePosition)));
    m_state->shapeOrientation = Normalize(Multiply(m_state->orientation, m_referenceOrientation));
    m_state->shapeInverseOrientation = Conjugate(m_state->shapeOrientation);
}

} // namespace qhgl
