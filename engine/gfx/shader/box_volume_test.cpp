// Box volumes: builders, masks, classification tests and intersection point sets.
#include "engine/gfx/shader/box_volume.h"

#include <gtest/gtest.h>

#include <cmath>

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

S_BOX_VOLUME Aabb(const S_VECTOR4& min, const S_VECTOR4& max, u32 planeMask = 63) {
    S_BOX_VOLUME v;
    BuildBoxVolumeFromAabb(&v, min, max);
    SetBoxVolumePlaneMask(&v, planeMask);
    return v;
}

bool Contains(const S_BOX_VOLUME_POINTS& points, const S_VECTOR4& p) {
    for (u32 i = 0; i < points.count; ++i) {
        const S_VECTOR4& q = points.points[i];
        if (std::fabs(q.x - p.x) < 1e-5f && std::fabs(q.y - p.y) < 1e-5f && std::fabs(q.z - p.z) < 1e-5f &&
            std::fabs(q.w - p.w) < 1e-5f)
            return true;
    }
    return false;
}

f32 Distance(const S_VECTOR4& plane, const S_VECTOR4& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w * p.w;
}

TEST(BoxVolume, IdenticalVolumesGiveTheirCornersAlternatingAndNoEdgePoints) {
    const S_BOX_VOLUME a = Aabb(P(0, 0, 0), P(1, 2, 3));
    S_BOX_VOLUME_POINTS points;
    IntersectBoxVolumes(&points, a, a);
    ASSERT_EQ(points.count, 16u);
    for (u32 n = 0; n < 8; ++n) {
        EXPECT_EQ(points.points[2 * n].z, a.corners[n].z);
        EXPECT_EQ(points.points[2 * n + 1].x, a.corners[n].x);
    }
    EXPECT_EQ(a.corners[5].x, 1.0f); // bit 2: +x, bit 0: far
    EXPECT_EQ(a.corners[5].y, 0.0f);
    EXPECT_EQ(a.corners[5].z, 3.0f);
}

TEST(BoxVolume, OverlappingBoxesIntersectInTheirCommonBox) {
    const S_BOX_VOLUME a = Aabb(P(0, 0, 0), P(2, 2, 2));
    const S_BOX_VOLUME b = Aabb(P(1, 1, 1), P(3, 3, 3));
    for (bool masked : {true, false}) {
        SCOPED_TRACE(masked);
        S_BOX_VOLUME_POINTS points;
        if (masked)
            IntersectBoxVolumes(&points, a, b);
        else
            IntersectBoxVolumesUnmasked(&points, a, b);
        ASSERT_GT(points.count, 0u);
        for (u32 n = 0; n < 8; ++n)
            EXPECT_TRUE(Contains(points, P((n & 4) ? 2 : 1, (n & 2) ? 2 : 1, (n & 1) ? 2 : 1))) << n;
        for (u32 i = 0; i < points.count; ++i)
            for (u32 k = 0; k < 6; ++k) {
                EXPECT_GE(Distance(a.planes[k], points.points[i]), -1e-5f);
                EXPECT_GE(Distance(b.planes[k], points.points[i]), -1e-5f);
            }
    }
    // The unmasked form lists b's corner before a's.
    S_BOX_VOLUME_POINTS points;
    IntersectBoxVolumesUnmasked(&points, a, b);
    EXPECT_EQ(points.points[0].x, 1.0f);
    EXPECT_EQ(points.points[1].x, 2.0f);
}

TEST(BoxVolume, ARemovedPlaneTurnsItsFaceIntoRays) {
    S_BOX_VOLUME open = Aabb(P(0, 0, 0), P(1, 1, 1), 55);
    EXPECT_EQ(open.cornerMask, 0x33u);
    EXPECT_EQ(open.edgeMask, 0xFFFu & ~(1u << 1 | 1u << 5 | 1u << 10 | 1u << 11));
    // A box far up the open side is reached only along the rays 0-2, 1-3, 4-6 and 5-7.
    const S_BOX_VOLUME far = Aabb(P(-1, 2, -1), P(2, 3, 2));
    S_BOX_VOLUME_POINTS points;
    IntersectBoxVolumes(&points, open, far);
    for (const S_VECTOR4& p : {P(0, 2, 0), P(0, 2, 1), P(1, 2, 0), P(1, 2, 1)})
        EXPECT_TRUE(Contains(points, p)) << p.x << " " << p.z;
    EXPECT_FALSE(Contains(points, P(0, 1, 0))) << "a corner that is not real is never a point";
}

TEST(BoxVolume, ABoxInsideAFrustumGivesItsEightCorners) {
    S_BOX_VOLUME frustum;
    BuildBoxVolumeFromViewFrustum(&frustum, P(0, 0, 0), P(0, 0, 1, 0), P(0, 1, 0, 0), P(1, 0, 0, 0), 1, 10, 1,
                                  0.5f);
    SetBoxVolumePlaneMask(&frustum, 63);
    EXPECT_EQ(frustum.corners[0].x, -1.0f);
    EXPECT_EQ(frustum.corners[0].y, -0.5f);
    EXPECT_EQ(frustum.corners[7].x, 10.0f);
    EXPECT_EQ(frustum.corners[7].z, 10.0f);
    for (u32 k = 0; k < 6; ++k) {
        EXPECT_GT(Distance(frustum.planes[k], P(0, 0, 5)), 0) << k;
        for (u32 n = 0; n < 8; ++n)
            EXPECT_GE(Distance(frustum.planes[k], frustum.corners[n]), -1e-4f)
                << "plane " << k << " corner " << n;
    }
    EXPECT_LT(Distance(frustum.planes[4], P(0, 0, 0.5f)), 0);

    const S_BOX_VOLUME box = Aabb(P(-1, -1, 4), P(1, 1, 6));
    S_BOX_VOLUME_POINTS points;
    IntersectBoxVolumes(&points, box, frustum);
    ASSERT_EQ(points.count, 8u);
    for (u32 n = 0; n < 8; ++n)
        EXPECT_TRUE(Contains(points, box.corners[n]));
}

