// Tests of the local-space light volumes against hand-computed cases.
#include "engine/gfx/drawlist/light_volume.h"

#include <gtest/gtest.h>

#include "engine/core/math/matrix.h"

namespace wexo::impl_qhgl {
namespace {

TEST(LightVolume, SphereAndConeInObjectSpace) {
    // The object sits at (10, 0, 0), turned 90 degrees about y: object x is world -z, object z world +x.
    qhgl::S_MATRIX object = qhgl::MatrixIdentity();
    object.r[0] = {0, 0, -1, 0};
    object.r[2] = {1, 0, 0, 0};
    object.r[3] = {10, 0, 0, 1};
    SLightVolumeSource light{{10, 0, 5, 1}, {0, 0, 1, 0}, 0xABCDu, 16.0f, 1.5707964f};
    S_LIGHT_SPHERE sphere{{7, 7, 7, 7}, 9.0f};
    MakeLightSphere(&sphere, &light, object);
    EXPECT_NEAR(sphere.centre[0], -5.0f, 1e-5f);
    EXPECT_NEAR(sphere.centre[2], 0.0f, 1e-5f);
    EXPECT_EQ(sphere.radius, 4.0f);
    S_LIGHT_CONE cone{};
    MakeLightCone(&cone, &light, object);
    EXPECT_NEAR(cone.axis[0], -1.0f, 1e-6f); // world +z is object -x
    EXPECT_NEAR(cone.axis[2], 0.0f, 1e-6f);
    EXPECT_EQ(cone.word, 0xABCDu);
    EXPECT_NEAR(cone.baseRadius, 4.0f, 1e-5f); // tan(45 degrees) x 4
    // Without a light only the radius is cleared.
    MakeLightSphere(&sphere, nullptr, object);
    EXPECT_EQ(sphere.radius, 0.0f);
    EXPECT_NEAR(sphere.centre[0], -5.0f, 1e-5f);
}

} // namespace
} // namespace wexo::impl_qhgl
