// Terrain picking and editing helpers.
#include "engine/gfx/shaders/terrain_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr f32 kEps = 1.1920929e-05f;
s32 g_splitMode = 0;
IMemoryAllocator* g_terrainAllocator = nullptr;

S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0};
}
S_VECTOR4 Unit(const S_VECTOR4& v) {
    const f32 length = std::sqrt(Vector3Dot(v, v));
    return length > 0 ? S_VECTOR4{v.x / length, v.y / length, v.z / length, 0} : v;
}
S_VECTOR4 Transform(const S_VECTOR4& p, const S_MATRIX& m) {
    S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + p.w * m[3][c];
    return out;
}

} // namespace

void SetHeightfieldSplitMode(s32 mode) {
    g_splitMode = mode;
}

void SetTerrainAllocator(IMemoryAllocator* allocator) {
    g_terrainAllocator = allocator;
}

void FreeTerrainMemory(void* memory) {
    if (memory != nullptr && g_terrainAllocator != nullptr)
        g_terrainAllocator->Free(memory);
}

void ScreenToWorldRay(const S_SHADER_CAMERA& camera, f32 viewportWidth, f32 viewportHeight, s32 px, s32 py,
                      S_VECTOR4* point, S_VECTOR4* direction) {
    const s32 w = s32(viewportWidth), h = s32(viewportHeight);
    u32 flags;
    std::memcpy(&flags, &camera.extra[2], 4);
    const S_VECTOR4 ndc{w != 0 ? 2.0f * f32(px - w / 2) / f32(w) : 0.0f,
                        h != 0 ? -2.0f * f32(py - h / 2) / f32(h) : 0.0f, (flags & 2) ? 1.0f : 0.0f, 1};
    const S_MATRIX inverseProjection = MatrixInverse(camera.projection);
    S_VECTOR4 p = Transform(ndc, inverseProjection);
    p = {p.x / p.w, p.y / p.w, p.z / p.w, 1};
    const S_MATRIX inverseView = MatrixInverse(camera.view);
    const S_VECTOR4 unit = Unit(p);
    *direction = Transform(S_VECTOR4{unit.x, unit.y, unit.z, 0}, inverseView);
    *point = Transform(p, inverseView);
}

bool IsPointInTriangle(const S_VECTOR4& p, const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
    const S_VECTOR4 na = Unit(Vector3Cross(Sub(b, p), Sub(a, p)));
    const S_VECTOR4 nb = Unit(Vector3Cross(Sub(c, p), Sub(b, p)));
    const S_VECTOR4 nc = Unit(Vector3Cross(Sub(a, p), Sub(c, p)));
    if (Vector3Dot(na, nb) > 0)
        return Vector3Dot(nc, na) > 0 && Vector3Dot(nc, nb) > 0;
    return Vector3Dot(nc, na) < 0 && Vector3Dot(nc, nb) < 0;
}

bool IntersectRayTriangle(S_VECTOR4* hit, f32* distance, const S_VECTOR4& origin, const S_VECTOR4& direction,
                          const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
    const S_VECTOR4 normal = Unit(Vector3Cross(Sub(b, a), Sub(c, a)));
    const f32 planeDistance = -Vector3Dot(normal, a);
    const f32 d = Vector3Dot(normal, direction);
    if (std::fabs(d) <= kEps)
        return false;
    const f32 t = -(Vector3Dot(normal, origin) + planeDistance) / d;
    const S_VECTOR4 p{origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z, 1};
    if (t < 0 || !IsPointInTriangle(p, a, b, c))
        return false;
    *hit = p;
    const S_VECTOR4 offset = Sub(origin, p);
    *distance = std::sqrt(Vector3Dot(offset, offset));
    return true;
}

