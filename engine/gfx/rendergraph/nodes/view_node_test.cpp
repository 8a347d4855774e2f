// The "View" node: its option word, depth-stencil words and colour-write mask, and its scene passes through
// a view's draw groups on the recording device.
#include "engine/gfx/rendergraph/nodes/view_node.h"

#include "engine/gfx/rendergraph/nodes/clustered_shading_plan.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/nodes/node_device_test.h"

namespace wexo::impl_qhgl::test {
namespace {

using ViewNodeTest = NodeDeviceTest;
constexpr std::uint32_t kViewObject = 0x71E40001u;

TEST(ViewNodeValues, DepthComparisonsAndWords) {
    const std::uint64_t plain = PackViewNodeOptions(0, 0, 0, 3, false, false, 0, false);
    const std::uint64_t swapped = PackViewNodeOptions(1u << 11, 0, 0, 3, false, false, 0, false);
    const std::uint64_t equal = PackViewNodeOptions(1u << 11, 0, 0, 3, false, false, 2, false);
    EXPECT_EQ(ViewNodeDepthComparison(plain, false), 3u);
    EXPECT_EQ(ViewNodeDepthComparison(plain, true), 6u);
    EXPECT_EQ(ViewNodeDepthComparison(swapped, true), 3u) << "reversed depth swapped back";
    EXPECT_EQ(ViewNodeDepthComparison(swapped, false), 6u);
    EXPECT_EQ(ViewNodeDepthComparison(equal, true), 2u) << "equal whatever else is set";
    EXPECT_EQ(ViewNodeDepthComparison(equal, true, true), 3u) << "the comparison restored afterwards";
    EXPECT_EQ(ViewNodeDepthStencilWord(plain, false), 0x700070000000001Bull) << "test, writes, <=";
    EXPECT_EQ(ViewNodeDepthStencilWord(equal, false), 0x7000700000000011ull) << "no writes, equal";
    EXPECT_EQ(ViewNodeStencilWritingWord(plain, true), 0x7200720000FFFFB3ull);

    // The first pass writes stencil for render type 1 without "Flag" bit 1, or with "Flag2" bit 3.
    EXPECT_TRUE(ViewNodeFirstPassWritesStencil(PackViewNodeOptions(0, 1, 0, 3, false, false, 0, false)));
    EXPECT_FALSE(ViewNodeFirstPassWritesStencil(PackViewNodeOptions(2, 1, 0, 3, false, false, 0, false)));
    EXPECT_FALSE(ViewNodeFirstPassWritesStencil(plain));
    EXPECT_TRUE(ViewNodeFirstPassWritesStencil(PackViewNodeOptions(0, 0, 0, 3, false, false, 8, false)));

    // Every "Flag" bit reads back where the option word keeps it.
    for (std::uint32_t bit = 0; bit < 16; ++bit) {
        const std::uint64_t options =
            PackViewNodeOptions(static_cast<std::uint16_t>(1u << bit), 0, 0, 0, false, false, 0, false);
        for (std::uint32_t other = 0; other < 16; ++other) {
            if (other != 14) {
                EXPECT_EQ(ViewNodeFlag(options, other), other == bit) << bit << " " << other;
            }
        }
    }
    const std::uint64_t packed = PackViewNodeOptions(0, 0xFE, 0x85, 0xB, true, true, 0xF, true);
    EXPECT_EQ(packed >> 8 & 0xFF, 0xFEu);
    EXPECT_EQ(packed >> 16 & 7, 3u) << "low three bits of the parallel-light count";
    EXPECT_EQ(packed >> 24 & 0x7F, 5u) << "seven bits of the view id";
    EXPECT_EQ(packed >> 40 & 0x1F, 0x1Fu) << "the Flag2 bits and the RSM bit";
}

TEST(ViewNodeValues, ColourWriteMaskInShadowOnlyMode) {
    struct S_CASE {
        std::uint32_t targets;
        std::uint32_t offset;
        bool shadowOnly;
        std::uint32_t workFlags;
        float setting;
        std::uint32_t mask;
    };
    const S_CASE cases[] = {
        {4, 18, false, 0, 0.0f, 0xF},        {5, 18, false, 0, 0.0f, 0x1F},
        {5, 18, true, 0, 0.0f, 0xF},         {5, 20, true, 1u << 21, 0.0f, 0x1F},
        {5, 22, true, 1u << 23, 0.0f, 0x1F}, {5, 22, true, 0, 0.5f, 0x1F},
        {5, 19, true, 0, 0.0f, 0xF},         {5, 19, true, 1u << 22, 0.0f, 0x1F},
        {5, 17, true, 0, 0.0f, 0x1F},        {0, 18, true, 0, 0.0f, 0},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(ViewNodeColourWriteMask({c.targets, c.offset, c.shadowOnly, c.workFlags, c.setting}),
                  c.mask)
            << c.targets << " " << c.offset << " " << c.shadowOnly << " " << c.workFlags;
    }
}

TEST(ViewNodeValues, ObjectBlurStepsAlongAndAcrossTheMotion) {
    // No motion: one tap each, two-pixel steps on the dominant axis, a quarter step back (plus half a texel
    // across).
    const S_OBJECT_BLUR_STEP still = ComputeObjectBlurAlong(0.0f, 0.0f, 200.0f, 100.0f);
    EXPECT_EQ(still.taps, 1);
    EXPECT_FLOAT_EQ(still.step[0], 2.0f / 200.0f);
    EXPECT_FLOAT_EQ(still.step[1], 0.0f);
    EXPECT_FLOAT_EQ(still.start[0], -0.25f * 2.0f / 200.0f);
    const S_OBJECT_BLUR_STEP stillAcross = ComputeObjectBlurAcross(0.0f, 0.0f, 400.0f, 100.0f);
    EXPECT_EQ(stillAcross.taps, 1);
    EXPECT_FLOAT_EQ(stillAcross.step[0], 0.0f);
    EXPECT_FLOAT_EQ(stillAcross.step[1], 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(stillAcross.start[0], 0.5f / 400.0f);
    EXPECT_FLOAT_EQ(stillAcross.start[1], -0.25f * 2.0f / 100.0f);

    // Ten pixels along x: 24 and 4 taps, starts twelve and two steps back.
    const S_OBJECT_BLUR_STEP along = ComputeObjectBlurAlong(10.0f, 0.0f, 200.0f, 100.0f);
    EXPECT_EQ(along.taps, 24);
    EXPECT_FLOAT_EQ(along.step[0], 10.0f / 200.0f);
    EXPECT_FLOAT_EQ(along.start[0], -12.0f * 10.0f / 200.0f);
    const S_OBJECT_BLUR_STEP across = ComputeObjectBlurAcross(10.0f, 0.0f, 400.0f, 100.0f);
    EXPECT_EQ(across.taps, 4);
    EXPECT_FLOAT_EQ(across.step[1], 10.0f / 100.0f);
    EXPECT_FLOAT_EQ(across.start[1], -2.0f * 10.0f / 100.0f);

    // A small vertical motion: fewer taps, the dominant axis at two pixels, the other scaled alike.
    const S_OBJECT_BLUR_STEP small = ComputeObjectBlurAlong(0.5f, -1.5f, 100.0f, 100.0f);
    EXPECT_EQ(small.taps, 18);
    EXPECT_FLOAT_EQ(small.step[1], -2.0f / 100.0f);
    EXPECT_FLOAT_EQ(small.step[0], 0.5f / 100.0f * (2.0f / 1.5f));
}

TEST(ViewNodeValues, SizeClassesOfTheCameraValues) {
    struct S_CASE {
        std::int32_t value;
        std::int32_t sub;
        std::int32_t rsm;
        std::int32_t injection;
    };
    const S_CASE cases[] = {{-5, -1, 0, -1}, {0, -1, 0, -1},  {256, -1, 0, 0}, {257, -1, 1, 0},
                            {511, -1, 1, 0}, {512, 0, 1, 1},  {1023, 0, 2, 1}, {1024, 1, 2, 2},
                            {2047, 1, 3, 2}, {2048, 2, 3, 3}, {4095, 2, 4, 3}, {4096, 3, 4, 3},
                            {8192, 3, 5, 3}};
    for (const S_CASE& c : cases) {
        EXPECT_EQ(SubShadowmapSizeClass(c.value), c.sub) << c.value;
        EXPECT_EQ(RsmSizeClass(c.value), c.rsm) << c.value;
        EXPECT_EQ(InjectionShadowmapSizeClass(c.value), c.injection) << c.value;
    }
    EXPECT_EQ(TranslucentSpecularIndex(0, true, 5), 1);
    EXPECT_EQ(TranslucentSpecularIndex(128, false, 0), 0);
    EXPECT_EQ(TranslucentSpecularIndex(-1, false, 5), 1);
    EXPECT_EQ(TranslucentSpecularIndex(-1, true, 0), 1);
    EXPECT_EQ(TranslucentSpecularIndex(-1, true, 5), 0);
    EXPECT_EQ(DepthBlurLevel(2, true, 0), 2);
    EXPECT_EQ(DepthBlurLevel(-1, true, 0), 0);
    EXPECT_EQ(DepthBlurLevel(-1, false, 0), 1);
}

// One published group with one list per selector: every draw and state the pass asks for is recorded.
class CRecordingServices final : public IViewScenePassServices {
public:
    bool GetViewGroups(std::uint32_t viewSlot, std::atomic<std::int32_t>** countWord,
                       std::uint32_t* capacity) override {
        m_slots.push_back(viewSlot);
        *countWord = &m_count;
        *capacity = 4;
        return true;
    }
    bool GetGroup(std::uint32_t, std::uint32_t, S_VIEW_DRAW_GROUP* group) override {
        *group = S_VIEW_DRAW_GROUP{};
        return true;
    }
    bool GetGroupList(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t,
                      S_VIEW_DRAW_LIST* list) override {
        list->items = this;
        list->count = 1;
        return true;
    }
    std::uint32_t SetupShadingEnvironment(std::uint32_t, std::uint32_t, const void*, bool,
                                          const void*) override {
        return 0;
    }
    void ResetShadingEnvironment(std::uint32_t, std::uint32_t) override {}
    std::uint32_t DrawListItems(const S_VIEW_SCENE_DRAW& draw) override {
        m_draws.push_back(draw);
        m_shading = *static_cast<const S_VIEW_NODE_SHADING_INPUTS*>(draw.passThrough);
        if (m_shading.blurVector != nullptr) {
            m_shading.blurVector[0] = 10.0f;
            m_shading.blurVector[2] = 0.5f;
        }
        return 1;
    }
    void SetColorTargetWriteState(std::uint64_t) override {}
    void ApplyDepthStencilState(std::uint64_t word) override { m_depthWords.push_back(word); }
    void ApplyClipPlanes(bool) override {}

    std::atomic<std::int32_t> m_count{1};
    std::vector<std::uint32_t> m_slots;
    std::vector<S_VIEW_SCENE_DRAW> m_draws;
    std::vector<std::uint64_t> m_depthWords;
    S_VIEW_NODE_SHADING_INPUTS m_shading{};

    void Clear() {
        m_slots.clear();
        m_draws.clear();
        m_depthWords.clear();
        m_shading = S_VIEW_NODE_SHADING_INPUTS{};
    }
};

class CServicesRenderer final : public CRenderGraphRenderer {
public:
    IViewScenePassServices* GetViewScenePassServices() override { return m_services; }
    void ApplyDepthStencilState(std::uint64_t word) override { m_applied.push_back(word); }
    void CopyDepthToTarget(const qhgl::S_TEXTURE*, qhgl::CRenderTarget*) override { ++m_depthCopies; }
    void CompositeTexture(const qhgl::S_TEXTURE* texture, float) override { m_composited.push_back(texture); }
    IViewScenePassServices* m_services = nullptr;
    std::vector<std::uint64_t> m_applied;
    int m_depthCopies = 0;
    std::vector<const qhgl::S_TEXTURE*> m_composited;
};

class CBlurSettings final : public IRenderViewSettings {
public:
    std::uint32_t GetFlagWord(std::uint32_t nameHash) const override {
        return nameHash == TypeHash("VisiblityFlag") ? 3u : 0u;
    }
    qhgl::CPixelShaderProgram* GetPassShader(E_VIEW_SETTING_SHADER use) const override {
        return use == E_VIEW_SETTING_SHADER_OBJECT_BLUR ? m_shader : nullptr;
    }
    qhgl::CPixelShaderProgram* m_shader = nullptr;
};

class CClassView final : public t::CTestRenderGraphView {
public:
    bool GetViewNodeClasses(S_VIEW_NODE_CLASSES* out) const override {
        *out = m_classes;
        return true;
    }
    S_VIEW_NODE_CLASSES m_classes;
};

TEST_F(ViewNodeTest, ScenePassesRunWithTheNodesStatesAndTextures) {
    CRecordingServices services;
    CServicesRenderer renderer;
    renderer.SetDevice(m_device);
    renderer.SetObjectAccess(&m_access);
    renderer.m_services = &services;
    m_engine.Engine().SetRenderer(&renderer);
    CClassView view;
    m_context.ViewSlots[2] = &view;
    CObject* viewObject = m_engine.AddNamedObject(kViewObject);
    ASSERT_NE(viewObject, nullptr);
    CObject* shadow = m_engine.Engine().FindObjectStrong(nullptr, kColour[0]);
    qhgl::S_TEXTURE shadowTexture{};
    m_access.m_textures[shadow] = &shadowTexture;

    EXPECT_EQ(Make<CViewNodeTypeInfo>({}), nullptr) << "the view object is required";
    EXPECT_EQ(Make<CViewNodeTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject),
                                       t::U32Value("SecondaryLightContainerObjectNameHash", 0x999u)}),
              nullptr)
        << "a given secondary light container must exist";

