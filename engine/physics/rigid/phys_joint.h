// Joints between two entities of a scene: the common head every joint type shares, the records of the six
// types with their drive records, and the one creation procedure with its checks and clean-up.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {

class CPhysEntity;
class CPhysScene;
struct S_PHYS_GRAPH_EDGE;
struct S_PHYS_JOINT_LINK;

enum E_PHYS_JOINT_TYPE : std::int32_t {
    PHYS_JOINT_T0 = 0,
    PHYS_JOINT_WELD = 1,
    PHYS_JOINT_T2 = 2,
    PHYS_JOINT_T3 = 3,
    PHYS_JOINT_T4 = 4,
    PHYS_JOINT_T5 = 5,
};

// The head of every joint descriptor. The first vector is the world anchor point; the second the joint
// axis (a hinge's axis; zero: world z), the third its reference direction (the zero of a hinge's angle).
struct alignas(16) S_PHYS_JOINT_DESC {
    CPhysEntity* entity0;
    CPhysEntity* entity1;
    std::uint8_t breakable;
    S_VECTOR4 vectors[3];
    // Type parameters: per-axis values (a negative value becomes 0.8 where the type says so), then further
    // parameters.
    float values[3];
    float parameters[4];
};

// A drive: the targets the solver drives the joint towards (a rotation error and a velocity), a value, and
// its gains.
struct S_PHYS_JOINT_DRIVE {
    S_VECTOR4 target; // rotation target
    S_VECTOR4 velocityTarget;
    float value;
    float stiffness;
    float damping;
    std::uint8_t enabled;
};

class CPhysJoint {
public:
    CPhysJoint(std::int32_t type, const S_PHYS_JOINT_DESC& desc);
    virtual ~CPhysJoint() = default;
    CPhysJoint(const CPhysJoint&) = delete;
    CPhysJoint& operator=(const CPhysJoint&) = delete;

    virtual bool HasActiveSecondDrive() const { return false; }
    virtual bool IsDriveEnabled() const { return false; }
    // The joint's world anchor on each entity.
    void GetWorldAnchors(S_VECTOR4* out0, S_VECTOR4* out1) const;
    // The joint frame on each entity in world space: its axis (a hinge's axis) and its reference direction
    // (the zero of a hinge's angle), both unit vectors.
    void GetWorldAxes(S_VECTOR4* axis0, S_VECTOR4* reference0, S_VECTOR4* axis1, S_VECTOR4* reference1) const;

    std::int32_t m_type;
    CPhysEntity* m_entity0;
    CPhysEntity* m_entity1;
    std::uint8_t m_breakable;
    S_PHYS_JOINT_LINK* m_link = nullptr;
    S_PHYS_GRAPH_EDGE* m_edge = nullptr;
    S_VECTOR4 m_vectors[3];
    S_VECTOR4 m_localAnchor0{};
    S_VECTOR4 m_localAnchor1{};
    std::int32_t m_driveMode = 0;
    // The joint frame in each entity's own frame, taken from the descriptor's axis and reference vectors.
    S_VECTOR4 m_localAxis[2]{};
    S_VECTOR4 m_localReference[2]{};
    // The solver's accumulated row impulses of the last step (warm start) and the hinge limit's last state.
    float m_impulses[6] = {};
    std::uint8_t m_limitActive = 0;
    std::uint8_t m_secondLimitActive = 0; // the two-axis joint's second limit
};

// Types 3, 4 and 5 keep their drive at one common place.
class CPhysDrivenJoint : public CPhysJoint {
public:
    using CPhysJoint::CPhysJoint;
    bool IsDriveEnabled() const override { return m_drive.enabled != 0; }
    S_PHYS_JOINT_DRIVE m_drive{};
    float m_values[3] = {0.8f, 0.8f, 0.8f};
    float m_parameters[4] = {};
};

// Type 0 keeps its drive in its own part, and a second record where the other driven types keep theirs.
class CPhysJointT0 final : public CPhysDrivenJoint {
public:
    CPhysJointT0(std::int32_t /*type*/, const S_PHYS_JOINT_DESC& desc)
        : CPhysDrivenJoint(PHYS_JOINT_T0, desc) {}
    bool HasActiveSecondDrive() const override { return m_drive.enabled != 0; }
    bool IsDriveEnabled() const override { return m_ownDrive.enabled != 0; }
    S_PHYS_JOINT_DRIVE m_ownDrive{};
};

class CPhysPlainJoint final : public CPhysJoint {
public:
    using CPhysJoint::CPhysJoint;
};

class CPhysDrivenTypedJoint final : public CPhysDrivenJoint {
public:
    using CPhysDrivenJoint::CPhysDrivenJoint;
};

// The creation family; each answers the joint, or null for a refusal or a failure (nothing changed).
CPhysJoint* CreateJointT0(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
CPhysJoint* CreateJointT1(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
CPhysJoint* CreateJointT2(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
CPhysJoint* CreateJointT2Alt(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
CPhysJoint* CreateJointT3(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
CPhysJoint* CreateJointT3Defaults(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
CPhysJoint* CreateJointT4(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
CPhysJoint* CreateJointT5(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
CPhysJoint* CreateJointT5Defaults(CPhysScene* scene, const S_PHYS_JOINT_DESC& desc);
// Removes the joint's edge and list link and frees it.
void DestroyJoint(CPhysScene* scene, CPhysJoint* joint);

// Type 0: its own drive; types 3 to 5: the common drive; others and null: null.
S_PHYS_JOINT_DRIVE* GetJointDrive(CPhysJoint* joint);
// Type 0: its second record; otherwise null.
S_PHYS_JOINT_DRIVE* GetJointSecondRecord(CPhysJoint* joint);

} // namespace qhgl
