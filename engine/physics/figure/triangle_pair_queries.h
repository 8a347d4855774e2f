// Triangle against boxes (separating axes) and against triangles, and the triangle contact generators.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

struct S_TRIANGLE_BOX_SAT {
    const S_AABB* box;
    const S_TRIANGLE* triangle;
    float separations[13][2]; // (minus value, plus value) per axis
    S_VECTOR4 edges[3];
};

struct S_TRIANGLE_PAIR_TEST {
    const S_TRIANGLE* a;
    const S_TRIANGLE* b;
    float distA[3]; // A's vertices to B's plane
    float distB[3]; // B's vertices to A's plane
};

bool TestTriangleAabbOverlap(const S_AABB* box, const S_TRIANGLE* tri);
bool MeasureTriangleAabbSeparation(S_TRIANGLE_BOX_SAT* record);
void SelectTriangleAabbContactAxis(S_TRIANGLE_BOX_SAT* record, S_VECTOR4* normal, float* depth, int* axis);
void BuildTriangleAabbContact(const S_TRIANGLE_BOX_SAT* record, int axis, float depth, const S_VECTOR4* n,
                              S_VECTOR4* pointOnBox, S_VECTOR4* pointOnTriangle, S_VECTOR4* normal);
bool CastTriangleEdgesAtAabb(const S_AABB* box, const S_TRIANGLE* tri, S_VECTOR4* point, int k);
void FindTriangleAabbClosestPoints(S_VECTOR4* pointOnBox, S_VECTOR4* pointOnTriangle, const S_AABB* box,
                                   const S_TRIANGLE* tri);

bool OverlapAabbTriangle(const S_AABB* box, const S_TRIANGLE* tri);
bool OverlapTriangleAabb(const S_TRIANGLE* tri, const S_AABB* box);
bool OverlapBoxTriangle(const S_ORIENTED_BOX* box, const S_TRIANGLE* tri);
bool OverlapTriangleBox(const S_TRIANGLE* tri, const S_ORIENTED_BOX* box);
bool FindClosestPointsAabbTriangle(S_VECTOR4* pBox, S_VECTOR4* pTri, const S_AABB* box,
                                   const S_TRIANGLE* tri);
bool FindClosestPointsBoxTriangle(S_VECTOR4* pBox, S_VECTOR4* pTri, const S_ORIENTED_BOX* box,
                                  const S_TRIANGLE* tri);
bool FindPenetrationAabbTriangle(S_VECTOR4* pBox, S_VECTOR4* pTri, const S_AABB* box, const S_TRIANGLE* tri,
                                 S_VECTOR4* normal);
bool FindPenetrationBoxTriangle(S_VECTOR4* pBox, S_VECTOR4* pTri, const S_ORIENTED_BOX* box,
                                const S_TRIANGLE* tri, S_VECTOR4* normal);
bool FindClosestPointsTriangleAabb(S_VECTOR4* pTri, S_VECTOR4* pBox, const S_TRIANGLE* tri,
                                   const S_AABB* box);
bool FindClosestPointsTriangleBox(S_VECTOR4* pTri, S_VECTOR4* pBox, const S_TRIANGLE* tri,
                                  const S_ORIENTED_BOX* box);
bool FindPenetrationTriangleAabb(S_VECTOR4* pTri, S_VECTOR4* pBox, const S_TRIANGLE* tri, const S_AABB* box,
                                 S_VECTOR4* normal);
bool FindPenetrationTriangleBox(S_VECTOR4* pTri, S_VECTOR4* pBox, const S_TRIANGLE* tri,
                                const S_ORIENTED_BOX* box, S_VECTOR4* normal);

bool TestTrianglePlaneStraddle(S_TRIANGLE_PAIR_TEST* record);
int ClipTriangleAtPlane(const S_TRIANGLE_PAIR_TEST* record, S_VECTOR4* out, bool clipB);
bool OverlapTriangleTriangle(const S_TRIANGLE* a, const S_TRIANGLE* b);
bool FindPenetrationTriangleTriangle(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a, const S_TRIANGLE* b,
                                     S_VECTOR4* normal);
bool FindClosestPointsTriangleTriangle(S_VECTOR4* pa, S_VECTOR4* pb, const S_TRIANGLE* a,
                                       const S_TRIANGLE* b);

int GenerateContactPointsBoxTriangle(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a,
                                     const S_TRIANGLE* b);
int GenerateContactPointsSphereTriangle(S_COLLISION_CONTACT_SET* set, const S_SPHERE* a, const S_TRIANGLE* b);
int GenerateContactPointsCylinderTriangle(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* a,
                                          const S_TRIANGLE* b);
int GenerateContactPointsCapsuleTriangle(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* a,
                                         const S_TRIANGLE* b);
int GenerateContactPointsTriangleTriangle(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* a,
                                          const S_TRIANGLE* b);

} // namespace qhgl
