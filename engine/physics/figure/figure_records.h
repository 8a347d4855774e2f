// The eight figure records (kinds 0-7) and the auxiliary records shared by the figure routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/physics/figure/figure_math.h"

namespace qhgl {

class CConvexHullData;
class CTriangleMeshData;
class CHeightfieldData;

// Same number as the collision object's shape kind.
enum FigureKind : std::uint8_t {
    kFigureOrientedBox = 0,
    kFigureSphere = 1,
    kFigureCylinder = 2,
    kFigureCapsule = 3,
    kFigureTriangle = 4,
    kFigureConvexHull = 5,
    kFigureTriangleMesh = 6,
    kFigureHeightfield = 7,
};

// Pair key of the collision world's pair tables: larger kind in the high half.
constexpr std::uint32_t MakeFigurePairKey(std::uint32_t a, std::uint32_t b) {
    return a > b ? ((a << 16) | b) : ((b << 16) | a);
}

struct S_AABB {
    S_VECTOR4 max;
    S_VECTOR4 min;
};

// (n.x, n.y, n.z, d): dot(n, p) + d > 0 in front.
struct S_PLANE {
    S_VECTOR4 v;
};

struct S_SEGMENT {
    S_VECTOR4 start;
    S_VECTOR4 end;
};

struct S_RAY {
    S_VECTOR4 origin;
    S_VECTOR4 direction; // unit, w 0
};

// Up to four points facing a direction: 1 vertex, 2 edge, 3 hull face, 4 box face.
struct S_SUPPORT_FEATURE {
    S_VECTOR4 points[4];
    std::uint64_t count;
};

struct S_ORIENTED_BOX {
    S_VECTOR4 centre;
    S_VECTOR4 axis[3];
    S_VECTOR4 halfExtents;
};

struct S_SPHERE {
    S_VECTOR4 centre;
    float radius;
};

// Cylinder and capsule share one layout; local +Y is the axis.
struct S_CYLINDER {
    S_VECTOR4 centre;
    S_VECTOR4 axis;
    float halfLength;
    float radius;
};

struct S_CAPSULE {
    S_VECTOR4 centre;
    S_VECTOR4 axis;
    float halfLength;
    float radius;
};

struct S_TRIANGLE {
    S_VECTOR4 p[3];
    S_PLANE plane;
};

struct S_CONVEX_HULL {
    S_MATRIX placement;
    S_AABB localBounds;
    float scale;
    CConvexHullData* data;
};

struct S_TRIANGLE_MESH {
    S_MATRIX placement;
    S_AABB bounds;
    float scale;
    std::uint8_t flip;
    CTriangleMeshData* data;
};

struct S_HEIGHTFIELD {
    CHeightfieldData* data;
    float originX;
    float originY;
    float originZ;
    float sizeX;
    float sizeZ;
    float maxHeight;
    float minHeight;
};

static_assert(sizeof(S_ORIENTED_BOX) == 80);
static_assert(sizeof(S_SPHERE) == 32);
static_assert(sizeof(S_CYLINDER) == 48 && sizeof(S_CAPSULE) == 48);
static_assert(offsetof(S_CAPSULE, halfLength) == 32 && offsetof(S_CAPSULE, radius) == 36);
static_assert(sizeof(S_TRIANGLE) == 64);
static_assert(sizeof(S_AABB) == 32 && sizeof(S_PLANE) == 16 && sizeof(S_SEGMENT) == 32);
static_assert(sizeof(S_SUPPORT_FEATURE) == 80);

} // namespace qhgl
