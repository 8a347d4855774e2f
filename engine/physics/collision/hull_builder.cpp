// Convex-hull block builder: centring, sampled per-octant support and face lists, block layout.
#include "engine/physics/collision/hull_builder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/debug_log.h"
#include "engine/core/math/scalar.h"
#include "engine/core/system.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/mesh_data.h"
#include "engine/physics/figure/ray_queries.h"

namespace qhgl {

using namespace coll;

namespace {

int OctantOf(const S_VECTOR4& d) {
    return (d.x > 0.0f ? 1 : 0) | (d.y > 0.0f ? 2 : 0) | (d.z > 0.0f ? 4 : 0);
}

// Inserts into a sorted list unless present.
void InsertSorted(std::vector<u16>* list, u16 value) {
    auto it = std::lower_bound(list->begin(), list->end(), value);
    if (it == list->end() || *it != value) {
        list->insert(it, value);
    }
}

u64 Round16(u64 v) {
    return (v + 15) & ~static_cast<u64>(15);
}

void Put16(std::vector<u8>* image, u64 at, u16 v) {
    std::memcpy(image->data() + at, &v, sizeof v);
}

void Put32(std::vector<u8>* image, u64 at, u32 v) {
    std::memcpy(image->data() + at, &v, sizeof v);
}

} // namespace

u32 FindSupportVertex(const S_VECTOR4* vertices, u32 vertexCount, const S_VECTOR4* direction) {
    float best = -3.4028235e38f;
    u32 index = 0;
    for (u32 i = 0; i < vertexCount; ++i) {
        const float d = Vector3Dot(vertices[i], *direction);
        if (d > best) {
            best = d;
            index = i;
        }
    }
    return index;
}

CCollisionHullData* BuildConvexHullData(IMemoryAllocator* allocator, const S_VECTOR4* vertices,
                                        u32 vertexCount, const u16* indices, u32 indexCount, bool buildLists,
                                        u32 samplingMode, u32 divisions) {
    if (vertices == nullptr || vertexCount == 0 || vertexCount > 0xFFFF ||
        (indexCount != 0 && indices == nullptr)) {
        return nullptr;
    }
    for (u32 i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            return nullptr;
        }
    }
    std::vector<S_VECTOR4> verts(vertexCount);
    S_VECTOR4 sum = V4(0, 0, 0, 0);
    for (u32 i = 0; i < vertexCount; ++i) {
        verts[i] = V4(vertices[i].x, vertices[i].y, vertices[i].z, 0.0f);
        sum = Vector4Add(sum, verts[i]);
    }
    const float inv = 1.0f / static_cast<float>(vertexCount);
    const S_VECTOR4 centre = V4(sum.x * inv, sum.y * inv, sum.z * inv, 0.0f);
    const float tol = kCollisionTolerance;
    if (!(centre.x > -tol && centre.x < tol && centre.y > -tol && centre.y < tol && centre.z > -tol &&
          centre.z < tol)) {
        for (S_VECTOR4& v : verts) {
            v = Vector4Subtract(v, centre);
            v.w = 0.0f;
        }
    }
    const u32 triangleCount = indexCount / 3;
    std::vector<u16> support[8];
    std::vector<u16> faces[8];
    if (buildLists) {
        const float step = (samplingMode == 1 || samplingMode == 2) && divisions != 0
                               ? 3.1415927f / static_cast<float>(divisions)
                               : 0.043633234f;
        std::vector<S_TRIANGLE> triangles(triangleCount);
        for (u32 t = 0; t < triangleCount; ++t) {
            for (int k = 0; k < 3; ++k) {
                triangles[t].p[k] = WithW(verts[indices[t * 3 + k]], 1.0f);
            }
            UpdateTrianglePlane(&triangles[t]);
        }
        for (float a = 0.0f; a < 6.2831855f; a += step) {
            float sa = 0.0f;
            float ca = 0.0f;
            ScalarSinCos(a, &sa, &ca);
            for (float b = 0.0f; b < 6.2831855f; b += step) {
                const float sb = ScalarSin(b);
                const float cb = ScalarCos(b);
                const S_VECTOR4 d = V4(ca * cb, sb, sa * cb, 0.0f);
                const int octant = OctantOf(d);
                InsertSorted(&support[octant],
                             static_cast<u16>(FindSupportVertex(verts.data(), vertexCount, &d)));
                S_RAY ray;
                ray.origin = V4(0, 0, 0, 1);
                ray.direction = d;
                for (u32 t = 0; t < triangleCount; ++t) {
                    if (Vector3Dot(triangles[t].plane.v, d) < 0.0f || !RayHitsTriangle(&triangles[t], &ray)) {
                        continue;
                    }
                    InsertSorted(&faces[octant], static_cast<u16>(t));
                    if (samplingMode == 2) {
                        const float p = kCollisionZeroLength;
                        int near[3];
                        int nearCount = 0;
                        const float lanes[3] = {d.x, d.y, d.z};
                        for (int k = 0; k < 3; ++k) {
                            if (lanes[k] > -p && lanes[k] < p) {
                                near[nearCount++] = k;
                            }
                        }
                        for (int k = 0; k < nearCount; ++k) {
                            InsertSorted(&faces[octant ^ (1 << near[k])], static_cast<u16>(t));
                        }
                        if (nearCount >= 2) {
                            InsertSorted(&faces[octant ^ (1 << near[0]) ^ (1 << near[1])],
                                         static_cast<u16>(t));
                        }
                    }
                }
            }
        }
    }
    u64 supportEntries = 0;
    u64 faceEntries = 0;
    for (int o = 0; o < 8; ++o) {
        supportEntries += support[o].size();
        faceEntries += faces[o].size();
    }
    const u64 vertexOffset = Round16(80 + 6ull * triangleCount);
    const u64 supportOffset = vertexOffset + 16ull * vertexCount;
    const u64 faceTableOffset = Round16(supportOffset + 2 * supportEntries);
    const u64 size = faceTableOffset + 32 + 2 * faceEntries;
    if (size > kConvexHullMaxImageSize) {
        return nullptr;
    }
    std::vector<u8> image(Round16(size), 0);
    std::memcpy(image.data(), "HLP_", 4);
    Put32(&image, 4, kConvexHullBuildVersion);
    Put32(&image, 8, 0);
    Put32(&image, 12, static_cast<u32>(size));
    Put32(&image, 16, triangleCount);
    Put32(&image, 20, 80);
    Put32(&image, 24, vertexCount);
    Put16(&image, 28, static_cast<u16>(vertexOffset));
    const bool hasFaces = !faces[0].empty();
    Put16(&image, 30, hasFaces ? static_cast<u16>(faceTableOffset) : 0);
    u64 at = supportOffset;
    for (int o = 0; o < 8; ++o) {
        Put16(&image, 32 + o * 4, static_cast<u16>(at));
        Put16(&image, 34 + o * 4, static_cast<u16>(support[o].size()));
        if (!support[o].empty()) {
            std::memcpy(image.data() + at, support[o].data(), 2 * support[o].size());
        }
        at += 2 * support[o].size();
    }
    const float c[4] = {centre.x, centre.y, centre.z, 0.0f};
    std::memcpy(image.data() + 64, c, sizeof c);
    if (triangleCount != 0) {
        std::memcpy(image.data() + 80, indices, 6ull * triangleCount);
    }
    for (u32 i = 0; i < vertexCount; ++i) {
        const float v[4] = {verts[i].x, verts[i].y, verts[i].z, 0.0f};
        std::memcpy(image.data() + vertexOffset + 16ull * i, v, sizeof v);
    }
    if (hasFaces) {
        u64 rel = 32;
        for (int o = 0; o < 8; ++o) {
            Put16(&image, faceTableOffset + o * 4, static_cast<u16>(rel));
            Put16(&image, faceTableOffset + o * 4 + 2, static_cast<u16>(faces[o].size()));
            if (!faces[o].empty()) {
                std::memcpy(image.data() + faceTableOffset + rel, faces[o].data(), 2 * faces[o].size());
            }
            rel += 2 * faces[o].size();
        }
    }
    return CreateConvexHullData(image.data(), size, allocator);
}

