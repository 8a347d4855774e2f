// Tests of the single-figure operations, closest points, support features and the portal solver.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/portal_solver.h"

namespace qhgl {
namespace {

using fig::V4;

S_ORIENTED_BOX UnitBox(S_VECTOR4 centre = V4(0, 0, 0), S_VECTOR4 half = V4(1, 1, 1)) {
    S_ORIENTED_BOX b;
    const S_VECTOR4 ax = V4(1, 0, 0), ay = V4(0, 1, 0), az = V4(0, 0, 1);
    MakeOrientedBoxFromAxes(&b, &centre, &ax, &ay, &az, &half);
    return b;
}

S_TRIANGLE Tri(S_VECTOR4 a, S_VECTOR4 b, S_VECTOR4 c) {
    S_TRIANGLE t{};
    t.p[0] = a;
    t.p[1] = b;
    t.p[2] = c;
    UpdateTrianglePlane(&t);
    return t;
}

void ExpectVec(const S_VECTOR4& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(FigureRecords, TrianglePlaneAndDegenerateCases) {
    S_TRIANGLE t = Tri(V4(0, 0, 0), V4(1, 0, 0), V4(0, 1, 0));
    EXPECT_EQ(t.plane.v.x, 0.0f);
    EXPECT_EQ(t.plane.v.y, 0.0f);
    EXPECT_EQ(t.plane.v.z, 1.0f);
    EXPECT_EQ(t.plane.v.w, 0.0f);

    S_TRIANGLE same = Tri(V4(2, 2, 2), V4(2, 2, 2), V4(2, 2, 2));
    EXPECT_EQ(same.plane.v.x, 0.0f);
    EXPECT_EQ(same.plane.v.y, 0.0f);
    EXPECT_EQ(same.plane.v.z, 0.0f);

    S_TRIANGLE huge = Tri(V4(0, 0, 0), V4(3e38f, 0, 0), V4(0, 3e38f, 0));
    EXPECT_TRUE(std::isnan(huge.plane.v.x) && std::isnan(huge.plane.v.w));
    EXPECT_FALSE(IsTriangleNonDegenerate(&same.p[0], &same.p[1], &same.p[2]));
    EXPECT_TRUE(IsTriangleNonDegenerate(&t.p[0], &t.p[1], &t.p[2]));
}

TEST(FigureRecords, InflateDegenerateAabbWidensOnlyFlatAxes) {
    S_AABB b{V4(1, 2, 3), V4(0, 2, 1)};
    InflateDegenerateAabb(&b);
    EXPECT_EQ(b.min.x, 0.0f);
    EXPECT_FLOAT_EQ(b.min.y, 2.0f - 0.0011920929f);
    EXPECT_EQ(b.min.z, 1.0f);
    EXPECT_EQ(b.max.y, 2.0f);
}

TEST(FigureOps, SupportTieBreaks) {
    S_ORIENTED_BOX box = UnitBox(V4(0, 0, 0), V4(1, 2, 3));
    S_VECTOR4 out;
    const S_VECTOR4 dy = V4(0, 1, 0);
    GetOrientedBoxSupport(&box, &out, &dy);
    ExpectVec(out, -1, 2, -3); // perpendicular axes take the minus side

    S_TRIANGLE t = Tri(V4(1, 0, 0), V4(0, 1, 0), V4(0, 0, 1));
    const S_VECTOR4 all = V4(0, 0, 0);
    GetTriangleSupport(&t, &out, &all);
    ExpectVec(out, 0, 0, 1); // all equal: p2
    S_TRIANGLE t2 = Tri(V4(1, 0, 0), V4(0, 1, 0), V4(-1, -1, 0));
    const S_VECTOR4 diag = V4(1, 1, 0);
    GetTriangleSupport(&t2, &out, &diag);
    ExpectVec(out, 1, 0, 0); // p0 and p1 tie above p2: p0

    S_AABB aabb{V4(1, 1, 1), V4(-1, -2, -3)};
    GetAabbSupport(&aabb, &out, &all);
    ExpectVec(out, -1, -2, -3);
}

TEST(FigureOps, CylinderSupportAlongAndOffAxis) {
    S_CYLINDER c{V4(0, 0, 0), V4(0, 1, 0), 2.0f, 1.0f};
    S_VECTOR4 out;
    const S_VECTOR4 up = V4(0, 1, 0);
    GetCylinderSupport(&c, &out, &up);
    ExpectVec(out, 0, 2, 0);
    S_VECTOR4 tilt = fig::Normalize3(V4(0.1f, 1, 0));
    GetCylinderSupport(&c, &out, &tilt);
    ExpectVec(out, 1, 2, 0);
    S_VECTOR4 rim = V4(1, 2, 0);
    EXPECT_TRUE(IsPointInCylinder(&c, &rim));
    S_VECTOR4 outside = V4(1.0001f, 0, 0);
    EXPECT_FALSE(IsPointInCylinder(&c, &outside));
}

TEST(FigureOps, PointInFlatBoxMargins) {
    S_ORIENTED_BOX box = UnitBox(V4(0, 0, 0), V4(1, 0, 1));
    const struct {
        float y;
        bool inside;
    } cases[] = {{-0.002f, true}, {-0.0024f, false}, {0.0011f, true}, {0.0013f, false}};
    for (const auto& c : cases) {
        S_VECTOR4 p = V4(0, c.y, 0);
        EXPECT_EQ(IsPointInOrientedBox(&box, &p), c.inside) << c.y;
    }
}

TEST(FigureOps, TransformAndScale) {
    S_ORIENTED_BOX box = UnitBox(V4(1, 0, 0), V4(1, 2, 3));
    S_MATRIX m = MatrixIdentity();
    m.r[0].x = m.r[1].y = m.r[2].z = 2.0f;
    m.r[3] = V4(0, 5, 0, 1);
    TransformOrientedBox(&box, &m);
    ExpectVec(box.halfExtents, 2, 4, 6);
    ExpectVec(box.centre, 2, 5, 0);
    EXPECT_NEAR(Vector3Length(box.axis[0]), 1.0f, 1e-6f);

    S_TRIANGLE t = Tri(V4(0, 0, 0), V4(3, 0, 0), V4(0, 3, 0));
    const S_PLANE before = t.plane;
    const S_VECTOR4 s = V4(2, 2, 2);
    ScaleTriangle(&t, &s);
    ExpectVec(Vector4Scale(Vector4Add(Vector4Add(t.p[0], t.p[1]), t.p[2]), 1.0f / 3.0f), 1, 1, 0);
    EXPECT_EQ(t.plane.v.w, before.v.w);
    ExpectVec(t.p[1], 5, -1, 0);
}

TEST(FigureOps, SetTriangleRotationKeepsCentroidAndShape) {
    S_TRIANGLE t = Tri(V4(0, 0, 0), V4(2, 0, 0), V4(0, 2, 0));
    S_QUATERNION q;
    CalcTriangleOrientation(&t, &q);
    S_TRIANGLE r = t;
    SetTriangleRotation(&r, &q); // rotating to its own orientation changes nothing
    for (int i = 0; i < 3; ++i) {
        ExpectVec(r.p[i], t.p[i].x, t.p[i].y, t.p[i].z, 1e-4f);
    }
}

TEST(ClosestPoints, TriangleRegionsAgreeWithEdgeMethod) {
    S_TRIANGLE t = Tri(V4(0, 0, 0), V4(1, 0, 0), V4(0, 1, 0));
    S_VECTOR4 out;
    S_VECTOR4 p = V4(1, 1, 0);
    CalcClosestPointOnTriangle(&t, &out, &p);
    ExpectVec(out, 0.5f, 0.5f, 0);
    const S_VECTOR4 queries[] = {V4(-1, -1, 2), V4(2, -0.5f, 0), V4(0.2f, 0.2f, 3), V4(-1, 0.5f, -1),
                                 V4(0.5f, -3, 0)};
    for (const auto& q : queries) {
        S_VECTOR4 a, b;
        CalcClosestPointOnTriangle(&t, &a, &q);
        CalcClosestPointOnTriangleByEdges(&t, &b, &q);
        ExpectVec(a, b.x, b.y, b.z);
    }
}

TEST(ClosestPoints, SurfacePointsFromInside) {
    S_AABB cube{V4(1, 1, 1), V4(-1, -1, -1)};
    S_VECTOR4 out;
    S_VECTOR4 centre = V4(0, 0, 0);
    CalcAabbSurfacePoint(&cube, &out, &centre);
    ExpectVec(out, 0, 0, 1);
    S_VECTOR4 nearMinX = V4(-0.9f, 0.1f, 0.2f);
    CalcAabbSurfacePoint(&cube, &out, &nearMinX);
    ExpectVec(out, -1, 0.1f, 0.2f);
    S_VECTOR4 outsideOne = V4(3, 0.5f, 0.5f);
    CalcAabbSurfacePoint(&cube, &out, &outsideOne);
    ExpectVec(out, 1, 0.5f, 0.5f);

    S_SPHERE s{V4(1, 2, 3), 2.0f};
    CalcSphereSurfacePoint(&s, &out, &s.centre);
    ExpectVec(out, 3, 2, 3);

    S_CYLINDER tall{V4(0, 0, 0), V4(0, 1, 0), 3.0f, 1.0f};
    CalcCylinderSurfacePoint(&tall, &out, &centre);
    EXPECT_NEAR(Vector3Length(out), 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    S_CYLINDER shortCyl{V4(0, 0, 0), V4(0, 1, 0), 0.5f, 2.0f};
    CalcCylinderSurfacePoint(&shortCyl, &out, &centre);
    ExpectVec(out, 0, -0.5f, 0); // cap centre on the -axis side (A = 0 is not > 0)
}

TEST(SupportFeatures, SegmentAndAabbFaces) {
    S_SEGMENT seg{V4(0, 0, 0), V4(1, 0, 0)};
    S_SUPPORT_FEATURE f;
    const S_VECTOR4 up = V4(0, 1, 0);
    GetSegmentSupportFeature(&seg, &f, &up);
    EXPECT_EQ(f.count, 2u);
    S_AABB box{V4(1, 1, 1), V4(-1, -1, -1)};
    const S_VECTOR4 zero = V4(0, 0, 0);
    GetAabbSupportFeature(&box, &f, &zero);
    EXPECT_EQ(f.count, 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.points[i].x, -1.0f);
    }
    S_CAPSULE cap{V4(0, 0, 0), V4(0, 1, 0), 1.0f, 0.5f};
    const S_VECTOR4 side = V4(1, 0, 0);
    EXPECT_EQ(GetCapsuleSupportFeature(&cap, &f, &side), 1);
    EXPECT_EQ(f.count, 2u);
    const S_VECTOR4 down = V4(0, -1, 0);
    EXPECT_EQ(GetCapsuleSupportFeature(&cap, &f, &down), -1);
    ExpectVec(f.points[0], 0, -1.5f, 0);
}

TEST(PortalSolver, SpheresAtDistance) {
    const struct {
        float dx;
        bool overlap;
    } cases[] = {{1.5f, true}, {2.5f, false}, {0.0f, true}};
    for (const auto& c : cases) {
        S_SPHERE a{V4(0, 0, 0), 1.0f}, b{V4(c.dx, 0, 0), 1.0f};
        CSphereSupportMapping ma(&a), mb(&b);
        CPortalSolver solver{};
        solver.Init(&ma, &mb);
        EXPECT_EQ(solver.Intersects(), c.overlap) << c.dx;
        CPortalSolver pen{};
        pen.Init(&ma, &mb);
        S_VECTOR4 n{};
        EXPECT_EQ(pen.Penetrate(&n), c.overlap);
        if (c.overlap && c.dx > 0.0f) {
            EXPECT_NEAR(std::fabs(n.x), 1.0f, 1e-3f);
            EXPECT_NEAR(n.x, 1.0f, 1e-3f); // from the first toward the second
            EXPECT_NEAR(pen.m_result[0].x - pen.m_result[1].x, 0.5f, 1e-2f);
        }
    }
    S_SPHERE a{V4(0, 0, 0), 1.0f}, b{V4(0, 0, 0), 1.0f};
    CSphereSupportMapping ma(&a), mb(&b);
    CPortalSolver s{};
    s.Init(&ma, &mb);
    EXPECT_EQ(s.m_m[0].x, 0.00001f);
    EXPECT_EQ(s.m_feature1[3], -1);
}

TEST(PortalSolver, SeparatedClosestPointsOfBoxes) {
    S_ORIENTED_BOX a = UnitBox(V4(0, 0, 0)), b = UnitBox(V4(5, 0.5f, 0));
    CBoxSupportMapping ma(&a), mb(&b);
    CPortalSolver s{};
    s.Init(&ma, &mb);
    ASSERT_TRUE(s.SeparatedClosestPoints());
    EXPECT_NEAR(s.m_result[0].x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.m_result[1].x, 4.0f, 1e-4f);
}

} // namespace
} // namespace qhgl
