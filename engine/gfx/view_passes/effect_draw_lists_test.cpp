// Tests of the effect draw lists: feature queries computed once, manager collection, variants, and the group
// and single-list passes against a recording host and the recording device.
#include "engine/gfx/view_passes/effect_draw_lists.h"

#include <string>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/renderobject/kind_tests.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/view_frame.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

class CManager final : public IViewEffectManager {
public:
    explicit CManager(std::string n, bool b = false) : name(std::move(n)), featureB(b) {}
    std::uint32_t GetBufferIndex() const override { return 1; }
    S_EFFECT_BUFFER_STATE* GetBuffer(std::uint32_t index) override {
        return index < 2 ? &buffers[index] : nullptr;
    }
    std::uint32_t ComputeFeature(std::uint32_t which, std::uint32_t) override {
        ++computed;
        return which == 1 && featureB ? kEffectFeaturePresent : kEffectFeatureAbsent;
    }
    void AddRequests() override { ++requests; }
    void* GetEffectBuffer() const override { return const_cast<CManager*>(this); }
    std::uint32_t DrawShadowCasters(CRenderGraphContext*) override { return 2; }
    std::string name;
    bool featureB;
    S_EFFECT_BUFFER_STATE buffers[2] = {};
    int computed = 0;
    int requests = 0;
};

class CHost final : public IEffectPassHost {
public:
    std::uint32_t& RendererFlags() override { return flags; }
    std::uint32_t GetRendererModeWord() const override { return modeWord; }
    std::uint32_t GetFrameMode() const override { return frameMode; }
    const std::uint32_t* GetViewEffectMode(std::uint32_t) const override {
        return hasEffectMode ? &effectMode : nullptr;
    }
    std::uint32_t GetEffectShaderKindHash() const override { return kind; }
    void* GetEffectDrawContext(std::uint32_t) override { return this; }
    void BindCameraRows(std::uint32_t, std::uint32_t depthMode) override {
        Log("camera " + std::to_string(depthMode));
    }
    void PrepareEffectPass(void*) override { Log("prepare"); }
    void PrepareShaderView(std::int32_t variant) override { Log("shader view " + std::to_string(variant)); }
    void BindTexture(std::uint32_t kind) override { Log("bind " + std::to_string(kind)); }
    void UnbindTexture(std::uint32_t kind) override { Log("unbind " + std::to_string(kind)); }
    void SetViewMaterialParameters(std::uint32_t) override { Log("material"); }
    std::uint32_t GetTargetFormat() const override { return targetFormat; }
    void SetDrawTarget(void*, std::uint32_t depthMode) override {
        Log("target " + std::to_string(depthMode));
    }
    void DrawManager(IViewEffectManager* manager, void*, std::int32_t variant) override {
        Log("draw " + static_cast<CManager*>(manager)->name + " " + std::to_string(variant));
    }
    void SetViewportParameter(const float* rectangle) override {
        Log(rectangle != nullptr ? "viewport" : "viewport default");
    }
    bool HasGlobalEffectTarget() const override { return globalTarget; }
    void UseSecondGlobalTarget() override { Log("second target"); }
    void SwapGlobalEffectTarget() override { Log("swap"); }
    bool GetViewMaterialResult(std::uint32_t) override { return true; }
    bool HasLocalAmbientSpecular(std::uint32_t) override { return false; }
    void Log(std::string line) { log.push_back(std::move(line)); }

    std::uint32_t flags = 0;
    std::uint32_t modeWord = 0;
    std::uint32_t frameMode = 0;
    std::uint32_t effectMode = 1;
    bool hasEffectMode = true;
    std::uint32_t kind = kPhysicallyBasedEffectTypeHash;
    std::uint32_t targetFormat = 0x81;
    bool globalTarget = false;
    std::vector<std::string> log;
};

TEST(EffectDrawLists, FeaturesAreComputedOnceAndManagersCollectedInOrder) {
    CManager m("m", true);
    EXPECT_TRUE(EffectHasFeatureB(&m));
    EXPECT_TRUE(EffectHasFeatureB(&m));
    EXPECT_FALSE(EffectHasFeatureA(&m));
    EXPECT_FALSE(EffectHasFeatureC(nullptr));
    EXPECT_EQ(m.computed, 2) << "a known answer is not asked again";
    EXPECT_EQ(m.buffers[1].features[1], kEffectFeaturePresent) << "the current buffer holds the answer";

    CManager a("a"), b("b"), main("main");
    IViewEffectManager* array[2] = {&a, &b};
    S_EFFECT_MANAGER_GROUP group{&main, nullptr, array, 2};
    IViewEffectManager* out[4];
    ASSERT_EQ(CollectEffectManagers(group, out, 4), 3u);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[2], &main);
    EXPECT_EQ(CollectEffectManagers(group, out, 1), 1u) << "bounded by the output";

    EXPECT_EQ(SelectEffectShaderVariant(kPhysicallyBasedEffectTypeHash, 4, 9), 9);
    EXPECT_EQ(SelectEffectShaderVariant(kPhysicallyBased2EffectTypeHash, 4, 9), 11);
    EXPECT_EQ(SelectEffectShaderVariant(kPhysicallyBased2EffectTypeHash, 2, 9), 2);
    EXPECT_EQ(SelectEffectShaderVariant(0x1234u, 2, 9), -1);
    EXPECT_EQ(SelectLayeredListVariant(false, false), 0);
    EXPECT_EQ(SelectLayeredListVariant(true, false), 4);
    EXPECT_EQ(SelectLayeredListVariant(false, true), 5);
    EXPECT_EQ(SelectLayeredListVariant(true, true), 6);
}

