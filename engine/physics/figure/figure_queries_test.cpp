// Tests of frustum construction and culling, heightfield queries and sweeps, ray queries and mesh queries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/frustum.h"
#include "engine/physics/figure/heightfield_query.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/mesh_contacts.h"
#include "engine/physics/figure/ray_primitives.h"
#include "engine/physics/figure/ray_queries.h"
#include "testing/figure/figure_image_writer.h"

namespace qhgl {
namespace {

using fig::V4;

IMemoryAllocator* Heap() {
    return &CEngineHeap::Get();
}

S_FRUSTUM IdentityFrustum(bool depthSlot = false, int flags = 0) {
    const S_MATRIX m = MatrixIdentity();
    S_FRUSTUM f;
    BuildFrustumFromMatrix(&f, &m, depthSlot, flags);
    return f;
}

TEST(Frustum, IdentityPlanesCornersAndBounds) {
    const S_FRUSTUM f = IdentityFrustum();
    const float expected[6][4] = {{-1, 0, 0, -1}, {1, 0, 0, -1},  {0, -1, 0, -1},
                                  {0, 1, 0, -1},  {0, 0, -1, -1}, {0, 0, 1, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(f.planes[i].v.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(f.planes[i].v.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(f.planes[i].v.z, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(f.planes[i].v.w, expected[i][3]) << i;
    }
    EXPECT_EQ(f.signs[0][0], 1);
    EXPECT_EQ(f.signs[1][0], 0);
    const S_VECTOR4 in = V4(0, 0, 0), onPlane = V4(1, 0, 0), out = V4(1.0001f, 0, 0);
    EXPECT_TRUE(IsPointInFrustum(&f, &in));
    EXPECT_TRUE(IsPointInFrustum(&f, &onPlane));
    EXPECT_FALSE(IsPointInFrustum(&f, &out));
    S_VECTOR4 s;
    const S_VECTOR4 d = V4(1, 1, 1);
    CalcFrustumSupport(&f, &s, &d);
    EXPECT_NEAR(s.x, 1, 1e-6f);
    EXPECT_NEAR(s.y, 1, 1e-6f);
    EXPECT_NEAR(s.z, 1, 1e-6f);
    S_AABB box;
    S_VECTOR4 corners[8];
    CalcFrustumAabb(&f, &box, corners);
    EXPECT_NEAR(box.max.x, 1, 1e-6f);
    EXPECT_NEAR(box.min.z, -1, 1e-6f);
    S_SEGMENT edge;
    ASSERT_TRUE(GetFrustumEdge(&f, &edge, 0, 2));
    EXPECT_NEAR(edge.start.x, -1, 1e-6f);
    EXPECT_NEAR(edge.start.y, -1, 1e-6f);
    EXPECT_NEAR(edge.start.z, -1, 1e-6f);
    EXPECT_NEAR(edge.end.z, 1, 1e-6f);
    EXPECT_FALSE(GetFrustumEdge(&f, &edge, 0, 1));

    const S_FRUSTUM swapped = IdentityFrustum(true);
    EXPECT_FLOAT_EQ(swapped.planes[4].v.z, 1.0f);
    EXPECT_FLOAT_EQ(swapped.planes[5].v.z, -1.0f);
    const S_FRUSTUM zeroToOne = IdentityFrustum(false, kFrustumDepthZeroToOne);
    EXPECT_FLOAT_EQ(zeroToOne.planes[4].v.w, 0.0f);
}

TEST(Frustum, QuickTestsOnAndAcrossPlanes) {
    const S_FRUSTUM f = IdentityFrustum();
    const struct {
        float minX, maxX;
        bool aabb, obox;
    } boxes[] = {
        {-0.5f, 0.5f, true, true},  // inside
        {0.5f, 1.5f, true, true},   // across the right plane
        {1.0f, 2.0f, false, true},  // touching it from outside: the AABB test rejects, the box test accepts
        {1.5f, 2.5f, false, false}, // outside
    };
    for (const auto& b : boxes) {
        const S_AABB box{V4(b.maxX, 0.5f, 0.5f), V4(b.minX, -0.5f, -0.5f)};
        S_ORIENTED_BOX ob;
        MakeOrientedBoxFromAabb(&box, &ob);
        EXPECT_EQ(TestAabbAgainstFrustum(&box, &f), b.aabb) << b.minX;
        EXPECT_EQ(TestOrientedBoxAgainstFrustum(&ob, &f), b.obox) << b.minX;
    }
    const struct {
        float x, r;
        bool in;
    } spheres[] = {{0, 0.5f, true}, {1.4f, 0.5f, true}, {1.5f, 0.5f, true}, {1.6f, 0.5f, false}};
    for (const auto& s : spheres) {
        const S_SPHERE sp{V4(s.x, 0, 0), s.r};
        EXPECT_EQ(TestSphereAgainstFrustum(&sp, &f), s.in) << s.x;
    }
    const S_PLANE through{V4(1, 0, 0, 0)}, face{V4(1, 0, 0, -1)};
    EXPECT_TRUE(TestPlaneAgainstFrustum(&through, &f));
    EXPECT_FALSE(TestPlaneAgainstFrustum(&face, &f));
}

TEST(Frustum, IntersectTestsRefineCornersAndEdges) {
    const S_FRUSTUM f = IdentityFrustum();
    // Sphere off the edge of planes 1 (x = 1) and 3 (y = 1): distance to the edge line decides.
    const float r = 0.5f;
    const float off = r / std::sqrt(2.0f);
    const S_SPHERE outside{V4(1 + off * 1.01f, 1 + off * 1.01f, 0), r};
    const S_SPHERE inside{V4(1 + off * 0.99f, 1 + off * 0.99f, 0), r};
    EXPECT_TRUE(TestSphereAgainstFrustum(&outside, &f));
    EXPECT_FALSE(IntersectFrustumSphere(&f, &outside, false));
    EXPECT_TRUE(IntersectFrustumSphere(&f, &inside, false));
    // Near a corner, exactly at the radius: the comparison is <=.
    const float k = 0.5f / std::sqrt(3.0f);
    const S_SPHERE corner{V4(1 + k, 1 + k, 1 + k), 0.5f + 1e-6f};
    EXPECT_TRUE(IntersectFrustumSphere(&f, &corner, false));

    const S_AABB enclosing{V4(5, 5, 5), V4(-5, -5, -5)};
    EXPECT_TRUE(IntersectFrustumAabb(&f, &enclosing, true));
    const S_AABB strictlyInside{V4(0.2f, 0.2f, 0.2f), V4(-0.2f, -0.2f, -0.2f)};
    EXPECT_TRUE(IntersectFrustumAabb(&f, &strictlyInside, true));
    const S_AABB beyond{V4(3, 3, 0.5f), V4(1.2f, 1.2f, -0.5f)};
    EXPECT_FALSE(IntersectFrustumAabb(&f, &beyond, true));

    S_CAPSULE cap{V4(0, 0, 0), V4(1, 0, 0), 0.5f, 0.2f};
    EXPECT_TRUE(IntersectFrustumCapsule(&f, &cap, true));
    cap.centre = V4(3, 0, 0);
    EXPECT_FALSE(IntersectFrustumCapsule(&f, &cap, true));
    cap.centre = V4(1.5f, 0, 0);
    EXPECT_TRUE(IntersectFrustumCapsule(&f, &cap, false));
    EXPECT_TRUE(IntersectFrustumCapsule(&f, &cap, true));
}

struct S_HF {
    CHeightfieldData* data = nullptr;
    S_HEIGHTFIELD figure{};
    ~S_HF() {
        if (data != nullptr) {
            data->Release();
        }
    }
};

void MakeHeightfield(S_HF* hf, int columns, int rows, float cell, const std::vector<float>& heights) {
    S_HEIGHTFIELD_DESCRIPTION desc{columns, rows, cell, heights.data(), false};
    hf->data = CreateHeightfieldDataFromHeights(&desc, Heap());
    hf->figure.data = hf->data;
    RefreshHeightfieldFigure(&hf->figure);
}

void MakeFlat(S_HF* hf, int n, float height = 0.0f) {
    // A flat field still needs two distinct heights for a range: put one far corner slightly lower.
    std::vector<float> h(static_cast<std::size_t>((n + 1) * (n + 1)), height);
    MakeHeightfield(hf, n + 1, n + 1, 1.0f, h);
}

TEST(HeightfieldQueries, FlatNormalsTrianglesAndCounts) {
    S_HF hf;
    MakeFlat(&hf, 5);
    ASSERT_NE(hf.data, nullptr);
    for (float x : {0.01f, 0.05f, 0.3f, 0.5f, 0.97f, 2.5f, 4.99f}) {
        S_VECTOR4 n;
        const float h = CalcHeightfieldHeightAndNormal(hf.data, &n, x, 1.3f);
        EXPECT_NEAR(h, 0.0f, 1e-6f);
        EXPECT_NEAR(n.y, 1.0f, 1e-6f) << x;
        EXPECT_EQ(n.w, 0.0f);
    }
    S_TRIANGLE tris[18];
    EXPECT_EQ(CollectHeightfieldTriangles(hf.data, tris, 2.5f, 2.5f), 18);
    EXPECT_EQ(CollectHeightfieldTriangles(hf.data, tris, 0.5f, 0.5f), 8);
    EXPECT_EQ(CollectHeightfieldTriangles(hf.data, tris, 7.5f, 2.5f), 6);
    S_HF one;
    MakeFlat(&one, 1);
    EXPECT_EQ(CollectHeightfieldTriangles(one.data, tris, 0.5f, 0.5f), 2);

    float height;
    S_TRIANGLE t;
    EXPECT_FALSE(FindHeightfieldTriangle(hf.data, &height, &t, 5.0f, 1.0f));
    EXPECT_TRUE(FindHeightfieldTriangle(hf.data, &height, &t, 4.99f, 1.0f));
    S_HEIGHTFIELD_PROBE probe{};
    probe.x = 5.0f;
    probe.z = 1.0f;
    EXPECT_FALSE(ProbeHeightfield(hf.data, &probe));
    ProbeHeightfieldUnchecked(hf.data, &probe);
    EXPECT_NEAR(probe.height, 0.0f, 1e-6f);
}

TEST(HeightfieldQueries, InclinedPlaneAndPeak) {
    // Heights rising along x: every normal branch gives the plane's normal.
    std::vector<float> h;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            h.push_back(0.5f * static_cast<float>(c));
        }
    }
    S_HF hf;
    MakeHeightfield(&hf, 5, 5, 1.0f, h);
    const float expected = 1.0f / std::sqrt(1.25f);
    for (float x : {1.01f, 1.3f, 1.5f, 1.97f, 2.02f}) {
        for (float z : {1.01f, 1.5f, 1.98f}) {
            S_VECTOR4 n;
            const float height = CalcHeightfieldHeightAndNormal(hf.data, &n, x, z);
            EXPECT_NEAR(height, 0.5f * x, 1e-4f);
            EXPECT_NEAR(n.y, expected, 1e-4f) << x << "," << z;
            EXPECT_NEAR(n.x, -0.5f * expected, 1e-4f) << x << "," << z;
        }
    }
    // A single peak sample: its vertex normal is straight up.
    std::vector<float> peak(25, 0.0f);
    peak[12] = 2.0f;
    S_HF p;
    MakeHeightfield(&p, 5, 5, 1.0f, peak);
    S_VECTOR4 n;
    CalcHeightfieldNormal(p.data, &n, 2.01f, 2.01f);
    EXPECT_NEAR(n.x, 0.0f, 1e-5f);
    EXPECT_NEAR(n.y, 1.0f, 1e-5f);
}

TEST(HeightfieldQueries, CapsuleSweeps) {
    S_HF hf;
    std::vector<float> h(36, 0.0f);
    h[0] = -1.0f; // gives the field a height range; far from the sweeps
    MakeHeightfield(&hf, 6, 6, 1.0f, h);
    const float r = 0.25f;
    S_CAPSULE cap{V4(2.5f, 1.0f + r + 0.5f, 2.5f), V4(0, 1, 0), 0.5f, r};
    float t = -1.0f;
    S_VECTOR4 n{};
    const S_VECTOR4 down = V4(0, -4, 0);
    ASSERT_TRUE(SweepCapsuleAgainstHeightfield(hf.data, &t, &n, &cap, &down));
    EXPECT_NEAR(t, 0.25f, 1e-3f);
    EXPECT_NEAR(n.y, 1.0f, 1e-4f);
    const S_VECTOR4 along = V4(2, 0, 0);
    EXPECT_FALSE(SweepCapsuleAgainstHeightfield(hf.data, &t, &n, &cap, &along));
    EXPECT_EQ(t, 1.0f);
    const S_VECTOR4 shortFall = V4(0, -0.9f, 0);
    EXPECT_FALSE(SweepCapsuleAgainstHeightfield(hf.data, &t, &n, &cap, &shortFall));
    cap.centre.y = 0.5f + r; // resting on the ground
    ASSERT_TRUE(SweepCapsuleAgainstHeightfield(hf.data, &t, &n, &cap, &down));
    EXPECT_EQ(t, 0.0f);
    const S_VECTOR4 none = V4(0, 0, 0);
    EXPECT_FALSE(SweepCapsuleAgainstHeightfield(hf.data, &t, &n, &cap, &none));
}

TEST(RayQueries, PrimitivesAndKinds) {
    // Ray from inside an AABB reports the exit face.
    const S_AABB box{V4(1, 1, 1), V4(-1, -1, -1)};
    const S_RAY fromInside{V4(0, 0, 0), V4(0, 1, 0)};
    S_VECTOR4 p, n;
    ASSERT_TRUE(RaycastAabb(&p, &n, &box, &fromInside));
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_EQ(n.y, 1.0f);
    const S_RAY grazing{V4(-5, 1, 1), V4(1, 0, 0)};
    EXPECT_TRUE(RayHitsAabb(&box, &grazing));
    const S_RAY parallelOutside{V4(-5, 2, 0), V4(1, 0, 0)};
    EXPECT_FALSE(RayHitsAabb(&box, &parallelOutside));

    S_SPHERE sphere{V4(0, 0, 0), 1.0f};
    ASSERT_TRUE(RaycastSphere(&p, &n, &sphere, &fromInside));
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);

    S_TRIANGLE tri{};
    tri.p[0] = V4(0, 0, 0);
    tri.p[1] = V4(1, 0, 0);
    tri.p[2] = V4(0, 1, 0);
    UpdateTrianglePlane(&tri);
    const S_RAY onEdge{V4(0.5f, 0, 1), V4(0, 0, -1)};
    EXPECT_TRUE(RayHitsTriangle(&tri, &onEdge));
    const S_PLANE plane{V4(0, 1, 0, 0)};
    const S_RAY onPlane{V4(3, 0.001f, 0), V4(1, 0, 0)};
    ASSERT_TRUE(RaycastPlane(&p, &n, &plane, &onPlane));
    EXPECT_EQ(p.x, 3.0f);

    S_CAPSULE cap{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f};
    const S_RAY upInside{V4(0, 0, 0), V4(0, 1, 0)};
    ASSERT_TRUE(RaycastCapsule(&p, &n, &cap, &upInside));
    EXPECT_NEAR(p.y, 1.5f, 1e-5f);
    EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    S_CYLINDER cyl{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f};
    const S_RAY alongAxisBelow{V4(0.2f, -3, 0), V4(0, 1, 0)};
    ASSERT_TRUE(RaycastCylinder(&p, &n, &cyl, &alongAxisBelow));
    EXPECT_NEAR(p.y, -1.0f, 1e-5f);
    EXPECT_NEAR(n.y, -1.0f, 1e-5f);
    const S_RAY alongAxisOutside{V4(0.7f, -3, 0), V4(0, 1, 0)};
    EXPECT_FALSE(RayHitsCylinder(&cyl, &alongAxisOutside));
    const S_RAY side{V4(-3, 0, 0), V4(1, 0, 0)};
    ASSERT_TRUE(RaycastCylinder(&p, &n, &cyl, &side));
    EXPECT_NEAR(p.x, -0.5f, 1e-5f);

    // Parallel rays, B behind A: s = 0, t = distance of A's origin along B.
    float s, t;
    const S_RAY a{V4(0, 0, 0), V4(1, 0, 0)}, b{V4(-2, 0, 0), V4(1, 0, 0)};
    FindClosestPointsRayRay(&s, &t, &a, &b);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 2.0f);
}

TEST(RayQueries, HeightfieldAndMesh) {
    S_HF hf;
    std::vector<float> h(36, 1.0f);
    h[35] = 0.0f;
    MakeHeightfield(&hf, 6, 6, 1.0f, h);
    S_VECTOR4 p, n;
    const S_RAY down{V4(2.3f, 10, 2.6f), V4(0, -1, 0)};
    ASSERT_TRUE(RaycastHeightfield(&p, &n, &hf.figure, &down, nullptr));
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
    EXPECT_NEAR(n.y, 1.0f, 1e-4f);
    EXPECT_TRUE(RayHitsHeightfield(&hf.figure, &down, nullptr));
    const S_RAY away{V4(2.3f, 10, 2.6f), V4(0, 1, 0)};
    EXPECT_FALSE(RaycastHeightfield(&p, &n, &hf.figure, &away, nullptr));
    const S_RAY_QUERY_OPTIONS shortRay{0, 5.0f};
    EXPECT_FALSE(RaycastHeightfield(&p, &n, &hf.figure, &down, &shortRay));
    const S_RAY_QUERY_OPTIONS longRay{0, 9.5f};
    EXPECT_TRUE(RaycastHeightfield(&p, &n, &hf.figure, &down, &longRay));
    const S_RAY slanted{V4(-3, 3, 2.5f), fig::Normalize3(V4(1, -0.5f, 0))};
    ASSERT_TRUE(RaycastHeightfield(&p, &n, &hf.figure, &slanted, nullptr));
    EXPECT_NEAR(p.y, 1.0f, 1e-3f);
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);

