// Matrix and plane functions as scripts call them: products in the documented order, rotations about
// parent and own axes, inverses that keep the destination on a singular input, access by rows and
// columns, composite transforms, projections, decomposition and planes.
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "testing/script/math_test_harness.h"

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "testing/core/math_compare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::math {
namespace {

using namespace wexo::math::test;
using qhgl::test::MatrixNear;
using qhgl::test::VectorNear;

S_MATRIX Translation(float x, float y, float z) {
    S_MATRIX m = qhgl::MatrixIdentity();
    m.r[3] = {x, y, z, 1};
    return m;
}
S_MATRIX Scaling(float x, float y, float z) {
    S_MATRIX m{};
    m.r[0].x = x;
    m.r[1].y = y;
    m.r[2].z = z;
    m.r[3].w = 1;
    return m;
}

// Runs f(n = 1, dst, sources..., extra...) and gives the destination matrix.
S_MATRIX One(CMathHarness& h, zop::HostFunction f, const std::vector<int32_t>& sources,
             std::vector<S_ARG> extra = {}, const S_MATRIX& initial = S_MATRIX{}) {
    const int32_t d = h.Matrices({initial});
    std::vector<S_ARG> args{I(1), I(d), I(0)};
    for (int32_t s : sources) {
        args.push_back(I(s));
        args.push_back(I(0));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_TRUE(h.Call(f, args));
    return h.M(d)[0];
}

TEST(MatrixFunctions, ProductsApplyTheSecondSourceFirst) {
    CMathHarness h;
    const int32_t a = h.Matrices({Translation(1, 0, 0)});
    const int32_t b = h.Matrices({Scaling(2, 2, 2)});
    const S_MATRIX m = One(h, &MatrixMultiply, {a, b});
    EXPECT_TRUE(MatrixNear(m, S_MATRIX{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 0, 0, 1}}}, 0));
    const S_MATRIX r = One(h, &MatrixMultiply3x3, {a, b});
    EXPECT_TRUE(MatrixNear(r, Scaling(2, 2, 2), 0));
    // In place: the destination may be a source.
    ASSERT_TRUE(h.Call(&MatrixMultiply, {I(1), I(a), I(0), I(a), I(0), I(b), I(0)}));
    EXPECT_TRUE(MatrixNear(h.M(a)[0], m, 0));
}

TEST(MatrixFunctions, RotateAboutParentOrOwnAxes) {
    CMathHarness h;
    const float quarter = 1.5707964f;
    const int32_t s = h.Matrices({Translation(0, 1, 0)});
    const S_MATRIX parent = One(h, &MatrixRotateX, {s}, {D(quarter)});
    EXPECT_TRUE(VectorNear(parent.r[3], {0, 0, 1, 1}, 1e-6f));
    const S_MATRIX own = One(h, &MatrixLocalRotateXAngle, {s}, {D(quarter)});
    EXPECT_TRUE(VectorNear(own.r[3], {0, 1, 0, 1}, 0));
    EXPECT_TRUE(VectorNear(own.r[1], {0, qhgl::ScalarCos(quarter), qhgl::ScalarSin(quarter), 0}, 0));
    const S_MATRIX degrees = One(h, &MatrixLocalRotateXAngleDegree, {s}, {D(180)});
    EXPECT_TRUE(MatrixNear(degrees, One(h, &MatrixLocalRotateXAngle, {s}, {D(3.1415927f)}), 1e-6f));
    const S_MATRIX sinCos = One(h, &MatrixLocalRotateYSinCos, {s}, {D(1), D(0)});
    EXPECT_TRUE(VectorNear(sinCos.r[0], {0, 0, -1, 0}, 0));
    EXPECT_TRUE(VectorNear(sinCos.r[2], {1, 0, 0, 0}, 0));
    const S_MATRIX z = One(h, &MatrixLocalRotateZAngle, {s}, {D(quarter)});
    EXPECT_TRUE(MatrixNear(
        z, One(h, &MatrixLocalRotateZSinCos, {s}, {D(qhgl::ScalarSin(quarter)), D(qhgl::ScalarCos(quarter))}),
        0));
    // Rotation matrices: MatrixRotateZYX of the identity equals MatrixRotationZYX.
    const int32_t angles = h.Vectors({{0.3f, -0.2f, 0.9f, 0}});
    const int32_t identity = h.Matrices({qhgl::MatrixIdentity()});
    EXPECT_TRUE(MatrixNear(One(h, &MatrixRotateZYX, {identity, angles}), One(h, &MatrixRotationZYX, {angles}),
                           1e-6f));
    EXPECT_TRUE(
        MatrixNear(One(h, &MatrixRotateYX, {identity, angles}), One(h, &MatrixRotationYX, {angles}), 1e-6f));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixRotateZ, {identity}, {D(0.4f)}),
                           One(h, &MatrixRotationZ, {}, {D(0.4f)}), 1e-6f));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixRotateY, {identity}, {D(0.4f)}),
                           One(h, &MatrixRotationY, {}, {D(0.4f)}), 1e-6f));
}

