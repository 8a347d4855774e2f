// Contact of cloth nodes and chain joints with the box, sphere, frame-capsule and plane colliders: whether a
// point ended a sub-step inside the shape, where it goes back on the surface and what displacement it takes
// over from the moving shape.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/physics/cloth/capsule_contact.h"
#include "engine/physics/cloth/collider_step.h"

namespace qhgl {

// Shape kinds with a point contact test of their own; the record's `dimensions` give their size.
enum EClothShapeTestKind : u32 {
    kClothColliderBox = 0,          // half-extents x, y, z about the origin
    kClothColliderSphere = 1,       // radius x about the origin
    kClothColliderFrameCapsule = 3, // radius x, half-length y along the frame's (orthonormal) row 2
    kClothColliderPlane = 4,        // the half-space below the local XZ plane (local y < 0) is solid
};

// True for the kinds above.
bool HasShapeTest(u32 shapeKind);

// The surface point and outward unit normal, in the shape's own frame, for a local point strictly inside
// the shape; false (outputs untouched) when the point is outside or on the surface.
bool ShapeSurface(u32 shapeKind, const S_VECTOR4& dimensions, const S_VECTOR4& local, S_VECTOR4* surface,
                  S_VECTOR4* normal);

// The point `p1` at the end of the sub-step against the record's current pose. When inside: `contact`
// gets the surface point (w 1), the normal (w 0) and the displacement the shape gave that surface point
// this sub-step plus `slide` times the tangential part of the motion relative to the shape. `contact` is
// not touched otherwise. Kinds without a test answer false.
bool CollideShape(S_CLOTH_CONTACT* contact, const S_VECTOR4& p1, float slide,
                  const S_CLOTH_COLLIDER_STEP& record);

// Moves `p` onto the surface of the record's current pose when it lies inside; true when it moved.
bool PushPointOutOfShape(S_VECTOR4* p, const S_CLOTH_COLLIDER_STEP& record);

} // namespace qhgl
