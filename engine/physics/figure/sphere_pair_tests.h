// Sphere against boxes, spheres, cylinders, capsules, triangles, hulls, bounding boxes and segments:
// overlap, closest points, penetration and contact points.
#pragma once

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

#define QHGL_SPHERE_PAIR_DECLS(X, T)                                                                          \
    bool Overlap##X##Sphere(const T* x, const S_SPHERE* sphere);                                              \
    bool OverlapSphere##X(const S_SPHERE* sphere, const T* x);                                                \
    bool FindClosestPoints##X##Sphere(S_FVEC4* pX, S_FVEC4* pS, const T* x, const S_SPHERE* sphere);          \
    bool FindClosestPointsSphere##X(S_FVEC4* pS, S_FVEC4* pX, const S_SPHERE* sphere, const T* x);            \
    bool FindPenetration##X##Sphere(S_FVEC4* pX, S_FVEC4* pS, const T* x, const S_SPHERE* sphere,             \
                                    S_FVEC4* normal);                                                         \
    bool FindPenetrationSphere##X(S_FVEC4* pS, S_FVEC4* pX, const S_SPHERE* sphere, const T* x, S_FVEC4* normal);

QHGL_SPHERE_PAIR_DECLS(Box, S_ORIENTED_BOX)
QHGL_SPHERE_PAIR_DECLS(Cylinder, S_CYLINDER)
QHGL_SPHERE_PAIR_DECLS(Capsule, S_CAPSULE)
QHGL_SPHERE_PAIR_DECLS(Triangle, S_TRIANGLE)
QHGL_SPHERE_PAIR_DECLS(Hull, S_CONVEX_HULL)
QHGL_SPHERE_PAIR_DECLS(Aabb, S_AABB)
QHGL_SPHERE_PAIR_DECLS(Segment, S_SEGMENT)
#undef QHGL_SPHERE_PAIR_DECLS

// Sphere with sphere: the first sphere plays the other figure's part.
bool OverlapSphereSphere(const S_SPHERE* a, const S_SPHERE* b);
bool FindClosestPointsSphereSphere(S_FVEC4* pa, S_FVEC4* pb, const S_SPHERE* a, const S_SPHERE* b);
bool FindPenetrationSphereSphere(S_FVEC4* pa, S_FVEC4* pb, const S_SPHERE* a, const S_SPHERE* b, S_FVEC4* normal);

int GenerateContactPointsBoxSphere(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* box, const S_SPHERE* sphere);
int GenerateContactPointsSphereSphere(S_COLLISION_CONTACT_SET* set, const S_SPHERE* a, const S_SPHERE* b);
int GenerateContactPointsSphereCapsule(S_COLLISION_CONTACT_SET* set, const S_SPHERE* sphere, const S_CAPSULE* cap);
int GenerateContactPointsSphereCylinder(S_COLLISION_CONTACT_SET* set, const S_SPHERE* sphere,
                                        const S_CYLINDER* cyl);
bool IsContactRecordConsistent(const S_COLLISION_CONTACT* record);

}  // namespace qhgl
