// Vector geometry host functions driven the way scripts call them.
#include "engine/script/hostfunctions/pose/vector_geometry.h"

#include "engine/script/hostfunctions/pose/pose_test_support.h"

namespace wexo::pose::test {
namespace {

using namespace wexo::math;

TEST(VectorGeometry, CrossNormaliseAndProject) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    const int32_t a = h.Vectors({{1, 0, 0, 5}, {0, 1, 0, 0}});
    const int32_t b = h.Vectors({{0, 1, 0, 7}, {0, 0, 1, 0}});
    ASSERT_TRUE(h.Call(VectorCross, {I(2), I(d), I(0), I(a), I(0), I(b), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 1, 0}));
    EXPECT_TRUE(Near(h.V(d)[1], {1, 0, 0, 0}));
    // Stride 0 of A (slot 7) crosses its first element with every B.
    ASSERT_TRUE(h.Call(VectorCross, {I(2), I(d), I(0), I(a), I(0), I(b), I(0), I(0), I(1)}));
    EXPECT_TRUE(Near(h.V(d)[1], {0, -1, 0, 0}));

    const int32_t s = h.Vectors({{3, 0, 4, 9}, {0, 0, 0, 1}});
    ASSERT_TRUE(h.Call(Vector3Normalize, {I(2), I(d), I(0), I(s), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0.6f, 0, 0.8f, 9}));
    EXPECT_TRUE(std::isnan(h.V(d)[1].x) && std::isnan(h.V(d)[1].z));
    EXPECT_EQ(h.V(d)[1].w, 1.0f);
    ASSERT_TRUE(h.Call(Vector4Normalize, {I(1), I(d), I(0), I(s), I(0)}));
    const float r = 1.0f / std::sqrt(106.0f);
    EXPECT_TRUE(Near(h.V(d)[0], {3 * r, 0, 4 * r, 9 * r}));

