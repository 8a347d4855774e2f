// Figures against heightfields, the ground seen from above: closest points and overlap against the
// triangles under the figure's lowest point, penetration by heights under its low points, contact points.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

#define QHGL_HEIGHTFIELD_PAIR_DECLS(X, T)                                                                     \
    bool FindClosestPoints##X##Heightfield(S_FVEC4* pX, S_FVEC4* pH, const T* x, const S_HEIGHTFIELD* hf);   \
    bool FindClosestPointsHeightfield##X(S_FVEC4* pH, S_FVEC4* pX, const S_HEIGHTFIELD* hf, const T* x);     \
    bool Overlap##X##Heightfield(const T* x, const S_HEIGHTFIELD* hf);                                        \
    bool OverlapHeightfield##X(const S_HEIGHTFIELD* hf, const T* x);                                          \
    bool FindPenetration##X##Heightfield(S_FVEC4* pX, S_FVEC4* pH, const T* x, const S_HEIGHTFIELD* hf,      \
                                         S_FVEC4* normal);                                                    \
    bool FindPenetrationHeightfield##X(S_FVEC4* pH, S_FVEC4* pX, const S_HEIGHTFIELD* hf, const T* x,        \
                                       S_FVEC4* normal);

QHGL_HEIGHTFIELD_PAIR_DECLS(Aabb, S_AABB)
QHGL_HEIGHTFIELD_PAIR_DECLS(Box, S_ORIENTED_BOX)
QHGL_HEIGHTFIELD_PAIR_DECLS(Sphere, S_SPHERE)
QHGL_HEIGHTFIELD_PAIR_DECLS(Cylinder, S_CYLINDER)
QHGL_HEIGHTFIELD_PAIR_DECLS(Capsule, S_CAPSULE)
QHGL_HEIGHTFIELD_PAIR_DECLS(Triangle, S_TRIANGLE)
QHGL_HEIGHTFIELD_PAIR_DECLS(Hull, S_CONVEX_HULL)
QHGL_HEIGHTFIELD_PAIR_DECLS(Mesh, S_TRIANGLE_MESH)
QHGL_HEIGHTFIELD_PAIR_DECLS(Segment, S_SEGMENT)
#undef QHGL_HEIGHTFIELD_PAIR_DECLS

// Low points of a capsule toward d: side line, near-end point and far-end point (1 to 4 points).
void GetCapsuleSupportPoints(const S_CAPSULE* cap, S_SUPPORT_FEATURE* feature, const S_FVEC4* d);

// The heightfield never reaches a plane's half-space.
bool FindClosestPointsHeightfieldHalfSpace(S_FVEC4* pFig, S_FVEC4* pPlane, const S_HEIGHTFIELD* hf,
                                           const S_PLANE* plane);
bool FindPenetrationHeightfieldHalfSpace(S_FVEC4* pFig, S_FVEC4* pPlane, const S_HEIGHTFIELD* hf,
                                         const S_PLANE* plane, S_FVEC4* normal);
bool OverlapHeightfieldHalfSpace(const S_HEIGHTFIELD* hf, const S_PLANE* plane);

int GenerateContactPointsBoxHeightfield(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x, const S_HEIGHTFIELD* hf);
int GenerateContactPointsSphereHeightfield(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x, const S_HEIGHTFIELD* hf);
int GenerateContactPointsCylinderHeightfield(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x, const S_HEIGHTFIELD* hf);
int GenerateContactPointsCapsuleHeightfield(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x, const S_HEIGHTFIELD* hf);
int GenerateContactPointsTriangleHeightfield(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x, const S_HEIGHTFIELD* hf);
int GenerateContactPointsHullHeightfield(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* x, const S_HEIGHTFIELD* hf);
int GenerateContactPointsMeshHeightfield(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE_MESH* x, const S_HEIGHTFIELD* hf);

}  // namespace qhgl