TEST(MatrixFunctions, AxisRotations) {
    CMathHarness h;
    const int32_t axis = h.Vectors({{0, 0, 3, 0}});
    const S_MATRIX byAngle = One(h, &MatrixRotationAxisAngle, {axis}, {D(0.5f)});
    EXPECT_TRUE(MatrixNear(byAngle, One(h, &MatrixRotationZ, {}, {D(0.5f)}), 1e-5f));
    const S_MATRIX bySinCos =
        One(h, &MatrixRotationAxisSinCos, {axis}, {D(std::sin(0.5f)), D(std::cos(0.5f))});
    EXPECT_TRUE(MatrixNear(bySinCos, byAngle, 1e-5f));
    const int32_t q = h.Vectors({{0, 0, std::sin(0.25f), std::cos(0.25f)}});
    EXPECT_TRUE(MatrixNear(One(h, &MatrixRotationQuaternion, {q}), byAngle, 1e-5f));
    const int32_t direction = h.Vectors({{0, 0, 2, 0}}), up = h.Vectors({{0, 1, 0, 0}});
    EXPECT_TRUE(MatrixNear(One(h, &MatrixRotationDirUp, {direction, up}), qhgl::MatrixIdentity(), 1e-6f));
    const int32_t lie = h.Vectors({{0, 0, 1, 0}});
    EXPECT_TRUE(VectorNear(One(h, &MatrixRotationLieVector, {lie}).r[0], {-1, 2, 0, 0}, 0));
}

TEST(MatrixFunctions, Inverses) {
    CMathHarness h;
    S_MATRIX affine = qhgl::MatrixIdentity();
    affine.r[0] = {0, 2, 0, 0};
    affine.r[1] = {-2, 0, 0, 0};
    affine.r[2] = {0, 0, 2, 0};
    affine.r[3] = {1, 2, 3, 1};
    const int32_t a = h.Matrices({affine});
    const S_MATRIX general = One(h, &MatrixInverse, {a});
    EXPECT_TRUE(MatrixNear(qhgl::MatrixMultiply(affine, &general), qhgl::MatrixIdentity(), 1e-6f));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixInverseAffine, {a}), general, 1e-6f));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixInverseTransRotZYXScale, {a}), general, 1e-6f));
    S_MATRIX rotationOnly = general;
    rotationOnly.r[3] = {0, 0, 0, 1};
    EXPECT_TRUE(MatrixNear(One(h, &MatrixInverse3x3, {a}), rotationOnly, 1e-6f));
    // Singular 3x3: the two cofactor inverses leave the destination as it was.
    S_MATRIX singular = affine;
    singular.r[2] = {0, 0, 0, 0};
    const int32_t s = h.Matrices({singular});
    const S_MATRIX marker = Translation(7, 7, 7);
    EXPECT_TRUE(MatrixNear(One(h, &MatrixInverse3x3, {s}, {}, marker), marker, 0));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixInverseAffine, {s}, {}, marker), marker, 0));
    // Rigid inverses of a rotation with translation.
    S_MATRIX rigid = One(h, &MatrixRotationZ, {}, {D(0.7f)});
    rigid.r[3] = {4, 5, 6, 1};
    const int32_t r = h.Matrices({rigid});
    const S_MATRIX inverse = One(h, &MatrixInverseTransRotZYX, {r});
    // The polynomial sine leaves the rotation orthonormal to about 1e-5.
    EXPECT_TRUE(MatrixNear(qhgl::MatrixMultiply(rigid, &inverse), qhgl::MatrixIdentity(), 1e-4f));
    const S_MATRIX transposed = One(h, &MatrixInverseRotationZYX, {r});
    EXPECT_TRUE(VectorNear(transposed.r[3], {0, 0, 0, 1}, 0));
    EXPECT_EQ(transposed.r[0].y, rigid.r[1].x);
    EXPECT_EQ(transposed.r[0].w, 0.0f);
}

