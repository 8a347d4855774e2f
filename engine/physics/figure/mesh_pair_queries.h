// Convex figures against triangle meshes: overlap, closest points and penetration through the mesh's
// bounding-volume tree in the mesh's own frame.
#pragma once

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

bool OverlapAabbMesh(const S_AABB* x, const S_TRIANGLE_MESH* mesh);
bool OverlapMeshAabb(const S_TRIANGLE_MESH* mesh, const S_AABB* x);
bool FindClosestPointsAabbMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_AABB* x, const S_TRIANGLE_MESH* mesh);
bool FindClosestPointsMeshAabb(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh, const S_AABB* x);
bool FindPenetrationAabbMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_AABB* x, const S_TRIANGLE_MESH* mesh,
                             S_VECTOR4* normal);
bool FindPenetrationMeshAabb(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh, const S_AABB* x,
                             S_VECTOR4* normal);

bool OverlapBoxMesh(const S_ORIENTED_BOX* x, const S_TRIANGLE_MESH* mesh);
bool OverlapMeshBox(const S_TRIANGLE_MESH* mesh, const S_ORIENTED_BOX* x);
bool FindClosestPointsBoxMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_ORIENTED_BOX* x,
                              const S_TRIANGLE_MESH* mesh);
bool FindClosestPointsMeshBox(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                              const S_ORIENTED_BOX* x);
bool FindPenetrationBoxMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_ORIENTED_BOX* x,
                            const S_TRIANGLE_MESH* mesh, S_VECTOR4* normal);
bool FindPenetrationMeshBox(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                            const S_ORIENTED_BOX* x, S_VECTOR4* normal);

bool OverlapCapsuleMesh(const S_CAPSULE* x, const S_TRIANGLE_MESH* mesh);
bool OverlapMeshCapsule(const S_TRIANGLE_MESH* mesh, const S_CAPSULE* x);
bool FindClosestPointsCapsuleMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_CAPSULE* x,
                                  const S_TRIANGLE_MESH* mesh);
bool FindClosestPointsMeshCapsule(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                                  const S_CAPSULE* x);
bool FindPenetrationCapsuleMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_CAPSULE* x, const S_TRIANGLE_MESH* mesh,
                                S_VECTOR4* normal);
bool FindPenetrationMeshCapsule(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh, const S_CAPSULE* x,
                                S_VECTOR4* normal);

bool OverlapCylinderMesh(const S_CYLINDER* x, const S_TRIANGLE_MESH* mesh);
bool OverlapMeshCylinder(const S_TRIANGLE_MESH* mesh, const S_CYLINDER* x);
bool FindClosestPointsCylinderMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_CYLINDER* x,
                                   const S_TRIANGLE_MESH* mesh);
bool FindClosestPointsMeshCylinder(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                                   const S_CYLINDER* x);
bool FindPenetrationCylinderMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_CYLINDER* x,
                                 const S_TRIANGLE_MESH* mesh, S_VECTOR4* normal);
bool FindPenetrationMeshCylinder(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                                 const S_CYLINDER* x, S_VECTOR4* normal);

bool OverlapHullMesh(const S_CONVEX_HULL* x, const S_TRIANGLE_MESH* mesh);
bool OverlapMeshHull(const S_TRIANGLE_MESH* mesh, const S_CONVEX_HULL* x);
bool FindClosestPointsHullMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_CONVEX_HULL* x,
                               const S_TRIANGLE_MESH* mesh);
bool FindClosestPointsMeshHull(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                               const S_CONVEX_HULL* x);
bool FindPenetrationHullMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_CONVEX_HULL* x,
                             const S_TRIANGLE_MESH* mesh, S_VECTOR4* normal);
bool FindPenetrationMeshHull(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                             const S_CONVEX_HULL* x, S_VECTOR4* normal);

bool OverlapSegmentMesh(const S_SEGMENT* x, const S_TRIANGLE_MESH* mesh);
bool OverlapMeshSegment(const S_TRIANGLE_MESH* mesh, const S_SEGMENT* x);
bool FindClosestPointsSegmentMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_SEGMENT* x,
                                  const S_TRIANGLE_MESH* mesh);
