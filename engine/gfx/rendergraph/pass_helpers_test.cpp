// Shared pass helpers: view viewports on the recording device, the saved stencil test and the commands it
// records, resolution scales, the size-class table and the shader clock.
#include "engine/gfx/rendergraph/pass_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "testing/gfx/device_test.h"
#include "testing/rendergraph/render_graph_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::u32;
namespace dl = qhgl::dl;

class CViewportView final : public IRenderGraphView {
public:
    float GetCameraParameter(std::uint32_t nameHash) const override {
        return nameHash == kRenderResolutionRatioHash ? m_ratio : 0.0f;
    }
    float GetEdgeParameter(std::uint32_t) const override { return 0.0f; }
    bool IsOrthographic() const override { return false; }
    std::uint32_t GetLightMask() const override { return 0; }
    std::int32_t LoadRegisteredLightCountWord() const override { return 0; }
    std::uint32_t GetRegisteredLightCapacity() const override { return 0; }
    bool GetRegisteredLight(std::uint32_t, std::uint32_t*, float (&)[10]) const override { return false; }
    bool GetVisibilityResultState(std::uint32_t*) const override { return false; }
    float GetTerrainDeformBufferRange() const override { return 0.0f; }
    void GetNormalizedViewport(float (&rect)[4]) const override { std::copy(m_rect, m_rect + 4, rect); }
    std::uint32_t GetSlotMask() const override { return m_slotMask; }
    float m_rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_ratio = 0.0f;
    std::uint32_t m_slotMask = 0;
};

class PassHelperDeviceTest : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_target = m_device->CreateRenderTargetTexture(1920, 1080, 0, 0, 0, false, false);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_device->PushRenderTargets(&m_target, 1, true, 0, 0));
        m_renderer.SetDevice(m_device);
    }
    void TearDown() override {
        if (m_device) {
            m_device->PopRenderTargets(0);
            m_device->ReleaseDeviceObjects();
        }
        if (m_target)
            m_target->Release();
        DeviceTest::TearDown();
    }
    // The commands recorded since `from`, each as its words.
    std::vector<std::vector<u32>> Commands(const u32* from) const {
        std::vector<std::vector<u32>> out;
        const u32* end = m_device->WritePosition();
        for (const u32* p = from; p < end;) {
            const u32 size = qhgl::GetCommandSize(p, end);
            if (size == 0)
                break;
            out.emplace_back(p, p + size);
            p += size;
        }
        return out;
    }
    qhgl::CRenderTarget* m_target = nullptr;
    CRenderGraphRenderer m_renderer;
};

TEST_F(PassHelperDeviceTest, ViewViewportTakesItsOffsetOnlyWhileTheFlagIsSet) {
    CViewportView view;
    CRenderGraphFrameContext context;
    context.ViewSlots[2] = &view;
    EXPECT_EQ(ApplyViewViewport(&m_renderer, &context, 2), nullptr) << "a full view changes nothing";
    EXPECT_EQ(ApplyViewViewport(&m_renderer, nullptr, 2), nullptr);
    EXPECT_EQ(ApplyViewViewport(&m_renderer, &context, 3), nullptr) << "empty slot";
    view.m_rect[0] = 0.25f;
    view.m_rect[2] = 0.5f;
    for (bool offset : {false, true}) {
        m_renderer.WorkFlags = offset ? kWorkFlagViewportOffset : 0u;
        qhgl::CRenderTarget* changed = ApplyViewViewport(&m_renderer, &context, 2);
        ASSERT_EQ(changed, m_target);
        const qhgl::S_ENGINE_VIEWPORT viewport = m_device->GetCurrentViewport();
        EXPECT_EQ(viewport.x, offset ? 480 : 0);
        EXPECT_EQ(viewport.y, 0);
        EXPECT_EQ(viewport.width, 960);
        EXPECT_EQ(viewport.height, 1080);
        RestoreFullViewport(m_device, &changed);
        EXPECT_EQ(changed, nullptr);
        EXPECT_EQ(m_device->GetCurrentViewport().width, 1920);
    }
    qhgl::CRenderTarget* none = nullptr;
    const u32* from = m_device->WritePosition();
    RestoreFullViewport(m_device, &none);
    EXPECT_TRUE(Commands(from).empty());
}

