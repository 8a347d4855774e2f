// The fracture mesh cutter: block sizes and capacities, face planes of a cell, bounds, welding, loading
// with a transform, and convex cells cut by planes (faces rebuilt, volumes kept, overflow reset).
#include "engine/physics/rigid/fracture_mesh_cutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"

namespace qhgl {
namespace {

S_VECTOR4 P(float x, float y, float z) {
    return S_VECTOR4{x, y, z, 1.0f};
}

// The cube [lo, hi]^3, two triangles per face wound counter-clockwise from outside, face ids 0 to 5.
struct SBox {
    std::vector<S_VECTOR4> positions;
    std::vector<std::uint16_t> indices;
    std::vector<std::int32_t> ids;
    S_FRACTURE_MESH mesh;
    explicit SBox(float lo = -1.0f, float hi = 1.0f) {
        for (int i = 0; i < 8; ++i) {
            positions.push_back(P((i & 1) ? hi : lo, (i & 2) ? hi : lo, (i & 4) ? hi : lo));
        }
        const std::uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
        }
        ids.resize(12);
        Bind();
        AssignCoplanarFaceIds(&mesh);
    }
    void Bind() {
        mesh.vertexCount = static_cast<std::uint16_t>(positions.size());
        mesh.indexCount = static_cast<std::uint16_t>(indices.size());
        mesh.flags = FRACTURE_MESH_POSITIONS;
        mesh.positions = positions.data();
        mesh.indices = indices.data();
        mesh.ids = ids.data();
    }
};

double Volume(const S_FRACTURE_MESH& m) {
    double v = 0.0;
    for (std::uint32_t i = 0; i + 2 < m.indexCount; i += 3) {
        const S_VECTOR4& a = m.positions[m.indices[i]];
        const S_VECTOR4& b = m.positions[m.indices[i + 1]];
        const S_VECTOR4& c = m.positions[m.indices[i + 2]];
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
              double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
              double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
             6.0;
    }
    return v;
}

TEST(FractureCutter, BlockSizesAndCapacities) {
    EXPECT_EQ(CFractureMeshCutter::GetWorkBlockSize(200, 0, 1.0f, false), 68400u);
    std::vector<std::uint8_t> block(CFractureMeshCutter::GetWorkBlockSize(10, 0, 1.0f, false));
    CFractureMeshCutter cutter;
    EXPECT_FALSE(cutter.AttachWorkBlock(10, block.data(), block.size() - 1, 1.0f, false)) << "too small";
    ASSERT_TRUE(cutter.AttachWorkBlock(10, block.data(), block.size(), 1.0f, false));
    EXPECT_EQ(cutter.GetCapacity(), 500);
    EXPECT_EQ(cutter.GetCutPointCapacity(), 400);
    ASSERT_TRUE(cutter.AllocateBuffers(10, nullptr, 1.0f, false));
    EXPECT_EQ(cutter.GetCapacity(), 1000);
    EXPECT_EQ(cutter.GetCutPointCapacity(), 1000);
    // With attribute streams the block grows by what the streams need.
    cutter.AddAttributeFlags(FRACTURE_MESH_NORMALS | FRACTURE_MESH_UV0);
    ASSERT_TRUE(cutter.AllocateBuffers(10, nullptr, 1.0f, true));
    EXPECT_NE(cutter.GetCurrent()->normals, nullptr);
    EXPECT_NE(cutter.GetCurrent()->uv0, nullptr);
    EXPECT_EQ(cutter.GetCurrent()->tangents, nullptr);
    const std::uint64_t withStreams = CFractureMeshCutter::GetWorkBlockSize(
        10, FRACTURE_MESH_POSITIONS | FRACTURE_MESH_NORMALS, 1.0f, true);
    EXPECT_EQ(withStreams, 68400u * 0 + 50u * 500 + 48u * 400 + 32u * 500);
}

TEST(FractureCutter, CellFacePlanesPointOutward) {
    SBox box;
    CFractureMeshCutter cutter;
    ASSERT_TRUE(cutter.AllocateBuffers(36, nullptr, 1.0f, false));
    cutter.SetMeshes(&box.mesh, &box.mesh);
    cutter.ExtractMeshPlanes();
    ASSERT_EQ(cutter.GetPlaneCount(), 6);
    for (std::int32_t k = 0; k < 6; ++k) {
        const S_FRACTURE_PLANE& plane = cutter.GetPlanes()[k];
        EXPECT_NEAR(Vector3Dot(plane.normal, plane.point), 1.0f, 1e-5f) << "outward, one unit out";
    }
    // Wound the other way: every plane faces the mean point and is dropped.
    for (std::size_t i = 0; i < box.indices.size(); i += 3) {
        std::swap(box.indices[i + 1], box.indices[i + 2]);
    }
    cutter.ExtractMeshPlanes();
    EXPECT_EQ(cutter.GetPlaneCount(), 0);
    // A triangle with an edge of 0.01 gives no plane.
    std::vector<S_VECTOR4> sliver = {P(0, 0, 0), P(0.01f, 0, 0), P(0, 1, 0)};
    std::vector<std::uint16_t> one = {0, 1, 2};
    S_FRACTURE_MESH thin;
    thin.vertexCount = 3;
    thin.indexCount = 3;
    thin.positions = sliver.data();
    thin.indices = one.data();
    cutter.SetMeshes(&thin, &thin);
    cutter.ExtractMeshPlanes();
    EXPECT_EQ(cutter.GetPlaneCount(), 0);
}

TEST(FractureCutter, LoadingBoundsAndWelding) {
    SBox box(-3.0f, -2.0f);
    CFractureMeshCutter cutter;
    ASSERT_TRUE(cutter.AllocateBuffers(36, nullptr, 1.0f, false));
    cutter.SetMeshes(&box.mesh, nullptr);
    S_MATRIX shift = MatrixIdentity();
    shift.r[3] = S_VECTOR4{10, 0, 0, 1};
    cutter.SetSourceTransform(shift);
    ASSERT_TRUE(cutter.ResetToSource(true));
    S_VECTOR4 lo{}, hi{};
    cutter.GetBounds(&lo, &hi);
    EXPECT_EQ(lo.x, 7.0f);
    EXPECT_EQ(hi.x, 8.0f);
    ASSERT_TRUE(cutter.ResetToSource(false));
    cutter.GetBounds(&lo, &hi);
    EXPECT_EQ(hi.x, -2.0f) << "the largest of the negative x values";
    EXPECT_EQ(lo.w, 3.4028235e38f);

    // Two triangles sharing an edge through separate copies of its ends, plus a triangle that collapses.
    std::vector<S_VECTOR4> points = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0),      P(1, 0, 0),     P(0, 1, 0),
                                     P(1, 1, 0), P(5, 5, 5), P(5.002f, 5, 5), P(5, 5.002f, 5)};
    std::vector<std::uint16_t> triangles = {0, 1, 2, 3, 5, 4, 6, 7, 8};
    std::vector<std::int32_t> ids(9, 0);
    S_FRACTURE_MESH split;
    split.vertexCount = 9;
    split.indexCount = 9;
    split.flags = FRACTURE_MESH_POSITIONS;
    split.positions = points.data();
    split.indices = triangles.data();
    split.ids = ids.data();
    cutter.SetMeshes(&split, nullptr);
    ASSERT_TRUE(cutter.ResetToSource(false));
    cutter.Weld();
    EXPECT_EQ(cutter.GetCurrent()->vertexCount, 5u) << "four corners and the collapsed triangle's point";
    EXPECT_EQ(cutter.GetCurrent()->indexCount, 6u);
}

