// Terrain helpers: edit windows at the grid's edges, the gamma conversion, triangle and cell ray tests,
// the start of the cell walk and the camera ray through the screen centre.
#include "engine/gfx/shaders/terrain_geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {
namespace {

TEST(TerrainGeometry, EditWindowsAndGamma) {
    struct S_CASE {
        s32 cx, cy, window;
        S_EDIT_WINDOW expected;
    };
    for (const S_CASE c : {S_CASE{0, 0, 8, {0, 0, 7, 7}}, S_CASE{63, 63, 8, {56, 56, 63, 63}},
                           S_CASE{0, 0, 7, {0, 0, 5, 5}}, S_CASE{30, 10, 8, {26, 6, 33, 13}}}) {
        const S_EDIT_WINDOW w = ClampEditWindow(c.cx, c.cy, 64, 64, c.window, c.window);
        EXPECT_EQ(w.x0, c.expected.x0) << c.cx;
        EXPECT_EQ(w.y0, c.expected.y0) << c.cy;
        EXPECT_EQ(w.x1, c.expected.x1) << c.cx;
        EXPECT_EQ(w.y1, c.expected.y1) << c.cy;
    }
    const u8 colour[4] = {0, 128, 255, 77};
    EXPECT_EQ(GammaToLinearColour(colour), 0u | 55u << 8 | 255u << 16 | 77u << 24);
    FreeTerrainMemory(nullptr);
}

TEST(TerrainGeometry, TriangleAndCellRays) {
    const S_VECTOR4 a{0, 0, 0, 1}, b{0, 0, 1, 1}, c{1, 0, 0, 1};
    S_VECTOR4 hit{};
    f32 distance = 0;
    ASSERT_TRUE(
        IntersectRayTriangle(&hit, &distance, S_VECTOR4{0.2f, 5, 0.2f, 1}, S_VECTOR4{0, -1, 0, 0}, a, b, c));
    EXPECT_FLOAT_EQ(distance, 5);
    EXPECT_FLOAT_EQ(hit.y, 0);
    EXPECT_FALSE(
        IntersectRayTriangle(&hit, &distance, S_VECTOR4{0.2f, 5, 0.2f, 1}, S_VECTOR4{1, 0, 0, 0}, a, b, c))
        << "parallel to the triangle";
    EXPECT_FALSE(
        IntersectRayTriangle(&hit, &distance, S_VECTOR4{0.9f, 5, 0.9f, 1}, S_VECTOR4{0, -1, 0, 0}, a, b, c));
    EXPECT_FALSE(
        IntersectRayTriangle(&hit, &distance, S_VECTOR4{0.2f, -5, 0.2f, 1}, S_VECTOR4{0, -1, 0, 0}, a, b, c))
        << "behind the origin";

    // A 2 x 2 field, heights rising with x, every cell split by its default diagonal.
    const std::vector<f32> heights = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    const u32 attributes[4] = {};
    const S_HEIGHTFIELD_VIEW field{2, 0, 0, 2, 2, heights.data(), 1, attributes};
    ASSERT_TRUE(IntersectRayHeightfieldCell(&hit, field, 1, 0, S_VECTOR4{3, 10, 1, 1}, S_VECTOR4{0, -1, 0, 0},
                                            &distance));
    EXPECT_NEAR(hit.y, 1.5f, 1e-5f);
    EXPECT_NEAR(distance, 8.5f, 1e-5f);
    EXPECT_FALSE(IntersectRayHeightfieldCell(&hit, field, 2, 0, S_VECTOR4{3, 10, 1, 1},
                                             S_VECTOR4{0, -1, 0, 0}, &distance));
    EXPECT_EQ(distance, FLT_MAX);
}

TEST(TerrainGeometry, WalkStartAndTheCameraRay) {
    S_CELL_WALK walk{};
    ASSERT_TRUE(BeginWalk(&walk, 3, 4, 0.25f, 0.5f, -2, 1));
    EXPECT_EQ(walk.stepX, -1);
    EXPECT_EQ(walk.accumulatorX, 0.75f);
    EXPECT_EQ(walk.majorAxisX, 1);
    EXPECT_EQ(walk.slope, 0.5f);
    EXPECT_EQ(walk.minorAccumulator, 0.5f);

    S_SHADER_CAMERA camera{};
    camera.view = MatrixIdentity();
    camera.view[3] = {0, 0, -10, 1}; // the camera at z = 10 in world space
    camera.projection = MatrixIdentity();
    camera.projection[2] = {0, 0, 1, 1};
    camera.projection[3] = {0, 0, -1, 0};
    S_VECTOR4 point{}, direction{};
    ScreenToWorldRay(camera, 640, 480, 320, 240, &point, &direction);
    EXPECT_NEAR(direction.x, 0, 1e-6f);
    EXPECT_NEAR(direction.y, 0, 1e-6f);
    EXPECT_NEAR(std::fabs(direction.z), 1, 1e-6f);
    EXPECT_NEAR(point.x, 0, 1e-6f);
}

} // namespace
} // namespace qhgl