    // Closed cube mesh: back-face culling from inside hits nothing.
    std::vector<S_VECTOR4> v;
    std::vector<test::S_WRITER_TRIANGLE> f;
    test::MakeBoxGeometry(1, 1, 1, &v, &f);
    const auto img = test::WriteTriangleMeshImage(v, f, 2, 2);
    CTriangleMeshData* data = CreateTriangleMeshData(img.data(), img.size(), Heap(), false);
    ASSERT_NE(data, nullptr);
    S_TRIANGLE_MESH mesh{};
    mesh.placement = MatrixIdentity();
    mesh.placement.r[3] = V4(5, 0, 0, 1);
    mesh.scale = 1.0f;
    mesh.data = data;
    const S_RAY toward{V4(0, 0.2f, 0.3f), V4(1, 0, 0)};
    ASSERT_TRUE(RaycastMesh(&p, &n, &mesh, &toward, nullptr));
    EXPECT_NEAR(p.x, 4.0f, 1e-5f);
    EXPECT_NEAR(n.x, -1.0f, 1e-5f);
    const std::uint8_t cull = 1;
    const S_RAY inside{V4(5, 0.2f, 0.3f), V4(1, 0, 0)};
    EXPECT_TRUE(RayHitsMesh(&mesh, &inside, nullptr));
    EXPECT_FALSE(RayHitsMesh(&mesh, &inside, &cull));

