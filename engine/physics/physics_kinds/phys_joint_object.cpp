// Joint placeables: the deferred build between two rigid-body placeables and the joint frame queries.
#include "engine/physics/physics_kinds/phys_joint_object.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/physics/collision_kinds/internal/kind_math.h"
#include "engine/physics/physics_kinds/phys_rigid_body_object.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"

namespace wexo::impl_qhgl {

using namespace kmath;

namespace {

// Error factors below 0 take the rigid-body scene's default.
constexpr float kDefaultErrorFactor = -1.0f;

void Free(CEngine* engine, void* block) {
    if (block != nullptr) {
        engine->GetObjectAllocator()->Free(block);
    }
}

qhgl::S_PHYS_JOINT_DESC BaseDescription(qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1,
                                        const S_VECTOR4& anchor) {
    qhgl::S_PHYS_JOINT_DESC desc{};
    desc.entity0 = body0;
    desc.entity1 = body1;
    desc.vectors[0] = WithW1(anchor);
    desc.vectors[1] = V(0, 0, 1);
    desc.vectors[2] = V(1, 0, 0);
    desc.values[0] = desc.values[1] = desc.values[2] = kDefaultErrorFactor;
    return desc;
}

// The joint frame from its x row (the joint's main axis: a hinge's axis, a ball joint's twist axis) and a
// second row y; z = x × y.
S_QUATERNION FrameFromRows(const S_VECTOR4& x, const S_VECTOR4& y) {
    qhgl::S_MATRIX m{};
    m.r[0] = WithW0(x);
    m.r[1] = WithW0(y);
    m.r[2] = WithW0(Vector3Cross(x, y));
    m.r[3] = V(0, 0, 0, 1);
    S_QUATERNION q;
    qhgl::QuaternionFromMatrix(&q, &m);
    return QNorm(q);
}

} // namespace

const CPhysRigidBodyObject* CPhysJointObject::Side(const CObject* side) const {
    return side != nullptr ? static_cast<const CPhysRigidBodyObject*>(side->m_instance) : nullptr;
}

void CPhysJointObject::SetWorldOrientation(const S_QUATERNION& orientation) {
    if (joint == nullptr && jointDescription != nullptr) {
        SetJointFrame(orientation, Side(jointDescription->side0), Side(jointDescription->side1));
    }
}

S_VECTOR4 CPhysJointObject::GetWorldPosition() const {
    if (joint != nullptr) {
        S_VECTOR4 a;
        S_VECTOR4 b;
        joint->GetWorldAnchors(&a, &b);
        return V(0.5f * a.x + 0.5f * b.x, 0.5f * a.y + 0.5f * b.y, 0.5f * a.z + 0.5f * b.z, 1.0f);
    }
    if (jointDescription == nullptr) {
        return V(0, 0, 0, 1);
    }
    return ComputeAnchor(Side(jointDescription->side0), Side(jointDescription->side1));
}

S_QUATERNION CPhysJointObject::GetWorldOrientation() const {
    if (joint != nullptr) {
        S_VECTOR4 axis0;
        S_VECTOR4 reference0;
        S_VECTOR4 axis1;
        S_VECTOR4 reference1;
        joint->GetWorldAxes(&axis0, &reference0, &axis1, &reference1);
        // A ball joint twists about its reference (the frame's x, with its axis along z); a hinge turns
        // about its axis (the frame's x, with the zero of its angle along y).
        if (IsBallJoint()) {
            return FrameFromRows(reference1, Vector3Cross(axis1, reference1));
        }
        return FrameFromRows(axis1, reference1);
    }
    if (jointDescription == nullptr) {
        return S_QUATERNION{0, 0, 0, 1};
    }
    return ComputeFrameOrientation(Side(jointDescription->side0), Side(jointDescription->side1));
}

S_VECTOR4 CPhysJointObject::ComputeAnchor(const CPhysRigidBodyObject*,
                                          const CPhysRigidBodyObject* side1) const {
    if (side1 == nullptr) {
        return V(0, 0, 0, 1);
    }
    const S_VECTOR4 origin = WithW0(side1->localInverse.r[3]);
    const S_VECTOR4 p = side1->GetWorldPosition();
    return WithW1(AddKeepW(p, Rotate(side1->GetWorldOrientation(), origin)));
}

S_QUATERNION CPhysJointObject::ComputeFrameOrientation(const CPhysRigidBodyObject*,
                                                       const CPhysRigidBodyObject* side1) const {
    if (side1 == nullptr || jointDescription == nullptr) {
        return S_QUATERNION{0, 0, 0, 1};
    }
    return QMul(side1->GetWorldOrientation(), jointDescription->entity1Space);
}

void CPhysJointObject::SetJointFrame(const S_QUATERNION& orientation, const CPhysRigidBodyObject* side0,
                                     const CPhysRigidBodyObject* side1) {
    if (jointDescription == nullptr) {
        return;
    }
    const S_QUATERNION identity{0, 0, 0, 1};
    const S_QUATERNION inverse0 = side0 != nullptr ? side0->GetInverseWorldOrientation() : identity;
    const S_QUATERNION inverse1 = side1 != nullptr ? side1->GetInverseWorldOrientation() : identity;
    jointDescription->entity0Space = QMul(inverse0, orientation);
    jointDescription->entity1Space = QMul(inverse1, orientation);
}

bool CPhysJointObject::BuildJoint(CPhysSceneObject* scene, CEngine* engine) {
    if (jointDescription == nullptr) {
        return true;
    }
    const CPhysRigidBodyObject* side0 = Side(jointDescription->side0);
    const CPhysRigidBodyObject* side1 = Side(jointDescription->side1);
    if (side0 == nullptr || side1 == nullptr || side0->body == nullptr || side1->body == nullptr) {
        return false;
    }
    const S_VECTOR4 anchor = ComputeAnchor(side0, side1);
    joint = CreateJointIn(side0->body, side1->body, scene, anchor, jointDescription->entity0Space,
                          jointDescription->entity1Space, engine);
    if (joint == nullptr) {
        return false;
    }
    jointDescription->side0->Release(nullptr, engine);
    jointDescription->side1->Release(nullptr, engine);
    Free(engine, jointDescription);
    jointDescription = nullptr;
    return true;
}

qhgl::CPhysJoint* CPhysJointObject::FinishJoint(qhgl::CPhysJoint* made, qhgl::CPhysEntity* body0,
                                                qhgl::CPhysEntity* body1, const S_VECTOR4& anchor,
                                                const S_QUATERNION& orientation0,
                                                const S_QUATERNION& orientation1, CEngine* engine) {
    if (made == nullptr) {
        return nullptr;
    }
    Free(engine, jointParameters);
    jointParameters = nullptr;
    qhgl::CPhysEntity* bodies[2] = {body0, body1};
    S_VECTOR4* anchors[2] = {&made->m_localAnchor0, &made->m_localAnchor1};
    const S_QUATERNION frames[2] = {orientation0, orientation1};
    for (int i = 0; i < 2; ++i) {
        S_VECTOR4 p;
        S_QUATERNION q;
        bodies[i]->GetOwnPose(&p, &q);
        *anchors[i] = WithW0(Rotate(QConj(q), SubtractW0(anchor, p)));
        // The joint frame in the body's own frame: z the axis, x the zero of its angles.
        // The frame's x is the joint's main axis (see GetWorldOrientation).
        if (IsBallJoint()) {
            made->m_localReference[i] = WithW0(Rotate(frames[i], V(1, 0, 0)));
            made->m_localAxis[i] = WithW0(Rotate(frames[i], V(0, 0, 1)));
        } else {
            made->m_localAxis[i] = WithW0(Rotate(frames[i], V(1, 0, 0)));
            made->m_localReference[i] = WithW0(Rotate(frames[i], V(0, 1, 0)));
        }
    }
    return made;
}

qhgl::CPhysJoint* CPhysRagdollBallJointObject::CreateJointIn(
    qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1, CPhysSceneObject* scene, const S_VECTOR4& anchor,
    const S_QUATERNION& orientation0, const S_QUATERNION& orientation1, CEngine* engine) {
    const auto* limits = static_cast<const S_PHYS_BALL_JOINT_PARAMS*>(jointParameters);
    if (scene == nullptr || limits == nullptr) {
        return nullptr;
    }
    qhgl::S_PHYS_JOINT_DESC desc = BaseDescription(body0, body1, anchor);
    // The cone-twist joint keeps one twist range: the first of the five.
    desc.parameters[0] = limits->swingMaxZ;
    desc.parameters[1] = limits->swingMaxY;
    desc.parameters[2] = limits->twistMin[0];
    desc.parameters[3] = limits->twistMax[0];
    return FinishJoint(scene->CreateJoint(qhgl::PHYS_JOINT_T5, desc), body0, body1, anchor, orientation0,
                       orientation1, engine);
}

qhgl::CPhysJoint* CPhysRagdollHingeJointObject::CreateJointIn(
    qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1, CPhysSceneObject* scene, const S_VECTOR4& anchor,
    const S_QUATERNION& orientation0, const S_QUATERNION& orientation1, CEngine* engine) {
    const auto* limits = static_cast<const S_PHYS_HINGE_JOINT_PARAMS*>(jointParameters);
    if (scene == nullptr || limits == nullptr) {
        return nullptr;
    }
    qhgl::S_PHYS_JOINT_DESC desc = BaseDescription(body0, body1, anchor);
    desc.parameters[2] = limits->hingeAngleLimitMin;
    desc.parameters[3] = limits->hingeAngleLimitMax;
    return FinishJoint(scene->CreateJoint(qhgl::PHYS_JOINT_T3, desc), body0, body1, anchor, orientation0,
                       orientation1, engine);
}

qhgl::CPhysJoint* CPhysHingeJointObject::CreateJointIn(qhgl::CPhysEntity* body0, qhgl::CPhysEntity* body1,
                                                       CPhysSceneObject* scene, const S_VECTOR4&,
                                                       const S_QUATERNION& orientation0,
                                                       const S_QUATERNION& orientation1, CEngine* engine) {
    return CPhysRagdollHingeJointObject::CreateJointIn(body0, body1, scene, anchorPosition, orientation0,
                                                       orientation1, engine);
}

} // namespace wexo::impl_qhgl