TEST_F(PassHelperDeviceTest, StencilTestRecordsOnlyWhatDiffersAndPutsItBack) {
    S_STENCIL_STATE state;
    const u32* from = m_device->WritePosition();
    EndStencilTest(InitStencilStateSave(&state), m_device);
    EXPECT_TRUE(Commands(from).empty()) << "a record that was never filled restores nothing";

    from = m_device->WritePosition();
    BeginStencilTest(&state, m_device, 2, 4, 127, 0x55, 0);
    const auto begun = Commands(from);
    ASSERT_EQ(begun.size(), 2u) << "enable and function; pass operation 0 keeps ops and write mask";
    EXPECT_EQ(begun[0][0], qhgl::MakeToken(dl::SetStencilEnable, 1));
    EXPECT_EQ(begun[1][0], qhgl::MakeToken(dl::SetStencilFunc, 0));
    EXPECT_EQ(begun[1][1], 2u | 4u << 8 | 127u << 16);
    EXPECT_EQ(m_device->m_stencilWriteMask, 0xFFu);

    S_STENCIL_STATE inner;
    from = m_device->WritePosition();
    BeginStencilTest(&inner, m_device, 2, 4, 127, 0x55, 2);
    const auto nested = Commands(from);
    ASSERT_EQ(nested.size(), 2u) << "only the operations and the write mask differ";
    EXPECT_EQ(nested[0][0], qhgl::MakeToken(dl::SetStencilOps, 0));
    EXPECT_EQ(nested[0][1], 2u << 16);
    EXPECT_EQ(nested[1][0], qhgl::MakeToken(dl::SetStencilWriteMask, 0x55));
    EndStencilTest(&inner, m_device);

    from = m_device->WritePosition();
    EndStencilTest(&state, m_device);
    const auto ended = Commands(from);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0][0], qhgl::MakeToken(dl::SetStencilFunc, 0));
    EXPECT_EQ(ended[0][1], 7u | 0u << 8 | 0xFFu << 16);
    EXPECT_EQ(ended[1][0], qhgl::MakeToken(dl::SetStencilEnable, 0));
    EXPECT_EQ(m_device->m_stencilEnable, 0);
}

TEST(PassHelpers, ResolutionScalesAndOwnSlots) {
    CViewportView view;
    CRenderGraphFrameContext context;
    context.ViewSlots[4] = &view;
    for (const auto& [ratio, scale] : {std::pair{2.5f, 1.0f},
                                       {0.0f, 1.0f},
                                       {2.0f, 2.0f},
                                       {0.5f, 0.5f},
                                       {-1.0f, 1.0f},
                                       {std::numeric_limits<float>::quiet_NaN(), 1.0f}}) {
        view.m_ratio = ratio;
        EXPECT_EQ(context.GetViewResolutionScale(4), scale) << ratio;
    }
    EXPECT_EQ(context.GetViewResolutionScale(5), 1.0f);
    EXPECT_EQ(context.GetViewResolutionScale(40), 1.0f);
    view.m_slotMask = 1u << 4;
    EXPECT_TRUE(context.IsViewOwnSlot(4));
    view.m_slotMask |= 1;
    EXPECT_FALSE(context.IsViewOwnSlot(4));
    EXPECT_FALSE(context.IsViewOwnSlot(5));
}

TEST(PassHelpers, SizeClassTableKeepsItsFixedRows) {
    SIZE_CLASS_RESOURCE_TABLE table;
    InitSizeClassResourceTable(&table);
    EXPECT_EQ(table.hashes[0], 0x89b98cd5u);
    EXPECT_EQ(table.hashes[19], 0xebd48d60u);
    EXPECT_EQ(table.hashes[20], 0x5c58d9c6u);
    EXPECT_EQ(table.hashes[339], 0xd7def833u);
    char name[40];
    ASSERT_TRUE(GetSizeClassResourceName(21, name));
    EXPECT_STREQ(name, "PlanarShadowArray1");
    EXPECT_EQ(table.hashes[21], TypeHash("PlanarShadowArray1"));
    EXPECT_FALSE(GetSizeClassResourceName(19, name));
    std::vector<std::uint32_t> hashes(table.hashes, table.hashes + kSizeClassResourceCount);
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end())
        << "every entry names its own resource";
    EXPECT_EQ(std::memcmp(&GetSizeClassResourceTable(), &table, sizeof table), 0)
        << "the shared table holds the same hashes";
}

