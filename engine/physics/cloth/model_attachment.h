// What the cloth layer asks of a model object: its joints' world and bind matrices. Model objects implement
// it; a controller without one tracks an identity root.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {

// Bit 31 of a joint index selects the model object's linked second model.
inline constexpr u32 kSecondModelJointBit = 0x80000000u;

class IModelAttachment {
public:
    virtual ~IModelAttachment() = default;
    // The joint's current world matrix.
    virtual void GetJointMatrix(u32 joint, S_MATRIX* out) const = 0;
    // The joint's bind-pose matrix in model space.
    virtual void GetJointBindMatrix(u32 joint, S_MATRIX* out) const = 0;
    // Address of the joint's current world matrix in the joint matrix array; null when there is none.
    virtual const S_MATRIX* GetJointMatrixPointer(u32 joint) const = 0;
    // The inverse of the joint's current world matrix.
    virtual void GetJointInverseMatrix(u32 joint, S_MATRIX* out) const;
    // out = m x the joint's current world matrix (row vectors: m applied first).
    virtual void MultiplyByJointMatrix(u32 joint, const S_MATRIX* m, S_MATRIX* out) const;
};

// A collision shape record of the model data: kind, joint, dimensions and the local transform on the joint.
// Capsules read their radius and half-length from `dimensions`.
struct alignas(16) S_CLOTH_SHAPE_RECORD {
    u32 kind;
    u32 joint;
    u32 reserved[2];
    S_VECTOR4 dimensions;
    S_MATRIX local;
    S_VECTOR4 reserved2;
};
static_assert(sizeof(S_CLOTH_SHAPE_RECORD) == 112);

// One collision group of the model data: its id and its shape records.
struct S_CLOTH_COLLISION_GROUP {
    u32 id;
    u32 shapeCount;
    const S_CLOTH_SHAPE_RECORD* shapes;
};

// A physics reference of a model part: a controller kind and its registration id.
struct S_CLOTH_PART_REF {
    u16 kind;
    u16 id;
};

// One part of the model data as the cloth layer reads it: the palette slot of every joint index (-1 for
// none), the parent palette slot of every palette slot, and the physics references of the part.
struct S_CLOTH_MODEL_PART {
    u32 jointCount;
    const s16* paletteSlots;
    u32 paletteCount;
    const s32* paletteParents;
    u32 refCount;
    const S_CLOTH_PART_REF* refs;
};

// What the controllers read of a model's data: its parts and its collision group table. The model
// object fills it from its model data; a controller without one has every part and no groups.
struct S_CLOTH_MODEL_PARTS {
    u32 partCount;
    const S_CLOTH_MODEL_PART* parts;
    u32 groupCount;
    const S_CLOTH_COLLISION_GROUP* groups;
};

} // namespace qhgl