namespace wexo::impl_qhgl {

namespace {

constexpr float kDegree = 0.017453292f;

struct S_FIGURE {
    std::vector<float> positions;
    std::vector<float> normals;
    void Add(float px, float py, float pz, float nx, float ny, float nz) {
        positions.insert(positions.end(), {px, py, pz});
        normals.insert(normals.end(), {nx, ny, nz});
    }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(positions.size() / 3); }
};

// A sphere as one strip: 12 bands of 15 degrees from pole to pole, 13 steps of 30 degrees around (312).
S_FIGURE SphereStrip(float r) {
    S_FIGURE f;
    for (int band = 0; band < 12; ++band) {
        const float lat0 = (-90.0f + 15.0f * static_cast<float>(band)) * kDegree;
        const float lat1 = lat0 + 15.0f * kDegree;
        for (int step = 0; step < 13; ++step) {
            const float lon = 30.0f * static_cast<float>(step) * kDegree;
            for (const float lat : {lat0, lat1}) {
                const float nx = std::sin(lat);
                const float ny = std::cos(lat) * std::cos(lon);
                const float nz = std::cos(lat) * std::sin(lon);
                f.Add(r * nx, r * ny, r * nz, nx, ny, nz);
            }
        }
    }
    return f;
}

// A tube about the frame's x from x0 to x1: `steps` steps around, two vertices each.
S_FIGURE Tube(float r, float x0, float x1, int steps, float stepDegrees) {
    S_FIGURE f;
    for (int step = 0; step < steps; ++step) {
        const float a = stepDegrees * static_cast<float>(step) * kDegree;
        const float ny = std::cos(a);
        const float nz = std::sin(a);
        f.Add(x0, r * ny, r * nz, 0.0f, ny, nz);
        f.Add(x1, r * ny, r * nz, 0.0f, ny, nz);
    }
    return f;
}

} // namespace