class EffectPasses : public DeviceTest {
protected:
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    CRenderGraphContext context;
    S_COMMON_VIEW_SETTING settings{};
    CHost host;
    CManager g0{"g0"}, g1{"g1", true}, g2{"g2"}, main3{"main3"};
    IViewEffectManager* array0[1] = {&g0};
    void SetUp() override {
        DeviceTest::SetUp();
        context.m_settings = &settings;
        context.m_effectGroups[0] = S_EFFECT_MANAGER_GROUP{nullptr, nullptr, array0, 1};
        context.m_effectGroups[1] = S_EFFECT_MANAGER_GROUP{&g1, nullptr, nullptr, 0};
        context.m_effectGroups[2] = S_EFFECT_MANAGER_GROUP{nullptr, &g2, nullptr, 0};
        context.m_effectGroups[3] = S_EFFECT_MANAGER_GROUP{&main3, nullptr, nullptr, 0};
    }
};

TEST_F(EffectPasses, GroupPassDrawsEveryGroupUnderEffectStatesAndRestoresThem) {
    ASSERT_TRUE(Start());
    host.kind = kPhysicallyBased2EffectTypeHash;
    host.modeWord = kRendererReversedDepthBit;
    const std::int32_t depthFunc = m_device->m_depthFunc;
    const std::vector<u32> commands = Record([&] {
        EXPECT_TRUE(RunOldEffectGroupsPass(m_device, host, {&context, 0, 1, 0}));
    });
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"camera 3", "prepare", "shader view 1", "bind 7", "material",
                                        "target 1", "draw g0 1", "draw g1 1", "draw g2 1", "draw main3 1"}));
    EXPECT_EQ(host.flags, kRendererEffectPassBit | kRendererEffectFeatureBit) << "group 1 has feature B";
    EXPECT_EQ(g2.requests + main3.requests, 2);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], MakeToken(dl::SetDepthFunc, 6)) << "reversed depth compares greater-equal";
    EXPECT_EQ(m_device->m_depthFunc, depthFunc) << "restored after the pass";
    EXPECT_EQ(m_device->m_stencilEnable, 0);
    EXPECT_EQ(m_device->m_stencilPassOp, 0);
}

TEST_F(EffectPasses, ShadowCastersOfEveryGroupAndDrawListBuffers) {
    EXPECT_EQ(DrawEffectShadowCasters(&context), 8u) << "four managers, two casters each";
    EXPECT_EQ(DrawEffectShadowCasters(nullptr), 0u);
    S_EFFECT_DRAW_LIST list{&g2};
    EXPECT_EQ(GetEffectBufferOfDrawList(&list), &g2);
    list.manager = nullptr;
    EXPECT_EQ(GetEffectBufferOfDrawList(&list), nullptr);
}

TEST_F(EffectPasses, GroupPassIsKeptOffBySettings) {
    ASSERT_TRUE(Start());
    settings.VisiblityFlag &= ~4;
    EXPECT_FALSE(RunOldEffectGroupsPass(m_device, host, {&context, 0, 0, 0}));
    EXPECT_EQ(host.flags, kRendererEffectPassBit) << "the pass bit is set first";
    settings.VisiblityFlag |= 4;
    host.effectMode = 0x81;
    EXPECT_FALSE(RunOldEffectGroupsPass(m_device, host, {&context, 0, 0, 0})) << "mode bit 7";
    host.hasEffectMode = false;
    EXPECT_FALSE(RunOldEffectGroupsPass(m_device, host, {&context, 0, 0, 0}));
    host.hasEffectMode = true;
    host.effectMode = 1;
    for (S_EFFECT_MANAGER_GROUP& group : context.m_effectGroups) {
        group = S_EFFECT_MANAGER_GROUP{};
    }
    EXPECT_TRUE(RunOldEffectGroupsPass(m_device, host, {&context, 0, 0, 0}));
    EXPECT_TRUE(host.log.empty()) << "nothing to draw";
}

TEST_F(EffectPasses, ListPassBindsInOrderAndUnbindsInReverse) {
    host.globalTarget = true;
    settings.VisiblityFlag |= 1 << 24;
    EXPECT_FALSE(RunOldEffectListPass(host, {&context, 0, 0, 0}, 1)) << "column 1 of group 0 is empty";
    EXPECT_TRUE(RunOldEffectListPass(host, {&context, 0, 3, 5}, 3)) << "columns from 3 take the main manager";
    EXPECT_EQ(host.log,
              (std::vector<std::string>{
                  "swap",      "bind 54",   "bind 27",          "bind 26",   "bind 7",       "bind 10",
                  "bind 34",   "bind 4",    "bind 65",          "bind 32",   "draw main3 5", "unbind 32",
                  "unbind 65", "unbind 4",  "unbind 34",        "unbind 10", "unbind 7",     "unbind 26",
                  "unbind 27", "unbind 54", "viewport default", "swap"}));
    settings.VisiblityFlag &= ~4;
    EXPECT_FALSE(RunOldEffectListPass(host, {&context, 0, 3, 5}, 3));
}

} // namespace
} // namespace qhgl::test