TEST(BoxVolume, OrientedBoxCornersLieOnTheirPlanes) {
    const f32 c = std::sqrt(0.5f);
    S_MATRIX box{};
    box[0] = P(c, c, 0, 0);
    box[1] = P(-2 * c, 2 * c, 0, 0);
    box[2] = P(0, 0, 3, 0);
    box[3] = P(5, 6, 7, 1);
    S_BOX_VOLUME v;
    BuildBoxVolumeFromOrientedBox(&v, box);
    EXPECT_NEAR(v.corners[0].x, 5 - c + 2 * c, 1e-5f);
    EXPECT_NEAR(v.corners[1].z, 10, 1e-5f);
    EXPECT_EQ(v.corners[6].w, 1.0f);
    for (u32 k = 0; k < 6; ++k) {
        EXPECT_NEAR(std::sqrt(v.planes[k].x * v.planes[k].x + v.planes[k].y * v.planes[k].y +
                              v.planes[k].z * v.planes[k].z),
                    1, 1e-5f);
        EXPECT_GT(Distance(v.planes[k], box[3]), 0);
    }
    EXPECT_NEAR(Distance(v.planes[1], v.corners[7]), 0, 1e-5f);

    struct S_CASE {
        S_VECTOR4 plane;
        s32 expected;
    };
    const S_CASE cases[] = {{P(0, 0, 1, -11), 1}, {P(0, 0, 1, -3), 0}, {P(0, 0, 1, -8), 2}};
    for (const S_CASE& t : cases)
        EXPECT_EQ(ClassifyOrientedBoxAgainstPlane(t.plane, box), t.expected) << t.plane.w;
}

TEST(BoxVolume, SphereAgainstConeTable) {
    struct S_CASE {
        S_VECTOR4 sphere;
        bool expected;
    };
    // Cone of half-angle 45 degrees and length 10.
    const S_CASE cases[] = {
        {P(0.5f, 0, 0, 1), true},  // the apex inside the sphere
        {P(4.9f, 0, 5, 0), true},  // inside the cone's side
        {P(6.1f, 0, 5, 1), false}, // beyond the side by more than the radius
        {P(5.9f, 0, 5, 1), true},  // beyond the side by less than the radius
        {P(0, 0, 10.5f, 1), true}, // just past the cap
        {P(10.5f, 0, 10.5f, 1), true}, {P(11.5f, 0, 10.5f, 1), false},
        {P(0, 0, 11.5f, 1), false}, // beyond the cap and the radius
        {P(0, 0, -2, 1), false},    // behind the apex
    };
    for (const S_CASE& t : cases)
        EXPECT_EQ(TestSphereAgainstCone(t.sphere, 1, 10), t.expected)
            << t.sphere.x << " " << t.sphere.z << " " << t.sphere.w;
}

TEST(BoxVolume, ClippingByAPlaneKeepsInsideCornersThenCrossings) {
    const S_BOX_VOLUME v = Aabb(P(0, 0, 0), P(1, 1, 1));
    S_BOX_VOLUME_POINTS points;
    ClipBoxVolumeByPlane(&points, v, P(1, 0, 0, -0.5f));
    ASSERT_EQ(points.count, 8u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(points.points[i].x, 1.0f);
        EXPECT_EQ(points.points[4 + i].x, 0.5f);
    }
    ClipBoxVolumeByPlane(&points, v, P(1, 0, 0, -2));
    EXPECT_EQ(points.count, 0u);
    ClipBoxVolumeByPlane(&points, v, P(1, 0, 0, 0));
    EXPECT_EQ(points.count, 8u) << "corners on the plane count as inside";
}

TEST(BoxVolume, CornerHelpers) {
    S_VECTOR4 corners[8];
    GetViewFrustumCorners(corners, P(1, 0.5f, 2, 8));
    EXPECT_EQ(corners[1].x, 2.0f); // its own order: bit 0 is +x
    EXPECT_EQ(corners[2].y, 1.0f);
    EXPECT_EQ(corners[7].z, 8.0f);
    EXPECT_EQ(corners[7].y, 4.0f);
    S_MATRIX m{};
    m[0] = P(0, 1, 0, 0);
    m[1] = P(-1, 0, 0, 0);
    m[2] = P(0, 0, 1, 0);
    m[3] = P(10, 0, 0, 1);
    GetTransformedAabbCorners(corners, P(0, 0, 0), P(1, 2, 3), m);
    EXPECT_EQ(corners[0].x, 10.0f);
    EXPECT_EQ(corners[6].x, 8.0f); // +x and +y: (1, 2, 0) rotated a quarter turn, moved by 10 in x
    EXPECT_EQ(corners[6].y, 1.0f);
    EXPECT_EQ(corners[7].z, 3.0f);
    EXPECT_EQ(corners[7].w, 1.0f);
}

} // namespace
} // namespace qhgl
