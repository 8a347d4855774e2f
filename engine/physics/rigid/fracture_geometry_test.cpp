// The fracture toolkit's plane rules and geometric tests on small hand-built cases.
#include "engine/physics/rigid/fracture_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/math/matrix.h"

namespace qhgl {
namespace {

S_VECTOR4 P(float x, float y, float z) {
    return S_VECTOR4{x, y, z, 1.0f};
}

// A unit cube's eight corners and its twelve triangles, two per face, wound counter-clockwise from outside.
struct SCube {
    std::vector<S_VECTOR4> positions;
    std::vector<std::uint16_t> indices;
    std::vector<std::int32_t> ids;
    S_FRACTURE_MESH mesh;
    explicit SCube(float lo = -0.5f, float hi = 0.5f) {
        for (int i = 0; i < 8; ++i) {
            positions.push_back(P((i & 1) ? hi : lo, (i & 2) ? hi : lo, (i & 4) ? hi : lo));
        }
        const std::uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
        }
        ids.assign(12, 99);
        mesh.vertexCount = 8;
        mesh.indexCount = static_cast<std::uint16_t>(indices.size());
        mesh.flags = FRACTURE_MESH_POSITIONS;
        mesh.positions = positions.data();
        mesh.indices = indices.data();
        mesh.ids = ids.data();
    }
};

TEST(FracturePlanes, PlaneFromTriangleAndItsFallbacks) {
    S_FRACTURE_PLANE plane{};
    EXPECT_EQ(MakePlaneFromTriangle(&plane, P(0, 0, 0), P(3, 0, 0), P(0, 3, 0)), 0.0f);
    EXPECT_FLOAT_EQ(plane.point.x, 1.0f);
    EXPECT_FLOAT_EQ(plane.point.w, 1.0f);
    EXPECT_FLOAT_EQ(plane.normal.z, 1.0f);
    EXPECT_EQ(plane.normal.w, 0.0f);
    // Collinear points: the centroid's direction, marked by 1.0 and w 1.
    EXPECT_EQ(MakePlaneFromTriangle(&plane, P(2, 0, 0), P(4, 0, 0), P(6, 0, 0)), 1.0f);
    EXPECT_FLOAT_EQ(plane.normal.x, 1.0f);
    EXPECT_EQ(plane.normal.w, 1.0f);
    EXPECT_EQ(MakePlaneFromTriangle(&plane, P(-1, 0, 0), P(0, 0, 0), P(1, 0, 0)), 1.0f);
    EXPECT_FLOAT_EQ(plane.normal.z, 1.0f) << "centroid at the origin";

    // A plane through a scaled, moved frame keeps passing through the moved point with a unit normal.
    S_FRACTURE_PLANE moved{P(0, 0, 0), S_VECTOR4{0, 1, 0, 0}};
    S_MATRIX m = MatrixIdentity();
    m.r[0].x = 2.0f;
    m.r[3] = S_VECTOR4{1, 2, 3, 1};
    TransformPlane(&moved, m);
    EXPECT_FLOAT_EQ(moved.point.y, 2.0f);
    EXPECT_NEAR(moved.normal.y, 1.0f, 1e-6f);
}

TEST(FracturePlanes, CentroidAndRadius) {
    SCube cube(0.0f, 2.0f);
    S_VECTOR4 centre{};
    ComputeCentroid(&centre, cube.positions.data(), 8);
    EXPECT_FLOAT_EQ(centre.x, 1.0f);
    EXPECT_FLOAT_EQ(centre.w, 1.0f);
    EXPECT_FLOAT_EQ(ComputeFractureMeshRadius(&cube.mesh), std::sqrt(12.0f));
    S_FRACTURE_MESH empty;
    EXPECT_EQ(ComputeFractureMeshRadius(&empty), 0.0f);
    EXPECT_NE(empty.flags & FRACTURE_MESH_RADIUS_VALID, 0u);
}

TEST(FracturePredicates, DegenerateTrianglesAndSegmentCrossings) {
    EXPECT_TRUE(IsTriangleNonDegenerate(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)));
    EXPECT_FALSE(IsTriangleNonDegenerate(P(0, 0, 0), P(1, 0, 0), P(1, 0, 0)));
    // |cross|^2 = 0.001: a sliver.
    EXPECT_FALSE(IsTriangleNonDegenerate(P(0, 0, 0), P(1, 0, 0), P(0, std::sqrt(0.001f), 0)));

    const S_VECTOR4 n{0, 0, 1, 0};
    S_VECTOR4 hit = P(9, 9, 9);
    float t = -1.0f;
    ASSERT_TRUE(IntersectSegmentPlane(P(0, 0, 1), n, P(0, 0, 0), P(0, 0, 4), &hit, &t));
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FLOAT_EQ(hit.z, 1.0f);
    EXPECT_EQ(hit.w, 1.0f) << "w is not written";
    EXPECT_FALSE(IntersectSegmentPlane(P(0, 0, 1), n, P(0, 0, 1), P(0, 0, 4), &hit, &t))
        << "touches at t = 0";
    EXPECT_FALSE(IntersectSegmentPlane(P(0, 0, 1), n, P(0, 0, 0), P(0, 0, 1), &hit, &t))
        << "touches at t = 1";
    EXPECT_FALSE(IntersectSegmentPlane(P(0, 0, 1), n, P(0, 0, 2), P(5, 0, 2), &hit, &t)) << "parallel";
    EXPECT_FALSE(IntersectSegmentPlane(P(0, 0, 1), n, P(0, 0, 2), P(0, 0, 4), &hit, &t)) << "beyond the end";
}

