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

#include <cstdint>

#include "engine/physics/figure/collision_contact.h"

namespace qhgl {

// One kept triangle contact of the mesh contact generators.
struct S_MESH_POINT_CANDIDATE {
    S_TRIANGLE triangle;
    S_FVEC4 pointOnPartner;
    S_FVEC4 pointOnTriangle;
    std::uint64_t indices[3];
    std::uint64_t triangleNumber;
    ContactFeatureId partnerFeature;
};

struct S_MESH_POINT_LIST {
    S_MESH_POINT_CANDIDATE candidates[64];
    std::uint64_t count;
};

void PushMeshPointCandidate(S_MESH_POINT_LIST* list, const S_TRIANGLE* tri, const S_FVEC4* pointOnPartner,
                            const S_FVEC4* pointOnTriangle, const std::uint16_t* indices, std::uint64_t triangleNumber,
                            ContactFeatureId partnerFeature);
// Mesh feature of a triangle point: off-plane (6), vertex (2), edge (1) or face (0).
void ClassifyMeshTrianglePoint(ContactFeatureId* word, const S_MESH_POINT_CANDIDATE* candidate, const S_FVEC4* point);
void PairBoxMeshFeatures(ContactFeatureId* boxWord, ContactFeatureId* meshWord, const S_MESH_POINT_CANDIDATE* candidate);
// Puts the two indices of an edge word in ascending order; other classes unchanged.
void SortEdgeFeatureIndices(ContactFeatureId* word);

int GenerateContactPointsBoxMesh(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x, const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsCapsuleMesh(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x, const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsCylinderMesh(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x, const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsHullMesh(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* x, const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsSphereMesh(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x, const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsTriangleMesh(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x, const S_TRIANGLE_MESH* mesh);

}  // namespace qhgl
