// Tests of contact feature words and their geometry, half-space tests, mesh pairs and heightfield pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/physics/figure/box_pair_queries.h"
#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/feature_geometry.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/half_space_pair_queries.h"
#include "engine/physics/figure/heightfield_pair_queries.h"
#include "engine/physics/figure/heightfield_query.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/mesh_contacts.h"
#include "engine/physics/figure/mesh_pair_queries.h"
#include "testing/figure/figure_image_writer.h"

namespace qhgl {
namespace {

using fig::V4;

IMemoryAllocator* Heap() {
    return &CEngineHeap::Get();
}

S_ORIENTED_BOX Box(S_VECTOR4 c, S_VECTOR4 h = V4(1, 1, 1)) {
    S_ORIENTED_BOX b;
    const S_VECTOR4 ax = V4(1, 0, 0), ay = V4(0, 1, 0), az = V4(0, 0, 1);
    MakeOrientedBoxFromAxes(&b, &c, &ax, &ay, &az, &h);
    return b;
}

TEST(ContactFeatures, BoxWordsFromNormalAndPoint) {
    const S_ORIENTED_BOX box = Box(V4(0, 0, 0));
    const struct {
        S_VECTOR4 n, p;
        ContactFeatureId expected;
    } cases[] = {
        {V4(1, 0, 0), V4(1, 0.3f, -0.2f), 0u | (8ull << 8)},
        {V4(1, 0, 0), V4(1, 1, 0.5f), 1u | (28ull << 8) | (56ull << 22)},
        {V4(1, 0, 0), V4(1, 1, 1), 2u | (56ull << 8) | (56ull << 22)},
        {fig::Normalize3(V4(1, 1, 1)), V4(0, 0, 0), 2u | (56ull << 8) | (56ull << 22)},
        {V4(0.99f, 0.0175f, 0), V4(1, 0.2f, 0), 0u | (8ull << 8)}, // 0.0175 on Y counts as tangential
    };
    for (const auto& c : cases) {
        ContactFeatureId w = 0;
        FindBoxContactFeature(&w, &box, &c.p, &c.n);
        EXPECT_EQ(w, c.expected) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    ContactFeatureId untouched = 12345;
    const S_VECTOR4 zero = V4(0, 0, 0), p = V4(1, 0, 0);
    FindBoxContactFeature(&untouched, &box, &p, &zero);
    EXPECT_EQ(untouched, 12345u);

    S_VECTOR4 pts[4];
    BoxCornerCode codes[4] = {0, 0, 0, 0};
    const S_VECTOR4 down = V4(0, 0, -1);
    ASSERT_EQ(FindBoxSupportFeature(pts, &box, codes, &down), 4);
    EXPECT_EQ(codes[0], 14u);
    EXPECT_EQ(codes[1], 7u);
    EXPECT_EQ(codes[2], 21u);
    EXPECT_EQ(codes[3], 28u);

    const S_CAPSULE cap{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f};
    const S_CYLINDER cyl{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f};
    const S_VECTOR4 up = V4(0, 1, 0), top = V4(0, 2, 0), side = V4(1, 0, 0);
    ContactFeatureId w = 0;
    FindCapsuleContactFeature(&w, &cap, &top, &up);
    EXPECT_EQ(w, 258u);
    FindCylinderContactFeature(&w, &cyl, &top, &up);
    EXPECT_EQ(w, 260u);
    w = 0;
    FindCapsuleContactFeature(&w, &cap, &side, &side);
    EXPECT_EQ(w, 1u | (1ull << 22));
}

TEST(ContactFeatures, GeometryOfEveryKind) {
    const S_ORIENTED_BOX box = Box(V4(0, 0, 0));
    S_VECTOR4 pts[4], n{};
    std::uint16_t ids[4] = {};
    float radius = -1.0f;
    ASSERT_EQ(GetContactFeatureGeometryBox(pts, ids, &n, &radius, &box, 0u | (8ull << 8)), 4);
    const float expected[4][3] = {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}};
    const std::uint16_t expectedIds[4] = {42, 14, 28, 56};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(pts[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(pts[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(pts[i].z, expected[i][2]);
        EXPECT_EQ(pts[i].w, 1.0f);
        EXPECT_EQ(ids[i], expectedIds[i]);
    }
    EXPECT_FLOAT_EQ(n.x, 1.0f);
    ASSERT_EQ(GetContactFeatureGeometryBox(pts, ids, &n, &radius, &box, 1u | (28ull << 8) | (56ull << 22)),
              2);
    EXPECT_FLOAT_EQ(pts[0].z, -1.0f);
    EXPECT_FLOAT_EQ(pts[1].z, 1.0f);
    ASSERT_EQ(GetContactFeatureGeometryBox(pts, ids, &n, &radius, &box, 2u | (7ull << 8)), 1);
    EXPECT_FLOAT_EQ(pts[0].x, -1.0f);

    const S_CAPSULE cap{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f};
    ASSERT_EQ(GetContactFeatureGeometryCapsule(pts, ids, &n, &radius, &cap, 258), 1);
    EXPECT_FLOAT_EQ(pts[0].y, 1.0f);
    EXPECT_FLOAT_EQ(radius, 0.5f);
    ASSERT_EQ(GetContactFeatureGeometryCapsule(pts, ids, &n, &radius, &cap, 2), 1);
    EXPECT_FLOAT_EQ(pts[0].y, -1.0f);
    const S_CYLINDER cyl{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f};
    ASSERT_EQ(GetContactFeatureGeometryCylinder(pts, ids, &n, &radius, &cyl, 1), 2);
    EXPECT_EQ(ids[1], 1);

    // Hull scaled by 2: the face normal stays unit length; vertex words past the image are kept on it.
    std::vector<S_VECTOR4> v;
    std::vector<test::S_WRITER_TRIANGLE> f;
    test::MakeBoxGeometry(1, 1, 1, &v, &f);
    const auto img = test::WriteConvexHullImage(v, f);
    CConvexHullData* data = CreateConvexHullData(img.data(), img.size(), Heap());
    ASSERT_NE(data, nullptr);
    S_CONVEX_HULL hull{};
    hull.placement = MatrixIdentity();
    for (int i = 0; i < 3; ++i) {
        hull.placement.r[i] = Vector4Scale(hull.placement.r[i], 2.0f);
    }
    hull.scale = 2.0f;
    hull.data = data;
    ComputeHullBounds(data, &hull.localBounds);
    ASSERT_EQ(GetContactFeatureGeometryHull(pts, ids, &n, &radius, &hull, 0u | (2ull << 8)), 3);
    EXPECT_NEAR(Vector3Length(n), 1.0f, 1e-6f);
    EXPECT_NEAR(n.x, 1.0f, 1e-6f);
    ASSERT_EQ(GetContactFeatureGeometryHull(pts, ids, &n, &radius, &hull, 2u | (9999ull << 8)), 1);
    EXPECT_EQ(ids[0], 7);

    // Hull feature at a corner with no state: a vertex word carrying the face's next vertex above bit 21.
    ContactFeatureId word = 0;
    const S_VECTOR4 corner = V4(2, 2, 2), dir = fig::Normalize3(V4(1, 1, 1));
    FindHullFeatureAtPoint(&word, &hull, &corner, &dir, nullptr);
    EXPECT_EQ(ContactFeatureClass(word), 2);
    EXPECT_EQ((word >> 8) & 0x3FFF, 7u);
    ContactFeatureId edge = 1u | (9ull << 8) | (4ull << 22);
    SortEdgeFeatureIndices(&edge);
    EXPECT_EQ(edge, 1u | (4ull << 8) | (9ull << 22));
    data->Release();
}

TEST(HalfSpace, SpherePlaneAndAabbCases) {
    const S_PLANE ground{V4(0, 1, 0, 0)};
    S_VECTOR4 pf, pp, n;
    S_SPHERE s{V4(0, 3, 0), 1.0f};
    EXPECT_TRUE(FindClosestPointsSphereHalfSpace(&pf, &pp, &s, &ground));
    EXPECT_FLOAT_EQ(pf.y, 2.0f);
    EXPECT_FLOAT_EQ(pp.y, 0.0f);
    EXPECT_FALSE(FindPenetrationSphereHalfSpace(&pf, &pp, &s, &ground, &n));
    EXPECT_FALSE(OverlapSphereHalfSpace(&s, &ground));
    s.centre = V4(0, 1, 0);
    EXPECT_FALSE(FindClosestPointsSphereHalfSpace(&pf, &pp, &s, &ground));
    EXPECT_TRUE(FindPenetrationSphereHalfSpace(&pf, &pp, &s, &ground, &n));
    EXPECT_TRUE(OverlapSphereHalfSpace(&s, &ground));
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    EXPECT_TRUE(FindPenetrationHalfSpaceSphere(&pp, &pf, &ground, &s, &n));
    EXPECT_FLOAT_EQ(n.y, -1.0f);
    const S_AABB box{V4(1, 1, 1), V4(-1, -1, -1)};
    const S_PLANE raised{V4(0, 0, 1, 2)};
    EXPECT_TRUE(FindClosestPointsAabbHalfSpace(&pf, &pp, &box, &raised));
    const S_PLANE nanPlane{V4(0, 1, 0, std::nanf(""))};
    EXPECT_FALSE(FindClosestPointsSphereHalfSpace(&pf, &pp, &s, &nanPlane));
    EXPECT_TRUE(OverlapSphereHalfSpace(&s, &nanPlane));
}

struct S_GRID_MESH {
    CTriangleMeshData* data = nullptr;
    S_TRIANGLE_MESH mesh{};
    S_GRID_MESH(int n, bool planes, bool flip = false, int leaf = 2) {
        std::vector<S_VECTOR4> v;
        std::vector<test::S_WRITER_TRIANGLE> t;
        test::MakeGridGeometry(n, static_cast<float>(n), &v, &t);
        const auto img = test::WriteTriangleMeshImage(v, t, leaf, 2);
        data = CreateTriangleMeshData(img.data(), img.size(), Heap(), planes);
        mesh.placement = MatrixIdentity();
        mesh.scale = 1.0f;
        mesh.flip = flip ? 1 : 0;
        mesh.data = data;
    }
    ~S_GRID_MESH() { data->Release(); }
};

TEST(MeshPairs, BoxOnFlatMeshAllRoles) {
    for (bool planes : {false, true}) {
        S_GRID_MESH g(6, planes);
        ASSERT_NE(g.data, nullptr);
        const S_ORIENTED_BOX above = Box(V4(3.3f, 1.5f, 2.7f), V4(0.4f, 0.5f, 0.4f));
        S_VECTOR4 pa, pb, n;
        EXPECT_FALSE(OverlapBoxMesh(&above, &g.mesh));
        ASSERT_TRUE(FindClosestPointsBoxMesh(&pa, &pb, &above, &g.mesh));
        EXPECT_NEAR(pa.y - pb.y, 1.0f, 1e-4f);
        EXPECT_FALSE(FindPenetrationBoxMesh(&pa, &pb, &above, &g.mesh, &n));
        S_COLLISION_CONTACT_SET set{};
        EXPECT_EQ(GenerateContactPointsBoxMesh(&set, &above, &g.mesh), 0);

        const S_ORIENTED_BOX sunk = Box(V4(3.3f, 0.4f, 2.7f), V4(0.4f, 0.5f, 0.4f));
        EXPECT_TRUE(OverlapBoxMesh(&sunk, &g.mesh));
        EXPECT_FALSE(FindClosestPointsBoxMesh(&pa, &pb, &sunk, &g.mesh));
        ASSERT_TRUE(FindPenetrationBoxMesh(&pa, &pb, &sunk, &g.mesh, &n));
        EXPECT_NEAR(n.y, -1.0f, 1e-4f); // from the box toward the mesh
        EXPECT_NEAR(pb.y - pa.y, 0.1f, 1e-4f);
        S_VECTOR4 ma, mb, mn;
        ASSERT_TRUE(FindPenetrationMeshBox(&mb, &ma, &g.mesh, &sunk, &mn));
        EXPECT_NEAR(mn.y, 1.0f, 1e-4f);
        ASSERT_EQ(GenerateContactPointsBoxMesh(&set, &sunk, &g.mesh), 1);
        EXPECT_NEAR(set.records[0].normal.y, -1.0f, 1e-4f);
        EXPECT_NEAR(set.records[0].pointOnSecond.y, 0.0f, 1e-4f);
    }
}

TEST(MeshPairs, SphereAndFlipAndRootLeaf) {
    S_GRID_MESH g(4, false, false, 100); // the whole grid in the root leaf
    ASSERT_EQ(g.data->Root()->childCount, 0u);
    const S_SPHERE far{V4(2, 5, 2), 0.5f};
    EXPECT_FALSE(OverlapSphereMesh(&far, &g.mesh));
    S_VECTOR4 pa, pb, n;
    ASSERT_TRUE(FindClosestPointsSphereMesh(&pa, &pb, &far, &g.mesh));
    EXPECT_NEAR(pa.y, 4.5f, 1e-4f);
    const S_SPHERE onVertex{V4(2, 0.4f, 2), 0.5f};
    S_COLLISION_CONTACT_SET set{};
    ASSERT_EQ(GenerateContactPointsSphereMesh(&set, &onVertex, &g.mesh), 1);
    EXPECT_EQ(ContactFeatureClass(set.records[0].secondFeature), 2);
    EXPECT_EQ(set.records[0].secondFeature >> 22, 0u);
    EXPECT_EQ(ContactFeatureClass(set.records[0].firstFeature), 2);

    // Flipped winding: the faces look down, so a sphere above sinks into their backs and the plane rule
    // pushes it through.
    S_GRID_MESH flipped(4, true, true);
    ASSERT_TRUE(FindPenetrationSphereMesh(&pa, &pb, &onVertex, &flipped.mesh, &n));
    EXPECT_NEAR(n.y, 1.0f, 1e-3f);
}

struct S_HF {
    CHeightfieldData* data = nullptr;
    S_HEIGHTFIELD figure{};
    explicit S_HF(int n, float slope = 0.0f) {
        std::vector<float> h;
        for (int r = 0; r <= n; ++r) {
            for (int c = 0; c <= n; ++c) {
                h.push_back(slope * static_cast<float>(c));
            }
        }
        h[0] -= 0.5f; // a height range even for the flat field
        S_HEIGHTFIELD_DESCRIPTION d{n + 1, n + 1, 1.0f, h.data(), false};
        data = CreateHeightfieldDataFromHeights(&d, Heap());
        figure.data = data;
        RefreshHeightfieldFigure(&figure);
    }
    ~S_HF() { data->Release(); }
};

TEST(HeightfieldPairs, BoxSunkAndHovering) {
    S_HF hf(8);
    const S_ORIENTED_BOX sunk = Box(V4(4.3f, 0.4f, 4.6f), V4(0.5f, 0.5f, 0.5f));
    S_VECTOR4 pa, pb, n;
    ASSERT_TRUE(FindPenetrationBoxHeightfield(&pa, &pb, &sunk, &hf.figure, &n));
    EXPECT_NEAR(pb.y - pa.y, 0.1f, 1e-4f);
    EXPECT_NEAR(n.y, 1.0f, 1e-4f); // the surface normal, up toward the box
    S_VECTOR4 ha, hb, hn;
    ASSERT_TRUE(FindPenetrationHeightfieldBox(&hb, &ha, &hf.figure, &sunk, &hn));
    EXPECT_NEAR(hn.y, -1.0f, 1e-4f);
    EXPECT_TRUE(OverlapBoxHeightfield(&sunk, &hf.figure));
    EXPECT_FALSE(FindClosestPointsBoxHeightfield(&pa, &pb, &sunk, &hf.figure));
    S_COLLISION_CONTACT_SET set{};
    ASSERT_EQ(GenerateContactPointsBoxHeightfield(&set, &sunk, &hf.figure), 1);
    EXPECT_NEAR(set.records[0].normal.y, -1.0f, 1e-4f);
    EXPECT_EQ(ContactFeatureClass(set.records[0].firstFeature), 2);
    EXPECT_EQ(ContactFeatureClass(set.records[0].secondFeature), 3);

    const S_ORIENTED_BOX hovering = Box(V4(4.3f, 1.0f, 4.6f), V4(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(OverlapBoxHeightfield(&hovering, &hf.figure));
    EXPECT_FALSE(FindPenetrationBoxHeightfield(&pa, &pb, &hovering, &hf.figure, &n));
    ASSERT_TRUE(FindClosestPointsBoxHeightfield(&pa, &pb, &hovering, &hf.figure));
    EXPECT_NEAR(pa.y - pb.y, 0.5f, 1e-4f);
    EXPECT_EQ(pa.w, 1.0f);
    EXPECT_EQ(GenerateContactPointsBoxHeightfield(&set, &hovering, &hf.figure), 0);

    const S_PLANE plane{V4(0, 1, 0, 100)};
    EXPECT_FALSE(OverlapHeightfieldHalfSpace(&hf.figure, &plane));
    S_TRIANGLE_MESH mesh{};
    EXPECT_EQ(GenerateContactPointsMeshHeightfield(&set, &mesh, &hf.figure), 0);
}

TEST(HeightfieldPairs, SlopeSphereAndCapsule) {
    S_HF slope(8, 1.0f);                                 // 45 degrees rising along x
    const S_SPHERE s{V4(4.5f, 4.5f - 1.0f, 4.5f), 0.5f}; // lowest point 1.5 below the surface
    S_VECTOR4 pa, pb, n;
    ASSERT_TRUE(FindPenetrationSphereHeightfield(&pa, &pb, &s, &slope.figure, &n));
    EXPECT_GT(n.y, 0.0f);
    S_COLLISION_CONTACT_SET set{};
    ASSERT_EQ(GenerateContactPointsSphereHeightfield(&set, &s, &slope.figure), 1);

    S_HF flat(8);
    const S_CAPSULE lying{V4(4.5f, 0.4f, 4.5f), V4(1, 0, 0), 1.0f, 0.5f};
    S_SUPPORT_FEATURE f{};
    f.count = 0;
    const S_VECTOR4 down = V4(0, -1, 0);
    GetCapsuleSupportPoints(&lying, &f, &down);
    EXPECT_EQ(f.count, 2u);
    const S_CAPSULE upright{V4(4.5f, 2, 4.5f), V4(0, 1, 0), 1.0f, 0.5f};
    f.count = 0;
    GetCapsuleSupportPoints(&upright, &f, &down);
    EXPECT_EQ(f.count, 1u);
    EXPECT_NEAR(f.points[0].y, 0.5f, 1e-6f);
    ASSERT_EQ(GenerateContactPointsCapsuleHeightfield(&set, &lying, &flat.figure), 1);
    EXPECT_EQ(set.records[0].firstFeature, 2u); // both ends equally deep: end 0 kept
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(Concurrency, PairRoutinesShareFiguresAndDataAcrossThreads) {
    S_GRID_MESH g(8, true);
    S_HF hf(8);
    std::vector<S_VECTOR4> v;
    std::vector<test::S_WRITER_TRIANGLE> f;
    test::MakeBoxGeometry(1, 1, 1, &v, &f);
    const auto img = test::WriteConvexHullImage(v, f);
    CConvexHullData* data = CreateConvexHullData(img.data(), img.size(), Heap());
    ASSERT_NE(data, nullptr);
    S_CONVEX_HULL hull{};
    hull.placement = MatrixIdentity();
    hull.placement.r[3] = V4(4, 0.5f, 4, 1);
    hull.scale = 1.0f;
    hull.data = data;
    ComputeHullBounds(data, &hull.localBounds);
    const S_ORIENTED_BOX box = Box(V4(4.2f, 0.4f, 3.9f), V4(0.5f, 0.5f, 0.5f));
    int results[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            int hits = 0;
            for (int i = 0; i < 200; ++i) {
                S_VECTOR4 a, b, n;
                hits += FindPenetrationBoxMesh(&a, &b, &box, &g.mesh, &n) ? 1 : 0;
                hits += FindPenetrationHullMesh(&a, &b, &hull, &g.mesh, &n) ? 1 : 0;
                hits += FindPenetrationBoxHeightfield(&a, &b, &box, &hf.figure, &n) ? 1 : 0;
            }
            results[t] = hits;
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(results[t], results[0]);
    }
    EXPECT_EQ(results[0], 600);
    data->Release();
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(MeshContactList, FullListOverwritesItsLastRecord) {
    S_MESH_CONTACT_LIST list;
    list.count = 0;
    S_TRIANGLE tri{};
    for (int i = 1; i <= 70; ++i) {
        const S_VECTOR4 p = V4(static_cast<float>(i), 0, 0, 1), q = V4(0, 0, 0, 1);
        PushMeshContact(&list, &tri, &p, &q);
    }
    EXPECT_EQ(list.count, 64u);
    EXPECT_EQ(list.records[62].pointOnFigure.x, 63.0f);
    EXPECT_EQ(list.records[63].pointOnFigure.x, 70.0f);
    EXPECT_EQ(list.records[63].pointOnFigure.w, 0.0f);
}

TEST(BoxBoxContacts, CrossingEdgesGiveAscendingEdgeMasks) {
    // Two boxes turned 45 degrees about perpendicular axes so that their edges cross.
    S_ORIENTED_BOX a, b;
    const float s = 0.70710678f;
    const S_VECTOR4 ca = V4(0, 0, 0), cb = V4(0, 2.3f, 0), h = V4(1, 1, 1);
    const S_VECTOR4 ax[3] = {V4(s, s, 0), V4(-s, s, 0), V4(0, 0, 1)};
    const S_VECTOR4 bx[3] = {V4(1, 0, 0), V4(0, s, s), V4(0, -s, s)};
    MakeOrientedBoxFromAxes(&a, &ca, &ax[0], &ax[1], &ax[2], &h);
    MakeOrientedBoxFromAxes(&b, &cb, &bx[0], &bx[1], &bx[2], &h);
    S_COLLISION_CONTACT_SET set{};
    ASSERT_EQ(GenerateContactPointsBoxBox(&set, &a, &b), 1);
    const S_COLLISION_CONTACT& r = set.records[0];
    ASSERT_EQ(ContactFeatureClass(r.firstFeature), 1);
    ASSERT_EQ(ContactFeatureClass(r.secondFeature), 1);
    EXPECT_LT((r.firstFeature >> 8) & 0x3FFF, (r.firstFeature >> 22) & 0x7FFF);
    EXPECT_LT((r.secondFeature >> 8) & 0x3FFF, (r.secondFeature >> 22) & 0x7FFF);
    EXPECT_NEAR(r.normal.y, 1.0f, 1e-4f);
    EXPECT_GE(Vector3Dot(Vector4Subtract(r.pointOnFirst, r.pointOnSecond), r.normal), 0.0f);
}

TEST(CapsulePairs, CoincidentAxesUseAPerpendicular) {
    const S_CAPSULE a{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f}, b{V4(0, 0.5f, 0), V4(0, 1, 0), 1.0f, 0.5f};
    S_VECTOR4 pa, pb, n;
    ASSERT_TRUE(FindPenetrationCapsuleCapsule(&pa, &pb, &a, &b, &n));
    EXPECT_NEAR(n.y, 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3Length(n), 1.0f, 1e-6f);
}

} // namespace
} // namespace qhgl
