// Writers of convex-hull, triangle-mesh and heightfield data images.
#include "testing/figure/figure_image_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "engine/physics/figure/heightfield_data.h"
#include "engine/physics/figure/mesh_data.h"

namespace qhgl::test {

namespace {

template <class T> void Put(std::vector<std::uint8_t>* out, std::size_t offset, const T& value) {
    std::memcpy(out->data() + offset, &value, sizeof value);
}

std::size_t Align16(std::size_t v) {
    return (v + 15) & ~std::size_t{15};
}

S_VECTOR4 FaceNormal(const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return S_VECTOR4{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, 0.0f};
}

} // namespace

std::vector<std::uint8_t> WriteConvexHullImage(const std::vector<S_VECTOR4>& vertices,
                                               const std::vector<S_WRITER_TRIANGLE>& faces,
                                               const S_HULL_IMAGE_OPTIONS& options) {
    const std::size_t vertexOffset = 80;
    const std::size_t faceOffset = vertexOffset + vertices.size() * 16;
    std::size_t cursor = faceOffset + faces.size() * 6;
    cursor = (cursor + 1) & ~std::size_t{1};
    // Vertex-octant lists: every vertex in every octant.
    const std::size_t vertexListOffset = cursor;
    if (options.vertexOctants) {
        cursor += 8 * vertices.size() * 2;
    }
    std::vector<std::vector<std::uint16_t>> faceLists(8);
    for (int o = 0; o < 8; ++o) {
        for (std::size_t f = 0; f < faces.size(); ++f) {
            bool take = true;
            if (options.selectiveFaceOctants) {
                const S_VECTOR4 n =
                    FaceNormal(vertices[faces[f].a], vertices[faces[f].b], vertices[faces[f].c]);
                // Some direction of octant o has a positive dot with n unless n lies in the opposite
                // closed octant.
                const float sx = (o & 1) ? 1.0f : -1.0f, sy = (o & 2) ? 1.0f : -1.0f,
                            sz = (o & 4) ? 1.0f : -1.0f;
                take = n.x * sx > 0.0f || n.y * sy > 0.0f || n.z * sz > 0.0f;
            }
            if (take) {
                faceLists[o].push_back(static_cast<std::uint16_t>(f));
            }
        }
    }
    const std::size_t faceTableOffset = cursor;
    if (options.faceOctants) {
        cursor += 32;
        for (const auto& l : faceLists) {
            cursor += l.size() * 2;
        }
    }
    const std::size_t size = cursor;
    std::vector<std::uint8_t> out(size, 0);
    Put(&out, 0x00, kConvexHullMagic);
    Put(&out, 0x04, std::uint32_t{51});
    Put(&out, 0x0C, static_cast<std::uint32_t>(size));
    Put(&out, 0x10, static_cast<std::uint32_t>(faces.size()));
    Put(&out, 0x14, static_cast<std::uint32_t>(faceOffset));
    Put(&out, 0x18, static_cast<std::uint32_t>(vertices.size()));
    Put(&out, 0x1C, static_cast<std::uint16_t>(vertexOffset));
    Put(&out, 0x1E, static_cast<std::uint16_t>(options.faceOctants ? faceTableOffset : 0));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Put(&out, vertexOffset + 16 * i, vertices[i]);
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        Put(&out, faceOffset + 6 * f, faces[f].a);
        Put(&out, faceOffset + 6 * f + 2, faces[f].b);
        Put(&out, faceOffset + 6 * f + 4, faces[f].c);
    }
    if (options.vertexOctants) {
        for (int o = 0; o < 8; ++o) {
            const std::size_t listOffset = vertexListOffset + o * vertices.size() * 2;
            Put(&out, 0x20 + 4 * o, static_cast<std::uint16_t>(listOffset));
            Put(&out, 0x22 + 4 * o, static_cast<std::uint16_t>(vertices.size()));
            for (std::size_t i = 0; i < vertices.size(); ++i) {
                Put(&out, listOffset + 2 * i, static_cast<std::uint16_t>(i));
            }
        }
    }
    if (options.faceOctants) {
        std::size_t listOffset = 32;
        for (int o = 0; o < 8; ++o) {
            Put(&out, faceTableOffset + 4 * o, static_cast<std::uint16_t>(listOffset));
            Put(&out, faceTableOffset + 4 * o + 2, static_cast<std::uint16_t>(faceLists[o].size()));
            for (std::size_t i = 0; i < faceLists[o].size(); ++i) {
                Put(&out, faceTableOffset + listOffset + 2 * i, faceLists[o][i]);
            }
            listOffset += faceLists[o].size() * 2;
        }
    }
    return out;
}

