// Tests of the debug-figure matrices and the scroll helpers.
#include "engine/gfx/view/figure_matrices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

qhgl::S_VECTOR4 Transform(const qhgl::S_MATRIX& m, float x, float y, float z) {
    qhgl::S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c) {
        out[c] = x * m.r[0][c] + y * m.r[1][c] + z * m.r[2][c] + m.r[3][c];
    }
    return out;
}

TEST(FigureMatrices, FiguresPlaceTheirUnitShapes) {
    qhgl::S_ORIENTED_BOX box{};
    box.centre = qhgl::S_VECTOR4{1, 2, 3, 1};
    box.axis[0] = qhgl::S_VECTOR4{1, 0, 0, 0};
    box.axis[1] = qhgl::S_VECTOR4{0, 1, 0, 0};
    box.axis[2] = qhgl::S_VECTOR4{0, 0, 1, 0};
    box.halfExtents = qhgl::S_VECTOR4{1, 2, 3, 0};
    qhgl::S_MATRIX m;
    MakeOrientedBoxMatrix(&m, box);
    const qhgl::S_VECTOR4 corner = Transform(m, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(corner[0], 2.0f, 1e-5f);
    EXPECT_NEAR(corner[1], 4.0f, 1e-5f);
    EXPECT_NEAR(corner[2], 6.0f, 1e-5f);

    const qhgl::S_SPHERE sphere{qhgl::S_VECTOR4{0, 10, 0, 1}, 2.0f};
    MakeSphereMatrix(&m, sphere);
    const qhgl::S_VECTOR4 top = Transform(m, 0, 1, 0);
    EXPECT_NEAR(top[1], 12.0f, 1e-5f);

    qhgl::S_CAPSULE capsule{qhgl::S_VECTOR4{0, 0, 0, 1}, qhgl::S_VECTOR4{0, 1, 0, 0}, 3.0f, 0.5f};
    MakeCapsuleMatrix(&m, capsule);
    EXPECT_NEAR(Transform(m, 0, 1, 0)[1], 3.0f, 1e-5f) << "+Y onto the axis, scaled by the half length";

    // A cone of angle 0 has radius 0: every point lands on its axis.
    MakeConeMatrix(&m, qhgl::S_VECTOR4{0, 0, 0, 1}, qhgl::S_QUATERNION{0, 0, 0, 1}, 5.0f, 0.0f);
    const qhgl::S_VECTOR4 rim = Transform(m, 1, 0, 1);
    EXPECT_NEAR(rim[0], 0.0f, 1e-5f);
}

TEST(FigureMatrices, Scrolls) {
    S_SCROLL scroll{2.0f, 4.0f, 1.0f, 1.0f};
    RescaleScroll(&scroll, 2.0f, 4.0f);
    EXPECT_EQ(scroll.scrollX, 1.0f) << "the same base leaves the scroll";
    RescaleScroll(&scroll, 4.0f, 2.0f);
    EXPECT_EQ(scroll.scrollX, 2.0f);
    EXPECT_EQ(scroll.scrollY, 0.5f);
    SetScrollFromAngle(&scroll, 3.14159275f, 3.0f, 0.0f);
    EXPECT_NEAR(scroll.scrollX, 2.0f, 1e-5f);
    EXPECT_EQ(scroll.scrollY, 0.0f) << "no period";
    EXPECT_EQ(GetFrameSettingBits(nullptr), 1u);
}

} // namespace
} // namespace wexo::impl_qhgl