bool FindClosestPointsMeshSegment(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                                  const S_SEGMENT* x);
bool FindPenetrationSegmentMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_SEGMENT* x, const S_TRIANGLE_MESH* mesh,
                                S_VECTOR4* normal);
bool FindPenetrationMeshSegment(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh, const S_SEGMENT* x,
                                S_VECTOR4* normal);

bool OverlapSphereMesh(const S_SPHERE* x, const S_TRIANGLE_MESH* mesh);
bool OverlapMeshSphere(const S_TRIANGLE_MESH* mesh, const S_SPHERE* x);
bool FindClosestPointsSphereMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_SPHERE* x,
                                 const S_TRIANGLE_MESH* mesh);
bool FindClosestPointsMeshSphere(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                                 const S_SPHERE* x);
bool FindPenetrationSphereMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_SPHERE* x, const S_TRIANGLE_MESH* mesh,
                               S_VECTOR4* normal);
bool FindPenetrationMeshSphere(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh, const S_SPHERE* x,
                               S_VECTOR4* normal);

bool OverlapTriangleMesh(const S_TRIANGLE* x, const S_TRIANGLE_MESH* mesh);
bool OverlapMeshTriangle(const S_TRIANGLE_MESH* mesh, const S_TRIANGLE* x);
bool FindClosestPointsTriangleMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_TRIANGLE* x,
                                   const S_TRIANGLE_MESH* mesh);
bool FindClosestPointsMeshTriangle(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                                   const S_TRIANGLE* x);
bool FindPenetrationTriangleMesh(S_VECTOR4* pX, S_VECTOR4* pM, const S_TRIANGLE* x,
                                 const S_TRIANGLE_MESH* mesh, S_VECTOR4* normal);
bool FindPenetrationMeshTriangle(S_VECTOR4* pM, S_VECTOR4* pX, const S_TRIANGLE_MESH* mesh,
                                 const S_TRIANGLE* x, S_VECTOR4* normal);

} // namespace qhgl

#include <cstdint>

#include "engine/physics/figure/collision_contact.h"

namespace qhgl {

// One kept triangle contact of the mesh contact generators.
struct S_MESH_POINT_CANDIDATE {
    S_TRIANGLE triangle;
    S_VECTOR4 pointOnPartner;
    S_VECTOR4 pointOnTriangle;
    std::uint64_t indices[3];
    std::uint64_t triangleNumber;
    ContactFeatureId partnerFeature;
};

struct S_MESH_POINT_LIST {
    S_MESH_POINT_CANDIDATE candidates[64];
    std::uint64_t count;
};

void PushMeshPointCandidate(S_MESH_POINT_LIST* list, const S_TRIANGLE* tri, const S_VECTOR4* pointOnPartner,
                            const S_VECTOR4* pointOnTriangle, const std::uint16_t* indices,
                            std::uint64_t triangleNumber, ContactFeatureId partnerFeature);
// Mesh feature of a triangle point: off-plane (6), vertex (2), edge (1) or face (0).
void ClassifyMeshTrianglePoint(ContactFeatureId* word, const S_MESH_POINT_CANDIDATE* candidate,
                               const S_VECTOR4* point);
void PairBoxMeshFeatures(ContactFeatureId* boxWord, ContactFeatureId* meshWord,
                         const S_MESH_POINT_CANDIDATE* candidate);
// Puts the two indices of an edge word in ascending order; other classes unchanged.
void SortEdgeFeatureIndices(ContactFeatureId* word);

int GenerateContactPointsBoxMesh(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* x,
                                 const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsCapsuleMesh(S_COLLISION_CONTACT_SET* set, const S_CAPSULE* x,
                                     const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsCylinderMesh(S_COLLISION_CONTACT_SET* set, const S_CYLINDER* x,
                                      const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsHullMesh(S_COLLISION_CONTACT_SET* set, const S_CONVEX_HULL* x,
                                  const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsSphereMesh(S_COLLISION_CONTACT_SET* set, const S_SPHERE* x,
                                    const S_TRIANGLE_MESH* mesh);
int GenerateContactPointsTriangleMesh(S_COLLISION_CONTACT_SET* set, const S_TRIANGLE* x,
                                      const S_TRIANGLE_MESH* mesh);

} // namespace qhgl
