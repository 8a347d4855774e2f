// A ragdoll: one dynamic entity per simulated skeleton joint, joined along the skeleton and to a kinematic
// anchor, with the moves between skeleton poses and the simulation (placing, driving, reading back) and the
// mass, momentum and support queries over its parts.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"

namespace qhgl {

class CPhysEntity;
class CPhysJoint;
class CPhysScene;
class CPose;

enum E_RAGDOLL_LINK_KIND : std::int32_t {
    RAGDOLL_LINK_HINGE = 0,      // joint type 3
    RAGDOLL_LINK_TWO_AXIS = 1,   // joint type 4
    RAGDOLL_LINK_CONE_TWIST = 2, // joint type 5
    RAGDOLL_LINK_WELD = 3,       // joint type 1
    RAGDOLL_LINK_DRIVE = 4,      // joint type 0 (the root's link to the anchor)
    RAGDOLL_LINK_NONE = 5,
};

enum E_RAGDOLL_SHAPE : std::int32_t {
    RAGDOLL_SHAPE_BOX = 0,
    RAGDOLL_SHAPE_SPHERE = 1,
    RAGDOLL_SHAPE_CAPSULE = 2
};

// One part: its shape (box: full extents; sphere: radius in the first; capsule: cap-centre distance and
// radius, axis +Y), its centre relative to its skeleton joint, its mass properties and its link.
struct alignas(16) S_PHYS_RAGDOLL_PART {
    std::int32_t shapeKind;
    float size[3];
    S_VECTOR4 offset;
    S_QUATERNION shapeOrientation;
    float mass;
    float friction;
    float restitution;
    S_VECTOR4 inertia;
    std::int32_t group;
    std::int32_t linkKind;
    S_QUATERNION linkFrame;
    // Passed to the link's joint as its per-axis values and parameters (see the joint types).
    float linkValues[3];
    float linkParameters[4];
};

// The ragdoll data object as a physics data set holds it.
struct S_PHYS_RAGDOLL_DATA {
    std::int32_t kind; // only kind 1 sets a ragdoll up
    std::int32_t partCount;
    const std::int32_t* partJoint;
    S_PHYS_RAGDOLL_PART* parts;
    float rootDrive[4];
};

// Angle and unit axis of a rotation quaternion; a vanishing vector part gives angle 0 and axis (1, 0, 0).
void RagdollRotationVector(const S_QUATERNION& q, float* angle, S_VECTOR4* axis);
// Gift wrapping on the x-z plane: writes the input indices of the hull points in hull order (order needs n +
// 1 entries) and answers their number.
std::int32_t ConvexHullXZ(const S_VECTOR4* points, std::int32_t n, std::int32_t* order);

class CPhysRagdoll {
public:
    // Allocates an empty ragdoll of `scene` (tag 22); null when the allocation fails.
    static CPhysRagdoll* Create(IMemoryAllocator* allocator, CPhysScene* scene);
    // Releases and frees it through its allocator.
    static void Destroy(CPhysRagdoll* ragdoll);

    virtual bool SetupFromData(const S_PHYS_RAGDOLL_DATA* data, CPose* pose, const S_MATRIX& world);
    virtual bool Setup(std::int32_t partCount, const std::int32_t* partJoint, CPose* pose,
                       const float rootDrive[4], S_PHYS_RAGDOLL_PART* parts, const S_MATRIX& world);
    virtual bool SetupWithDefaultDrive(std::int32_t partCount, const std::int32_t* partJoint, CPose* pose,
                                       S_PHYS_RAGDOLL_PART* parts, const S_MATRIX& world);
    virtual void TeleportToPose(CPose* pose, const S_MATRIX& world);
    virtual void ReadPose(const S_MATRIX& world, CPose* outPose);
    virtual std::int32_t DriveToPose(CPose* poseA, CPose* poseB, const S_MATRIX& worldA,
                                     const S_MATRIX& worldB, float dt);
    virtual bool ReservedQuery() { return false; }
    virtual ~CPhysRagdoll();

    CPhysRagdoll(const CPhysRagdoll&) = delete;
    CPhysRagdoll& operator=(const CPhysRagdoll&) = delete;

    void Release();
    // Places every part from the pose; with both arrays (per part, in the pose's model space) gives each the
    // velocity of its point and the angular velocity, otherwise stops them.
    void TeleportWithVelocities(const S_MATRIX& world, CPose* pose, const S_VECTOR4* linear,
                                const S_VECTOR4* angular);
    // As ReadPose with the inverse world matrix given, the entities' own poses, and linked parts placed
    // from their parent joints; with fillUnsimulated the unsimulated joints are copied in first.
    void ReadPoseOwn(const S_MATRIX& inverseWorld, CPose* outPose, bool fillUnsimulated);
    void CopyUnsimulatedJoints(CPose* pose);
    // The linear and (when asked) angular momentum of the parts moving from pose A to pose B in dt.
    void ComputePoseMomentum(CPose* poseA, CPose* poseB, const S_MATRIX& worldA, const S_MATRIX& worldB,
                             float dt, S_VECTOR4* outLinear, S_VECTOR4* outAngular);
    S_VECTOR4 ComputePoseCentreOfMass(CPose* pose, const S_MATRIX& world);
    S_VECTOR4 ComputeCentreOfMass() const;
    S_VECTOR4 ComputeLinearMomentum() const;
    S_VECTOR4 ComputeAngularMomentum() const;
    bool ContainsEntity(const CPhysEntity* entity) const;
    // The part of the nearest ancestor joint that has one; -1 for none.
    std::int32_t ParentPart(std::int32_t part) const;
    // A part's centre in the world and its world rotation for a pose under a world matrix.
    S_VECTOR4 PartPoint(CPose* pose, std::int32_t i, const S_MATRIX& world) const;
    S_QUATERNION PartRotation(CPose* pose, std::int32_t i, const S_MATRIX& world) const;
    // The hull on the x-z plane of the last step's contact points between the parts and `ground`.
    std::int32_t GetSupportPolygon(const CPhysEntity* ground, S_VECTOR4* out, std::int32_t maxCount) const;
    void SetRootDriveValue(float x);
    void SetPartDriveValue(std::int32_t part, float x);
    void SetAllDriveValues(float x);

    IMemoryAllocator* m_allocator = nullptr;
    void* m_arrays = nullptr;
    CPhysScene* m_scene = nullptr;
    void* m_sceneLink = nullptr;
    std::int32_t m_partCount = 0;
    std::int32_t* m_partJoint = nullptr;
    std::int32_t* m_jointPart = nullptr;
    CPhysEntity* m_anchor = nullptr;
    CPhysEntity** m_partEntity = nullptr;
    CPhysJoint** m_partLink = nullptr;
    CPhysJoint** m_partDrive = nullptr;
    S_VECTOR4* m_partOffset = nullptr;
    CPose* m_referencePose = nullptr;
    CPose* m_scratchPoseA = nullptr;
    CPose* m_scratchPoseB = nullptr;

private:
    explicit CPhysRagdoll(IMemoryAllocator* allocator, CPhysScene* scene)
        : m_allocator(allocator), m_scene(scene) {}
    bool CreatePartEntity(std::int32_t i, const S_PHYS_RAGDOLL_PART& part, const S_MATRIX& world);
    bool CreateAnchorEntity();
    CPhysEntity* ParentEntity(std::int32_t i) const;
    float PartMass(std::int32_t i) const;
};

} // namespace qhgl
