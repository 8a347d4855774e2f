// Convex hull against boxes, cylinders, capsules, segments, triangles, hulls and bounding boxes, run by the
// portal solver in the hull's own frame; contact points with hull features.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

#define QHGL_HULL_PAIR_DECLS(X, T)                                                                            \
    bool FindClosestPoints##X##Hull(S_FVEC4* pX, S_FVEC4* pH, const T* x, const S_CONVEX_HULL* hull);        \
    bool FindPenetration##X##Hull(S_FVEC4* pX, S_FVEC4* pH, const T* x, const S_CONVEX_HULL* hull,           \
                                  S_FVEC4* normal);                                                           \
    bool Overlap##X##Hull(const T* x, const S_CONVEX_HULL* hull);                                             \
    bool FindClosestPointsHull##X(S_FVEC4* pH, S_FVEC4* pX, const S_CONVEX_HULL* hull, const T* x);          \
    bool FindPenetrationHull##X(S_FVEC4* pH, S_FVEC4* pX, const S_CONVEX_HULL* hull, const T* x,             \
                                S_FVEC4* normal);                                                             \
    bool OverlapHull##X(const S_CONVEX_HULL* hull, const T* x);

QHGL_HULL_PAIR_DECLS(Box, S_ORIENTED_BOX)
QHGL_HULL_PAIR_DECLS(Cylinder, S_CYLINDER)
QHGL_HULL_PAIR_DECLS(Capsule, S_CAPSULE)
QHGL_HULL_PAIR_DECLS(Segment, S_SEGMENT)
QHGL_HULL_PAIR_DECLS(Triangle, S_TRIANGLE)
QHGL_HULL_PAIR_DECLS(Aabb, S_AABB)
#undef QHGL_HULL_PAIR_DECLS

bool FindClosestPointsHullHull(S_FVEC4* pa, S_FVEC4* pb, const S_CONVEX_HULL* a, const S_CONVEX_HULL* b);
bool FindPenetrationHullHull(S_FVEC4* pa, S_FVEC4* pb, const S_CONVEX_HULL* a, const S_CONVEX_HULL* b,
                             S_FVEC4* normal);
bool OverlapHullHull(const S_CONVEX_HULL* a, const S_CONVEX_HULL* b);

int GenerateContactPointsBoxHull(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x, const S_CONVEX_HULL* hull);
int GenerateContactPointsSphereHull(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x, const S_CONVEX_HULL* hull);
int GenerateContactPointsCylinderHull(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x, const S_CONVEX_HULL* hull);
int GenerateContactPointsCapsuleHull(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x, const S_CONVEX_HULL* hull);
int GenerateContactPointsTriangleHull(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x, const S_CONVEX_HULL* hull);
int GenerateContactPointsHullHull(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* a, const S_CONVEX_HULL* b);
int GenerateContactPointsHullBox(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull, const S_ORIENTED_BOX* x);
int GenerateContactPointsHullSphere(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull, const S_SPHERE* x);
int GenerateContactPointsHullCylinder(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull, const S_CYLINDER* x);
int GenerateContactPointsHullCapsule(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull, const S_CAPSULE* x);
int GenerateContactPointsHullTriangle(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* hull, const S_TRIANGLE* x);

// Hull feature word from three solver feature slots (vertex, edge or face; -1 = unset).
ContactFeatureId MakeHullFeatureFromSlots(const CConvexHullData* data, std::int32_t a, std::int32_t b,
                                          std::int32_t c);

}  // namespace qhgl