bool CPhysJointObject::SubmitDraw(CEngine* engine, ICollisionDebugDrawer* drawer) {
    if (joint == nullptr || engine == nullptr || drawer == nullptr) {
        return false;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(nullptr, kFigureShaderNameHash);
    CObject* figure = reference != nullptr ? CObjectReference::Get(reference) : nullptr;
    bool drawn = false;
    if (figure != nullptr) {
        S_VECTOR4 p0;
        S_VECTOR4 p1;
        S_QUATERNION q;
        joint->m_entity0->GetOwnPose(&p0, &q);
        joint->m_entity1->GetOwnPose(&p1, &q);
        const float d = std::max(Vector3Length(SubtractW0(p1, p0)), 0.1f);
        S_VECTOR4 a;
        S_VECTOR4 b;
        joint->GetWorldAnchors(&a, &b);
        const S_VECTOR4 centre = V(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z), 1.0f);
        const S_QUATERNION orientation = GetWorldOrientation();
        const bool ball = IsBallJoint();
        qhgl::S_ORIENTED_BOX cull{};
        cull.centre = centre;
        cull.axis[0] = Rotate(orientation, V(1, 0, 0));
        cull.axis[1] = Rotate(orientation, V(0, 1, 0));
        cull.axis[2] = Rotate(orientation, V(0, 0, 1));
        cull.halfExtents = ball ? V(0.5f * d, 0.05f * d, 0.05f * d) : V(d, 0.05f * d, 0.025f * d);
        const std::uint32_t entries = drawer->BeginMeshVertices(figure, cull);
        if (entries != 0) {
            qhgl::S_MATRIX world;
            qhgl::MatrixFromQuaternionTranslation(&world, &orientation, &centre);
            const S_FIGURE first =
                ball ? SphereStrip(0.05f * d) : Tube(0.025f * d, -0.0125f * d, 0.0125f * d, 25, 15.0f);
            const S_FIGURE second = ball ? Tube(0.0125f * d, 0.0f, 0.5f * d, 13, 30.0f)
                                         : Tube(0.0125f * d, -0.5f * d, 0.5f * d, 13, 30.0f);
            for (std::uint32_t entry = 0; entry < entries; ++entry) {
                drawer->WriteMeshVertices(entry, world, first.positions.data(), first.normals.data(),
                                          first.Count());
                drawer->WriteMeshVertices(entry, world, second.positions.data(), second.normals.data(),
                                          second.Count());
            }
            drawn = true;
        }
    }
    if (reference != nullptr) {
        CObjectReference::Release(reference, nullptr, engine);
    }
    return drawn;
}

} // namespace wexo::impl_qhgl