    const int32_t dir = h.Vectors({{0, 1, 0, 0}});
    const int32_t v = h.Vectors({{2, 3, 4, 1}});
    ASSERT_TRUE(h.Call(VectorProjectPerpendicular, {I(1), I(d), I(0), I(dir), I(0), I(v), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {2, 0, 4, 1}));
    ASSERT_TRUE(h.Call(VectorProjectParallel, {I(1), I(d), I(0), I(dir), I(0), I(v), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 3, 0, 1}));
}

TEST(VectorGeometry, PerpendicularVectorsByCase) {
    struct S_CASE {
        S_VECTOR4 m_in;
        S_VECTOR4 m_out;
    };
    const S_CASE cases[] = {
        {{0, 0, 1, 0}, {-1, 0, 0, 0}}, {{1, 0, 0, 0}, {0, -1, 0, 0}}, {{0, 1, 0, 0}, {0, 0, -1, 0}}};
    for (const S_CASE& c : cases) {
        CMathHarness h;
        const int32_t d = h.Vectors({{9, 9, 9, 9}});
        const int32_t d2 = h.Vectors({{9, 9, 9, 9}});
        const int32_t s = h.Vectors({c.m_in});
        ASSERT_TRUE(h.Call(VectorPerpendicularity1Out, {I(1), I(d), I(0), I(s), I(0)}));
        EXPECT_TRUE(Near(h.V(d)[0], c.m_out));
        ASSERT_TRUE(h.Call(VectorPerpendicularity2Out, {I(1), I(d), I(0), I(d2), I(0), I(s), I(0)}));
        EXPECT_TRUE(Near(h.V(d)[0], c.m_out));
        // The second vector completes a right-angled unit basis.
        const S_VECTOR4 p2 = h.V(d2)[0];
        EXPECT_NEAR(qhgl::Vector3Dot(p2, c.m_in), 0.0f, 1e-6f);
        EXPECT_NEAR(qhgl::Vector3Dot(p2, c.m_out), 0.0f, 1e-6f);
        EXPECT_NEAR(qhgl::Vector3Length(p2), 1.0f, 1e-6f);
    }
}

TEST(VectorGeometry, DirectionTransformsAndMatrixRows) {
    CMathHarness h;
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(4, S_VECTOR4{9, 9, 9, 9}));
    ASSERT_TRUE(h.Call(VectorDirection, {I(2), I(d), I(0), D(90.0f), D(0.0f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {-1, 0, 0, 0}));
    EXPECT_TRUE(Near(h.V(d)[1], {-1, 0, 0, 0}));

    // A quarter turn about Z and a translation.
    const S_MATRIX m{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
    const int32_t mat = h.Matrices({m});
    const int32_t v = h.Vectors({{1, 0, 0, 1}});
    ASSERT_TRUE(h.Call(VectorTransform, {I(1), I(d), I(0), I(mat), I(0), I(v), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {10, 21, 30, 1}));
    ASSERT_TRUE(h.Call(VectorTransformNormal, {I(1), I(d), I(0), I(mat), I(0), I(v), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 1, 0, 1}));

    const int32_t identity = h.Matrices({qhgl::MatrixIdentity()});
    ASSERT_TRUE(h.Call(Vector3DFromMatrix,
                       {I(1), I(d), I(0), I(d), I(1), I(d), I(2), I(d), I(3), I(identity), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {1, 0, 0, 0}));
    EXPECT_TRUE(Near(h.V(d)[1], {0, 1, 0, 0}));
    EXPECT_TRUE(Near(h.V(d)[2], {0, 0, 1, 0}));
    EXPECT_TRUE(Near(h.V(d)[3], {0, 0, 0, 1}));

    // Euler angles of Rx·Ry·Rz; the destination's w stays.
    S_MATRIX euler;
    qhgl::MatrixFromEulerAngles(&euler, 0.3f, -0.2f, 0.5f);
    const int32_t em = h.Matrices({euler});
    h.V(d)[0].w = 42.0f;
    ASSERT_TRUE(h.Call(VectorAnglesFromRotationZYX, {I(1), I(d), I(0), I(em), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0.3f, -0.2f, 0.5f, 42.0f}));
}

TEST(VectorGeometry, PlaneLineIntersection) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    const int32_t plane = h.Vectors({{0, 1, 0, -2}, {0, 1, 0, -2}});
    const int32_t l0 = h.Vectors({{0, 0, 0, 1}, {0, 0, 0, 1}});
    const int32_t l1 = h.Vectors({{0, 4, 0, 1}, {1, 0, 0, 1}});
    ASSERT_TRUE(
        h.Call(VectorIntersectPlaneLine, {I(2), I(d), I(0), I(plane), I(0), I(l0), I(0), I(l1), I(0)}));
    ASSERT_EQ(h.Results().size(), 4u);
    EXPECT_EQ(h.Results()[0].AsByte(), 1);
    EXPECT_FLOAT_EQ(DecimalResult(h, 1), 0.5f);
    EXPECT_EQ(h.Results()[2].AsByte(), 0);
    EXPECT_FLOAT_EQ(DecimalResult(h, 3), 0.0f);
    EXPECT_TRUE(Near(h.V(d)[0], {0, 2, 0, 1}));
    EXPECT_TRUE(Near(h.V(d)[1], {9, 9, 9, 9}));
    // A count of 0 pushes nothing; a negative count gives a result count the machine refuses.
    EXPECT_TRUE(
        h.Call(VectorIntersectPlaneLine, {I(0), I(d), I(0), I(plane), I(0), I(l0), I(0), I(l1), I(0)}));
    EXPECT_TRUE(h.Results().empty());
    EXPECT_FALSE(
        h.Call(VectorIntersectPlaneLine, {I(-1), I(d), I(0), I(plane), I(0), I(l0), I(0), I(l1), I(0)}));
}

TEST(VectorGeometry, InterpolationsHitTheirEndPoints) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}});
    const int32_t p0 = h.Vectors({{0, 0, 0, 0}});
    const int32_t p1 = h.Vectors({{1, 2, 3, 4}});
    const int32_t p2 = h.Vectors({{5, 6, 7, 8}});
    const int32_t p3 = h.Vectors({{-1, -1, -1, -1}});
    struct S_CASE {
        zop::HostFunction m_function;
        float m_t;
        S_VECTOR4 m_expected;
    };
    const S_CASE cases[] = {
        {VectorCatmullRom, 0.0f, {1, 2, 3, 4}},
        {VectorCatmullRom, 1.0f, {5, 6, 7, 8}},
        {VectorHermite, 0.0f, {0, 0, 0, 0}},
        {VectorHermite, 1.0f, {5, 6, 7, 8}},
    };
    for (const S_CASE& c : cases) {
        // Catmull-Rom takes P0, P1, P2, P3; Hermite P0, T0, P1, T1.
        const bool hermite = c.m_function == VectorHermite;
        ASSERT_TRUE(h.Call(c.m_function, {I(1), I(d), I(0), I(p0), I(0), I(hermite ? p3 : p1), I(0), I(p2),
                                          I(0), I(p3), I(0), D(c.m_t)}));
        EXPECT_TRUE(Near(h.V(d)[0], c.m_expected));
    }
    // Catmull-Rom at the middle of evenly spaced points lies halfway.
    const int32_t q0 = h.Vectors({{0, 0, 0, 0}});
    const int32_t q1 = h.Vectors({{1, 0, 0, 0}});
    const int32_t q2 = h.Vectors({{2, 0, 0, 0}});
    const int32_t q3 = h.Vectors({{3, 0, 0, 0}});
    ASSERT_TRUE(h.Call(VectorCatmullRom,
                       {I(1), I(d), I(0), I(q0), I(0), I(q1), I(0), I(q2), I(0), I(q3), I(0), D(0.5f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {1.5f, 0, 0, 0}));

    ASSERT_TRUE(h.Call(VectorInterpolateLinear, {I(1), I(d), I(0), I(p1), I(0), I(p2), I(0), D(0.25f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {2, 3, 4, 5}));
    ASSERT_TRUE(h.Call(VectorInterpolateLinearXYZ, {I(1), I(d), I(0), I(p1), I(0), I(p2), I(0), D(0.25f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {2, 3, 4, 4}));

    // A spherical blend between two unit vectors a quarter turn apart stays on the unit circle.
    const int32_t ux = h.Vectors({{1, 0, 0, 0}});
    const int32_t uy = h.Vectors({{0, 1, 0, 0}});
    ASSERT_TRUE(h.Call(VectorInterpolateSpherical, {I(1), I(d), I(0), I(ux), I(0), I(uy), I(0), D(0.5f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0.70710677f, 0.70710677f, 0, 0}, 1e-4f));
    ASSERT_TRUE(h.Call(VectorInterpolateSpherical, {I(1), I(d), I(0), I(ux), I(0), I(uy), I(0), D(0.0f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {1, 0, 0, 0}, 1e-4f));
}

TEST(VectorGeometry, ArraysOutsideTheirBoundsFailTheCall) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    const int32_t s = h.Vectors({{1, 0, 0, 0}, {0, 1, 0, 0}});
    // Start 1 with two elements reaches past the end; nothing is written and the machine stops with a
    // host error.
    EXPECT_FALSE(h.Call(Vector3Normalize, {I(2), I(d), I(0), I(s), I(1)}));
    EXPECT_EQ(h.Status(), 3u);
    EXPECT_NE(std::string(h.Arena()->m_message).find("out of range"), std::string::npos);
    EXPECT_TRUE(Near(h.V(d)[0], {9, 9, 9, 9}));
    // An offset that names no array, one that points into array storage, a negative start, and a
    // matrix array one vector short.
    EXPECT_FALSE(h.Call(Vector3Normalize, {I(1), I(d), I(0), I(d + 4), I(0)}));
    EXPECT_FALSE(h.Call(Vector3Normalize, {I(1), I(d), I(0), I(s - 32), I(0)}));
    EXPECT_FALSE(h.Call(Vector3Normalize, {I(1), I(d), I(-1), I(s), I(0)}));
    const int32_t shortMatrix = h.Vectors({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    EXPECT_FALSE(h.Call(VectorTransform, {I(1), I(d), I(0), I(shortMatrix), I(0), I(s), I(0)}));
    // A count of 0 touches nothing and succeeds.
    EXPECT_TRUE(h.Call(Vector3Normalize, {I(0), I(d), I(5), I(s), I(7)}));
}

} // namespace
} // namespace wexo::pose::test
