// The warped, cube and cascade shadow maps: the warp decision and its callbacks, the cube's faces and
// all-faces pass, the cascade atlas layouts and rectangles, and the shared cascade pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/cascade_shadow_map.h"
#include "engine/gfx/shader/cube_shadow_map.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/warped_shadow_map.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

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

// The camera 5 above the ground looking down -z; the light falls at 45 degrees, or along the view.
void SetView(S_SHADOW_VIEW* view, bool alongView) {
    view->camera.eye = {0, 5, 0, 1};
    view->camera.axis = {0, 5, -1, 1};
    view->camera.up = {0, 1, 0, 0};
    view->camera.view = MatrixIdentity();
    view->camera.nearDistance = 1;
    view->camera.farDistance = 50;
    view->camera.fieldOfView = 1.0471976f;
    view->camera.aspect = 1;
    view->lightKind = E_SHADOW_LIGHT_DIRECTIONAL;
    const f32 h = std::sqrt(0.5f);
    view->lightVector = alongView ? S_VECTOR4{0, 0, -1, 0} : S_VECTOR4{0, -h, -h, 0};
    view->focusBoxCount = 1;
}

TEST(WarpedShadowMap, TheWarpDecidesTheCallbacksAndCastersMakeTheMapActive) {
    test::CTestAllocator allocator;
    CShadowMapGeneralLSP* map = CreateShadowMapGeneralLSP(&allocator, GetShadowMapParameterTable());
    ASSERT_NE(map, nullptr);
    SetView(&map->m_shadowView, false);
    ASSERT_TRUE(map->ResetBounds());
    const S_MATRIX focus = Box(0, 0, -20, 5);
    map->m_focusBoxes = &focus;
    map->UpdateFocusBounds();
    EXPECT_EQ(map->m_warpSettings.warpOn, 1);
    EXPECT_EQ(map->m_focusBoxes, nullptr);
    EXPECT_EQ(map->GetCasterCallback(E_SHADOW_LIGHT_DIRECTIONAL, nullptr, 4), nullptr) << "no point storage";
    EXPECT_EQ(map->GetCasterCallback(E_SHADOW_LIGHT_POINT, nullptr, 4), nullptr);
    alignas(16) static u8 frame[4 * 48 * 16 + 16];
    S_SHADOW_FRAME_STREAM stream{frame, sizeof frame, 0};
    ShadowCasterCallback registerCaster = map->GetCasterCallback(E_SHADOW_LIGHT_DIRECTIONAL, &stream, 4);
    ASSERT_NE(registerCaster, nullptr);
    EXPECT_EQ(map->m_warpedFit.casterPointCapacity, 4u * 48);
    EXPECT_EQ(stream.used, 4u * 48 * 16);
    const S_MATRIX caster = Box(0, 1, -18, 1);
    EXPECT_EQ(map->GetCasterTestCallback(E_SHADOW_LIGHT_DIRECTIONAL)(map, &caster), 1u);
    EXPECT_EQ(registerCaster(map, &caster), 1u);
    EXPECT_EQ(map->m_casterDepth, map->m_warpedFit.caster.min.z);
    map->UpdateProjection();
    EXPECT_EQ(map->m_activeMask, 1u);
    EXPECT_TRUE(map->m_depthParamsPending);

    // A view along the light never warps; its callback needs no stream.
    SetView(&map->m_shadowView, true);
    ASSERT_TRUE(map->ResetBounds());
    map->m_focusBoxes = &focus;
    map->UpdateFocusBounds();
    EXPECT_EQ(map->m_warpSettings.warpOn, 0);
    EXPECT_NE(map->GetCasterCallback(E_SHADOW_LIGHT_DIRECTIONAL, nullptr, 1), nullptr);

    // With an empty focus the projection is made at once and no caster is taken.
    ASSERT_TRUE(map->ResetBounds());
    map->m_activeMask = 1;
    EXPECT_EQ(map->GetCasterCallback(E_SHADOW_LIGHT_DIRECTIONAL, &stream, 1), nullptr);
    EXPECT_EQ(map->m_activeMask, 0u);

    map->m_shadowView.lightKind = E_SHADOW_LIGHT_SPOT;
    EXPECT_FALSE(map->ResetBounds());
    EXPECT_EQ(map->GetCasterTestCallback(E_SHADOW_LIGHT_SPOT), nullptr);
    map->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(ShadowFrameStream, ReservesAlignedBytesUntilFull) {
    alignas(16) u8 bytes[64];
    S_SHADOW_FRAME_STREAM stream{bytes + 4, 60, 0};
    void* first = ReserveShadowFrameStream(&stream, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(ReserveShadowFrameStream(&stream, 64), nullptr) << "past the end";
    EXPECT_NE(ReserveShadowFrameStream(&stream, 16), nullptr);
    EXPECT_EQ(ReserveShadowFrameStream(nullptr, 16), nullptr);
}

class ShadowKindsRenderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_context = CShaderContext::GetOrCreate(m_device, &m_allocator);
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override {
        m_context->Release();
        DeviceTest::TearDown();
    }
    u32 Count(const u32* from, u32 opcode) const {
        u32 n = 0;
        const u32* end = m_device->WritePosition();
        for (const u32* at = from; at < end;) {
            const u32 size = GetCommandSize(at, end);
            if (size == 0)
                break;
            n += TokenOpcode(*at) == opcode ? 1 : 0;
            at += size;
        }
        return n;
    }
    test::CTestAllocator m_allocator;
    CShaderContext* m_context = nullptr;
};

TEST_F(ShadowKindsRenderTest, ACubeMapDrawsAllFacesInOnePassWithItsFaceMask) {
    CShadowMapCube* map = CreateShadowMapCube(&m_allocator, GetShadowMapCubeParameterList());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_clearMask, 0x1000003fu);
    EXPECT_FALSE(map->SetTarget(nullptr, nullptr));
    map->m_shadowView.lightKind = E_SHADOW_LIGHT_DIRECTIONAL;
    EXPECT_FALSE(map->ResetBounds());
    map->m_shadowView.lightKind = E_SHADOW_LIGHT_POINT;
    EXPECT_TRUE(map->ResetBounds());
    EXPECT_EQ(map->GetCasterTestCallback(E_SHADOW_LIGHT_POINT), nullptr) << "no candidate face";
    EXPECT_EQ(map->GetCasterCallback(E_SHADOW_LIGHT_POINT, nullptr, 1), nullptr);

    CCubeTexture* cube = m_device->CreateCubeRenderTarget(16, 1, 5, 0, 0);
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(map->SetCubeTarget(cube, nullptr));
    EXPECT_TRUE(map->m_depthTarget);
    EXPECT_EQ(map->m_shadowTextures[0], &cube->m_record);
    EXPECT_FALSE(map->BeginRender(m_device, 6));
    map->m_activeMask = 0x15;
    map->m_distanceParams[0] = {-1, -2, -3, 0.5f};
    map->m_distanceParams[1] = {-0.25f, 0, 0, 0};
    const u32* from = m_device->WritePosition();
    ASSERT_TRUE(map->BeginRender(m_device, -1));
    s32 faces = 0;
    std::memcpy(&faces, map->m_parameters->Record(CCubeShadowMap::kFaceMaskParameter).value, 4);
    EXPECT_EQ(faces, 0x15);
    f32 sbias[4];
    std::memcpy(sbias, map->m_parameters->Record(0).value, 16);
    EXPECT_EQ(sbias[2], -0.25f) << "the distance offset";
    EXPECT_EQ(m_device->m_depthBiasEnable, 1);
    map->EndRender(m_device);
    EXPECT_EQ(m_device->m_depthBiasEnable, 0);
    EXPECT_EQ(Count(from, dl::PushRenderTargetSet), 1u);
    EXPECT_EQ(Count(from, dl::PopRenderTargets), 1u);
    map->Release();
    cube->Release();
}

