// Convex figures against a plane's half-space (dot(n, p) + d <= 0): closest points, penetration, overlap.
#pragma once

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

#define QHGL_HALF_SPACE_DECLS(X, T)                                                                           \
    bool FindClosestPoints##X##HalfSpace(S_FVEC4* pFig, S_FVEC4* pPlane, const T* fig, const S_PLANE* plane); \
    bool FindPenetration##X##HalfSpace(S_FVEC4* pFig, S_FVEC4* pPlane, const T* fig, const S_PLANE* plane,    \
                                       S_FVEC4* normal);                                                      \
    bool Overlap##X##HalfSpace(const T* fig, const S_PLANE* plane);                                           \
    bool FindClosestPointsHalfSpace##X(S_FVEC4* pPlane, S_FVEC4* pFig, const S_PLANE* plane, const T* fig); \
    bool FindPenetrationHalfSpace##X(S_FVEC4* pPlane, S_FVEC4* pFig, const S_PLANE* plane, const T* fig,      \
                                     S_FVEC4* normal);                                                        \
    bool OverlapHalfSpace##X(const S_PLANE* plane, const T* fig);

QHGL_HALF_SPACE_DECLS(Box, S_ORIENTED_BOX)
QHGL_HALF_SPACE_DECLS(Sphere, S_SPHERE)
QHGL_HALF_SPACE_DECLS(Cylinder, S_CYLINDER)
QHGL_HALF_SPACE_DECLS(Capsule, S_CAPSULE)
QHGL_HALF_SPACE_DECLS(Triangle, S_TRIANGLE)
QHGL_HALF_SPACE_DECLS(Hull, S_CONVEX_HULL)
QHGL_HALF_SPACE_DECLS(Mesh, S_TRIANGLE_MESH)
QHGL_HALF_SPACE_DECLS(Aabb, S_AABB)
QHGL_HALF_SPACE_DECLS(Segment, S_SEGMENT)
#undef QHGL_HALF_SPACE_DECLS

}  // namespace qhgl