bool IntersectRayHeightfieldCell(S_VECTOR4* hit, const S_HEIGHTFIELD_VIEW& field, s32 cellX, s32 cellZ,
                                 const S_VECTOR4& origin, const S_VECTOR4& direction, f32* distance) {
    *distance = FLT_MAX;
    if (cellX < 0 || cellZ < 0 || u32(cellX) >= field.width || u32(cellZ) >= field.height ||
        field.vertices == nullptr)
        return false;
    const u32 row = field.width + 1;
    const auto corner = [&](s32 dx, s32 dz) {
        const u32 index = u32(cellZ + dz) * row + u32(cellX + dx);
        return S_VECTOR4{field.originX + f32(cellX + dx) * field.cellSize,
                         field.vertices[u64(index) * std::max(field.vertexFloats, 1u)],
                         field.originZ + f32(cellZ + dz) * field.cellSize, 1};
    };
    const S_VECTOR4 c00 = corner(0, 0), c10 = corner(1, 0), c01 = corner(0, 1), c11 = corner(1, 1);
    const u32 bits =
        field.cellAttributes != nullptr ? field.cellAttributes[u32(cellZ) * field.width + u32(cellX)] & 3 : 0;
    const bool firstSplit = bits == 1 || (bits == 0 && g_splitMode == 1);
    const S_VECTOR4 triangles[2][3] = {{c00, c01, firstSplit ? c10 : c11},
                                       {c11, c10, firstSplit ? c01 : c00}};
    bool any = false;
    for (const auto& tri : triangles) {
        S_VECTOR4 p;
        f32 d;
        if (IntersectRayTriangle(&p, &d, origin, direction, tri[0], tri[1], tri[2]) && d < *distance) {
            *distance = d;
            *hit = p;
            any = true;
        }
    }
    return any;
}

bool BeginWalk(S_CELL_WALK* walk, s32 startX, s32 startZ, f32 fractionX, f32 fractionZ, f32 directionX,
               f32 directionZ) {
    walk->startX = startX;
    walk->startZ = startZ;
    walk->fractionX = fractionX;
    walk->fractionZ = fractionZ;
    walk->stepX = directionX >= 0 ? 1 : -1;
    walk->accumulatorX = directionX >= 0 ? fractionX : 1 - fractionX;
    walk->stepZ = directionZ >= 0 ? 1 : -1;
    walk->accumulatorZ = directionZ >= 0 ? fractionZ : 1 - fractionZ;
    const f32 ax = std::fabs(directionX), az = std::fabs(directionZ);
    if (ax >= az) {
        walk->majorAxisX = 1;
        walk->slope = az / ax;
        walk->minorAccumulator = walk->accumulatorZ;
        walk->majorAccumulator = walk->accumulatorX;
    } else {
        walk->majorAxisX = 0;
        walk->slope = ax / az;
        walk->minorAccumulator = walk->accumulatorX;
        walk->majorAccumulator = walk->accumulatorZ;
    }
    walk->initialised = 1;
    walk->finished = 0;
    return true;
}

S_EDIT_WINDOW ClampEditWindow(s32 centreX, s32 centreY, s32 gridWidth, s32 gridHeight, s32 windowWidth,
                              s32 windowHeight) {
    const auto axis = [](s32 centre, s32 c, s32 e, s32* lo, s32* hi) {
        const s32 f = e / 2;
        const s32 g = std::min(std::max(centre, f - 1), c - f);
        *hi = std::min(c - 1, f + g);
        *lo = std::max(g - f, 0);
        if (*hi - *lo >= e)
            *hi = *lo + e - 1;
    };
    S_EDIT_WINDOW w{};
    axis(centreX, gridWidth, windowWidth, &w.x0, &w.x1);
    axis(centreY, gridHeight, windowHeight, &w.y0, &w.y1);
    return w;
}

u32 GammaToLinearColour(const u8 colour[4]) {
    const auto channel = [](u8 c) { return u32(std::pow(f32(c) / 255.0f, 2.2f) * 255.0f); };
    return channel(colour[0]) | channel(colour[1]) << 8 | channel(colour[2]) << 16 | u32(colour[3]) << 24;
}

} // namespace qhgl
