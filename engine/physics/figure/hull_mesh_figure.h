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
S_VECTOR4* CalcHullFigureHalfExtents(const S_CONVEX_HULL* fig, S_VECTOR4* out);
S_VECTOR4* CalcMeshFigureHalfExtents(const S_TRIANGLE_MESH* fig, S_VECTOR4* out);
S_AABB* CalcHullFigureScaledLocalAabb(const S_CONVEX_HULL* fig, S_AABB* out);
S_AABB* CalcMeshFigureScaledLocalAabb(const S_TRIANGLE_MESH* fig, S_AABB* out);
S_QUATERNION* GetHullFigureRotation(const S_CONVEX_HULL* fig, S_QUATERNION* out);
S_QUATERNION* GetMeshFigureRotation(const S_TRIANGLE_MESH* fig, S_QUATERNION* out);
void SetHullFigureRotation(S_CONVEX_HULL* fig, const S_QUATERNION* q);
void SetMeshFigureRotation(S_TRIANGLE_MESH* fig, const S_QUATERNION* q);
void ScaleHullFigure(S_CONVEX_HULL* fig, const S_VECTOR4* k);
void ScaleMeshFigure(S_TRIANGLE_MESH* fig, const S_VECTOR4* k);
// The copy owns a clone of the source data (its own reference); false when the clone fails.
bool CopyHullFigure(const S_CONVEX_HULL* source, S_CONVEX_HULL* out);
bool CopyMeshFigure(const S_TRIANGLE_MESH* source, S_TRIANGLE_MESH* out);
// d x upper 3x3 of the affine inverse of the placement; not normalised, w copied.
S_VECTOR4* ToFigureLocalDirection(const S_MATRIX* placement, const S_VECTOR4* d, S_VECTOR4* out);
S_VECTOR4* ToFigureLocalPoint(const S_MATRIX* placement, const S_VECTOR4* p, S_VECTOR4* out);
S_AABB* ComputeHullBounds(const CConvexHullData* data, S_AABB* out);
// Rows 0-2 of the placement applied to v.xyz; w copied.
S_VECTOR4* RotateHullDirection(const S_CONVEX_HULL* hull, S_VECTOR4* out, const S_VECTOR4* v);

// Support mappings.
const S_VECTOR4* FindHullSupportVertex(const CConvexHullData* data, const S_VECTOR4* localDir,
                                       std::uint32_t* index);
S_VECTOR4* GetConvexHullSupport(const S_CONVEX_HULL* hull, const S_VECTOR4* d, S_VECTOR4* out,
                                std::uint32_t* index);
S_VECTOR4* GetTriangleMeshSupport(const S_TRIANGLE_MESH* mesh, const S_VECTOR4* d, S_VECTOR4* out);
// Also hands out the supporting triangle in the mesh's own frame, winding as the flip flag selects.
S_VECTOR4* GetTriangleMeshSupportTriangle(const S_TRIANGLE_MESH* mesh, const S_VECTOR4* d,
                                          S_TRIANGLE* triangle, S_VECTOR4* out);

struct S_MESH_SUPPORT_RESULT {
    float value;
    S_VECTOR4 point; // local, w 1
    S_TRIANGLE triangle;
};
S_MESH_SUPPORT_RESULT SearchMeshSupport(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                        const S_VECTOR4* d);
S_MESH_SUPPORT_RESULT SearchMeshLeafSupport(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* leaf,
                                            const S_VECTOR4* d);

} // namespace qhgl