TEST(CascadeShadowMap, AtlasLayoutsAndTileRectangles) {
    test::CTestAllocator allocator;
    CShadowMapLSP* map = CreateShadowMapLSP(&allocator, GetShadowMapParameterTable());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_sliceCount, 2);
    EXPECT_EQ(map->m_clearMask, 0x80000003u);
    map->SetCascadeCount(4);
    map->m_defaultWidth = map->m_defaultHeight = 1024;
    map->LayoutTiles(4);
    const s32 quad[4][4] = {{1, 1, 510, 510}, {513, 1, 510, 510}, {1, 513, 510, 510}, {513, 513, 510, 510}};
    EXPECT_EQ(std::memcmp(map->m_tiles, quad, sizeof quad), 0);
    map->m_activeMask = 15;
    map->ComputeTileRects();
    EXPECT_FLOAT_EQ(map->m_tileRects[0].x, 0.5f);
    EXPECT_FLOAT_EQ(map->m_tileRects[0].y, 511.0f / 1024) << "the next cascade is active";
    EXPECT_FLOAT_EQ(map->m_tileRects[0].w, 1.0f / 1024);
    EXPECT_FLOAT_EQ(map->m_tileRects[3].y, 511.0f / 1024) << "one row shared with the previous tile";
    EXPECT_FLOAT_EQ(map->m_tileRects[3].w, 512.0f / 1024);

    map->m_defaultWidth = 4096;
    map->LayoutTiles(4);
    EXPECT_EQ(map->m_tiles[3][0], 1 + 3 * 1024) << "four columns";
    EXPECT_EQ(map->m_tiles[3][1], 1);
    map->m_defaultWidth = 1024;
    map->m_defaultHeight = 4096;
    map->LayoutTiles(3);
    EXPECT_EQ(map->m_tiles[2][1], 1 + 2 * 1365) << "three rows";

    // Only cascades 0 and 2 received casters: two tiles, the others a unit rectangle.
    map->m_defaultHeight = 1024;
    map->m_activeMask = 0x5;
    map->m_clearMask = 0xf;
    map->RelayoutActiveTiles();
    EXPECT_EQ(map->m_tiles[0][2], 1022) << "a square atlas splits into rows";
    EXPECT_EQ(map->m_tiles[0][3], 510);
    EXPECT_EQ(map->m_tiles[2][1], 513) << "the second of two rows";
    EXPECT_EQ(map->m_tiles[1][2], 1);
    map->m_cascadeMatrices[1] = MatrixIdentity();
    EXPECT_EQ(map->GetCascadeMatrix(1).r[0].x, 0.0f) << "inactive: the constant matrix";
    EXPECT_EQ(map->GetCascadeMatrix(1).r[3].w, 1.0f);
    EXPECT_EQ(CCascadeShadowMap::GetCascadeVariantCount(8), 4);
    EXPECT_EQ(CCascadeShadowMap::GetCascadeVariantCount(40), 1);
    map->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(ShadowKindsRenderTest, ASharedCascadePassPushesWithTheFirstAndPopsWithTheLast) {
    CShadowMapLSP* map = CreateShadowMapLSP(&m_allocator, GetShadowMapParameterTable());
    ASSERT_NE(map, nullptr);
    map->SetCascadeCount(4);
    CTexture* target = m_device->CreateRenderTarget(128, 128, 1, 5, 0, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(map->SetTarget(target, nullptr));
    map->m_sharedPass = true;
    map->m_activeMask = 15;
    const u32* from = m_device->WritePosition();
    for (s32 i = 0; i < 4; ++i) {
        const u32* before = m_device->WritePosition();
        ASSERT_TRUE(map->BeginRender(m_device, i)) << i;
        map->EndRender(m_device);
        EXPECT_EQ(Count(before, dl::PushRenderTargetSet), i == 0 ? 1u : 0u) << i;
        EXPECT_EQ(Count(before, dl::PopRenderTargets), i == 3 ? 1u : 0u) << i;
    }
    EXPECT_GE(Count(from, dl::SetScissorRects), 4u);
    EXPECT_FALSE(map->BeginRender(m_device, 4));
    map->Release();
    target->Release();
}

} // namespace
} // namespace qhgl
