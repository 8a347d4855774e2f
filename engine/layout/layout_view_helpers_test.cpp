// Layout coordinate helpers: pixels to centred coordinates, viewport depth through a matrix, and the
// orthographic and perspective camera depths.
#include "engine/layout/layout_view_helpers.h"

#include <gtest/gtest.h>

#include "engine/core/math/matrix.h"

namespace qhgl::scl {
namespace {

TEST(LayoutViewHelpers, PixelsBecomeCentredYUpCoordinates) {
    struct S_CASE {
        s32 width, height;
        float x, y, cx, cy;
    };
    const S_CASE cases[] = {
        {1920, 1080, 0, 0, -960, 540},
        {1920, 1080, 1920, 1080, 960, -540},
        {1921, 1081, 960, 540, 0, 0}, // halves cut to whole pixels
    };
    for (const S_CASE& c : cases) {
        const S_VECTOR2 out = PixelToCentered(c.width, c.height, {c.x, c.y});
        EXPECT_FLOAT_EQ(out.x, c.cx);
        EXPECT_FLOAT_EQ(out.y, c.cy);
    }
}

TEST(LayoutViewHelpers, DepthsThroughAViewportAndACamera) {
    S_MATRIX matrix = MatrixIdentity();
    matrix.r[3].w = 2.0f; // a point gets w = 2
    const float depth = ProjectDepth(S_VECTOR4{0, 0, 3, 1}, matrix, SLayoutDepthRange{0.5f, 0.25f});
    EXPECT_FLOAT_EQ(depth, 3.0f / 2.0f * 0.5f + 0.25f);

    SLayoutDepthCamera camera;
    camera.projectionFlags = 1;
    camera.scale = 2.0f;
    camera.eye = 1.0f;
    EXPECT_FLOAT_EQ(ViewDepth(3.0f, camera), 7.0f);
    camera.projectionFlags = 0;
    camera.eye = 10.0f;
    camera.nearPlane = 1.0f;
    camera.farPlane = 100.0f;
    EXPECT_FLOAT_EQ(ViewDepth(9.0f, camera), 0.0f);     // at the near plane
    EXPECT_NEAR(ViewDepth(-90.0f, camera), 1.0f, 1e-6); // at the far plane
}

} // namespace
} // namespace qhgl::scl