CCollisionHullData* BuildCylinderHullData(u32 segments, float radius, float halfHeight,
                                          IMemoryAllocator* allocator, bool buildLists) {
    if (segments < 3 || segments > 0x7FFF) {
        return nullptr;
    }
    std::vector<S_VECTOR4> vertices(2ull * segments);
    const float step = 6.2831855f / static_cast<float>(segments);
    for (u32 i = 0; i < segments; ++i) {
        const float angle = static_cast<float>(i) * step;
        const float x = ScalarCos(angle) * radius;
        const float z = ScalarSin(angle) * radius;
        vertices[2 * i] = V4(x, halfHeight, z, 0.0f);
        vertices[2 * i + 1] = V4(x, -halfHeight, z, 0.0f);
    }
    std::vector<u16> indices;
    indices.reserve(12ull * segments - 12);
    for (u32 i = 0; i < segments; ++i) {
        const u16 j = static_cast<u16>(2 * i);
        const u16 k = i + 1 == segments ? 0 : static_cast<u16>(2 * (i + 1));
        indices.insert(indices.end(), {j, static_cast<u16>(k + 1), static_cast<u16>(j + 1)});
        indices.insert(indices.end(), {static_cast<u16>(k + 1), j, k});
    }
    for (u32 m = 1; m + 1 < segments; ++m) {
        indices.insert(indices.end(), {0, static_cast<u16>(2 * m + 2), static_cast<u16>(2 * m)});
    }
    for (u32 m = 1; m + 1 < segments; ++m) {
        indices.insert(indices.end(), {1, static_cast<u16>(2 * m + 1), static_cast<u16>(2 * m + 3)});
    }
    return BuildConvexHullData(ResolveAllocator(allocator), vertices.data(), 2 * segments, indices.data(),
                               static_cast<u32>(indices.size()), buildLists, 0, 72);
}

} // namespace qhgl
