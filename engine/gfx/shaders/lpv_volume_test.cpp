// Light propagation volume resources: the sets' textures and slices, copy selection and swapping, grouped
// clearing, cascade placement with snapping, sources and the frame parity.
#include "engine/gfx/shaders/lpv_volume.h"

#include <gtest/gtest.h>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl {
namespace {

class LpvVolumeTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    test::CTestAllocator m_allocator;
};

TEST_F(LpvVolumeTest, SetsTheirSlicesCopiesAndRelease) {
    CLPVVolume volume(m_device, &m_allocator);
    ASSERT_TRUE(volume.Create(32, 32, 32, 2, 4, S_VECTOR4{}, 31));
    EXPECT_EQ(*volume.GetCascadeCount(), 2u);
    CLPVTextureSet* injection = volume.GetTextureSet(kLpvInjection);
    ASSERT_NE(injection, nullptr);
    for (CTexture* t : injection->textures) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_record.width, 32u);
        EXPECT_EQ(t->m_record.depth, 64u);
    }
    for (u32 set : {kLpvAccumulate, kLpvPropagate}) {
        CLPVTextureSet* s = volume.GetTextureSet(set);
        EXPECT_EQ(s->textures[0]->m_record.depth, 192u);
        EXPECT_NE(s->textures[3], nullptr);
        EXPECT_EQ(s->textures[1], nullptr);
    }
    EXPECT_EQ(volume.GetTextureSet(kLpvGeometry)->textures[0]->m_record.depth, 64u);
    EXPECT_EQ(volume.GetTextureSet(kLpvReflect)->textures[3], nullptr) << "a single copy";

    injection->Swap();
    EXPECT_EQ(injection->current, 3u);
    EXPECT_EQ(injection->GetTexture(1, true), injection->textures[1]);
    EXPECT_EQ(injection->GetTexture(1, false), injection->textures[4]);
    CLPVTextureSet* geometry = volume.GetTextureSet(kLpvGeometry);
    geometry->Swap();
    EXPECT_EQ(geometry->current, 0u) << "a single copy does not swap";

    // Clearing: the six injection arrays and geometry share a size and slice count (one push); the
    // accumulation arrays' slice count differs (a second).
    const u32* from = m_device->WritePosition();
    volume.ClearTextureSets(0x01, 0);
    EXPECT_EQ(injection->current, 0u);
    const auto pushes = [&](const u32* start) {
        u32 n = 0;
        for (const auto& c : test::Commands(start, m_device->WritePosition()))
            n += c.opcode == dl::PushRenderTargetSet ? 1 : 0;
        return n;
    };
    EXPECT_EQ(pushes(from), 1u);
    from = m_device->WritePosition();
    volume.ClearTextureSets(0x01 | 0x08, 0);
    EXPECT_EQ(pushes(from), 1u);
    from = m_device->WritePosition();
    volume.ClearTextureSets(0x01 | 0x02, 0);
    EXPECT_EQ(pushes(from), 2u);

    volume.Release();
    EXPECT_EQ(volume.GetTextureSet(kLpvInjection), nullptr);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(LpvVolumeTest, CascadesAreSnappedToWholeCellsAroundTheCamera) {
    CLPVVolume volume(m_device, &m_allocator);
    ASSERT_TRUE(volume.Create(32, 32, 32, 2, 4, S_VECTOR4{}, 0x07));
    EXPECT_EQ(volume.GetTextureSet(kLpvGeometry), nullptr);
    EXPECT_EQ(volume.GetCascadeScale(0), 1.0f);
    EXPECT_EQ(volume.GetCascadeScale(1), 4.0f);
    S_MATRIX view = MatrixIdentity();
    view[3] = {-3.1f, 0, 0, 1}; // the camera at x = 3.1
    volume.UpdateAllCascades(view, S_VECTOR4{64, 64, 64, 0}, true);
    // Two-unit cells: the centre snaps to x = 2, which maps to texture coordinate 0.
    const S_MATRIX& grid = *volume.GetGridMatrix(0);
    EXPECT_FLOAT_EQ(2 * grid[0].x + grid[3].x, 0.0f);
    EXPECT_FLOAT_EQ(grid[3].y, 0.5f) << "height centred";
    const S_MATRIX& free = *volume.GetFreeGridMatrix(0);
    EXPECT_FLOAT_EQ(3.1f * free[0].x + free[3].x, 0.0f) << "the free grid is not snapped";
    EXPECT_EQ(volume.GetCascadeExtent(1)->x, 256.0f);
    EXPECT_FLOAT_EQ(3.1f * (*volume.GetFreeGridMatrix(1))[0].x + (*volume.GetFreeGridMatrix(1))[3].x, 0.0f)
        << "cascade 1 has the same centre before snapping";
    volume.UpdateAllCascades(view, S_VECTOR4{64, 64, 64, 0}, true);
    EXPECT_EQ(std::memcmp(volume.GetPreviousGridMatrix(0), &grid, sizeof(S_MATRIX)), 0);
    EXPECT_EQ(volume.GetGridMatrix(2), nullptr);

    S_MATRIX a = MatrixIdentity(), b = MatrixIdentity(), outA{}, outB{};
    a[3].x = 7;
    CTexture* source = reinterpret_cast<CTexture*>(uintptr_t(0x10));
    volume.SetSource(5, source, a, b);
    EXPECT_EQ(volume.GetSource(0, &outA, &outB), nullptr);
    volume.SetSource(0, source, a, b);
    EXPECT_EQ(volume.GetSource(0, &outA, &outB), source);
    EXPECT_EQ(outA[3].x, 7.0f);
    EXPECT_EQ(volume.GetSource(2, &outA, &outB), nullptr);
    volume.ToggleFrameParity();
    EXPECT_EQ(volume.FrameParity(), 1u);
    volume.ToggleFrameParity();
    EXPECT_EQ(volume.FrameParity(), 0u);
    volume.Release();
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl
