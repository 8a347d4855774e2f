// The mesh and plane records of the fracture toolkit and the small geometric tests its cutting, hull and
// proximity steps share: plane from triangle, plane transform, centroid and radius, segment-plane
// intersection, convexity and orientation tests, circumsphere margin, triangle distance, coplanar face ids
// and the vertex-element decoder.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {

// Which streams of a fracture mesh exist and are valid.
enum E_FRACTURE_MESH_FLAG : std::uint32_t {
    FRACTURE_MESH_POSITIONS = 1u << 0, // positions, indices and ids
    FRACTURE_MESH_NORMALS = 1u << 1,
    FRACTURE_MESH_UV0 = 1u << 2,
    FRACTURE_MESH_UV1 = 1u << 3,
    FRACTURE_MESH_TANGENTS = 1u << 4,
    FRACTURE_MESH_BINORMALS = 1u << 5,
    FRACTURE_MESH_COLOURS = 1u << 6,
    FRACTURE_MESH_RADIUS_VALID = 1u << 9,
    FRACTURE_MESH_FACE_NORMALS = 1u << 10,
};

// A mesh the toolkit reads and writes; the streams are not owned.
struct S_FRACTURE_MESH {
    std::uint16_t vertexCount = 0;
    std::uint16_t indexCount = 0;
    std::uint32_t flags = 0;
    float radius = 0.0f;
    S_VECTOR4* positions = nullptr;
    std::uint16_t* indices = nullptr;
    // Attributed meshes: per vertex, -1 for the source surface else the cut plane that made it. Convex
    // cells: per triangle, the face it belongs to.
    std::int32_t* ids = nullptr;
    S_VECTOR4* normals = nullptr;
    S_VECTOR2* uv0 = nullptr;
    S_VECTOR2* uv1 = nullptr;
    S_VECTOR4* tangents = nullptr;
    S_VECTOR4* binormals = nullptr;
    S_VECTOR4* colours = nullptr;
    S_VECTOR4* faceNormals = nullptr; // indexed by face id
};

// A point (w 1) and a unit normal (w 0); x is in front when n . x - n . point > 0.
struct alignas(16) S_FRACTURE_PLANE {
    S_VECTOR4 point;
    S_VECTOR4 normal;
};

// The engine's float tolerance and the degenerate-triangle bound.
inline constexpr float kFractureEpsilon = 0.000011920929f;
inline constexpr float kDegenerateCrossSquared = 0.0011920929f;

// Centroid and unit normal of the triangle A, B, C. Falls back to the edges at B when the edges at A give no
// normal, then to the centroid's direction (w 1, answering 1.0) or +z when the centroid is at the origin.
// Answers 0 otherwise.
float MakePlaneFromTriangle(S_FRACTURE_PLANE* out, const S_VECTOR4& a, const S_VECTOR4& b,
                            const S_VECTOR4& c);
// The point through the matrix; the normal through the inverse transpose of its rotation part, renormalised.
void TransformPlane(S_FRACTURE_PLANE* plane, const S_MATRIX& matrix);
// Mean of x, y, z of `count` (> 0) points, w 1.
void ComputeCentroid(S_VECTOR4* out, const S_VECTOR4* points, std::uint32_t count);
// Largest distance of a position from the origin (0 without vertices); stored with the radius flag.
float ComputeFractureMeshRadius(S_FRACTURE_MESH* mesh);

bool IsTriangleNonDegenerate(const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c);
// The crossing of segment A-B with the plane (point, normal) strictly between its ends.
bool IntersectSegmentPlane(const S_VECTOR4& planePoint, const S_VECTOR4& normal, const S_VECTOR4& a,
                           const S_VECTOR4& b, S_VECTOR4* point, float* t);
// X lies strictly inside every triangle plane of the mesh (true for a mesh without triangles).
bool IsPointInsideConvexMesh(const S_FRACTURE_MESH& mesh, const S_VECTOR4& x);
// ((q - r) x (p - r)) . (x - r): positive on the side the triangle's normal points to.
float OrientPointToTriangle(const S_VECTOR4& r, const S_VECTOR4& q, const S_VECTOR4& p, const S_VECTOR4& x);
// R2 - |x - c|^2: zero or positive inside or on the circumsphere.
float CircumsphereMargin(const S_VECTOR4& centre, float radiusSquared, const S_VECTOR4& x);
// An approximate distance of two triangles from their vertices to the other's face or corners (edge to edge
// distances are not considered); 0 when they share a vertex.
float TriangleTriangleDistance(const S_VECTOR4* t1, const S_VECTOR4* t2);
// Per triangle, the id of the run of consecutive triangles whose normals match the run's first normal.
void AssignCoplanarFaceIds(S_FRACTURE_MESH* mesh);
// Reads one vertex element of the engine's formats into four floats; unknown formats leave `out` alone.
void DecodeVertexElement(const void* bytes, std::uint32_t format, S_VECTOR4* out);

} // namespace qhgl