TEST(FractureCutter, ACubeCutInHalfKeepsTheBackWithANewFace) {
    SBox box;
    CFractureMeshCutter cutter;
    ASSERT_TRUE(cutter.AllocateBuffers(36, nullptr, 1.0f, false));
    cutter.SetMeshes(&box.mesh, nullptr);
    ASSERT_TRUE(cutter.ResetToSource(false));
    ASSERT_TRUE(cutter.CutConvexCell(S_FRACTURE_PLANE{P(0, 0, 0), S_VECTOR4{1, 0, 0, 0}}));
    const S_FRACTURE_MESH& half = *cutter.GetCurrent();
    EXPECT_EQ(half.indexCount, 36u) << "six faces of two triangles";
    std::set<std::int32_t> faces;
    for (std::uint32_t t = 0; t < half.indexCount / 3u; ++t) {
        faces.insert(half.ids[t]);
    }
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(faces.count(6), 1u) << "the new face";
    for (std::uint32_t v = 0; v < half.vertexCount; ++v) {
        EXPECT_LE(half.positions[v].x, 1e-5f);
    }
    EXPECT_NEAR(std::fabs(Volume(half)), 4.0, 1e-4);

    // A second and third cut: a quarter, then an eighth with a slanted face; volumes follow.
    ASSERT_TRUE(cutter.CutConvexCell(S_FRACTURE_PLANE{P(0, 0, 0), S_VECTOR4{0, 1, 0, 0}}));
    EXPECT_NEAR(std::fabs(Volume(*cutter.GetCurrent())), 2.0, 1e-4);
    const float s = std::sqrt(0.5f);
    ASSERT_TRUE(cutter.CutConvexCell(S_FRACTURE_PLANE{P(0, 0, 0), S_VECTOR4{s, 0, s, 0}}));
    EXPECT_NEAR(std::fabs(Volume(*cutter.GetCurrent())), 1.5, 1e-4)
        << "x + z <= 0 of the quarter, through two of its corners";
}