TEST(PassHelpers, ShaderClockTakesOffOnePeriodPerStep) {
    S_SHADER_CLOCK clock{0.5f, 0.0f, 1.0f, 0.0f, true};
    std::uint64_t dirty = 0;
    AdvanceShaderTime(&clock, &dirty, 2.0f);
    EXPECT_EQ(clock.time, 1.5f);
    EXPECT_EQ(clock.periods, 1.0f);
    EXPECT_EQ(clock.step, 2.0f);
    EXPECT_EQ(dirty, kShaderClockDirtyBit);
    AdvanceShaderTime(&clock, &dirty, 2.0f);
    EXPECT_EQ(clock.time, 2.5f) << "the same step again still moves the time";
    EXPECT_EQ(clock.periods, 2.0f);

    S_SHADER_CLOCK still{0.25f, 3.0f, 1.0f, 0.0f, true};
    dirty = 0;
    AdvanceShaderTime(&still, &dirty, 0.0f);
    EXPECT_EQ(dirty, 0u) << "a zero step on a clock set with step 0 changes nothing";
    S_SHADER_CLOCK fresh{0.25f, 3.0f, 1.0f, 0.0f, false};
    AdvanceShaderTime(&fresh, &dirty, 0.0f);
    EXPECT_EQ(dirty, kShaderClockDirtyBit) << "a clock never set is set now";
    S_SHADER_CLOCK nan{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 0.0f, true};
    dirty = 0;
    AdvanceShaderTime(&nan, &dirty, 0.0f);
    EXPECT_EQ(dirty, kShaderClockDirtyBit) << "NaN counts as a change";
}

TEST(PassHelpers, ShaderClockSetToATime) {
    S_SHADER_CLOCK clock{0.5f, 1.0f, 4.0f, 2.0f, true};
    std::uint64_t dirty = 0;
    EXPECT_EQ(SetShaderTime(&clock, &dirty, 10.0f), 4.5f) << "the total time before";
    EXPECT_EQ(clock.time, 2.0f);
    EXPECT_EQ(clock.periods, 2.0f);
    EXPECT_EQ(clock.step, 0.0f);
    EXPECT_EQ(dirty, kShaderClockDirtyBit);
    dirty = 0;
    EXPECT_EQ(SetShaderTime(&clock, &dirty, 10.0f), 10.0f);
    EXPECT_EQ(dirty, 0u) << "the same time again changes nothing";
    S_SHADER_CLOCK fresh{2.0f, 2.0f, 4.0f, 0.0f, false};
    SetShaderTime(&fresh, &dirty, 10.0f);
    EXPECT_EQ(dirty, kShaderClockDirtyBit) << "a clock never set is set now";
    S_SHADER_CLOCK flat{0.0f, 0.0f, 0.0f, 0.0f, true};
    SetShaderTime(&flat, &dirty, 7.0f);
    EXPECT_EQ(flat.time, 7.0f) << "no period: the whole time";
}

TEST(PassHelpers, TerrainDeformNeedsTheSettingBitAPerspectiveViewAndARange) {
    qhgl::test::CTestRenderGraphView view;
    qhgl::test::CTestViewSettings settings;
    CRenderGraphFrameContext context;
    context.ViewSlots[2] = &view;
    view.m_terrainDeformRange = 10.0f;
    EXPECT_FALSE(IsTerrainDeformActive(&context, 2)) << "no view settings";
    context.ViewSettings = &settings;
    EXPECT_FALSE(IsTerrainDeformActive(&context, 2)) << "FlagEX bit 20 clear";
    settings.m_words[TypeHash("FlagEX")] = 1u << 20;
    EXPECT_TRUE(IsTerrainDeformActive(&context, 2));
    EXPECT_FALSE(IsTerrainDeformActive(&context, 3)) << "an empty slot";
    EXPECT_FALSE(IsTerrainDeformActive(&context, 40));
    view.m_orthographic = true;
    EXPECT_FALSE(IsTerrainDeformActive(&context, 2));
    view.m_orthographic = false;
    view.m_terrainDeformRange = 0.0f;
    EXPECT_FALSE(IsTerrainDeformActive(&context, 2));
    EXPECT_FALSE(IsTerrainDeformActive(nullptr, 2));
}

TEST(PassHelpers, AcquireBuiltObjectLeavesNoReferenceWhenItFails) {
    qhgl::test::CRenderGraphEngine engine;
    ASSERT_TRUE(engine.Open(std::filesystem::path(::testing::TempDir()) / "rgraph_acquire", {}));
    EXPECT_EQ(AcquireBuiltObject(&engine.Engine(), 0x4321), nullptr);
    ASSERT_TRUE(engine.AddNamedObject(0x4321));
    CObject* object = AcquireBuiltObject(&engine.Engine(), 0x4321);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetStrongCount(), 2u) << "the name's and the caller's";
    object->Release(nullptr, &engine.Engine());
}

} // namespace
} // namespace wexo::impl_qhgl
