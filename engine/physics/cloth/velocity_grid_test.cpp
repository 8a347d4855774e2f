// The velocity grid: set-up geometry, sampling, splats against hand-computed cells, and the step.
#include "engine/physics/cloth/velocity_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

struct VelocityGridTest : ::testing::Test {
    void SetUp() override {
        grid = CVelocityGrid::CreateVelocityGrid(&allocator);
        ASSERT_NE(grid, nullptr);
        S_VECTOR4 a{0.0f, 0.0f, 0.0f, 1.0f};
        S_VECTOR4 b{10.0f, 5.0f, 2.0f, 1.0f};
        ASSERT_TRUE(grid->SetUp(&a, &b, false));
        EXPECT_FLOAT_EQ(b.x, 12.0f);
    }
    void TearDown() override {
        grid->Release();
        EXPECT_EQ(allocator.LiveBlocks(), 0);
    }
    test::CTestAllocator allocator;
    CVelocityGrid* grid = nullptr;
};

TEST_F(VelocityGridTest, SetUpMakesACubeAboutTheScaledBox) {
    EXPECT_FLOAT_EQ(grid->GetCellSize(), 12.0f / 7.0f);
    EXPECT_FLOAT_EQ(grid->GetOrigin().x, 0.0f);
    EXPECT_FLOAT_EQ(grid->GetOrigin().y, -3.0f);
    EXPECT_FLOAT_EQ(grid->GetOrigin().z, -4.8f);
    EXPECT_EQ(allocator.LastTag(), 8u);
    EXPECT_FALSE(grid->IsDebugDrawing());
}