namespace {

struct S_BUILD_NODE {
    S_VECTOR4 max, min;
    std::vector<std::unique_ptr<S_BUILD_NODE>> children;
    std::uint32_t firstTriangle = 0, triangleCount = 0;
    std::uint32_t index = 0;
};

std::unique_ptr<S_BUILD_NODE> BuildTree(const std::vector<S_VECTOR4>& v, std::vector<S_WRITER_TRIANGLE>* tris,
                                        std::size_t begin, std::size_t end, int leafSize, int branching) {
    auto node = std::make_unique<S_BUILD_NODE>();
    node->max = S_VECTOR4{-3.4e38f, -3.4e38f, -3.4e38f, 0.0f};
    node->min = S_VECTOR4{3.4e38f, 3.4e38f, 3.4e38f, 0.0f};
    for (std::size_t t = begin; t < end; ++t) {
        for (std::uint16_t idx : {(*tris)[t].a, (*tris)[t].b, (*tris)[t].c}) {
            node->max.x = std::max(node->max.x, v[idx].x);
            node->max.y = std::max(node->max.y, v[idx].y);
            node->max.z = std::max(node->max.z, v[idx].z);
            node->min.x = std::min(node->min.x, v[idx].x);
            node->min.y = std::min(node->min.y, v[idx].y);
            node->min.z = std::min(node->min.z, v[idx].z);
        }
    }
    if (end - begin <= static_cast<std::size_t>(leafSize)) {
        node->firstTriangle = static_cast<std::uint32_t>(begin);
        node->triangleCount = static_cast<std::uint32_t>(end - begin);
        return node;
    }
    const float ex = node->max.x - node->min.x, ey = node->max.y - node->min.y,
                ez = node->max.z - node->min.z;
    const int axis = ex >= ey && ex >= ez ? 0 : (ey >= ez ? 1 : 2);
    auto centroid = [&](const S_WRITER_TRIANGLE& t) {
        const S_VECTOR4& a = v[t.a];
        const S_VECTOR4& b = v[t.b];
        const S_VECTOR4& c = v[t.c];
        return axis == 0 ? a.x + b.x + c.x : (axis == 1 ? a.y + b.y + c.y : a.z + b.z + c.z);
    };
    std::stable_sort(
        tris->begin() + static_cast<std::ptrdiff_t>(begin), tris->begin() + static_cast<std::ptrdiff_t>(end),
        [&](const S_WRITER_TRIANGLE& l, const S_WRITER_TRIANGLE& r) { return centroid(l) < centroid(r); });
    const std::size_t parts = std::min<std::size_t>(static_cast<std::size_t>(branching), end - begin);
    for (std::size_t p = 0; p < parts; ++p) {
        const std::size_t b = begin + (end - begin) * p / parts;
        const std::size_t e = begin + (end - begin) * (p + 1) / parts;
        node->children.push_back(BuildTree(v, tris, b, e, leafSize, branching));
    }
    return node;
}

} // namespace

std::vector<std::uint8_t> WriteTriangleMeshImage(const std::vector<S_VECTOR4>& vertices,
                                                 const std::vector<S_WRITER_TRIANGLE>& triangles,
                                                 int leafSize, int branching) {
    std::vector<S_WRITER_TRIANGLE> tris = triangles;
    std::unique_ptr<S_BUILD_NODE> root =
        BuildTree(vertices, &tris, 0, tris.size(), std::max(leafSize, 1), std::clamp(branching, 2, 8));
    // Breadth-first numbering: a node's children get consecutive numbers after their parent.
    std::vector<S_BUILD_NODE*> order;
    std::deque<S_BUILD_NODE*> queue{root.get()};
    while (!queue.empty()) {
        S_BUILD_NODE* n = queue.front();
        queue.pop_front();
        n->index = static_cast<std::uint32_t>(order.size());
        order.push_back(n);
        for (auto& c : n->children) {
            queue.push_back(c.get());
        }
    }
    const std::size_t nodeOffset = 48;
    const std::size_t vertexOffset = nodeOffset + order.size() * 48;
    const std::size_t triangleOffset = vertexOffset + vertices.size() * 16;
    const std::size_t size = Align16(triangleOffset + tris.size() * 6);
    std::vector<std::uint8_t> out(size, 0);
    Put(&out, 0x00, kTriangleMeshMagic);
    Put(&out, 0x04, std::uint32_t{50});
    Put(&out, 0x0C, static_cast<std::uint32_t>(size));
    Put(&out, 0x10, static_cast<std::uint32_t>(vertices.size()));
    Put(&out, 0x14, static_cast<std::uint32_t>(nodeOffset));
    Put(&out, 0x18, static_cast<std::uint32_t>(tris.size()));
    Put(&out, 0x1C, static_cast<std::uint32_t>(triangleOffset));
    Put(&out, 0x20, static_cast<std::uint32_t>(order.size()));
    Put(&out, 0x24, static_cast<std::uint32_t>(vertexOffset));
    for (S_BUILD_NODE* n : order) {
        const std::size_t at = nodeOffset + 48 * n->index;
        Put(&out, at, n->max);
        Put(&out, at + 16, n->min);
        Put(&out, at + 32, static_cast<std::uint32_t>(n->children.size()));
        Put(&out, at + 36, n->children.empty() ? 0u : n->children.front()->index - n->index);
        Put(&out, at + 40, n->triangleCount);
        Put(&out, at + 44, n->firstTriangle);
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Put(&out, vertexOffset + 16 * i, vertices[i]);
    }
    for (std::size_t t = 0; t < tris.size(); ++t) {
        Put(&out, triangleOffset + 6 * t, tris[t].a);
        Put(&out, triangleOffset + 6 * t + 2, tris[t].b);
        Put(&out, triangleOffset + 6 * t + 4, tris[t].c);
    }
    return out;
}

std::vector<std::uint8_t> WriteHeightfieldImage(std::uint16_t width, std::uint16_t depth, float cellSize,
                                                float minHeight, float maxHeight,
                                                const std::vector<S_HEIGHTFIELD_SAMPLE>& samples) {
    const std::size_t count = static_cast<std::size_t>(width + 1) * (depth + 1);
    const std::size_t size = 32 + 4 * count;
    std::vector<std::uint8_t> out(size, 0);
    Put(&out, 0x00, kHeightfieldMagic);
    Put(&out, 0x04, kHeightfieldVersion);
    Put(&out, 0x0C, static_cast<std::uint32_t>(size));
    Put(&out, 0x10, width);
    Put(&out, 0x12, depth);
    Put(&out, 0x14, cellSize);
    Put(&out, 0x18, minHeight);
    Put(&out, 0x1C, maxHeight);
    for (std::size_t i = 0; i < count && i < samples.size(); ++i) {
        const std::uint32_t word = (samples[i].q << 8) | samples[i].split;
        Put(&out, 32 + 4 * i, word);
    }
    return out;
}

void MakeBoxGeometry(float hx, float hy, float hz, std::vector<S_VECTOR4>* vertices,
                     std::vector<S_WRITER_TRIANGLE>* faces) {
    vertices->clear();
    for (int i = 0; i < 8; ++i) {
        vertices->push_back(S_VECTOR4{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz, 0.0f});
    }
    // Outward winding: (p1 - p0) x (p2 - p0) points out of the box.
    *faces = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
              {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
}

void MakeGridGeometry(int n, float size, std::vector<S_VECTOR4>* vertices,
                      std::vector<S_WRITER_TRIANGLE>* triangles) {
    vertices->clear();
    triangles->clear();
    const float step = size / static_cast<float>(n);
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) {
            vertices->push_back(S_VECTOR4{c * step, 0.0f, r * step, 0.0f});
        }
    }
    auto at = [n](int c, int r) { return static_cast<std::uint16_t>(r * (n + 1) + c); };
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // (c, r), (c, r+1), (c+1, r) faces up: (0,0,1) x (1,0,0) = (0,1,0).
            triangles->push_back({at(c, r), at(c, r + 1), at(c + 1, r)});
            triangles->push_back({at(c + 1, r + 1), at(c + 1, r), at(c, r + 1)});
        }
    }
}

} // namespace qhgl::test