TEST(FractureCutter, TheTwoSidesOfARandomPlaneAddUpToTheCube) {
    SBox box;
    CFractureMeshCutter cutter;
    ASSERT_TRUE(cutter.AllocateBuffers(36, nullptr, 1.0f, false));
    cutter.SetMeshes(&box.mesh, nullptr);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int trial = 0; trial < 100; ++trial) {
        S_VECTOR4 n{unit(random), unit(random), unit(random), 0.0f};
        if (Vector3Length(n) < 0.1f) {
            continue;
        }
        n = Vector3Normalize(n);
        const S_VECTOR4 point = P(unit(random) * 0.9f, unit(random) * 0.9f, unit(random) * 0.9f);
        double volume = 0.0;
        for (float sign : {1.0f, -1.0f}) {
            ASSERT_TRUE(cutter.ResetToSource(false));
            ASSERT_TRUE(cutter.CutConvexCell(
                S_FRACTURE_PLANE{point, S_VECTOR4{sign * n.x, sign * n.y, sign * n.z, 0}}));
            const S_FRACTURE_MESH& piece = *cutter.GetCurrent();
            for (std::uint32_t v = 0; v < piece.vertexCount; ++v) {
                EXPECT_LE(sign * (Vector3Dot(n, piece.positions[v]) - Vector3Dot(n, point)), 1e-4f);
            }
            volume += std::fabs(Volume(piece));
        }
        // Points closer than about 0.003 merge, so a plane grazing a corner can lose a sliver that thin.
        EXPECT_NEAR(volume, 8.0, 5e-3) << trial;
    }
}

TEST(FractureCutter, PlanesThatMissKeepAllOrNothing) {
    SBox box;
    CFractureMeshCutter cutter;
    ASSERT_TRUE(cutter.AllocateBuffers(36, nullptr, 1.0f, false));
    cutter.SetMeshes(&box.mesh, nullptr);
    ASSERT_TRUE(cutter.ResetToSource(false));
    ASSERT_TRUE(cutter.CutConvexCell(S_FRACTURE_PLANE{P(5, 0, 0), S_VECTOR4{1, 0, 0, 0}}));
    EXPECT_EQ(cutter.GetCurrent()->indexCount, 36u);
    EXPECT_NEAR(std::fabs(Volume(*cutter.GetCurrent())), 8.0, 1e-4);
    // Through an existing face: its triangles stay whole.
    ASSERT_TRUE(cutter.CutConvexCell(S_FRACTURE_PLANE{P(1, 0, 0), S_VECTOR4{1, 0, 0, 0}}));
    EXPECT_NEAR(std::fabs(Volume(*cutter.GetCurrent())), 8.0, 1e-4);
    ASSERT_TRUE(cutter.CutConvexCell(S_FRACTURE_PLANE{P(-5, 0, 0), S_VECTOR4{1, 0, 0, 0}}));
    EXPECT_EQ(cutter.GetCurrent()->indexCount, 0u);
    EXPECT_EQ(cutter.GetCurrent()->vertexCount, 0u);
}

