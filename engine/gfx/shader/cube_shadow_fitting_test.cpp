// Cube shadow face fitting: candidate faces from the focus box, which faces take a caster and at which
// near distance, and the face projections and distance scale.
#include "engine/gfx/shader/cube_shadow_fitting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/core/math/matrix.h"

namespace qhgl {
namespace {

S_MATRIX Box(const S_VECTOR4& mn, const S_VECTOR4& mx) {
    S_MATRIX box{};
    box[0] = {(mx.x - mn.x) / 2, 0, 0, 0};
    box[1] = {0, (mx.y - mn.y) / 2, 0, 0};
    box[2] = {0, 0, (mx.z - mn.z) / 2, 0};
    box[3] = {(mx.x + mn.x) / 2, (mx.y + mn.y) / 2, (mx.z + mn.z) / 2, 1};
    return box;
}

S_CUBE_SHADOW_FIT Fit(const S_VECTOR4& focusMin, const S_VECTOR4& focusMax, const S_VECTOR4& light,
                      f32 range) {
    S_CUBE_SHADOW_FIT fit;
    ResetCubeShadowFit(&fit, 0.01f);
    fit.lightPosition = light;
    fit.focus = {focusMin, focusMax};
    SetupCubeFaces(&fit, range);
    return fit;
}

TEST(CubeShadowFit, CandidateFacesAndReachFollowTheFocusBoxAroundTheLight) {
    struct S_CASE {
        S_VECTOR4 min, max;
        u32 faces;
        f32 reach;
    };
    const S_CASE cases[] = {
        {{12, 10, 10, 1}, {14, 10, 10, 1}, 1, 4},     // wholly on the +x side, flat in y and z
        {{8, 10, 10, 1}, {9, 10, 10, 1}, 2, 2},       // on the -x side
        {{7, 8, 9, 1}, {13, 12, 11, 1}, 63, 3},       // around the light
        {{10, 10, -100, 1}, {10, 10, 10, 1}, 16, 50}, // reaching past the range: clamped
    };
    for (const S_CASE& c : cases) {
        const S_CUBE_SHADOW_FIT fit = Fit(c.min, c.max, {10, 10, 10, 1}, 50);
        EXPECT_EQ(fit.candidateFaces, c.faces) << c.min.x;
        EXPECT_FLOAT_EQ(fit.farReach, c.reach) << c.min.x;
    }
}

TEST(CubeShadowFit, CastersGoToTheFacesWhosePyramidsTheyReach) {
    S_CUBE_SHADOW_FIT fit = Fit({-5, -5, -5, 1}, {5, 5, 5, 1}, {0, 0, 0, 1}, 10);
    f32 nearOut[kCubeFaceCount] = {};
    EXPECT_EQ(RegisterCubeCaster(&fit, Box({1, -0.5f, -0.5f, 1}, {3, 0.5f, 0.5f, 1}), nearOut), 1u);
    EXPECT_FLOAT_EQ(nearOut[0], 1);
    EXPECT_FLOAT_EQ(fit.faceDepths[0][1], 3);

    // Off the look axis the near distance is at least the distance to the face's side.
    nearOut[0] = 0;
    const u32 offAxis = RegisterCubeCaster(&fit, Box({2, 2.5f, -0.1f, 1}, {3, 2.8f, 0.1f, 1}), nearOut);
    EXPECT_TRUE(offAxis & 1u);
    EXPECT_FLOAT_EQ(nearOut[0], 2.5f);
    EXPECT_FLOAT_EQ(fit.faceDepths[0][0], 1) << "the face keeps its nearest caster";

    // A caster straddling the light's x plane is taken by both x faces, from the minimum near distance.
    const u32 straddling = RegisterCubeCaster(&fit, Box({-1, -0.2f, -0.2f, 1}, {2, 0.2f, 0.2f, 1}), nearOut);
    EXPECT_EQ(straddling & 3u, 3u);
    EXPECT_FLOAT_EQ(nearOut[1], 0.01f);
    EXPECT_EQ(fit.activeFaces & 3u, 3u);
    EXPECT_EQ(CubeFaceTouchMask(fit, {{1, -0.5f, -0.5f, 1}, {3, 0.5f, 0.5f, 1}}), 1u);

    // A box beyond the focus region on a candidate side is separated.
    S_CUBE_SHADOW_FIT positive = Fit({1, -1, -1, 1}, {4, 1, 1, 1}, {0, 0, 0, 1}, 10);
    EXPECT_EQ(RegisterCubeCaster(&positive, Box({5, -0.5f, -0.5f, 1}, {6, 0.5f, 0.5f, 1}), nearOut), 0u);
}

TEST(CubeShadowFit, FaceProjectionAndDistanceScale) {
    S_CUBE_SHADOW_FIT fit = Fit({-5, -5, -5, 1}, {5, 5, 5, 1}, {0, 0, 0, 1}, 10);
    f32 nearOut[kCubeFaceCount];
    RegisterCubeCaster(&fit, Box({1, -0.5f, -0.5f, 1}, {3, 0.5f, 0.5f, 1}), nearOut);
    S_MATRIX faces[kCubeFaceCount];
    for (S_MATRIX& m : faces)
        m = MatrixIdentity();
    S_MATRIX distance;
    f32 params[5];
    FitCubeShadowFaces(&fit, faces, &distance, params);
    const auto depth = [&](f32 x) {
        const S_MATRIX& m = faces[0];
        return (x * m[0].z + m[3].z) / (x * m[0].w + m[3].w);
    };
    EXPECT_NEAR(depth(1), 0, 1e-6f);
    EXPECT_NEAR(depth(2), 0.75f, 1e-6f);
    EXPECT_NEAR(depth(3), 1, 1e-6f);
    EXPECT_EQ(faces[1][0].x, 1.0f) << "inactive faces are left alone";
    const f32 e = 1.0f / (std::sqrt(3.0f) * 3 - 1);
    EXPECT_FLOAT_EQ(params[3], e);
    EXPECT_FLOAT_EQ(params[4], -e);
    EXPECT_FLOAT_EQ(distance[0].x, e);
    EXPECT_FLOAT_EQ(distance[3].w, -e);

    // Without an active face the scale comes out as a tiny negative number.
    S_CUBE_SHADOW_FIT empty = Fit({-5, -5, -5, 1}, {5, 5, 5, 1}, {0, 0, 0, 1}, 10);
    FitCubeShadowFaces(&empty, faces, &distance, params);
    EXPECT_LT(params[3], 0.0f);
    EXPECT_GT(params[3], -1e-30f);
}

} // namespace
} // namespace qhgl
