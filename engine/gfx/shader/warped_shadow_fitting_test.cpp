// Warped and cascaded shadow fitting: the warp decision, the warp opening limit, fitted projections that
// place the registered casters inside the clip box (warped and unwarped), the fallback without casters,
// the warp distance rules and the cascade selection constants.
#include "engine/gfx/shader/warped_shadow_fitting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/matrix.h"

namespace qhgl {
namespace {

S_MATRIX Box(f32 x, f32 y, f32 z, f32 half) {
    S_MATRIX box{};
    box[0] = {half, 0, 0, 0};
    box[1] = {0, half, 0, 0};
    box[2] = {0, 0, half, 0};
    box[3] = {x, y, z, 1};
    return box;
}

S_VECTOR4 Transform(const S_VECTOR4& p, const S_MATRIX& m) {
    S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + p.w * m[3][c];
    return out;
}

// The camera 5 above the ground looking down -z; the light falls at 45 degrees (or along the view).
S_SHADOW_VIEW View(bool alongView = false) {
    S_SHADOW_VIEW view{};
    view.camera.eye = {0, 5, 0, 1};
    view.camera.axis = {0, 5, -1, 1};
    view.camera.up = {0, 1, 0, 0};
    view.camera.view = MatrixIdentity();
    view.camera.nearDistance = 1;
    view.camera.farDistance = 50;
    view.camera.fieldOfView = 1.0471976f;
    view.camera.aspect = 1;
    view.lightKind = E_SHADOW_LIGHT_DIRECTIONAL;
    const f32 h = std::sqrt(0.5f);
    view.lightVector = alongView ? S_VECTOR4{0, 0, -1, 0} : S_VECTOR4{0, -h, -h, 0};
    view.focusBoxCount = 1;
    return view;
}

void ExpectInClipBox(const S_MATRIX& box, const S_MATRIX& m) {
    S_VECTOR4 corners[8];
    GetOrientedBoxCorners(corners, box);
    for (const S_VECTOR4& c : corners) {
        const S_VECTOR4 clip = Transform({c.x, c.y, c.z, 1}, m);
        ASSERT_GT(clip.w, 0.0f);
        EXPECT_LE(std::fabs(clip.x / clip.w), 1.001f) << c.x << " " << c.y << " " << c.z;
        EXPECT_LE(std::fabs(clip.y / clip.w), 1.001f) << c.x << " " << c.y << " " << c.z;
        EXPECT_GE(clip.z / clip.w, -0.001f);
        EXPECT_LE(clip.z / clip.w, 1.001f);
    }
}

TEST(WarpedShadowFit, TheWarpIsDecidedByTheAngleBetweenViewAndLight) {
    S_WARP_SETTINGS settings;
    DecideWarp(&settings, 1.0f);
    EXPECT_EQ(settings.warpOn, 0);
    DecideWarp(&settings, -0.995f);
    EXPECT_EQ(settings.warpOn, 0);
    EXPECT_EQ(settings.useSquareRoot, 0);
    DecideWarp(&settings, 0.5f);
    EXPECT_EQ(settings.warpOn, 1);
    EXPECT_EQ(settings.useSquareRoot, 1);
    EXPECT_FLOAT_EQ(settings.sinGamma, std::sqrt(0.75f));
    // The remap: (x, y, z, w) -> (-x, z - 0.5 w, w - y, w).
    const S_VECTOR4 r = Transform({1, 2, 3, 1}, WarpAxisRemap());
    EXPECT_EQ(r.x, -1.0f);
    EXPECT_EQ(r.y, 2.5f);
    EXPECT_EQ(r.z, -1.0f);
    EXPECT_EQ(r.w, 1.0f);
}

TEST(WarpedShadowFit, WarpedFitPlacesTheCasterInsideTheClipBox) {
    for (const u8 mode : {u8(0), u8(1), u8(2), u8(3)}) {
        S_SHADOW_VIEW view = View();
        S_WARP_SETTINGS settings;
        settings.mode = mode;
        std::vector<S_VECTOR4> points(256);
        S_WARPED_SHADOW_FIT fit;
        InitWarpedShadowFit(&fit, &view, &settings, points.data(), u32(points.size()));
        const S_VECTOR4 viewDirection{0, 0, -1, 0};
        const f32 d = -std::sqrt(0.5f) * -1; // view . light
        DecideWarp(&settings, d);
        ASSERT_EQ(settings.warpOn, 1);
        SetupWarpedShadowView(&fit, viewDirection, d);
        const S_MATRIX focus = Box(0, 0, -20, 5);
        ASSERT_TRUE(FitWarpedShadowBounds(&fit, &focus)) << int(mode);
        EXPECT_EQ(fit.focusFilled, 1);
        EXPECT_LE(fit.warpExtents.y, 0.0314263f);
        EXPECT_GE(fit.focus.min.x, -1.0f);
        EXPECT_LE(fit.focus.max.y, 0.5f);

        const S_MATRIX caster = Box(0, 1, -18, 1);
        f32 nearest = 0;
        ASSERT_TRUE(RegisterWarpedCasterWeighted(&fit, caster, &nearest)) << int(mode);
        EXPECT_EQ(fit.casterFilled, 1);
        EXPECT_GT(fit.casterPointCount, 0u);
        EXPECT_GT(fit.weightedSums[3], 0.0f);
        EXPECT_EQ(nearest, fit.caster.min.z);
        // A caster behind the camera and outside the focus region is not taken.
        EXPECT_FALSE(RegisterWarpedCaster(&fit, Box(0, 1, 40, 1), &nearest));

        S_MATRIX out;
        FitWarpedShadowProjection(&fit, &out);
        ExpectInClipBox(caster, out);
    }
}

TEST(WarpedShadowFit, WithoutCastersEveryProjectionFallsBackToTheCameraView) {
    for (const bool warp : {true, false}) {
        S_SHADOW_VIEW view = View(!warp);
        S_WARP_SETTINGS settings;
        S_WARPED_SHADOW_FIT fit;
        InitWarpedShadowFit(&fit, &view, &settings, nullptr, 0);
        const f32 d = warp ? std::sqrt(0.5f) : 1.0f;
        DecideWarp(&settings, d);
        if (warp)
            SetupWarpedShadowView(&fit, {0, 0, -1, 0}, d);
        else
            SetupUnwarpedShadowView(&fit, {0, 0, -1, 0});
        S_MATRIX out = MatrixIdentity();
        FitWarpedShadowProjection(&fit, &out);
        EXPECT_EQ(out[3].w, 100.0f);
        EXPECT_EQ(std::memcmp(&out[0], &view.camera.view[0], 3 * sizeof(S_VECTOR4)), 0);
    }
}

TEST(WarpedShadowFit, UnwarpedFitAroundTheCamera) {
    S_SHADOW_VIEW view = View(true);
    S_WARP_SETTINGS settings;
    S_WARPED_SHADOW_FIT fit;
    InitWarpedShadowFit(&fit, &view, &settings, nullptr, 0);
    DecideWarp(&settings, 1.0f);
    SetupUnwarpedShadowView(&fit, {0, 0, -1, 0});
    EXPECT_FALSE(FitUnwarpedShadowBounds(&fit, nullptr)) << "nothing to focus on";
    const S_MATRIX focus = Box(0, 0, -20, 5);
    ASSERT_TRUE(FitUnwarpedShadowBounds(&fit, &focus));
    const S_MATRIX caster = Box(1, 1, -18, 1);
    S_SHADOW_AABB box;
    ASSERT_TRUE(TestCasterAgainstUnwarpedFocus(&fit, &box, caster));
    EXPECT_FALSE(TestCasterAgainstUnwarpedFocus(&fit, &box, Box(40, 1, -18, 1)));
    ASSERT_TRUE(TestCasterAgainstUnwarpedFocus(&fit, &box, caster));
    fit.caster = box;
    fit.casterFilled = 1;
    S_MATRIX out;
    FitUnwarpedShadowProjection(&fit, &out, nullptr);
    ExpectInClipBox(caster, out);
    EXPECT_EQ(fit.nearestCasterDepth, FLT_MAX);

    // Stabilised: the whole camera frustum is the focus.
    settings.stabilise = 1;
    SetupUnwarpedShadowView(&fit, {0, 0, -1, 0});
    ASSERT_TRUE(FitUnwarpedShadowBounds(&fit, nullptr));
    EXPECT_LT(fit.focus.min.x, -20.0f);
}

TEST(WarpedShadowFit, WarpDistanceIsKeptWhenNotComputedAndBoundedByTheMinimum) {
    const auto placedZ = [](f32 minimum) {
        S_SHADOW_VIEW view = View();
        S_WARP_SETTINGS settings;
        settings.computeWarpDistance = 0;
        S_WARPED_SHADOW_FIT fit;
        InitWarpedShadowFit(&fit, &view, &settings, nullptr, 0);
        const f32 d = std::sqrt(0.5f);
        DecideWarp(&settings, d);
        SetupWarpedShadowView(&fit, {0, 0, -1, 0}, d);
        fit.warpDistance = 7;
        fit.minimumWarpDistance = minimum;
        const f32 before = fit.lightView[3].z;
        S_VECTOR4 offset{0, 0, 0, 0};
        PlaceWarp(&fit, &offset, {0.5f, 0.5f, 1, 50}, false);
        EXPECT_EQ(fit.warpDistance, 7.0f);
        EXPECT_FLOAT_EQ(offset.z, fit.lightView[3].z - before);
        return offset.z;
    };
    EXPECT_NEAR(placedZ(3) - placedZ(0), 0.0f, 1e-4f) << "below the warp distance the minimum does nothing";
    EXPECT_NEAR(placedZ(20) - placedZ(10), 10.0f, 1e-3f);
}

TEST(CascadeShadowFit, BoundsPerCascadeAndSelectionConstants) {
    S_SHADOW_VIEW view = View();
    std::vector<S_VECTOR4> points(4 * 64);
    S_CASCADE_SHADOW_FIT fit;
    InitCascadeShadowFit(&fit, &view, points.data(), 64);
    EXPECT_EQ(fit.cascadeCount, 2);
    const f32 splits[4] = {10, 30, 60, 100};
    std::copy(std::begin(splits), std::end(splits), fit.splitDistances);
    const S_MATRIX focus = Box(0, 0, -25, 20);
    FitCascadeBounds(&fit, &focus);
    EXPECT_EQ(fit.settings.warpOn, 1);
    EXPECT_EQ(fit.filledMask, 3u);
    EXPECT_EQ(view.camera.nearDistance, 1.0f) << "the camera's range is restored";
    EXPECT_EQ(view.camera.farDistance, 50.0f);
    f32 nearest;
    EXPECT_TRUE(RegisterWarpedCaster(&fit.cascades[0], Box(0, 1, -6, 1), &nearest));

    S_MATRIX matrices[kMaxShadowCascades];
    for (S_MATRIX& m : matrices)
        m = MatrixIdentity();
    f32 selection[8];
    FitCascadeProjections(&fit, matrices, selection);
    EXPECT_EQ(selection[4], 20.0f);
    EXPECT_EQ(selection[5], 50.0f);
    EXPECT_EQ(selection[6], 90.0f);
    EXPECT_EQ(selection[7], 0.0f);
    EXPECT_EQ(matrices[2][0].x, 1.0f) << "only the cascades in use are written";
    // In cascade 0's texture space the constants give the camera view depth minus the first split.
    S_MATRIX t0 = matrices[0];
    for (S_VECTOR4& row : t0.r) {
        row.x = row.x * 0.5f + row.w * 0.5f;
        row.y = row.y * -0.5f + row.w * 0.5f;
    }
    for (const S_VECTOR4 p : {S_VECTOR4{0, 1, -6, 1}, S_VECTOR4{2, 0, -9, 1}}) {
        const S_VECTOR4 t = Transform(p, t0);
        const f32 viewDepth = Transform(p, view.camera.view).z;
        EXPECT_NEAR(t.x * selection[0] + t.y * selection[1] + t.z * selection[2] + t.w * selection[3],
                    viewDepth - 10, 1e-2f);
    }

    // A cascade that does not reach beyond the previous split stays empty when warped.
    fit.splitDistances[1] = 5;
    fit.filledMask = 0;
    FitCascadeBounds(&fit, &focus);
    EXPECT_EQ(fit.filledMask, 1u);
}

} // namespace
} // namespace qhgl