TEST(MatrixFunctions, RowsColumnsScaleAndTranslate) {
    CMathHarness h;
    const int32_t t = h.Matrices({Translation(4, 5, 6)});
    const int32_t o[4] = {h.Vectors({S_VECTOR4{}}), h.Vectors({S_VECTOR4{}}), h.Vectors({S_VECTOR4{}}),
                          h.Vectors({S_VECTOR4{}})};
    auto get = [&](int32_t mode) {
        return h.Call(&MatrixGetVectors, {I(1), I(o[0]), I(0), I(o[1]), I(0), I(o[2]), I(0), I(o[3]), I(0),
                                          I(t), I(0), I(mode)});
    };
    ASSERT_TRUE(get(0));
    EXPECT_TRUE(VectorNear(h.V(o[0])[0], {1, 0, 0, 0}, 0));
    EXPECT_TRUE(VectorNear(h.V(o[3])[0], {4, 5, 6, 1}, 0));
    ASSERT_TRUE(get(1));
    EXPECT_TRUE(VectorNear(h.V(o[0])[0], {1, 0, 0, 4}, 0));
    EXPECT_TRUE(VectorNear(h.V(o[3])[0], {0, 0, 0, 1}, 0));
    // Set by columns, read back by rows: the transpose.
    const S_MATRIX set = One(h, &MatrixSetVectors, {o[0], o[1], o[2], o[3]}, {I(1)});
    EXPECT_TRUE(MatrixNear(set, Translation(4, 5, 6), 0));
    const S_MATRIX transposed = One(h, &MatrixTranspose, {t});
    EXPECT_TRUE(VectorNear(transposed.r[0], {1, 0, 0, 4}, 0));

    const int32_t s = h.Vectors({{2, 3, 4, 9}});
    const S_MATRIX scaled = One(h, &MatrixScale, {t, s});
    EXPECT_TRUE(VectorNear(scaled.r[3], {8, 15, 24, 1}, 0));
    EXPECT_TRUE(VectorNear(scaled.r[1], {0, 3, 0, 0}, 0));
    const S_MATRIX moved = One(h, &MatrixTranslate, {t, s});
    EXPECT_TRUE(VectorNear(moved.r[3], {6, 8, 10, 1}, 0));
    EXPECT_TRUE(VectorNear(moved.r[0], {1, 0, 0, 0}, 0));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixTranslation, {s}), Translation(2, 3, 4), 0));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixScaling, {s}), Scaling(2, 3, 4), 0));
    const int32_t scale = h.Vectors({{0, 0, 0, -1}});
    const int32_t big = h.Matrices({One(h, &MatrixScaling, {s})});
    ASSERT_TRUE(h.Call(&MatrixExtractScale, {I(1), I(scale), I(0), I(big), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(scale)[0], {2, 3, 4, -1}, 0));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixCopy, {big}), Scaling(2, 3, 4), 0));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixIdentity, {}), qhgl::MatrixIdentity(), 0));
}