    // The same closed mesh answers containment and nearest points.
    const S_VECTOR4 centre = V4(5.1f, 0.2f, 0.3f), far = V4(8, 0, 0);
    EXPECT_TRUE(MeshContainsPoint(&mesh, &centre));
    EXPECT_FALSE(MeshContainsPoint(&mesh, &far));
    FindClosestPointOnMesh(&mesh, &p, &centre);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f); // the nearest face of an interior point, not the point itself
    data->Release();
}

TEST(MeshQueries, ContactCollectionSweepAndPushOut) {
    std::vector<S_VECTOR4> v;
    std::vector<test::S_WRITER_TRIANGLE> t;
    test::MakeGridGeometry(8, 8.0f, &v, &t);
    const auto img = test::WriteTriangleMeshImage(v, t, 2, 2);
    CTriangleMeshData* data = CreateTriangleMeshData(img.data(), img.size(), Heap(), true);
    ASSERT_NE(data, nullptr);
    S_TRIANGLE_MESH mesh{};
    mesh.placement = MatrixIdentity();
    mesh.scale = 1.0f;
    mesh.data = data;

    S_MESH_CONTACT out[64];
    const S_SPHERE sphere{V4(3.3f, 0.4f, 3.6f), 0.5f};
    const int n = CollectMeshContactsSphere(&mesh, out, &sphere, 64);
    ASSERT_GE(n, 1);
    int underCentre = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(out[i].pointOnTriangle.y, 0.0f, 1e-5f);
        EXPECT_NEAR(out[i].triangle.plane.v.y, 1.0f, 1e-6f);
        // The triangle under the centre is met along its normal: the plane refinement gives the deepest
        // point.
        if (std::fabs(out[i].pointOnFigure.y + 0.1f) < 1e-5f) {
            ++underCentre;
        }
    }
    EXPECT_GE(underCentre, 1);
    EXPECT_EQ(CollectMeshContactsSphere(&mesh, out, &sphere, 0), 0);
    const S_AABB wide{V4(8, 0.1f, 8), V4(0, -0.1f, 0)};
    EXPECT_EQ(CollectMeshContactsAabb(&mesh, out, &wide, 64), 64); // 128 triangles, the list holds 64

    const S_CAPSULE cap{V4(3.5f, 2.0f, 3.5f), V4(1, 0, 0), 0.5f, 0.25f};
    float time;
    S_VECTOR4 normal;
    const S_VECTOR4 down = V4(0, -3.5f, 0);
    ASSERT_TRUE(SweepCapsuleAgainstMesh(&mesh, &time, &normal, &cap, &down));
    EXPECT_NEAR(time, 1.75f / 3.5f, 1e-3f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-4f);
    const S_VECTOR4 zero = V4(0, 0, 0);
    EXPECT_FALSE(SweepCapsuleAgainstMesh(&mesh, &time, &normal, &cap, &zero));
    EXPECT_EQ(time, 1.0f);

    const S_CAPSULE sunk{V4(3.5f, 0.1f, 3.5f), V4(1, 0, 0), 0.5f, 0.25f};
    S_VECTOR4 push[15];
    const int k = CollectCapsuleMeshPenetrations(&mesh, push, &sunk);
    ASSERT_GE(k, 1);
    EXPECT_LE(k, 15);
    EXPECT_NEAR(push[0].y, 1.0f, 1e-4f);
    EXPECT_NEAR(push[0].w, -0.15f, 1e-4f);
    data->Release();
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(Frustum, PerspectiveMatrixCullsAlongTheViewAxis) {
    // Row-vector perspective looking down +z: near 1, far 10, 90 degrees, clip depth 0..w.
    const float n = 1.0f, f = 10.0f;
    S_MATRIX m{};
    m.r[0] = V4(1, 0, 0, 0);
    m.r[1] = V4(0, 1, 0, 0);
    m.r[2] = V4(0, 0, f / (f - n), 1);
    m.r[3] = V4(0, 0, -n * f / (f - n), 0);
    S_FRUSTUM fr;
    BuildFrustumFromMatrix(&fr, &m, false, kFrustumDepthZeroToOne);
    const struct {
        S_VECTOR4 p;
        bool in;
    } points[] = {{V4(0, 0, 5), true},    {V4(0, 0, 0.5f), false}, {V4(0, 0, 11), false},
                  {V4(4.9f, 0, 5), true}, {V4(5.1f, 0, 5), false}, {V4(0, -4.9f, 5), true}};
    for (const auto& c : points) {
        EXPECT_EQ(IsPointInFrustum(&fr, &c.p), c.in) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    S_AABB box;
    CalcFrustumAabb(&fr, &box, nullptr);
    EXPECT_NEAR(box.max.z, 10.0f, 1e-3f);
    EXPECT_NEAR(box.min.z, 1.0f, 1e-3f);
    EXPECT_NEAR(box.max.x, 10.0f, 1e-3f);
    S_FRUSTUM autoDepth;
    BuildFrustumFromMatrixAutoDepth(&autoDepth, &m, kFrustumDepthZeroToOne);
    for (const auto& c : points) {
        EXPECT_EQ(IsPointInFrustum(&autoDepth, &c.p), c.in);
    }
    const S_SPHERE behind{V4(0, 0, -3), 1.0f}, ahead{V4(0, 0, 6), 1.0f};
    EXPECT_FALSE(IntersectFrustumSphere(&fr, &behind, true));
    EXPECT_TRUE(IntersectFrustumSphere(&fr, &ahead, true));
}

TEST(HullQueries, FaceOctantListsRestrictTheVisit) {
    // With selective face lists a direction sees only faces turned toward its octant; the support feature
    // along +y still finds the top, and containment agrees with the full scan for points on every side.
    std::vector<S_VECTOR4> v;
    std::vector<test::S_WRITER_TRIANGLE> f;
    test::MakeBoxGeometry(1, 1, 1, &v, &f);
    const auto full = test::WriteConvexHullImage(v, f, {true, false, false});
    const auto selective = test::WriteConvexHullImage(v, f, {true, true, true});
    CConvexHullData* a = CreateConvexHullData(full.data(), full.size(), Heap());
    CConvexHullData* b = CreateConvexHullData(selective.data(), selective.size(), Heap());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::uint32_t count;
    b->FaceOctantList(7, &count);
    EXPECT_EQ(count, 6u); // the three positive faces, two triangles each
    S_CONVEX_HULL ha{}, hb{};
    ha.placement = hb.placement = MatrixIdentity();
    ha.scale = hb.scale = 1.0f;
    ha.data = a;
    hb.data = b;
    for (float x : {-1.5f, -0.5f, 0.5f, 1.5f}) {
        for (float y : {-1.5f, 0.5f, 1.5f}) {
            const S_VECTOR4 p = V4(x, y, 0.3f);
            EXPECT_EQ(HullContainsPoint(&ha, &p), HullContainsPoint(&hb, &p)) << x << "," << y;
        }
    }
    a->Release();
    b->Release();
}

TEST(HullQueries, FaceTriangleRefusesIndexesOutsideTheFaceArray) {
    std::vector<S_VECTOR4> v;
    std::vector<test::S_WRITER_TRIANGLE> f;
    test::MakeBoxGeometry(1, 1, 1, &v, &f);
    const auto image = test::WriteConvexHullImage(v, f, {true, false, false});
    CConvexHullData* data = CreateConvexHullData(image.data(), image.size(), Heap());
    ASSERT_NE(data, nullptr);
    const std::uint32_t faces = data->Header().faceCount;
    ASSERT_EQ(faces, 12u);

    // The last face is the last one served; its vertices lie on the box and its plane is unit.
    S_TRIANGLE tri;
    ASSERT_EQ(GetHullFaceTriangle(data, faces - 1, &tri), &tri);
    for (const S_VECTOR4& p : tri.p) {
        EXPECT_FLOAT_EQ(std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))), 1.0f);
        EXPECT_EQ(p.w, 0.0f);
    }
    EXPECT_NEAR(Vector3Length(tri.plane.v), 1.0f, 1e-6f);

    // Past the end, far past it and -1 are refused without touching the output.
    for (std::uint32_t bad : {faces, faces + 1, 0x10000u, 0xFFFFFFFFu}) {
        S_TRIANGLE marker;
        marker.p[0] = V4(7, 7, 7, 7);
        EXPECT_EQ(GetHullFaceTriangle(data, bad, &marker), nullptr) << bad;
        EXPECT_EQ(marker.p[0].x, 7.0f);
    }
    EXPECT_EQ(GetHullFaceTriangle(nullptr, 0, &tri), nullptr);
    data->Release();
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(HeightfieldQueries, FarEdgeAndRidgeNormals) {
    // Heights rising along x by column: 0, 1, 2, 3 (4 columns, 3 cells), two rows of cells.
    std::vector<float> h;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            h.push_back(static_cast<float>(c));
        }
    }
    S_HF hf;
    MakeHeightfield(&hf, 4, 3, 1.0f, h);
    // Exactly on the far x edge: the grid lookup uses the last cell with fx = 0 (column width - 1), the
    // query record measures the leg from that cell's far corner (column width).
    EXPECT_NEAR(hf.data->CalcHeight(3.0f, 0.5f), 2.0f, 1e-5f);
    S_TRIANGLE t;
    EXPECT_NEAR(GetHeightfieldTriangleAndHeight(hf.data, &t, 3.0f, 0.5f), 3.0f, 1e-5f);

    // A ridge along the row edge z = 1: heights rise toward it from both sides.
    std::vector<float> ridge;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            ridge.push_back(r == 1 ? 1.0f : 0.0f);
        }
    }
    S_HF rf;
    MakeHeightfield(&rf, 3, 3, 1.0f, ridge);
    S_VECTOR4 n;
    CalcHeightfieldNormal(rf.data, &n, 0.4f, 1.01f);
    EXPECT_NEAR(n.z, 0.0f, 1e-5f);
    EXPECT_NEAR(n.x, 0.0f, 1e-5f);
    EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    // A probe where the split byte is set reports it with a case of 2 or 3.
    S_HEIGHTFIELD_DESCRIPTION d{3, 3, 1.0f, ridge.data(), false};
    CHeightfieldData* split = CreateHeightfieldDataFromHeights(&d, Heap());
    ASSERT_NE(split, nullptr);
    split->Samples()[0] |= 1u;
    S_HEIGHTFIELD_PROBE probe{};
    probe.x = 0.3f;
    probe.z = 0.6f;
    ASSERT_TRUE(ProbeHeightfield(split, &probe));
    EXPECT_EQ(probe.splitFlag, 1);
    EXPECT_EQ(probe.triangleCase, 2);
    split->Release();
}

} // namespace
} // namespace qhgl
