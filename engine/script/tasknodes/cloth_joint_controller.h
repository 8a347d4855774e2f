// Joint controllers of models with cloth or strand physics: one record per driven joint with its simulation
// part, created from a cloth definition, linked to parent controllers through the skeleton, and driven by
// their set over pose matrices in place, a matrix array, or scale-rotation-translation records.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"

namespace qhgl {

// The skeleton as the controllers use it: each joint's parent (-1 for a root) and the joint map from the
// cloth definition's joint indexes to joint numbers (-1 unmapped).
struct S_CLOTH_SKELETON {
    std::uint16_t jointCount = 0;
    const std::int32_t* parents = nullptr;
    std::uint16_t mapCount = 0;
    const std::int16_t* map = nullptr;
};

// A scale (w 0), rotation and translation (w 1).
struct alignas(16) S_CLOTH_SRT {
    S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    S_QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 translation{0.0f, 0.0f, 0.0f, 1.0f};
};

// The spring and constraint state the cloth layer steps for one joint. The type selects the cloth kind
// (4 to 7); the two values are set to 1 and 100 when the controller is made.
struct S_CLOTH_JOINT_SIMULATION {
    std::uint8_t type = 0;
    std::uint8_t linked = 0;
    float firstValue = 0.0f;
    float secondValue = 0.0f;
    void* state = nullptr; // the cloth layer's own state
};

// The cloth layer's step of one joint: the joint's matrix is moved in place, its parent's matrix given.
using ClothJointStep = void (*)(S_CLOTH_JOINT_SIMULATION* part, float dt, S_MATRIX* joint,
                                const S_MATRIX* parent, float weight, std::uint8_t flag);
// Installed by the cloth layer; without one a step leaves the matrix as it is.
void SetClothJointStep(ClothJointStep step);

// The cloth definition a set is made from: its controller count and two header values; `data` is the cloth
// layer's own description of each joint.
struct S_CLOTH_JOINT_DEFINITION {
    std::int32_t count = 0;
    std::uint32_t header[2] = {};
    const void* data = nullptr;
};

class CClothJointController;
// Fills one controller from the definition; false fails the whole creation.
using ClothJointInitialiser = bool (*)(CClothJointController* controller,
                                       const S_CLOTH_JOINT_DEFINITION* definition,
                                       const S_CLOTH_SKELETON* skeleton, std::int32_t index, void* data);
// The cloth layer's definition reader, used when a creation names no initialiser; without one creation fails.
void SetClothJointDefinitionReader(ClothJointInitialiser reader);

// What a model gives the controllers that take their matrices from it.
class IClothJointMatrixOwner {
public:
    virtual bool GetJointWorldMatrix(std::int32_t joint, S_MATRIX* out) = 0;
    virtual void SetPoseMatrix(std::int32_t joint, const S_MATRIX& matrix) = 0;

protected:
    ~IClothJointMatrixOwner() = default;
};

class CClothControllerSet;

class CClothJointController {
public:
    CClothJointController();

    // The update forms of one controller; each skips a controller that is disabled or not mapped.
    void UpdateMatrices(float dt, S_MATRIX* matrices, const S_CLOTH_SKELETON* skeleton, float weight,
                        std::uint8_t flag);
    void UpdateRecords(float dt, S_CLOTH_SRT* records, const S_CLOTH_SKELETON* skeleton, float weight,
                       std::uint8_t flag);
    void UpdateInPlace(float dt, float weight, std::uint8_t flag);

    // The joint number the skeleton maps the controller's joint index to; -1 when unmapped.
    std::int32_t MappedJoint(const S_CLOTH_SKELETON* skeleton) const;