TEST(MatrixFunctions, FromVectorsWithStrides) {
    CMathHarness h;
    const int32_t x = h.Vectors({{1, 0, 0, 5}, {2, 0, 0, 5}});
    const int32_t y = h.Vectors({{0, 1, 0, 5}});
    const int32_t z = h.Vectors({{0, 0, 1, 5}, {0, 0, 2, 5}, {0, 0, 3, 5}});
    const int32_t t = h.Vectors({{7, 8, 9, 0}, {1, 1, 1, 0}});
    const int32_t d = h.Matrices({S_MATRIX{}, S_MATRIX{}});
    ASSERT_TRUE(h.Call(&MatrixFromVector3D, {I(2), I(d), I(0), I(x), I(0), I(y), I(0), I(z), I(0), I(t), I(0),
                                             I(1), I(0), I(2), I(1)}));
    const S_MATRIX second = h.M(d)[1];
    EXPECT_TRUE(VectorNear(second.r[0], {2, 0, 0, 0}, 0));
    EXPECT_TRUE(VectorNear(second.r[1], {0, 1, 0, 0}, 0));
    EXPECT_TRUE(VectorNear(second.r[2], {0, 0, 3, 0}, 0));
    EXPECT_TRUE(VectorNear(second.r[3], {1, 1, 1, 1}, 0));
    // Without the stride arguments every source steps by 1 and y runs out.
    EXPECT_FALSE(
        h.Call(&MatrixFromVector3D, {I(2), I(d), I(0), I(x), I(0), I(y), I(0), I(z), I(0), I(t), I(0)}));
}

TEST(MatrixFunctions, DeterminantsAndOrthogonality) {
    CMathHarness h;
    S_MATRIX skewed = qhgl::MatrixIdentity();
    skewed.r[0] = {1, 0.5f, 0, 0};
    const int32_t m = h.Matrices({Scaling(2, 3, 4), qhgl::MatrixIdentity(), skewed});
    ASSERT_TRUE(h.Call(&MatrixDeterminant, {I(3), I(m), I(0)}));
    ASSERT_EQ(h.Results().size(), 3u);
    EXPECT_EQ(h.Results()[0].AsDecimal(), 24.0f);
    EXPECT_EQ(h.Results()[1].AsDecimal(), 1.0f);
    ASSERT_TRUE(h.Call(&MatrixIsOrthogonal, {I(3), I(m), I(0)}));
    EXPECT_EQ(h.Results()[0].AsByte(), 0);
    EXPECT_EQ(h.Results()[1].AsByte(), 1);
    EXPECT_EQ(h.Results()[2].AsByte(), 0);
    // Three matrices need twelve vectors: a count of 4 fails.
    EXPECT_FALSE(h.Call(&MatrixDeterminant, {I(4), I(m), I(0)}));
    ASSERT_TRUE(h.Call(&RefMatrixIdentity, {I(2)}));
    const int32_t made = h.Results()[0].AsInteger();
    EXPECT_EQ(h.Count(made), 8u);
    EXPECT_TRUE(MatrixNear(h.M(made)[1], qhgl::MatrixIdentity(), 0));
}

TEST(MatrixFunctions, CompositeTransforms) {
    CMathHarness h;
    const int32_t s = h.Vectors({{2, 3, 4, 1}}), s1 = h.Vectors({{4, 5, 6, 1}});
    const int32_t q = h.Vectors({{0, 0, 0, 1}});
    const int32_t t = h.Vectors({{5, 6, 7, 0}}), t1 = h.Vectors({{7, 8, 9, 0}});
    const int32_t zero = h.Vectors({{0, 0, 0, 0}});
    S_MATRIX expected = Scaling(2, 3, 4);
    expected.r[3] = {5, 6, 7, 1};
    EXPECT_TRUE(MatrixNear(One(h, &MatrixTransQuaternionScale, {s, q, t}), expected, 0));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixTransRotZYXScale, {s, zero, t}), expected, 1e-6f));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixTransQuaternion, {q, t}), Translation(5, 6, 7), 0));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixTransRotZYX, {zero, t}), Translation(5, 6, 7), 1e-6f));
    S_MATRIX half = Scaling(3, 4, 5);
    half.r[3] = {6, 7, 8, 1};
    EXPECT_TRUE(
        MatrixNear(One(h, &MatrixTransQuaternionScaleLinear, {s, s1, q, q, t, t1}, {D(0.5f)}), half, 1e-6f));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixTransRotZYXScaleLinear, {s, s1, zero, zero, t, t1}, {D(0.5f)}), half,
                           1e-6f));
    EXPECT_TRUE(MatrixNear(One(h, &MatrixTransQuaternionLinear, {q, q, t, t1}, {D(0.5f)}),
                           Translation(6, 7, 8), 1e-6f));
    const int32_t direction = h.Vectors({{0, 0, 1, 0}}), up = h.Vectors({{0, 1, 0, 0}});
    EXPECT_TRUE(
        MatrixNear(One(h, &MatrixTransRotationDirUp, {direction, up, t}), Translation(5, 6, 7), 1e-6f));

    // Axis-angle with strides; a zero axis gives the identity rotation whatever the angle.
    const int32_t r = h.Vectors({{0, 0, 0, 1.5f}, {0, 0, 2, 1.5707964f}});
    const int32_t d = h.Matrices({S_MATRIX{}, S_MATRIX{}});
    ASSERT_TRUE(h.Call(&MatrixTransAxisAngleScale,
                       {I(2), I(d), I(0), I(s), I(0), I(r), I(0), I(t), I(0), I(0), I(1), I(0)}));
    EXPECT_TRUE(MatrixNear(h.M(d)[0], expected, 0));
    EXPECT_TRUE(VectorNear(h.M(d)[1].r[0], {0, 2, 0, 0}, 1e-4f)); // x axis turned to y, scaled by 2
    EXPECT_TRUE(VectorNear(h.M(d)[1].r[3], {5, 6, 7, 1}, 0));
}

