// The cloud shadow map's geometry: radius, centre, up axes by sun direction and the world-to-map transform.
#include "engine/gfx/viewpasses/cloud_shadow_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

qhgl::S_VECTOR4 Transform(const qhgl::S_VECTOR4& p, const qhgl::S_MATRIX& m) {
    qhgl::S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c) {
        out[c] = p.x * m.r[0][c] + p.y * m.r[1][c] + p.z * m.r[2][c] + p.w * m.r[3][c];
    }
    return out;
}

TEST(CloudShadowMap, RadiusAndCentre) {
    // v = 100 tan(45 deg) = 100, w = 200: sqrt(200^2 + 100^2 + 100^2).
    EXPECT_NEAR(CloudShadowRadius(100.0f, 1.5707964f, 2.0f), std::sqrt(60000.0f), 1e-2f);
    const qhgl::S_VECTOR4 centre = CloudShadowCentre({3.0f, 7.0f, -4.0f, 1.0f}, 0.02f);
    EXPECT_EQ(centre.x, 3.0f);
    EXPECT_FLOAT_EQ(centre.y, 2000.0f);
    EXPECT_EQ(centre.z, -4.0f);
}

TEST(CloudShadowMap, UpAxes) {
    const qhgl::S_VECTOR4 straightUp = CloudShadowUpAxis({0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_EQ(straightUp.x, 1.0f) << "a sun pointing straight down";
    const qhgl::S_VECTOR4 straightDown = CloudShadowUpAxis({0.0f, -1.0f, 0.0f, 0.0f});
    EXPECT_EQ(straightDown.z, -1.0f) << "a sun pointing straight up";
    EXPECT_EQ(CloudShadowUpAxis({1.0f, 0.0f, 0.0f, 0.0f}).y, 1.0f) << "horizontal, x positive";
    EXPECT_EQ(CloudShadowUpAxis({-1.0f, 0.0f, 0.0f, 0.0f}).y, -1.0f) << "horizontal, neither positive";

    const float s = std::sqrt(0.5f);
    const qhgl::S_VECTOR4 l{s, s, 0.0f, 0.0f}; // 45 degrees above the horizon
    const qhgl::S_VECTOR4 up = CloudShadowUpAxis(l);
    EXPECT_NEAR(up.x * l.x + up.y * l.y + up.z * l.z, 0.0f, 1e-6f) << "perpendicular to L";
    EXPECT_NEAR(up.z, 0.0f, 1e-6f) << "in the vertical plane of L";
    EXPECT_GT(up.y, 0.0f);
    EXPECT_NEAR(std::sqrt(up.x * up.x + up.y * up.y), 1.0f, 1e-6f);
}

TEST(CloudShadowMap, TransformMapsTheSquareAroundTheViewIntoTheTexture) {
    const qhgl::S_VECTOR4 l{0.0f, 1.0f, 0.0f, 0.0f};
    const qhgl::S_VECTOR4 up = CloudShadowUpAxis(l);
    const float r = 50.0f;
    const qhgl::S_VECTOR4 eye{10.0f, 30.0f, 20.0f, 1.0f};
    const qhgl::S_MATRIX m = CloudShadowTransform(l, up, r, eye);
    const qhgl::S_VECTOR4 centre = Transform({10.0f, 0.0f, 20.0f, 1.0f}, m);
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.z, 0.0f, 1e-6f);
    // R across (L x U) from the translation lands a quarter of the texture away.
    const qhgl::S_VECTOR4 across{l.y * up.z - l.z * up.y, l.z * up.x - l.x * up.z, l.x * up.y - l.y * up.x,
                                 0.0f};
    const qhgl::S_VECTOR4 side =
        Transform({10.0f + across.x * r, across.y * r, 20.0f + across.z * r, 1.0f}, m);
    EXPECT_NEAR(side.x, 0.75f, 1e-5f);
    EXPECT_NEAR(side.y, 0.5f, 1e-5f);
    // Along -L (down from the sun) the depth grows.
    const qhgl::S_VECTOR4 below = Transform({10.0f, -5.0f, 20.0f, 1.0f}, m);
    EXPECT_NEAR(below.z, 5.0f, 1e-5f);
}

} // namespace
} // namespace wexo::impl_qhgl
