// A figure against every triangle of a triangle mesh: collected contacts, capsule sweeps and push-outs, and
// the mesh's point queries (nearest point, containment).
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"
#include "engine/physics/figure/mesh_data.h"

namespace qhgl {

struct S_MESH_CONTACT {
    S_TRIANGLE triangle;
    S_VECTOR4 pointOnFigure;
    S_VECTOR4 pointOnTriangle;
};
static_assert(sizeof(S_MESH_CONTACT) == 96);

inline constexpr int kMeshContactCapacity = 64;

struct S_MESH_CONTACT_LIST {
    S_MESH_CONTACT records[kMeshContactCapacity];
    std::uint64_t count;
};

// count = min(count + 1, 64); the record goes to index count - 1, so a full list overwrites its last record.
void PushMeshContact(S_MESH_CONTACT_LIST* list, const S_TRIANGLE* tri, const S_VECTOR4* pointOnFigure,
                     const S_VECTOR4* pointOnTriangle);

int CollectMeshContactsAabb(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_AABB* fig,
                            std::uint64_t capacity);
int CollectMeshContactsBox(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_ORIENTED_BOX* fig,
                           std::uint64_t capacity);
int CollectMeshContactsCapsule(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_CAPSULE* fig,
                               std::uint64_t capacity);
int CollectMeshContactsCylinder(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_CYLINDER* fig,
                                std::uint64_t capacity);
int CollectMeshContactsHull(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_CONVEX_HULL* fig,
                            std::uint64_t capacity);
int CollectMeshContactsSegment(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_SEGMENT* fig,
                               std::uint64_t capacity);
int CollectMeshContactsSphere(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_SPHERE* fig,
                              std::uint64_t capacity);
int CollectMeshContactsTriangle(const S_TRIANGLE_MESH* mesh, S_MESH_CONTACT* out, const S_TRIANGLE* fig,
                                std::uint64_t capacity);

// Copies the hull record and re-places it by (hull placement) x inverse(frame): the hull seen from the frame.
S_CONVEX_HULL* TransformHullFigureToFrame(const S_MATRIX* frameInverse, S_CONVEX_HULL* out,
                                          const S_CONVEX_HULL* hull);

bool SweepCapsuleAgainstMesh(const S_TRIANGLE_MESH* mesh, float* time, S_VECTOR4* normal,
                             const S_CAPSULE* cap, const S_VECTOR4* displacement);
// Conservative advancement of a capsule (its own frame) along m against one triangle; max five steps.
bool SweepCapsuleAgainstTriangle(const S_CAPSULE* cap, const S_VECTOR4* m, float* time, S_VECTOR4* normal,
                                 const S_TRIANGLE* tri);
int CollectCapsuleMeshPenetrations(const S_TRIANGLE_MESH* mesh, S_VECTOR4* out, const S_CAPSULE* cap);

S_VECTOR4* FindClosestPointOnMesh(const S_TRIANGLE_MESH* mesh, S_VECTOR4* out, const S_VECTOR4* point);
bool MeshContainsPoint(const S_TRIANGLE_MESH* mesh, const S_VECTOR4* point);

} // namespace qhgl