    // Render type 1 writes stencil in its one pass and puts the normal word back afterwards.
    CRenderGraphNode* node =
        Make<CViewNodeTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 2),
                                 t::StoredValue<std::int8_t>(E_PROPERTY_S8, TypeHash("RenderType"), {1}),
                                 t::U8Value("QHGLShaderRenderStateOffset", 7),
                                 t::U32Value("ShadowmapTextureObjectNameHash", kColour[0])});
    ASSERT_NE(node, nullptr);
    const std::uint64_t options = static_cast<CViewNode*>(node)->GetOptions();
    EXPECT_EQ(options >> 16 & 7, 3u) << "default parallel lights";
    EXPECT_TRUE(Run(node));
    ASSERT_FALSE(services.m_draws.empty());
    EXPECT_EQ(services.m_slots.front(), 2u);
    EXPECT_EQ(services.m_draws.front().passCode, 7u);
    EXPECT_EQ(services.m_draws.front().renderType, 1u);
    EXPECT_EQ(services.m_depthWords,
              (std::vector<std::uint64_t>{ViewNodeStencilWritingWord(options, false)}));
    EXPECT_EQ(renderer.m_applied, (std::vector<std::uint64_t>{ViewNodeDepthStencilWord(options, false)}));
    EXPECT_EQ(services.m_shading.shadowMap, &shadowTexture);
    EXPECT_EQ(services.m_shading.transmittance, &shadowTexture) << "no transmittance: the shadow map";
    EXPECT_EQ(services.m_shading.renderResourceKind, 0x23u);
    EXPECT_EQ(services.m_shading.rsmLightGroup, 8u) << "default";

    // "Flag" bit 7 runs a second pass with the normal word; "Flag2" bit 1 turns depth writes back on and
    // restores the comparison after the node.
    services.Clear();
    renderer.m_applied.clear();
    CRenderGraphNode* twice =
        Make<CViewNodeTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 2),
                                 t::StoredValue<std::uint16_t>(E_PROPERTY_U16, TypeHash("Flag"), {1u << 7}),
                                 t::U32Value("Flag2", 2)});
    ASSERT_NE(twice, nullptr);
    m_device->m_depthWriteEnable = 0;
    m_device->m_depthFunc = 2;
    Run(twice);
    EXPECT_EQ(services.m_slots.size(), 2u) << "two scene passes";
    const std::uint64_t twiceOptions = static_cast<CViewNode*>(twice)->GetOptions();
    EXPECT_EQ(services.m_depthWords,
              (std::vector<std::uint64_t>(2, ViewNodeDepthStencilWord(twiceOptions, false))));
    EXPECT_TRUE(renderer.m_applied.empty());
    EXPECT_EQ(m_device->m_depthWriteEnable, 1);
    EXPECT_EQ(m_device->m_depthFunc, 3);

    // Out of range, missing reflective-shadow-map resources and no services draw nothing.
    services.Clear();
    renderer.ViewOffset = 30;
    EXPECT_FALSE(Run(node)) << "slot 32";
    renderer.ViewOffset = 0;
    CRenderGraphNode* rsm = Make<CViewNodeTypeInfo>(
        {t::U32Value("ViewObjectNameHash", kViewObject), t::U8Value("ViewID", 2),
         t::U32Value("RSMLightedColorTextureObjectNameHash", 1),
         t::U32Value("RSMNormalTextureObjectNameHash", 2), t::U32Value("RSMAlbedoTextureObjectNameHash", 3)});
    ASSERT_NE(rsm, nullptr);
    EXPECT_FALSE(Run(rsm)) << "the view carries no reflective shadow map";
    view.m_classes.hasRsmObject = true;
    view.m_classes.rsmSizeClass = 1;
    EXPECT_FALSE(Run(rsm)) << "no EX resource of the size class";
    EXPECT_TRUE(services.m_draws.empty());
    renderer.m_services = nullptr;
    EXPECT_FALSE(Run(node));

    shadow->Release(nullptr, &m_engine.Engine());
    m_context.ViewSlots[2] = nullptr;
    m_engine.Engine().SetRenderer(&m_renderer);
}

