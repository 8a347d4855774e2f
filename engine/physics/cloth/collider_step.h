// Per-update collider records of the cloth layer: a collider's transform at the previous update, its target
// at the end of this one and the constant rotation and translation that carry one to the other in sub-steps.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/cloth/model_attachment.h"

namespace qhgl {

// Shape kinds of cloth colliders that this layer treats specially: kind 3 frames are kept orthonormal,
// kind 5 is the capsule of the moving-node contact. Kinds 0, 1 and 4 are tested by the node contact tests.
enum EClothColliderShape : u32 {
    kClothColliderKind0 = 0,
    kClothColliderOrthonormal = 3,
    kClothColliderCapsule = 5,
};

struct S_CLOTH_COLLIDER_BLOCK {
    S_MATRIX transform;
    S_MATRIX inverse;
};

// One collider of one update. Matrices act on row vectors, row 3 is the position; all in the root frame.
struct alignas(16) S_CLOTH_COLLIDER_STEP {
    u32 stepsLeft;    // sub-steps still to come; the last one lands exactly on `target`
    u32 currentBlock; // which block holds the current sub-step's transform
    u32 shapeKind;
    float rate; // sub-steps per second, or -1 for a disabled collider (skipped)
    S_CLOTH_COLLIDER_BLOCK blocks[2];
    S_MATRIX rotationInverse; // transposed 3x3 of the current inverse, no translation
    S_MATRIX target;
    S_MATRIX stepRotation;
    S_VECTOR4 stepTranslation;
    S_VECTOR4 dimensions; // capsules: radius, half-length
};

// The collider as the controller keeps it between updates.
struct S_CLOTH_COLLIDER_STATE {
    S_MATRIX matrix;      // transform at the previous update, root frame
    S_VECTOR4 dimensions; // copied into the step record; capsules: radius, half-length
    bool enabled;
};

// The rotation that, applied `steps` times, makes up `relative` (its 3x3 part, re-orthonormalised first).
// One step gives the whole rotation; no rotation gives the identity.
S_MATRIX* StepRotation(S_MATRIX* out, const S_MATRIX* relative, u32 steps, float inverseSteps);

// Fills `record` for one update of `steps` sub-steps over `duration` seconds: from the collider's previous
// matrix to `shapeWorld` x `rootInverse`. The collider's matrix then follows the shape, enabled or not, so
// that enabling it later sweeps from where it stands. Kind 3 frames are made orthonormal.
void InitColliderStep(S_CLOTH_COLLIDER_STATE* collider, u32 steps, float duration,
                      const S_MATRIX* rootInverse, const S_MATRIX* shapeWorld, u32 shapeKind,
                      S_CLOTH_COLLIDER_STEP* record);

// The same with the shape's world transform from the model object: its local transform times the joint's
// world matrix (the local transform alone without a model object).
void InitColliderStepFromModel(S_CLOTH_COLLIDER_STATE* collider, u32 steps, float duration,
                               const S_MATRIX* rootInverse, const IModelAttachment* model,
                               const S_CLOTH_SHAPE_RECORD* shape, S_CLOTH_COLLIDER_STEP* record);

// Rows 0 and 1 rebuilt from row 2 (kept, normalised) and row 1, so a sheared or scaled frame becomes a
// rotation; the translation row is kept with w 1.
void FrameFromAxes(S_MATRIX* m);

// Moves the record one sub-step on: the other block becomes current with the rotation and translation of
// one step added, or exactly `target` at the last step.
void AdvanceColliderStep(S_CLOTH_COLLIDER_STEP* record);

// Re-expresses the collider's matrix for a new shape whose local transform is `newLocal` (the old shape had
// `oldLocal`, of kind `oldKind`), so the next sweep starts where the old shape stood.
void RebaseCollider(S_CLOTH_COLLIDER_STATE* collider, const S_MATRIX* oldLocal, u32 oldKind,
                    const S_MATRIX* newLocal);

} // namespace qhgl
