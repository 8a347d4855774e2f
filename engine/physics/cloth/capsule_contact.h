// Contact of moving cloth nodes with a moving capsule collider: whether a node ended a sub-step inside the
// capsule, where it goes back on the surface and what displacement it takes over from the capsule.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/physics/cloth/collider_step.h"

namespace qhgl {

// Per-node contact state of one collider phase, in the root frame.
struct alignas(16) S_CLOTH_CONTACT {
    S_VECTOR4 point;   // w 1 when in contact, 0 when not
    S_VECTOR4 normal;  // unit surface normal; w = the contact time within the sub-step
    S_VECTOR4 carried; // displacement taken over from the collider this sub-step (w 0)
};

// Squared distance of a point in the capsule's frame from its axis segment (local Y, -h to +h).
float CapsuleAxisDistanceSq(float halfLength, const S_VECTOR4& local);

struct S_CAPSULE_SURFACE {
    S_VECTOR4 point;  // w 1
    S_VECTOR4 normal; // length r from ProjectToCapsule, unit from MarchOutOfCapsule; w 0
};

// The surface point radially outward of a point inside the capsule.
S_CAPSULE_SURFACE ProjectToCapsule(float radius, float halfLength, const S_VECTOR4& local);
// For a point near the axis: out along the motion relative to the capsule (p - q - motion), in steps of an
// eighth of the radius until outside.
S_CAPSULE_SURFACE MarchOutOfCapsule(float radius, float halfLength, const S_VECTOR4& p, const S_VECTOR4& q,
                                    const S_VECTOR4& motion);
// The fraction of the path from `start` to `end` at which it first meets the surface, in [0, 1].
float CapsuleSweepTime(float radius, float halfLength, const S_VECTOR4& end, const S_VECTOR4& start);

// `contact` must have point w 0. p0, p1: the node at the start and end of the sub-step. True when the node
// ended inside the capsule (a node on the surface is outside); then all three fields are written.
bool CollideCapsule(S_CLOTH_CONTACT* contact, const S_VECTOR4& p0, const S_VECTOR4& p1, float slide,
                    const S_CLOTH_COLLIDER_STEP& record);

// True when the point lies inside the capsule at its current pose; depth = max(r - axis distance, 0).
bool CapsuleDepth(float* outDepth, const S_VECTOR4& point, const S_CLOTH_COLLIDER_STEP& record);

} // namespace qhgl