TEST(FractureCutter, OverflowResetsToTheSource) {
    // 166 copies of one triangle: the clip's fresh vertices reach the capacity of 500.
    std::vector<S_VECTOR4> points = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    std::vector<std::uint16_t> triangles;
    for (int i = 0; i < 166; ++i) {
        triangles.insert(triangles.end(), {0, 1, 2});
    }
    std::vector<std::int32_t> ids(166, 0);
    S_FRACTURE_MESH many;
    many.vertexCount = 3;
    many.indexCount = static_cast<std::uint16_t>(triangles.size());
    many.flags = FRACTURE_MESH_POSITIONS;
    many.positions = points.data();
    many.indices = triangles.data();
    many.ids = ids.data();
    std::vector<std::uint8_t> block(CFractureMeshCutter::GetWorkBlockSize(10, 0, 1.0f, false));
    CFractureMeshCutter cutter;
    ASSERT_TRUE(cutter.AttachWorkBlock(10, block.data(), block.size(), 1.0f, false));
    cutter.SetMeshes(&many, nullptr);
    ASSERT_TRUE(cutter.ResetToSource(false));
    EXPECT_FALSE(cutter.CutConvexCell(S_FRACTURE_PLANE{P(5, 0, 0), S_VECTOR4{1, 0, 0, 0}}));
    EXPECT_EQ(cutter.GetCurrent()->indexCount, 498u) << "back to the source";
    // A source larger than the capacity is refused.
    std::vector<std::uint16_t> tooMany(600, 0);
    many.indices = tooMany.data();
    many.indexCount = 600;
    EXPECT_FALSE(cutter.ResetToSource(false));
    EXPECT_EQ(cutter.GetCurrent()->indexCount, 0u);
}

// The cube [-1, 1]^3 as a render mesh: four vertices of its own per face, normals, texture coordinates and
// colours, ids -1.
struct SRenderBox {
    std::vector<S_VECTOR4> positions, normals, colours;
    std::vector<S_VECTOR2> uv;
    std::vector<std::uint16_t> indices;
    std::vector<std::int32_t> ids;
    S_FRACTURE_MESH mesh;
    SRenderBox() {
        const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
        for (int f = 0; f < 6; ++f) {
            const float side = (f % 2 == 0) ? 1.0f : -1.0f;
            const int* ax = axes[f];
            const std::uint16_t base = static_cast<std::uint16_t>(positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                float p[3];
                p[ax[2]] = side;
                p[ax[0]] = c[0];
                p[ax[1]] = c[1];
                positions.push_back(P(p[0], p[1], p[2]));
                float n[3] = {0, 0, 0};
                n[ax[2]] = side;
                normals.push_back(S_VECTOR4{n[0], n[1], n[2], 0});
                uv.push_back(S_VECTOR2{(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
                colours.push_back(S_VECTOR4{0.5f, 0.5f, 0.5f, 1});
            }
            // Counter-clockwise seen from outside: (ax0, ax1) turns about +ax2 for side +1.
            if (side > 0) {
                indices.insert(indices.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2), base,
                                               std::uint16_t(base + 2), std::uint16_t(base + 3)});
            } else {
                indices.insert(indices.end(), {base, std::uint16_t(base + 2), std::uint16_t(base + 1), base,
                                               std::uint16_t(base + 3), std::uint16_t(base + 2)});
            }
        }
        ids.assign(positions.size(), -1);
        mesh.vertexCount = static_cast<std::uint16_t>(positions.size());
        mesh.indexCount = static_cast<std::uint16_t>(indices.size());
        mesh.flags =
            FRACTURE_MESH_POSITIONS | FRACTURE_MESH_NORMALS | FRACTURE_MESH_UV0 | FRACTURE_MESH_COLOURS;
        mesh.positions = positions.data();
        mesh.normals = normals.data();
        mesh.uv0 = uv.data();
        mesh.colours = colours.data();
        mesh.indices = indices.data();
        mesh.ids = ids.data();
    }
};

TEST(FractureCutter, RenderMeshesAreClippedWithTheirAttributesAndCapped) {
    SRenderBox box;
    ASSERT_NEAR(Volume(box.mesh), 8.0, 1e-5) << "the fixture is wound outward";
    CFractureMeshCutter cutter;
    cutter.AddAttributeFlags(box.mesh.flags);
    ASSERT_TRUE(cutter.AllocateBuffers(36, nullptr, 1.0f, true));
    const S_CAP_UV_PROJECTION planar{4, 0.0f, 1.0f, 0.0f, 1.0f};
    cutter.SetCapProjection(&planar);
    cutter.SetMeshes(&box.mesh, nullptr);
    const S_FRACTURE_PLANE planes[2] = {{P(0, 0, 0), S_VECTOR4{1, 0, 0, 0}},
                                        {P(0, 0, 0), S_VECTOR4{0, 1, 0, 0}}};
    cutter.SetPlanes(2, planes);
    ASSERT_TRUE(cutter.ClipByPlanes(0.0f));
    const S_FRACTURE_MESH& piece = *cutter.GetCurrent();
    EXPECT_NEAR(Volume(piece), 2.0, 1e-4) << "a quarter of the cube, closed by two caps";
    int capVertices[2] = {0, 0};
    for (std::uint32_t v = 0; v < piece.vertexCount; ++v) {
        EXPECT_LE(piece.positions[v].x, 1e-5f);
        EXPECT_LE(piece.positions[v].y, 1e-5f);
        const std::int32_t id = piece.ids[v];
        ASSERT_GE(id, -1);
        ASSERT_LE(id, 1);
        if (id >= 0) {
            ++capVertices[id];
            EXPECT_EQ(piece.normals[v].x, planes[id].normal.x);
            EXPECT_GE(piece.uv0[v].x, 0.0f);
            EXPECT_LE(piece.uv0[v].x, 1.0f);
        } else {
            EXPECT_EQ(piece.colours[v].x, 0.5f) << "surface attributes carried over";
        }
    }
    EXPECT_GT(capVertices[0], 0);
    EXPECT_GT(capVertices[1], 0);

    // Missing normals or a missing projection refuse at once.
    cutter.SetCapProjection(nullptr);
    cutter.SetPlanes(2, planes);
    EXPECT_FALSE(cutter.ClipByPlanes(0.0f));
}

TEST(FractureCutter, RenderMeshSidesOfARandomPlaneAddUpToTheCube) {
    SRenderBox box;
    CFractureMeshCutter cutter;
    cutter.AddAttributeFlags(box.mesh.flags);
    ASSERT_TRUE(cutter.AllocateBuffers(36, nullptr, 1.0f, true));
    const S_CAP_UV_PROJECTION spherical{0, 0.0f, 1.0f, 0.0f, 1.0f};
    cutter.SetCapProjection(&spherical);
    cutter.SetMeshes(&box.mesh, nullptr);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int trial = 0; trial < 60; ++trial) {
        S_VECTOR4 n{unit(random), unit(random), unit(random), 0.0f};
        if (Vector3Length(n) < 0.1f) {
            continue;
        }
        n = Vector3Normalize(n);
        const S_VECTOR4 point = P(unit(random) * 0.9f, unit(random) * 0.9f, unit(random) * 0.9f);
        double volume = 0.0;
        for (float sign : {1.0f, -1.0f}) {
            const S_FRACTURE_PLANE plane{point, S_VECTOR4{sign * n.x, sign * n.y, sign * n.z, 0}};
            cutter.SetPlanes(1, &plane);
            ASSERT_TRUE(cutter.ClipByPlanes(0.0f));
            volume += Volume(*cutter.GetCurrent());
        }
        EXPECT_NEAR(volume, 8.0, 1e-3) << trial;
    }
}