TEST(MatrixFunctions, CameraAndViewport) {
    CMathHarness h;
    const S_MATRIX ortho = One(h, &MatrixOrthoRH, {}, {D(2), D(2), D(1), D(3), I(2), D(1)});
    EXPECT_TRUE(VectorNear(ortho.r[2], {0, 0, -0.5f, 0}, 0));
    EXPECT_EQ(ortho.r[3].z, -0.5f);
    EXPECT_EQ(ortho.r[0].x, 1.0f);
    EXPECT_EQ(ortho.r[3].w, 1.0f);
    const S_MATRIX ortho0 = One(h, &MatrixOrthoRH, {}, {D(2), D(2), D(1), D(3), I(0), D(1)});
    EXPECT_NEAR(ortho0.r[2].z, -2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(ortho0.r[3].z, -1.0f);
    const S_MATRIX perspective =
        One(h, &MatrixPerspectiveFovRH, {}, {D(1.5707964f), D(2), D(1), D(3), I(2), D(1)});
    EXPECT_NEAR(perspective.r[1].y, 1.0f, 1e-6f);
    EXPECT_NEAR(perspective.r[0].x, 0.5f, 1e-6f);
    EXPECT_EQ(perspective.r[2].w, -1.0f);
    EXPECT_EQ(perspective.r[2].z, -1.5f);
    EXPECT_EQ(perspective.r[3].z, -1.5f);
    EXPECT_EQ(perspective.r[3].w, 0.0f);
    const S_MATRIX screen = One(h, &MatrixScreen, {}, {D(1920), D(1080), D(960), D(540), D(0), D(1), I(0)});
    EXPECT_EQ(screen.r[0].x, 960.0f);
    EXPECT_EQ(screen.r[1].y, -540.0f);
    EXPECT_TRUE(VectorNear(screen.r[3], {960, 540, 0.5f, 1}, 0));
    const int32_t light = h.Vectors({{0, 1, 0, 0}}), plane = h.Vectors({{0, 1, 0, 0}});
    const S_MATRIX shadow = One(h, &MatrixShadow, {light, plane});
    EXPECT_TRUE(VectorNear(shadow.r[1], {0, 0, 0, 0}, 0));

    const int32_t eye = h.Vectors({{0, 0, 5, 1}}), target = h.Vectors({{0, 0, 0, 1}}),
                  up = h.Vectors({{0, 1, 0, 0}});
    const S_MATRIX view = One(h, &MatrixLookAtRH, {eye, target, up});
    EXPECT_TRUE(VectorNear(view.r[3], {0, 0, -5, 1}, 1e-6f));
    // Eye on the target: a script error instead of an undefined direction.
    EXPECT_FALSE(h.Call(&MatrixLookAtRH,
                        {I(1), I(h.Matrices({S_MATRIX{}})), I(0), I(eye), I(0), I(eye), I(0), I(up), I(0)}));
    EXPECT_EQ(h.Status(), 3u);
}

TEST(MatrixFunctions, DecompositionModes) {
    CMathHarness h;
    S_MATRIX m = Scaling(2, 3, 4);
    m.r[3] = {5, 6, 7, 1};
    S_MATRIX turned = One(h, &MatrixRotationZ, {}, {D(1.5707964f)});
    turned.r[3] = {1, 2, 3, 1};
    const int32_t source = h.Matrices({m, turned});
    const int32_t scale = h.Vectors({S_VECTOR4{}, S_VECTOR4{}});
    const int32_t rotation = h.Vectors({S_VECTOR4{}, S_VECTOR4{}});
    const int32_t translation = h.Vectors({S_VECTOR4{}, S_VECTOR4{}});
    auto run = [&](int32_t n, int32_t mode, bool withScale = true) {
        return h.Call(&MatrixToSRT, {I(n), I(withScale ? scale : 0), I(0), I(rotation), I(0), I(translation),
                                     I(0), I(source), I(0), I(mode)});
    };
    ASSERT_TRUE(run(2, 1));
    EXPECT_TRUE(VectorNear(h.V(scale)[0], {2, 3, 4, 1}, 0));
    EXPECT_TRUE(VectorNear(h.V(rotation)[0], {0, 0, 0, 1}, 1e-6f));
    EXPECT_TRUE(VectorNear(h.V(translation)[0], {5, 6, 7, 1}, 0));
    EXPECT_TRUE(VectorNear(h.V(rotation)[1], {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, 1e-6f));
    ASSERT_TRUE(run(2, 0));
    EXPECT_NEAR(h.V(rotation)[1].z, 90.0f, 1e-3f);
    EXPECT_EQ(h.V(rotation)[1].w, 0.0f);
    ASSERT_TRUE(run(2, 2));
    EXPECT_TRUE(VectorNear(h.V(rotation)[1], {0, 0, 1, 1.5707964f}, 1e-5f));
    // An unknown mode stops at the first matrix: nothing of it is written except the scale.
    const int32_t fresh = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    ASSERT_TRUE(h.Call(&MatrixToSRT, {I(2), I(0), I(0), I(fresh), I(0), I(0), I(0), I(source), I(0), I(5)}));
    EXPECT_TRUE(VectorNear(h.V(fresh)[0], {9, 9, 9, 9}, 0));
}

TEST(PlaneFunctions, ConstructionEvaluationNormalisation) {
    CMathHarness h;
    const int32_t point = h.Vectors({{0, 2, 0, 1}}), normal = h.Vectors({{0, 2, 0, 0}});
    const int32_t d = h.Vectors({S_VECTOR4{}});
    ASSERT_TRUE(h.Call(&PlaneCreateByPointAndNormal, {I(1), I(d), I(0), I(point), I(0), I(normal), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[0], {0, 2, 0, -4}, 0));
    ASSERT_TRUE(h.Call(&PlaneNormalize, {I(1), I(d), I(0), I(d), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[0], {0, 1, 0, -2}, 0));
    const int32_t p = h.Vectors({{5, 3, 9, 1}});
    ASSERT_TRUE(h.Call(&PlaneDot, {I(1), I(d), I(0), I(p), I(0)}));
    ASSERT_EQ(h.Results().size(), 1u);
    EXPECT_EQ(h.Results()[0].AsDecimal(), 1.0f);
    const int32_t p0 = h.Vectors({{0, 1, 0, 1}}), p1 = h.Vectors({{1, 1, 0, 1}}),
                  p2 = h.Vectors({{0, 1, 1, 1}});
    ASSERT_TRUE(h.Call(&PlaneCreateByPoints, {I(1), I(d), I(0), I(p0), I(0), I(p1), I(0), I(p2), I(0)}));
    // (p0 - p1) x (p0 - p2) = (-1, 0, 0) x (0, 0, -1) = (0, -1, 0).
    EXPECT_TRUE(VectorNear(h.V(d)[0], {0, -1, 0, 1}, 1e-6f));
    // Points on one line: a zero normal, not NaN.
    ASSERT_TRUE(h.Call(&PlaneCreateByPoints, {I(1), I(d), I(0), I(p0), I(0), I(p1), I(0), I(p0), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[0], {0, 0, 0, 0}, 0));
}

} // namespace
} // namespace wexo::math
