// Whether two broken pieces touch: distance tests between their collision meshes in world space, for the
// rigid-cluster edge builder (piece records) and for rigid bodies, and a test for faces lying against each
// other.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/physics/rigid/fracture_geometry.h"

namespace qhgl {

class CCollisionObject;
class CPhysEntity;

// A piece as the cluster edge builder hands it over: its placement and its collision object.
struct alignas(16) S_CLUSTER_PIECE {
    S_VECTOR4 position;
    S_QUATERNION orientation;
    CCollisionObject* shape;
};

// The piece's collision mesh in local space: a polyhedron's own vertices and triangles, the shared unit box
// for a box, nothing (the positions flag alone) for other kinds. The streams are the shape's: read only.
void FractureMeshFromCollisionObject(S_FRACTURE_MESH* out, const S_CLUSTER_PIECE& piece);
// Local to world: the placement, for a box scaled by its half extents and turned by its axes first.
void FractureMatrixFromCollisionObject(S_MATRIX* out, const S_CLUSTER_PIECE& piece);

// True when a triangle of each piece comes closer than `distance` (triangles facing away from the other
// piece are skipped).
bool AreCollisionShapesWithin(const S_CLUSTER_PIECE& a, const S_CLUSTER_PIECE& b, float distance);
// The same over every triangle pair of two bodies with polyhedron shapes.
bool AreMeshCollisionObjectsWithin(const CPhysEntity* a, const CPhysEntity* b, float distance);
// True when a face of one body lies against a face of the other: opposed normals, each centroid within
// `tolerance` of the other's plane.
bool HaveOpposedCoplanarFaces(const CPhysEntity* a, const CPhysEntity* b, float tolerance);

} // namespace qhgl
