// Shadow projection helpers: frames, projections, accumulators and box conversions.
#include "engine/gfx/shader/shadow_projection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/matrix.h"

namespace qhgl {
namespace {

S_VECTOR4 P(f32 x, f32 y, f32 z, f32 w = 1) {
    S_VECTOR4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}
S_VECTOR4 Apply(const S_VECTOR4& p, const S_MATRIX& m) {
    S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + p.w * m[3][c];
    return out;
}

TEST(ShadowProjection, UpHintAndLookFrames) {
    struct S_CASE {
        S_VECTOR4 direction;
        f32 expectedZ;
    };
    const S_CASE cases[] = {{P(0, 1, 0, 0), 1},
                            {P(0, -1, 0, 0), 1},
                            {P(1, 0, 0, 0), 0},
                            {P(0, 0.9988f, 0, 0), 0},
                            {P(0, 1.001f, 0, 0), 1}};
    for (const S_CASE& c : cases)
        EXPECT_EQ(ShadowUpHint(c.direction).z, c.expectedZ) << c.direction.y;

    const f32 s = std::sqrt(0.5f);
    const S_VECTOR4 direction = P(s, 0, s, 0), position = P(1, 2, 3, 1);
    S_MATRIX frame, view, lookView;
    BuildLookFrameAndView(&frame, &view, direction, ShadowUpHint(direction), position);
    BuildLookViewMatrix(&lookView, direction, ShadowUpHint(direction), position);
    EXPECT_NEAR(frame[0].x, s, 1e-6f); // right = up x direction
    EXPECT_NEAR(frame[0].z, -s, 1e-6f);
    EXPECT_NEAR(frame[1].y, 1, 1e-6f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(view[i][j], lookView[i][j], 1e-5f) << i << j;
    const S_VECTOR4 origin = Apply(position, view);
    EXPECT_NEAR(origin.x, 0, 1e-5f);
    EXPECT_NEAR(origin.z, 0, 1e-5f);
    const S_VECTOR4 ahead = Apply(P(1 + 2 * s, 2, 3 + 2 * s), view);
    EXPECT_NEAR(ahead.z, 2, 1e-5f);
}

TEST(ShadowProjection, OrthographicAndPerspectiveProjections) {
    S_MATRIX proj = MatrixIdentity();
    BuildShadowOrthoProjection(&proj, 0, 2, 0, 1);
    EXPECT_EQ(proj[0].x, 1.0f) << "a zero half size leaves the matrix as it was";
    BuildShadowOrthoProjection(&proj, 2, 4, 5, 5);
    EXPECT_EQ(proj[0].x, -0.5f);
    EXPECT_EQ(proj[1].y, 0.25f);
    EXPECT_FLOAT_EQ(proj[2].z, 100.0f); // near = far: depth 0.01
    EXPECT_FLOAT_EQ(proj[3].z, -500.0f);
    EXPECT_EQ(proj[3].w, 1.0f);
    EXPECT_EQ(proj[0].w, 0.0f);

    BuildShadowPerspectiveProjection(&proj, P(1, 0.5f, 1, 100), 1);
    EXPECT_FLOAT_EQ(proj[0].x, -1.0f);
    EXPECT_FLOAT_EQ(proj[1].y, 2.0f);
    EXPECT_FLOAT_EQ(proj[2].z, 100.0f / 99.0f);
    EXPECT_EQ(proj[2].w, 1.0f);
    EXPECT_FLOAT_EQ(proj[3].z, 100.0f / -99.0f);
    EXPECT_EQ(proj[3].w, 0.0f);
    // At the near plane the depth is 0, at the far plane 1.
    const S_VECTOR4 nearPoint = Apply(P(0, 0, 1), proj), farPoint = Apply(P(0, 0, 100), proj);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-6f);
}

TEST(ShadowProjection, Accumulators) {
    S_MATRIX shift = MatrixIdentity();
    shift[3] = P(10, 0, 0, 1);
    const S_VECTOR4 points[] = {P(1, -2, 3, 7), P(-1, 4, 0, 7)};
    S_SHADOW_AABB box = EmptyShadowAabb();
    ExpandAabbByPoints(&box, points, 2, shift);
    EXPECT_EQ(box.min.x, 9.0f);
    EXPECT_EQ(box.max.y, 4.0f);
    EXPECT_EQ(box.max.w, 1.0f);
    S_MATRIX half = MatrixIdentity();
    half[3].w = 2;
    const S_VECTOR4 projected[] = {P(4, 2, 6, 1)}; // w' = 2 after the matrix
    box = EmptyShadowAabb();
    ExpandAabbByProjectedPoints(&box, projected, 1, half);
    EXPECT_EQ(box.min.x, 2.0f);
    EXPECT_EQ(box.max.z, 3.0f);

    S_VECTOR4 extents = EmptyPerspectiveExtents();
    const S_VECTOR4 view[] = {P(3, 1, 0), P(2, -3, 2), P(1, 1, 4)};
    AccumulatePerspectiveExtents(&extents, view, 1);
    EXPECT_EQ(extents.x, 0.0f) << "a point at z = 0 leaves the tangents";
    EXPECT_EQ(extents.z, 0.0f);
    AccumulatePerspectiveExtents(&extents, view + 1, 2);
    EXPECT_EQ(extents.x, 1.0f);
    EXPECT_EQ(extents.y, 1.5f);
    EXPECT_EQ(extents.w, 4.0f);
    S_VECTOR4 moved = EmptyPerspectiveExtents();
    S_MATRIX forward = MatrixIdentity();
    forward[3] = P(0, 0, 2, 1);
    AccumulatePerspectiveExtentsTransformed(&moved, view, 1, forward);
    EXPECT_EQ(moved.x, 1.5f);

    S_VECTOR4 sphere = P(0, 0, 0, 0);
    const S_VECTOR4 far[] = {P(2, 0, 0), P(1.5f, 0, 0)};
    GrowBoundingSphere(&sphere, far, 2);
    EXPECT_EQ(sphere.x, 1.0f);
    EXPECT_EQ(sphere.w, 1.0f);

    S_VECTOR4 offset;
    const S_VECTOR4 weighted[] = {P(1, 0, 1), P(3, 2, 1)};
    ComputeWeightedCentreOffset(&offset, weighted, 2);
    EXPECT_EQ(offset.x, -2.0f);
    EXPECT_EQ(offset.y, -1.0f);
}

TEST(ShadowProjection, BoxConversionsAndTheFittedOrthographicProjection) {
    const f32 s = std::sqrt(0.5f);
    S_MATRIX frame = MatrixIdentity();
    frame[0] = P(s, s, 0, 0);
    frame[1] = P(-s, s, 0, 0);
    frame[3] = P(5, 0, 0, 1);
    S_MATRIX oriented;
    BuildOrientedBoxFromLocalAabb(&oriented, P(-1, -1, -2), P(1, 3, 2), frame);
    EXPECT_NEAR(oriented[1].x, -2 * s, 1e-6f);
    EXPECT_NEAR(oriented[3].x, 5 - s, 1e-6f); // local centre (0, 1, 0)
    EXPECT_NEAR(oriented[3].y, s, 1e-6f);
    S_SHADOW_AABB box;
    GetOrientedBoxAabb(&box, oriented);
    EXPECT_NEAR(box.max.x - box.min.x, 2 * (s + 2 * s), 1e-5f);
    EXPECT_NEAR(box.max.z, 2, 1e-6f);
    S_SHADOW_AABB inSpace;
    const S_MATRIX identity = MatrixIdentity();
    GetOrientedBoxAabbInSpace(&inSpace, oriented, identity, identity);
    EXPECT_NEAR(inSpace.min.x, box.min.x, 1e-6f);
    EXPECT_NEAR(inSpace.max.y, box.max.y, 1e-6f);

    S_SHADOW_AABB fit{P(-2, 0, 1), P(2, 4, 5)};
    S_MATRIX out = MatrixIdentity();
    FitOrthoProjectionToAabb(&out, fit, identity);
    const S_VECTOR4 centre = Apply(P(0, 2, 1), out), corner = Apply(P(2, 4, 5), out);
    EXPECT_NEAR(centre.x, 0, 1e-6f);
    EXPECT_NEAR(centre.y, 0, 1e-6f);
    EXPECT_NEAR(centre.z, 0, 1e-6f);
    EXPECT_NEAR(corner.x, -1, 1e-6f);
    EXPECT_NEAR(corner.y, 1, 1e-6f);
    EXPECT_NEAR(corner.z, 1, 1e-6f);
    S_MATRIX untouched = MatrixIdentity();
    FitOrthoProjectionToAabb(&untouched, S_SHADOW_AABB{P(0, 0, 2), P(1, 1, 2)}, identity);
    EXPECT_EQ(untouched[2].z, 1.0f) << "a box without depth leaves the matrix";
}

} // namespace
} // namespace qhgl