TEST_F(VelocityGridTest, DebugLinesAgainstHandComputedCells) {
    // A box of side 7 / 1.2 gives cells of side 1 from (0, 0, 0).
    const float side = 7.0f / 1.2f;
    S_VECTOR4 a{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 b{side, side, side, 1.0f};
    ASSERT_TRUE(grid->SetUp(&a, &b, true));
    ASSERT_TRUE(grid->IsDebugDrawing());
    grid->gridToWorld.r[3] = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    grid->Cell(0, 1, 2, 3) = 40.0f;  // speed 40: full shade
    grid->Cell(4, 2, 0, 0) = 10.0f;  // speed 10: 255 x 0.5 = 127, moving towards +z
    grid->Cell(0, 3, 0, 0) = 160.0f; // speed 160: 510 wraps to 254
    grid->UpdateDebugLines();
    const S_VELOCITY_DEBUG_VERTEX* v = grid->GetDebugVertices();
    const u32 c = 1 + 8 * (2 + 8 * 3);
    EXPECT_NEAR(v[c].position[0], 11.0f, 1e-4f);
    EXPECT_NEAR(v[c].position[1], 2.0f, 1e-4f);
    EXPECT_NEAR(v[c].position[2], 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v[c].position[3], 1.0f);
    EXPECT_FLOAT_EQ(v[c].normal[1], 1.0f);
    EXPECT_EQ(v[c].colour, 0xFF0000FFu);
    EXPECT_NEAR(v[c + 512].position[0], 51.0f, 1e-3f);
    EXPECT_EQ(v[c + 512].colour, 0xFF00FFFFu);
    EXPECT_EQ(v[2].colour, 127u * 0x01000001u);
    EXPECT_EQ(v[2 + 512].colour, 0xFF0000FFu);
    EXPECT_EQ(v[3].colour, 254u * 0x01000001u);
    EXPECT_EQ(v[0].colour, 0u);
    EXPECT_EQ(grid->GetDebugIndices()[2 * c], c);
    EXPECT_EQ(grid->GetDebugIndices()[2 * c + 1], c + 512);
}

TEST(VelocityGridDebug, FailedDebugBuffersKeepNothing) {
    test::CTestAllocator allocator;
    CVelocityGrid* grid = CVelocityGrid::CreateVelocityGrid(&allocator);
    ASSERT_NE(grid, nullptr);
    allocator.FailAfter(1); // the arrays succeed, the debug buffers fail
    S_VECTOR4 a{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 b{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(grid->SetUp(&a, &b, true));
    EXPECT_EQ(allocator.LiveBlocks(), 1);
    grid->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(VelocityGridTest, UniformFieldSamplesThirtyTimesAndZeroOutside) {
    for (u32 k = 0; k < 8; ++k) {
        for (u32 j = 0; j < 8; ++j) {
            for (u32 i = 0; i < 8; ++i) {
                grid->Cell(0, i, j, k) = 1.0f;
            }
        }
    }
    const S_VECTOR4 origin = grid->GetOrigin();
    EXPECT_FLOAT_EQ(grid->SampleLocal(origin).x, 30.0f);
    const S_VECTOR4 inside{origin.x + 3.3f, origin.y + 5.1f, origin.z + 1.0f, 1.0f};
    EXPECT_FLOAT_EQ(grid->SampleLocal(inside).x, 30.0f);
    EXPECT_FLOAT_EQ(grid->SampleLocal(inside).y, 0.0f);
    const float side = 8.0f * grid->GetCellSize();
    const S_VECTOR4 far{origin.x + side, origin.y + side, origin.z + side, 1.0f};
    EXPECT_FLOAT_EQ(grid->SampleLocal(far).x, 0.0f);
    EXPECT_FLOAT_EQ(grid->SampleLocal(S_VECTOR4{1e30f, 0.0f, 0.0f, 1.0f}).x, 0.0f);
}

TEST_F(VelocityGridTest, SplatAddsHalfTheVelocityToTheEightCells) {
    const float h = grid->GetCellSize();
    const S_VECTOR4 origin = grid->GetOrigin();
    grid->AddVelocity(S_VECTOR4{origin.x + 2.5f * h, origin.y + 3.2f * h, origin.z + 0.1f * h, 1.0f},
                      S_VECTOR4{4.0f, -2.0f, 6.0f, 0.0f});
    for (u32 dk = 0; dk < 2; ++dk) {
        for (u32 dj = 0; dj < 2; ++dj) {
            for (u32 di = 0; di < 2; ++di) {
                EXPECT_FLOAT_EQ(grid->Cell(1, 2 + di, 3 + dj, dk), 2.0f);
                EXPECT_FLOAT_EQ(grid->Cell(3, 2 + di, 3 + dj, dk), -1.0f);
                EXPECT_FLOAT_EQ(grid->Cell(5, 2 + di, 3 + dj, dk), 3.0f);
            }
        }
    }
    EXPECT_FLOAT_EQ(grid->Cell(1, 4, 3, 0), 0.0f);
    // The last cell on an axis has no neighbour beyond it: nothing is added.
    grid->AddVelocity(S_VECTOR4{origin.x + 7.5f * h, origin.y, origin.z, 1.0f},
                      S_VECTOR4{4.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(grid->Cell(1, 7, 0, 0), 0.0f);
}

TEST_F(VelocityGridTest, StepSpreadsASplatAndClearsTheSources) {
    const float h = grid->GetCellSize();
    const S_VECTOR4 origin = grid->GetOrigin();
    const S_VECTOR4 centre{origin.x + 3.5f * h, origin.y + 3.5f * h, origin.z + 3.5f * h, 1.0f};
    grid->AddVelocity(centre, S_VECTOR4{0.0f, 10.0f, 0.0f, 0.0f});
    grid->viscosity = 0.001f;
    grid->vorticityStrength = 0.5f;
    grid->Step(1.0f / 30.0f);
    EXPECT_GT(grid->SampleLocal(centre).y, 0.0f);
    EXPECT_FLOAT_EQ(grid->Cell(3, 3, 3, 3), 0.0f);
    // The boundary stays still.
    EXPECT_FLOAT_EQ(grid->Cell(2, 0, 3, 3), 0.0f);
    for (int i = 0; i < 100; ++i) {
        grid->Step(1.0f / 30.0f);
    }
    // Left alone, the flow stays bounded and finite.
    const S_VECTOR4 v = grid->SampleLocal(centre);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_LT(Vector3Length(v), 300.0f);
}

} // namespace
} // namespace qhgl
