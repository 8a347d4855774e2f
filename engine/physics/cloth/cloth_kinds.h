// The controller kinds a cloth set holds beside node cloths and joint chains (the third, fourth and fifth
// kinds, constraint cloths, strands) and the strand interaction grid, as the set uses them. Their solvers
// come from whoever installs creators for them; a kind without a creator is left out of every set.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/physics/cloth/cloth_controller.h"

namespace qhgl {

class IMemoryAllocator;
class CClothControllerSet;
class CClothRefList;
class CClothStrandGrid;
struct S_CLOTH_MODEL_PART;

// Byte sizes of one descriptor in the model data's tables of these kinds.
inline constexpr u32 kClothThirdKindDescriptorSize = 152;
inline constexpr u32 kClothFifthKindDescriptorSize = 256;
inline constexpr u32 kClothConstraintDescriptorSize = 280;
inline constexpr u32 kClothConstraintShortDescriptorSize = 48;
inline constexpr u32 kClothStrandDescriptorSize = 160;

// Registration ids of third-kind controllers in a part's physics references start here.
inline constexpr u32 kClothThirdKindRegistrationBase = 10000;

// A debug draw context built from a renderer object for one drawing pass; opaque to the cloth layer.
struct S_CLOTH_DEBUG_DRAW_CONTEXT;

// Third kind: stepped with the frame record; keeps two state buffers that each frame swaps.
class CClothControllerC : public CClothController {
public:
    using CClothController::CClothController;
    virtual void Update(float dt, const S_CLOTH_FRAME_INPUT* frameInput) = 0;
    // Takes the root's current matrix from the model object, with no record.
    virtual void ResetRootWithoutRecord() = 0;
    // Swaps the two state buffers and stores the frame word.
    virtual void BeginFrame(u32 frameWord) = 0;
};

// Fourth kind (no table makes one; set through `SetControllerD`): its nodes are written back after each
// update.
class CClothControllerD : public CClothController {
public:
    using CClothController::CClothController;
    virtual void Update(float dt, const S_CLOTH_FRAME_INPUT* frameInput) = 0;
    virtual void ResetRootWithoutRecord() = 0;
    // Each node's joint through the record's remap tables when given, else through `part`'s table; node
    // matrix x root matrix into `jointMatrices`. A joint without a palette slot is left alone.
    virtual void WriteBack(S_MATRIX* jointMatrices, const S_CLOTH_MODEL_PART* part,
                           const S_CLOTH_FRAME_INPUT* record) const = 0;
};

// Fifth kind: as the fourth, built from its own table.
class CClothControllerE : public CClothController {
public:
    using CClothController::CClothController;
    virtual void Update(float dt, const S_CLOTH_FRAME_INPUT* frameInput) = 0;
    virtual void ResetRootWithoutRecord() = 0;
    virtual void WriteBack(S_MATRIX* jointMatrices, const S_CLOTH_MODEL_PART* part,
                           const S_CLOTH_FRAME_INPUT* record) const = 0;
};

// Constraint cloth: reads the joint matrices directly, shares the set's reference list and draws debug
// displays.
class CClothConstraintController : public CClothController {
public:
    using CClothController::CClothController;
    virtual void Update(float dt, const S_CLOTH_FRAME_INPUT* frameInput, const S_MATRIX* jointMatrices) = 0;
    virtual void ResetRootWithoutRecord() = 0;
    virtual void BeginFrame(u32 frameWord) = 0;
    virtual void SetForceCallbackMode(s32 mode) = 0;
    // Holds a counted reference to `refs` in place of the one it held (null: none).
    virtual void SetSharedRefs(CClothRefList* refs) = 0;
    virtual void CreateDebugDisplay(u32 index) = 0;
    virtual void WriteDebugDisplay(void* context) = 0;
    virtual void DrawDebug(S_CLOTH_DEBUG_DRAW_CONTEXT* context) = 0;
};

// Strand flag bits (the strand's own flags word).
enum EClothStrandFlag : u32 {
    kStrandSuspended = 0x40,
    kStrandForceCallback = 0x80,
    kStrandReanchor = 0x400,
    kStrandReset = 0x800,
    kStrandResetSettled = 0x1000,
};

// A strand (hair, rope) of the set: a counted resource of its own, not a controller.
class CClothStrand : public CResource {
public:
    // Reads the descriptor (outside data: false when it does not hold together), the model's collision
    // group table and the model object.
    virtual bool Init(const void* descriptor, const S_CLOTH_MODEL_PARTS* groups,
                      const IModelAttachment* modelObject) = 0;
    virtual void Update(float dt, const S_MATRIX* jointMatrices) = 0;
    // 0: the force callback is asked for every node; 1 or 2: once per step, the answer reused.
    virtual void SetForceCallbackMode(s32 mode) = 0;
    // Nodes back to their rest shape under the root joint's current matrix, velocities zero.
    virtual void ResetNow() = 0;
    virtual void SetSharedRefs(CClothRefList* refs) = 0;
    virtual void CreateDebugDisplay(u32 index) = 0;
    virtual void WriteDebugDisplay(void* context) = 0;
    virtual void DrawDebug(S_CLOTH_DEBUG_DRAW_CONTEXT* context) = 0;
    virtual void AddToGrid(CClothStrandGrid* grid) = 0;
    virtual void ReadGridCorrection(CClothStrandGrid* grid, float dt) = 0;
    virtual const S_MATRIX& GetRootMatrix() const = 0;

    u32 flags = 0;
    float settleValue = 0.0f;
    S_VECTOR4 wind{0.0f, 0.0f, 0.0f, 0.0f};
    ClothForceCallback forceCallback = nullptr;
    u64 forceUserData = 0;
};

// The interaction grid the strands of a set share: they add themselves, it solves, they read back.
class CClothStrandGrid : public CResource {
public:
    virtual bool SetUp(const S_VECTOR4& boxMin, const S_VECTOR4& boxMax, float cellSize) = 0;
    virtual void Advance(float dt) = 0;
    virtual void Solve() = 0;

    S_MATRIX previousRoot;
    S_MATRIX currentRoot;
    S_MATRIX currentInverse;
};

// Creators of the kinds. Each controller creator takes (set, descriptor, model data, model object, second
// model data or null, extra colliders, locked) and answers a counted controller or null.
struct S_CLOTH_KIND_CREATORS {
    template <typename T>
    using ControllerCreator = T* (*)(CClothControllerSet* set, const void* descriptor,
                                     const S_CLOTH_MODEL_PARTS* modelData,
                                     const IModelAttachment* modelObject,
                                     const S_CLOTH_MODEL_PARTS* secondModelData, u32 extraColliders,
                                     bool locked);
    ControllerCreator<CClothControllerC> createThird = nullptr;
    ControllerCreator<CClothControllerE> createFifth = nullptr;
    ControllerCreator<CClothConstraintController> createConstraint = nullptr;
    ControllerCreator<CClothConstraintController> createConstraintShort = nullptr;
    CClothStrand* (*createStrand)(IMemoryAllocator* allocator) = nullptr;
    CClothStrandGrid* (*createStrandGrid)(IMemoryAllocator* allocator) = nullptr;
};

// Installs the creators every set built afterwards uses (null: none). Sets are built on the main thread.
void SetClothKindCreators(const S_CLOTH_KIND_CREATORS* creators);
const S_CLOTH_KIND_CREATORS& GetClothKindCreators();

} // namespace qhgl