// A light group with its top bit set draws the group's objects layer by layer into the blur targets, blurs
// them twice and composites: after every layer without an accumulation target, once at the end with one.
TEST_F(ViewNodeTest, ObjectBlurPathDrawsEachLayerAndComposites) {
    CRecordingServices services;
    CServicesRenderer renderer;
    renderer.SetDevice(m_device);
    renderer.SetObjectAccess(&m_access);
    renderer.m_services = &services;
    m_engine.Engine().SetRenderer(&renderer);
    CClassView view;
    view.m_classes.blurLayerCount = 3;
    m_context.ViewSlots[0] = &view;
    CBlurSettings settings;
    settings.m_shader = m_device->m_builtin2DPixelShaders[9];
    m_context.ViewSettings = &settings;
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    qhgl::CRenderTarget* targets[4] = {};
    qhgl::S_TEXTURE textures[4] = {};
    for (int k = 0; k < 4; ++k) {
        targets[k] = m_device->CreateRenderTargetTexture(240, 135, k == 3 ? 5 : 0, 0, 0, k == 3, false);
        ASSERT_NE(targets[k], nullptr);
    }
    const auto name = [&](int k) {
        CObject* object = m_engine.AddNamedObject(kObjectBlurTargetHashes[k]);
        m_access.m_surfaces[object] = targets[k];
        m_access.m_textures[object] = &textures[k];
    };
    for (int k : {0, 1, 3}) {
        name(k);
    }
    const std::vector<t::S_STORED_VALUE> values = {
        t::U32Value("ViewObjectNameHash", kViewObject), t::U32Value("LightGroupID", 0x80000003u),
        t::U32Value("NoBlurredDepthTextureObjectNameHash", kDepth)};
    CRenderGraphNode* node = Make<CViewNodeTypeInfo>(values);
    ASSERT_NE(node, nullptr);
    if (settings.m_shader == nullptr) {
        GTEST_SKIP() << "the device has no built-in 2D pixel shader to blur with";
    }
    const u32* from = m_device->WritePosition();
    EXPECT_TRUE(Run(node));
    EXPECT_EQ(services.m_slots.size(), 12u) << "four scene passes per layer";
    EXPECT_EQ(renderer.m_depthCopies, 1) << "the scene depth is copied once";
    EXPECT_EQ(renderer.m_composited, (std::vector<const qhgl::S_TEXTURE*>(3, &textures[0])));
    int stretches = 0;
    for (const auto& command : Commands(from)) {
        stretches += qhgl::TokenOpcode(command[0]) == dl::StretchRect ? 1 : 0;
    }
    EXPECT_EQ(stretches, 6) << "two blurs per layer";
    ASSERT_FALSE(services.m_draws.empty());
    EXPECT_EQ(services.m_draws.back().renderType, 1u) << "passes 2 and 3 draw render type 1";

    // With an accumulation target the layers gather there and are composited once.
    name(2);
    renderer.m_composited.clear();
    CRenderGraphNode* accumulating = Make<CViewNodeTypeInfo>(values);
    ASSERT_NE(accumulating, nullptr);
    EXPECT_TRUE(Run(accumulating));
    EXPECT_EQ(renderer.m_composited, (std::vector<const qhgl::S_TEXTURE*>{&textures[2]}));

    view.m_classes.blurLayerCount = 0;
    services.Clear();
    EXPECT_FALSE(Run(accumulating)) << "no blur layers";
    EXPECT_TRUE(services.m_slots.empty());
    for (CRenderGraphNode* made : m_nodes) {
        CRenderGraphNodeTypeInfo::DestroyNode(&m_engine.Engine(), made);
    }
    m_nodes.clear();
    for (qhgl::CRenderTarget* target : targets) {
        target->Release();
    }
    m_context.ViewSettings = nullptr;
    m_engine.Engine().SetRenderer(&m_renderer);
}

} // namespace
} // namespace wexo::impl_qhgl::test