TEST(FracturePredicates, ConvexInsideOrientationAndCircumsphere) {
    // Inside means in front of every triangle plane: the test's meshes face inward.
    SCube cube;
    EXPECT_FALSE(IsPointInsideConvexMesh(cube.mesh, P(0.1f, -0.2f, 0.3f))) << "outward faces";
    for (std::size_t i = 0; i < cube.indices.size(); i += 3) {
        std::swap(cube.indices[i + 1], cube.indices[i + 2]);
    }
    EXPECT_TRUE(IsPointInsideConvexMesh(cube.mesh, P(0.1f, -0.2f, 0.3f)));
    EXPECT_FALSE(IsPointInsideConvexMesh(cube.mesh, P(0.6f, 0, 0)));
    EXPECT_FALSE(IsPointInsideConvexMesh(cube.mesh, P(0.5f, 0, 0))) << "on a face is not inside";
    S_FRACTURE_MESH noStreams;
    EXPECT_FALSE(IsPointInsideConvexMesh(noStreams, P(0, 0, 0)));

    EXPECT_GT(OrientPointToTriangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)), 0.0f);
    EXPECT_LT(OrientPointToTriangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, -1)), 0.0f);
    EXPECT_FLOAT_EQ(CircumsphereMargin(P(0, 0, 0), 4.0f, P(1, 1, 1)), 1.0f);
    EXPECT_FLOAT_EQ(CircumsphereMargin(P(0, 0, 0), 4.0f, P(2, 0, 0)), 0.0f);
}

TEST(FracturePredicates, TriangleDistances) {
    const S_VECTOR4 base[3] = {P(0, 0, 0), P(4, 0, 0), P(0, 4, 0)};
    const S_VECTOR4 shared[3] = {P(0, 0, 0), P(-1, 0, 2), P(0, -1, 2)};
    EXPECT_EQ(TriangleTriangleDistance(base, shared), 0.0f);
    const S_VECTOR4 above[3] = {P(0.5f, 0.5f, 0.75f), P(1.5f, 0.5f, 0.75f), P(0.5f, 1.5f, 0.75f)};
    EXPECT_FLOAT_EQ(TriangleTriangleDistance(above, base), 0.75f);
    // The small triangle close over the large one is close whichever comes first.
    EXPECT_FLOAT_EQ(TriangleTriangleDistance(base, above), 0.75f);
}

TEST(FracturePredicates, CoplanarFaceIdsFollowRunsOfMatchingNormals) {
    SCube cube;
    AssignCoplanarFaceIds(&cube.mesh);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(cube.ids[i], i / 2) << i;
    }
    // Alternating faces: every triangle starts a new run.
    std::vector<std::uint16_t> alternating;
    for (int k = 0; k < 6; ++k) {
        alternating.insert(alternating.end(), cube.indices.begin() + 6 * k, cube.indices.begin() + 6 * k + 3);
    }
    for (int k = 0; k < 6; ++k) {
        alternating.insert(alternating.end(), cube.indices.begin() + 6 * k + 3,
                           cube.indices.begin() + 6 * k + 6);
    }
    cube.mesh.indices = alternating.data();
    AssignCoplanarFaceIds(&cube.mesh);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(cube.ids[i], i) << i;
    }
    cube.mesh.ids = nullptr;
    AssignCoplanarFaceIds(&cube.mesh); // no id stream: nothing happens
}

TEST(FracturePredicates, VertexElementsDecodeByFormat) {
    S_VECTOR4 out{7, 7, 7, 7};
    const std::uint8_t bytes[4] = {255, 0, 128, 255};
    DecodeVertexElement(bytes, 12, &out);
    EXPECT_EQ(out.x, 7.0f) << "unknown format leaves the output";
    DecodeVertexElement(bytes, 13, &out);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_NEAR(out.z, 0.50196f, 1e-5f);
    EXPECT_FLOAT_EQ(out.w, 1.0f);
    const float floats[4] = {1, 2, 3, 4};
    DecodeVertexElement(floats, 1, &out);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
    DecodeVertexElement(floats, 3, &out);
    EXPECT_EQ(out.w, 4.0f);
    // Halves: 1.0 (0x3C00), -2.0 (0xC000), 0.5 (0x3800), 0 (0x0000).
    const std::uint16_t halves[4] = {0x3C00, 0xC000, 0x3800, 0x0000};
    DecodeVertexElement(halves, 11, &out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, -2.0f);
    EXPECT_EQ(out.z, 0.5f);
    EXPECT_EQ(out.w, 0.0f);
    DecodeVertexElement(halves, 10, &out);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
}

} // namespace
} // namespace qhgl
