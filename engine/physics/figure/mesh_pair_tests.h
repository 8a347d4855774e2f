// Convex figures against triangle meshes: overlap, closest points and penetration through the mesh's
// bounding-volume tree in the mesh's own frame.
#pragma once

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

#define QHGL_MESH_PAIR_DECLS(X, T)                                                                            \
    bool Overlap##X##Mesh(const T* x, const S_TRIANGLE_MESH* mesh);                                           \
    bool OverlapMesh##X(const S_TRIANGLE_MESH* mesh, const T* x);                                             \
    bool FindClosestPoints##X##Mesh(S_FVEC4* pX, S_FVEC4* pM, const T* x, const S_TRIANGLE_MESH* mesh);      \
    bool FindClosestPointsMesh##X(S_FVEC4* pM, S_FVEC4* pX, const S_TRIANGLE_MESH* mesh, const T* x);        \
    bool FindPenetration##X##Mesh(S_FVEC4* pX, S_FVEC4* pM, const T* x, const S_TRIANGLE_MESH* mesh,         \
                                  S_FVEC4* normal);                                                           \
    bool FindPenetrationMesh##X(S_FVEC4* pM, S_FVEC4* pX, const S_TRIANGLE_MESH* mesh, const T* x,           \
                                S_FVEC4* normal);

QHGL_MESH_PAIR_DECLS(Aabb, S_AABB)
QHGL_MESH_PAIR_DECLS(Box, S_ORIENTED_BOX)
QHGL_MESH_PAIR_DECLS(Capsule, S_CAPSULE)
QHGL_MESH_PAIR_DECLS(Cylinder, S_CYLINDER)
QHGL_MESH_PAIR_DECLS(Hull, S_CONVEX_HULL)
QHGL_MESH_PAIR_DECLS(Segment, S_SEGMENT)
QHGL_MESH_PAIR_DECLS(Sphere, S_SPHERE)
QHGL_MESH_PAIR_DECLS(Triangle, S_TRIANGLE)
#undef QHGL_MESH_PAIR_DECLS

}  // namespace qhgl