TEST(FractureCutter, CapTextureProjections) {
    const S_VECTOR4 centre = P(0, 0, 0), a{1, 0, 0, 0}, b{0, 1, 0, 0}, n{0, 0, 1, 0};
    float u = -1, v = -1;
    ProjectCapUv(&u, &v, S_CAP_UV_PROJECTION{4, 0, 1, 0, 1}, centre, centre, n, a, b, 2.0f);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.5f);
    ProjectCapUv(&u, &v, S_CAP_UV_PROJECTION{4, 0, 1, 0, 1}, P(5, 0, 0), centre, n, a, b, 2.0f);
    EXPECT_EQ(u, 1.0f) << "clamped beyond the extent";
    ProjectCapUv(&u, &v, S_CAP_UV_PROJECTION{9, 0.25f, 3, 0.75f, 3}, P(5, 1, 0), centre, n, a, b, 2.0f);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(v, 0.75f);
    ProjectCapUv(&u, &v, S_CAP_UV_PROJECTION{2, 0, 1, 0, 1}, P(0, 1, 0), centre, n, a, b, 2.0f);
    EXPECT_EQ(v, 0.0f) << "around Y: straight up is the top row";
    ProjectCapUv(&u, &v, S_CAP_UV_PROJECTION{0, 0, 1, 0, 1}, P(1, 0, 0), centre, n, a, b, 2.0f);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
}

} // namespace
} // namespace qhgl
