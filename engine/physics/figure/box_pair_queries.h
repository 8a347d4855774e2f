// Oriented-box pair tests by separating axes, the box-box contact record, and the axis-aligned box pairs.
#pragma once

#include <cstdint>

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

struct S_BOX_SEPARATION {
    const S_ORIENTED_BOX* boxA;
    const S_ORIENTED_BOX* boxB;
    float r[3][3]; // r[i][j] = dot(A axis i, B axis j)
    float absR[3][3];
    S_VECTOR4 tInA;
    float separation[15];
    std::uint64_t selectedAxis;
    S_VECTOR4 normal;
};

// True when no axis separates (overlap or touch).
bool TestBoxSeparatingAxes(S_BOX_SEPARATION* sep, const S_VECTOR4* t);
std::uint64_t SelectMinimumPenetrationAxis(S_BOX_SEPARATION* sep);

bool OverlapOrientedBoxes(const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b);
bool OverlapOrientedBoxAabb(const S_ORIENTED_BOX* box, const S_AABB* aabb);
bool OverlapAabbOrientedBox(const S_AABB* aabb, const S_ORIENTED_BOX* box);
bool FindClosestPointsBoxBox(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b);
bool FindPenetrationBoxBox(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b,
                           S_VECTOR4* normal);
int GenerateContactPointsBoxBox(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a,
                                const S_ORIENTED_BOX* b);
bool FindClosestPointsBoxAabb(S_VECTOR4* pBox, S_VECTOR4* pAabb, const S_ORIENTED_BOX* box,
                              const S_AABB* aabb);
bool FindClosestPointsAabbBox(S_VECTOR4* pAabb, S_VECTOR4* pBox, const S_AABB* aabb,
                              const S_ORIENTED_BOX* box);
bool FindPenetrationBoxAabb(S_VECTOR4* pBox, S_VECTOR4* pAabb, const S_ORIENTED_BOX* box, const S_AABB* aabb,
                            S_VECTOR4* normal);
bool FindPenetrationAabbBox(S_VECTOR4* pAabb, S_VECTOR4* pBox, const S_AABB* aabb, const S_ORIENTED_BOX* box,
                            S_VECTOR4* normal);
bool OverlapAabb(const S_AABB* a, const S_AABB* b);
bool FindClosestPointsAabbAabb(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_AABB* b);
bool FindPenetrationAabbAabb(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_AABB* b,
                             S_VECTOR4* normal);

} // namespace qhgl
