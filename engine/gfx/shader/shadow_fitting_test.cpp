// Single shadow map fitting: directional bounds and projections against hand-computed light-space boxes,
// stabilised snapping, point and spot regions against their range and cone, and projections that place
// the focus region inside the clip box.
#include "engine/gfx/shader/shadow_fitting.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The camera at the origin looking down -z: 90 degrees, aspect 1, near 1, far 100.
S_SHADOW_VIEW View(s32 kind) {
    S_SHADOW_VIEW view{};
    view.camera.eye = {0, 0, 0, 1};
    view.camera.axis = {0, 0, -1, 1};
    view.camera.up = {0, 1, 0, 0};
    view.camera.view = MatrixIdentity();
    view.camera.nearDistance = 1;
    view.camera.farDistance = 100;
    view.camera.fieldOfView = 1.5707964f;
    view.camera.aspect = 1;
    view.lightKind = kind;
    return view;
}

S_VECTOR4 Transform(const S_VECTOR4& p, const S_MATRIX& m) {
    S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + p.w * m[3][c];
    return out;
}

void ExpectVector(const S_VECTOR4& v, f32 x, f32 y, f32 z, f32 w, f32 tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
    EXPECT_NEAR(v.w, w, tolerance);
}

TEST(DirectionalShadowFit, FocusBoxInLightSpaceAndTheCentredOrthographicProjection) {
    S_SHADOW_VIEW view = View(E_SHADOW_LIGHT_DIRECTIONAL);
    view.lightVector = {0, -1, 0, 0}; // straight down: the up hint turns to +z
    view.focusBoxCount = 1;
    const S_MATRIX box = Box(0, 0, -10, 1);
    S_DIRECTIONAL_SHADOW_FIT fit;
    InitShadowFit(&fit);
    S_MATRIX lightView, viewProjection = MatrixIdentity();
    ASSERT_TRUE(FitDirectionalShadowBounds(&fit, &lightView, view, &box));
    EXPECT_EQ(fit.focusFilled, 1);
    // Light space: x = world x, y = world z, z = -world y.
    ExpectVector(fit.focus.min, -1, -11, -1, 1);
    ExpectVector(fit.focus.max, 1, -9, 1, 1);

    S_SHADOW_DEPTH_PARAMS depth{};
    FitDirectionalShadowProjection(&fit, &viewProjection, &lightView, &depth, &view);
    ExpectVector(lightView[3], 0, 10, 0, 1); // centred on the focus box
    ExpectVector(Transform({1, 1, -11, 1}, viewProjection), -1, -1, 0, 1);
    ExpectVector(Transform({-1, -1, -9, 1}, viewProjection), 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(fit.depthRange, 2);
    ExpectVector(depth.a, 0, 0, -2, 1);
    ExpectVector(depth.b, 0, 0, 0, 1);
    // A . v / B . v is minus the light-view depth: depth-buffer value 0.75 lies at light z = 0.5.
    const S_VECTOR4 v{0.3f, 0.2f, 0.75f, 1};
    EXPECT_FLOAT_EQ((depth.a.z * v.z + depth.a.w) / (depth.b.w), -0.5f);

    // Casters narrow x and y, set the near plane and cap the far plane.
    ResetShadowFit(&fit);
    ASSERT_TRUE(FitDirectionalShadowBounds(&fit, &lightView, view, &box));
    fit.caster = {{-0.5f, -12, -3, 1}, {0.5f, -10.5f, 0.5f, 1}};
    fit.casterFilled = 1;
    FitDirectionalShadowProjection(&fit, &viewProjection, &lightView, &depth, &view);
    EXPECT_FLOAT_EQ(fit.depthRange, 3.5f);
    ExpectVector(lightView[3], 0, 10.75f, 0, 1);
    ExpectVector(Transform({0.5f, 3, -10.5f, 1}, viewProjection), -1, 1, 0, 1);
}

TEST(DirectionalShadowFit, WithoutFocusOrCastersTheFallbackMatrices) {
    S_SHADOW_VIEW view = View(E_SHADOW_LIGHT_DIRECTIONAL);
    view.lightVector = {0, -1, 0, 0};
    S_DIRECTIONAL_SHADOW_FIT fit;
    InitShadowFit(&fit);
    S_MATRIX lightView = MatrixIdentity(), viewProjection = MatrixIdentity();
    EXPECT_FALSE(FitDirectionalShadowBounds(&fit, &lightView, view, nullptr));
    EXPECT_EQ(fit.focus.min.x, kShadowInfinity);
    S_SHADOW_DEPTH_PARAMS depth{};
    FitDirectionalShadowProjection(&fit, &viewProjection, &lightView, &depth, &view);
    EXPECT_EQ(viewProjection[3].w, 200.0f) << "the camera view with twice the far distance";
    EXPECT_EQ(viewProjection[0].x, 1.0f);
    FitDirectionalShadowProjection(&fit, &viewProjection, &lightView, &depth, nullptr);
    EXPECT_EQ(viewProjection[0].x, 0.0f);
    EXPECT_EQ(viewProjection[3].w, 1.0f);

    // A focus box wholly behind the camera reaches nothing; the empty box collapses to one point.
    const S_MATRIX behind = Box(0, 0, 20, 1);
    view.focusBoxCount = 1;
    EXPECT_FALSE(FitDirectionalShadowBounds(&fit, &lightView, view, &behind));
    EXPECT_EQ(fit.focus.max.x, kShadowInfinity);
}

TEST(DirectionalShadowFit, StabilisedFittingSnapsTheTranslationToWholeTexels) {
    S_SHADOW_VIEW view = View(E_SHADOW_LIGHT_DIRECTIONAL);
    view.lightVector = {0.3f, -1, 0.2f, 0};
    view.camera.eye = {3.3f, 1.7f, 0.9f, 1};
    view.camera.axis = {3.3f, 1.7f, -0.1f, 1};
    view.focusBoxCount = 1;
    const S_MATRIX box = Box(3, 1, -12, 2);
    S_DIRECTIONAL_SHADOW_FIT fit;
    InitShadowFit(&fit);
    fit.stabilise = 1;
    fit.mapWidth = fit.mapHeight = 512;
    S_MATRIX lightView, viewProjection{};
    ASSERT_TRUE(FitDirectionalShadowBounds(&fit, &lightView, view, &box));
    fit.caster = fit.focus;
    fit.caster.min.z -= 5;
    fit.casterFilled = 1;
    S_SHADOW_DEPTH_PARAMS depth{};
    FitDirectionalShadowProjection(&fit, &viewProjection, &lightView, &depth, &view);
    // The projection alone (light view removed) gives the size back: [0][0] = -2 / width.
    S_MATRIX projection;
    const S_MATRIX toLight = MatrixInverse(lightView);
    MatrixMultiply(&projection, &toLight, &viewProjection);
    const double width = -2.0 / projection[0].x, height = 2.0 / projection[1].y;
    ASSERT_GT(width, 0);
    const double texelsX = lightView[3].x / (width / 512), texelsY = lightView[3].y / (height / 512);
    EXPECT_NEAR(texelsX, std::round(texelsX), 1e-2);
    EXPECT_NEAR(texelsY, std::round(texelsY), 1e-2);
    // The stabilised size is the frustum's largest length halved until it is at most twice the region.
    EXPECT_LE(width, 2 * (fit.focus.max.x - fit.focus.min.x) + 1e-3);
}

TEST(PointShadowFit, RegionInsideRangeAndProjectionIntoTheClipBox) {
    S_SHADOW_VIEW view = View(E_SHADOW_LIGHT_POINT);
    view.lightVector = {0, 5, -10, 1};
    view.pointRangeSquared = 100 * 100;
    view.focusBoxCount = 1;
    const S_MATRIX box = Box(1, 0, -10, 1);
    S_POINT_SHADOW_FIT fit;
    InitShadowFit(&fit);
    EXPECT_EQ(fit.minimumNear, 1e-05f);
    S_MATRIX lightView;
    ASSERT_TRUE(FitPointShadowBounds(&fit, &lightView, view, &box));
    EXPECT_GE(fit.focus.z, fit.minimumNear);
    EXPECT_LT(fit.focus.z, fit.focus.w);
    EXPECT_LT(fit.focus.w, 8.0f) << "the box lies within 8 of the light";
    fit.caster = fit.focus;
    fit.casterFilled = 1;
    S_MATRIX viewProjection;
    S_SHADOW_DEPTH_PARAMS depth;
    FitPointShadowProjection(&fit, &viewProjection, lightView, &depth);
    EXPECT_FLOAT_EQ(fit.depthRange, fit.focus.w - fit.focus.z);
    S_VECTOR4 corners[8];
    GetOrientedBoxCorners(corners, box);
    for (const S_VECTOR4& corner : corners) {
        const S_VECTOR4 clip = Transform({corner.x, corner.y, corner.z, 1}, viewProjection);
        EXPECT_LE(std::fabs(clip.x), clip.w * 1.0001f);
        EXPECT_LE(std::fabs(clip.y), clip.w * 1.0001f);
        EXPECT_GE(clip.z, -1e-4f * clip.w);
        EXPECT_LE(clip.z, clip.w * 1.0001f);
        // The depth rows give the light-view depth back.
        const f32 d = clip.z / clip.w;
        const f32 lightDepth = Transform({corner.x, corner.y, corner.z, 1}, lightView).z;
        EXPECT_NEAR(-depth.a.w / (depth.b.z * d + depth.b.w), lightDepth, 1e-3f);
    }

    // Beyond its range the light has no focus region.
    view.pointRangeSquared = 1;
    InitShadowFit(&fit);
    EXPECT_FALSE(FitPointShadowBounds(&fit, &lightView, view, &box));
    fit.casterFilled = 0;
    FitPointShadowProjection(&fit, &viewProjection, lightView, &depth);
    EXPECT_EQ(viewProjection[3].w, 1.0f);
    EXPECT_EQ(viewProjection[2].z, 0.0f);
}

TEST(SpotShadowFit, ABoxInsideTheConeIsFocusedAndOneOutsideContributesNothing) {
    S_SHADOW_VIEW view = View(E_SHADOW_LIGHT_SPOT);
    view.lightVector = {0, 0, 0, 1};
    view.spotDirection = {0, 0, -1, 0};
    view.spotRangeSquared = 50 * 50;
    view.spotConeAngle = 1.0471976f; // 60 degrees
    view.focusBoxCount = 1;
    S_SPOT_SHADOW_FIT fit;
    InitShadowFit(&fit);
    S_MATRIX lightView;
    const S_MATRIX inside = Box(0, 0, -10, 1);
    ASSERT_TRUE(FitSpotShadowBounds(&fit, &lightView, view, &inside));
    ExpectVector(fit.focus, 1.0f / 9, 1.0f / 9, 9, 11);
    EXPECT_NEAR(fit.coneTangent, 0.225f, 1e-5f) << "tan(2 atan(1/9))";

    InitShadowFit(&fit);
    const S_MATRIX outside = Box(20, 0, -10, 1);
    EXPECT_FALSE(FitSpotShadowBounds(&fit, &lightView, view, &outside));
    EXPECT_EQ(fit.focusFilled, 0);

    // The spot projection starts at the casters' near distance.
    InitShadowFit(&fit);
    ASSERT_TRUE(FitSpotShadowBounds(&fit, &lightView, view, &inside));
    fit.caster = {0.2f, 0.05f, 8, 10.5f};
    fit.casterFilled = 1;
    S_MATRIX viewProjection;
    S_SHADOW_DEPTH_PARAMS depth;
    FitSpotShadowProjection(&fit, &viewProjection, lightView, &depth);
    EXPECT_FLOAT_EQ(fit.depthRange, 2.5f);
    ExpectVector(depth.b, 0, 0, (8 - 10.5f) / (8 * 10.5f), 1.0f / 8);
}

} // namespace
} // namespace qhgl
