// Figure operations and support mappings of the placed figures: convex hulls and triangle meshes.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"
#include "engine/physics/figure/mesh_data.h"

namespace qhgl {

S_AABB* CalcHullFigureWorldAabb(const S_CONVEX_HULL* fig, S_AABB* out);
S_AABB* CalcMeshFigureWorldAabb(const S_TRIANGLE_MESH* fig, S_AABB* out);
S_ORIENTED_BOX* CalcHullFigureWorldBox(const S_CONVEX_HULL* fig, S_ORIENTED_BOX* out);
S_ORIENTED_BOX* CalcMeshFigureWorldBox(const S_TRIANGLE_MESH* fig, S_ORIENTED_BOX* out);
S_FVEC4* CalcHullFigureHalfExtents(const S_CONVEX_HULL* fig, S_FVEC4* out);
S_FVEC4* CalcMeshFigureHalfExtents(const S_TRIANGLE_MESH* fig, S_FVEC4* out);
S_AABB* CalcHullFigureScaledLocalAabb(const S_CONVEX_HULL* fig, S_AABB* out);
S_AABB* CalcMeshFigureScaledLocalAabb(const S_TRIANGLE_MESH* fig, S_AABB* out);
S_FQUAT* GetHullFigureRotation(const S_CONVEX_HULL* fig, S_FQUAT* out);
S_FQUAT* GetMeshFigureRotation(const S_TRIANGLE_MESH* fig, S_FQUAT* out);
void SetHullFigureRotation(S_CONVEX_HULL* fig, const S_FQUAT* q);
void SetMeshFigureRotation(S_TRIANGLE_MESH* fig, const S_FQUAT* q);
void ScaleHullFigure(S_CONVEX_HULL* fig, const S_FVEC4* k);
void ScaleMeshFigure(S_TRIANGLE_MESH* fig, const S_FVEC4* k);
// The copy owns a clone of the source data (its own reference); false when the clone fails.
bool CopyHullFigure(const S_CONVEX_HULL* source, S_CONVEX_HULL* out);
bool CopyMeshFigure(const S_TRIANGLE_MESH* source, S_TRIANGLE_MESH* out);
// d x upper 3x3 of the affine inverse of the placement; not normalised, w copied.
S_FVEC4* ToFigureLocalDirection(const S_FMATRIX* placement, const S_FVEC4* d, S_FVEC4* out);
S_FVEC4* ToFigureLocalPoint(const S_FMATRIX* placement, const S_FVEC4* p, S_FVEC4* out);
S_AABB* ComputeHullBounds(const CConvexHullData* data, S_AABB* out);
// Rows 0-2 of the placement applied to v.xyz; w copied.
S_FVEC4* RotateHullDirection(const S_CONVEX_HULL* hull, S_FVEC4* out, const S_FVEC4* v);

// Support mappings.
const S_FVEC4* FindHullSupportVertex(const CConvexHullData* data, const S_FVEC4* localDir,
                                     std::uint32_t* index);
S_FVEC4* GetConvexHullSupport(const S_CONVEX_HULL* hull, const S_FVEC4* d, S_FVEC4* out,
                              std::uint32_t* index);
S_FVEC4* GetTriangleMeshSupport(const S_TRIANGLE_MESH* mesh, const S_FVEC4* d, S_FVEC4* out);
// Also hands out the supporting triangle in the mesh's own frame, winding as the flip flag selects.
S_FVEC4* GetTriangleMeshSupportTriangle(const S_TRIANGLE_MESH* mesh, const S_FVEC4* d, S_TRIANGLE* triangle,
                                        S_FVEC4* out);

struct S_MESH_SUPPORT_RESULT {
    float value;
    S_FVEC4 point; // local, w 1
    S_TRIANGLE triangle;
};
S_MESH_SUPPORT_RESULT SearchMeshSupport(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                        const S_FVEC4* d);
S_MESH_SUPPORT_RESULT SearchMeshLeafSupport(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* leaf,
                                            const S_FVEC4* d);

} // namespace qhgl