    S_CLOTH_JOINT_SIMULATION m_part;
    S_VECTOR4 m_lastTranslation{0.0f, 0.0f, 0.0f, 1.0f};
    CClothControllerSet* m_owner = nullptr;
    std::int32_t m_joint = 0;       // index in the cloth definition's numbering
    std::int32_t m_sourceJoint = 0; // world-matrix source when matrices come from the owner
    std::int32_t m_parent = -1;     // parent controller
    std::uint8_t m_linked = 0;
    std::uint8_t m_firstUpdate = 1;
    std::uint8_t m_enabled = 0;
    std::uint8_t m_matricesFromOwner = 0;
    std::uint8_t m_preserveScale = 0;

private:
    // The simulation step with the preserved-scale correction; then the bookkeeping after an update.
    void Step(float dt, S_MATRIX* joint, const S_MATRIX* parent, float weight, std::uint8_t flag);
    void Finish(const S_MATRIX& joint);
};

class CClothControllerSet {
public:
    std::int32_t m_count = 0;
    CClothJointController* m_controllers = nullptr;
    std::uint32_t m_header[2] = {};
    IMemoryAllocator* m_allocator = nullptr;
    const S_CLOTH_SKELETON* m_skeleton = nullptr; // last linked against
    std::uint8_t m_relink = 0;
    const S_MATRIX* m_baseSource = nullptr; // the in-place forms' base matrix, when set
    S_MATRIX m_base{};
    S_MATRIX m_previousBase{};
    S_MATRIX m_root{};
    bool m_rootValid = false;
    S_CLOTH_SRT m_rootValues; // the three stored root values
    // The pose the in-place forms step, and the model that gives world matrices.
    const S_CLOTH_SKELETON* m_poseSkeleton = nullptr;
    S_MATRIX* m_poseMatrices = nullptr;
    IClothJointMatrixOwner* m_matrixOwner = nullptr;

    void UpdateInPlace(float dt, std::uint8_t flag) { UpdateInPlace(dt, 1.0f, flag); }
    void UpdateInPlace(float dt, float weight, std::uint8_t flag);
    void UpdateMatrices(float dt, const S_MATRIX& base, S_MATRIX* matrices, const S_CLOTH_SKELETON* skeleton,
                        float weight, std::uint8_t flag);
    void UpdateRecords(float dt, const S_CLOTH_SRT& base, S_CLOTH_SRT* records,
                       const S_CLOTH_SKELETON* skeleton, std::uint8_t flag) {
        UpdateRecords(dt, base, records, skeleton, 1.0f, flag);
    }
    void UpdateRecords(float dt, const S_CLOTH_SRT& base, S_CLOTH_SRT* records,
                       const S_CLOTH_SKELETON* skeleton, float weight, std::uint8_t flag);
    const S_MATRIX& GetRootMatrix();

private:
    void BeginUpdate();
    void RelinkFor(const S_CLOTH_SKELETON* skeleton);
};

// Makes definition->count controllers and fills each through the initialiser (null: the definition reader);
// null, with nothing left allocated, on allocation failure or the first initialiser failure.
CClothJointController* CreateClothJointControllers(const S_CLOTH_JOINT_DEFINITION* definition,
                                                   const S_CLOTH_SKELETON* skeleton, std::int32_t* count,
                                                   IMemoryAllocator* allocator,
                                                   ClothJointInitialiser initialiser, void* data);
void DestroyClothJointControllers(CClothJointController* controllers, std::int32_t count,
                                  IMemoryAllocator* allocator);
void LinkClothJointControllers(CClothControllerSet* set, const S_CLOTH_SKELETON* skeleton);
std::int32_t FindControllerByJoint(const CClothControllerSet* set, const S_CLOTH_SKELETON* skeleton,
                                   std::int32_t joint);
std::int32_t FindParentController(const CClothControllerSet* set, const S_CLOTH_SKELETON* skeleton,
                                  std::int32_t joint);

// A matrix from scale, rotation and translation, and back (axis lengths, rotation of the normalised axes).
S_MATRIX ClothMatrixFromRecord(const S_CLOTH_SRT& record);
S_CLOTH_SRT ClothRecordFromMatrix(const S_MATRIX& matrix);

} // namespace qhgl
