// Joint records and their one creation procedure.
#include "engine/physics/rigid/phys_joint.h"

#include <cmath>
#include <new>

#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_constraint_graph.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"

namespace qhgl {

namespace {

S_VECTOR4 LocalPoint(const CPhysEntity* entity, const S_VECTOR4& world) {
    S_VECTOR4 position;
    S_QUATERNION orientation;
    entity->GetOwnPose(&position, &orientation);
    const S_VECTOR4 offset{world.x - position.x, world.y - position.y, world.z - position.z, 0.0f};
    const S_QUATERNION inverse{-orientation.x, -orientation.y, -orientation.z, orientation.w};
    S_VECTOR4 local;
    QuaternionRotateVector(&local, &inverse, &offset);
    return local;
}

S_VECTOR4 WorldPoint(const CPhysEntity* entity, const S_VECTOR4& local) {
    S_VECTOR4 position;
    S_QUATERNION orientation;
    entity->GetOwnPose(&position, &orientation);
    S_VECTOR4 world;
    QuaternionRotateVector(&world, &orientation, &local);
    return S_VECTOR4{world.x + position.x, world.y + position.y, world.z + position.z, 1.0f};
}

S_VECTOR4 LocalDirection(const CPhysEntity* entity, const S_VECTOR4& world) {
    S_VECTOR4 position;
    S_QUATERNION orientation;
    entity->GetOwnPose(&position, &orientation);
    const S_QUATERNION inverse{-orientation.x, -orientation.y, -orientation.z, orientation.w};
    const S_VECTOR4 direction{world.x, world.y, world.z, 0.0f};
    S_VECTOR4 local;
    QuaternionRotateVector(&local, &inverse, &direction);
    local.w = 0.0f;
    return local;
}

S_VECTOR4 WorldDirection(const CPhysEntity* entity, const S_VECTOR4& local) {
    S_VECTOR4 position;
    S_QUATERNION orientation;
    entity->GetOwnPose(&position, &orientation);
    S_VECTOR4 world;
    QuaternionRotateVector(&world, &orientation, &local);
    world.w = 0.0f;
    return world;
}

float Length3(const S_VECTOR4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The joint axis (z) and its reference (x) from the descriptor's second and third vectors: a zero axis
// means the world z axis; the reference is made perpendicular to the axis, and a reference parallel to
// the axis (or zero) is replaced by a perpendicular of the axis.
void JointFrameAxes(const S_PHYS_JOINT_DESC& desc, S_VECTOR4* axis, S_VECTOR4* reference) {
    S_VECTOR4 z{desc.vectors[1].x, desc.vectors[1].y, desc.vectors[1].z, 0.0f};
    float length = Length3(z);
    if (!(length > 1e-6f)) {
        z = S_VECTOR4{0, 0, 1, 0};
        length = 1.0f;
    }
    z = S_VECTOR4{z.x / length, z.y / length, z.z / length, 0.0f};
    const S_VECTOR4& r = desc.vectors[2];
    const float along = r.x * z.x + r.y * z.y + r.z * z.z;
    S_VECTOR4 x{r.x - along * z.x, r.y - along * z.y, r.z - along * z.z, 0.0f};
    float xLength = Length3(x);
    if (!(xLength > 1e-6f)) {
        // Any perpendicular: the axis crossed with the world axis it is least aligned with.
        x = std::fabs(z.x) < 0.9f ? S_VECTOR4{0, z.z, -z.y, 0} : S_VECTOR4{-z.z, 0, z.x, 0};
        xLength = Length3(x);
    }
    *axis = z;
    *reference = S_VECTOR4{x.x / xLength, x.y / xLength, x.z / xLength, 0.0f};
}

float OrDefault(float value) {
    return value < 0.0f ? 0.8f : value;
}

// The shared procedure: checks, record, list link, graph edge; every failure undoes what was done.
template <typename T, typename Setup>
CPhysJoint* CreateJoint(CPhysScene* scene, std::int32_t type, const S_PHYS_JOINT_DESC& desc, Setup&& setup) {
    CPhysEntity* a = desc.entity0;
    CPhysEntity* b = desc.entity1;
    if (scene == nullptr || a == nullptr || b == nullptr || a->m_kind == PHYS_ENTITY_STATELESS ||
        b->m_kind == PHYS_ENTITY_STATELESS) {
        return nullptr;
    }
    if (a->IsImmovable() && b->IsImmovable()) {
        return nullptr;
    }
    if (scene->m_graph.AlreadyJoined(a, b)) {
        return nullptr;
    }
    void* block = scene->GetAllocator()->AllocateAligned(sizeof(T), 16, &kPhysicsTag);
    if (block == nullptr) {
        return nullptr;
    }
    T* joint = new (block) T(type, desc);
    setup(joint);
    if (scene->LinkJoint(joint) && scene->m_graph.AddJointEdge(joint) != nullptr) {
        scene->m_jointFlag = 1;
        scene->m_graphFlag = 1;
        if (type == PHYS_JOINT_WELD) {
            scene->m_structureFlag = 1;
        }
        return joint;
    }
    scene->UnlinkJoint(joint);
    joint->~T();
    scene->GetAllocator()->Free(block);
    return nullptr;
}

} // namespace

CPhysJoint::CPhysJoint(std::int32_t type, const S_PHYS_JOINT_DESC& desc)
    : m_type(type), m_entity0(desc.entity0), m_entity1(desc.entity1), m_breakable(desc.breakable) {
    for (int i = 0; i < 3; ++i) {
        m_vectors[i] = desc.vectors[i];
    }
    if (m_entity0 != nullptr) {
        m_localAnchor0 = LocalPoint(m_entity0, desc.vectors[0]);
    }
    if (m_entity1 != nullptr) {
        m_localAnchor1 = LocalPoint(m_entity1, desc.vectors[0]);
    }
    S_VECTOR4 axis;
    S_VECTOR4 reference;
    JointFrameAxes(desc, &axis, &reference);
    CPhysEntity* entities[2] = {m_entity0, m_entity1};
    for (int i = 0; i < 2; ++i) {
        if (entities[i] != nullptr) {
            m_localAxis[i] = LocalDirection(entities[i], axis);
            m_localReference[i] = LocalDirection(entities[i], reference);
        }
    }
}

void CPhysJoint::GetWorldAxes(S_VECTOR4* axis0, S_VECTOR4* reference0, S_VECTOR4* axis1,
                              S_VECTOR4* reference1) const {
    *axis0 = WorldDirection(m_entity0, m_localAxis[0]);
    *reference0 = WorldDirection(m_entity0, m_localReference[0]);
    *axis1 = WorldDirection(m_entity1, m_localAxis[1]);
    *reference1 = WorldDirection(m_entity1, m_localReference[1]);
}

void CPhysJoint::GetWorldAnchors(S_VECTOR4* out0, S_VECTOR4* out1) const {
    *out0 = WorldPoint(m_entity0, m_localAnchor0);
    *out1 = WorldPoint(m_entity1, m_localAnchor1);
}

CPhysJoint* CreateJointT0(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    return CreateJoint<CPhysJointT0>(scene, PHYS_JOINT_T0, desc, [](CPhysJointT0*) {});
}

CPhysJoint* CreateJointT1(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    return CreateJoint<CPhysPlainJoint>(scene, PHYS_JOINT_WELD, desc, [](CPhysPlainJoint*) {});
}

CPhysJoint* CreateJointT2(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    return CreateJoint<CPhysPlainJoint>(scene, PHYS_JOINT_T2, desc, [](CPhysPlainJoint*) {});
}

CPhysJoint* CreateJointT2Alt(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    return CreateJoint<CPhysPlainJoint>(scene, PHYS_JOINT_T2, desc, [](CPhysPlainJoint*) {});
}

CPhysJoint* CreateJointT3(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    return CreateJoint<CPhysDrivenTypedJoint>(scene, PHYS_JOINT_T3, desc, [&](CPhysDrivenTypedJoint* joint) {
        for (int i = 0; i < 4; ++i) {
            joint->m_parameters[i] = desc.parameters[i];
        }
        joint->m_values[0] = desc.values[0];
        joint->m_values[1] = desc.values[1];
    });
}

CPhysJoint* CreateJointT3Defaults(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    return CreateJoint<CPhysDrivenTypedJoint>(scene, PHYS_JOINT_T3, desc, [&](CPhysDrivenTypedJoint* joint) {
        joint->m_parameters[0] = 3000000.0f;
        joint->m_parameters[1] = 100000.0f;
        // The angle limits come with the descriptor in both forms.
        joint->m_parameters[2] = desc.parameters[2];
        joint->m_parameters[3] = desc.parameters[3];
        joint->m_values[0] = 0.8f;
        joint->m_values[1] = 0.8f;
    });
}

CPhysJoint* CreateJointT4(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    return CreateJoint<CPhysDrivenTypedJoint>(scene, PHYS_JOINT_T4, desc, [&](CPhysDrivenTypedJoint* joint) {
        joint->m_values[0] = OrDefault(desc.values[0]);
        joint->m_values[1] = OrDefault(desc.values[1]);
        for (int i = 0; i < 4; ++i) {
            joint->m_parameters[i] = desc.parameters[i];
        }
    });
}

CPhysJoint* CreateJointT5(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    return CreateJoint<CPhysDrivenTypedJoint>(scene, PHYS_JOINT_T5, desc, [&](CPhysDrivenTypedJoint* joint) {
        for (int i = 0; i < 3; ++i) {
            joint->m_values[i] = OrDefault(desc.values[i]);
        }
        for (int i = 0; i < 4; ++i) {
            joint->m_parameters[i] = desc.parameters[i];
        }
    });
}

CPhysJoint* CreateJointT5Defaults(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc) {
    // The cone and twist limits come with the descriptor in both forms.
    return CreateJoint<CPhysDrivenTypedJoint>(scene, PHYS_JOINT_T5, desc, [&](CPhysDrivenTypedJoint* joint) {
        for (int i = 0; i < 4; ++i) {
            joint->m_parameters[i] = desc.parameters[i];
        }
    });
}

void DestroyJoint(CPhysScene* scene, CPhysJoint* joint) {
    if (scene == nullptr || joint == nullptr) {
        return;
    }
    if (joint->m_edge != nullptr) {
        scene->m_graph.RemoveEdge(joint->m_edge);
    }
    scene->UnlinkJoint(joint);
    joint->~CPhysJoint();
    scene->GetAllocator()->Free(joint);
}

S_PHYS_JOINT_DRIVE* GetJointDrive(CPhysJoint* joint) {
    if (joint == nullptr) {
        return nullptr;
    }
    if (joint->m_type == PHYS_JOINT_T0) {
        return &static_cast<CPhysJointT0*>(joint)->m_ownDrive;
    }
    if (joint->m_type >= PHYS_JOINT_T3 && joint->m_type <= PHYS_JOINT_T5) {
        return &static_cast<CPhysDrivenJoint*>(joint)->m_drive;
    }
    return nullptr;
}

S_PHYS_JOINT_DRIVE* GetJointSecondRecord(CPhysJoint* joint) {
    if (joint == nullptr || joint->m_type != PHYS_JOINT_T0) {
        return nullptr;
    }
    return &static_cast<CPhysJointT0*>(joint)->m_drive;
}

} // namespace qhgl
