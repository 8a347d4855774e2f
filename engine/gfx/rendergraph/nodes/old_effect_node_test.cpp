// The "OldEffect" node: its values, the scene colour's first clear, the order of the effect drawers by draw
// timing and rendering type, and the reduction levels.
#include "engine/gfx/rendergraph/nodes/old_effect_node.h"

#include <string>

#include "engine/gfx/rendergraph/nodes/node_device_test.h"

namespace wexo::impl_qhgl::test {
namespace {

using OldEffectTest = NodeDeviceTest;
constexpr std::uint32_t kViewObject = 0x71E40003u;

TEST(OldEffectValues, FormatsFactorsAndRenderStateIndex) {
    for (std::int32_t format : {2, 14, 31, 79, 94, 101, 107, 120}) {
        EXPECT_TRUE(IsHighRangePixelFormat(format)) << format;
    }
    for (std::int32_t format : {0, 1, 5, 30, 80, 100, 110, 121}) {
        EXPECT_FALSE(IsHighRangePixelFormat(format)) << format;
    }
    EXPECT_FLOAT_EQ(EffectReductionFactor(0.02f), 0.1f);
    EXPECT_FLOAT_EQ(EffectReductionFactor(0.8f), 1.0f);
    EXPECT_FLOAT_EQ(EffectReductionFactor(0.3f), 0.6f);
    EXPECT_EQ(EffectRenderStateIndex(2, 0, true, 5, 0), 7) << "the tone curve added";
    EXPECT_EQ(EffectRenderStateIndex(2, 0, true, 5, 1u << 23), 5) << "clamped to 3";
    EXPECT_EQ(EffectRenderStateIndex(2, 1, true, 5, 0), 2) << "only for timing 0";
    EXPECT_EQ(EffectRenderStateIndex(0x12, 0, false, 5, 0), 2) << "four bits of the offset, no settings";
}

// Logs the effect drawers the node calls and answers the reduction levels it is given.
class CEffectRenderer final : public CRenderGraphRenderer {
public:
    std::uint32_t DrawTypedEffects(const S_OLD_EFFECT_WORK&) override { return Log("typed"); }
    bool ViewShowsSkyDome(const CRenderGraphFrameContext*, std::uint32_t) override { return true; }
    std::uint32_t DrawSkyDome(const S_OLD_EFFECT_WORK& work) override {
        m_slot = work.viewSlot;
        return Log("sky");
    }
    void SetupScreenParameters(const S_OLD_EFFECT_WORK&, void* (&)[2]) override { Log("screen"); }
    std::uint32_t DrawEffectDrawLists(const S_OLD_EFFECT_WORK& work) override {
        m_work = work;
        return Log("lists");
    }
    bool GetEffectReductionLevel(const S_OLD_EFFECT_WORK&, std::uint32_t level,
                                 S_EFFECT_REDUCTION_LEVEL* out) override {
        if (level == 2 || !m_levels) {
            return false;
        }
        *out = S_EFFECT_REDUCTION_LEVEL{level == 1 ? 0.02f : 0.8f, level == 1, 0, true};
        return true;
    }
    void PrepareReducedDepth(const S_OLD_EFFECT_WORK&, qhgl::CRenderTarget*, std::uint32_t operation,
                             float factor) override {
        Log("depth " + std::to_string(operation) + " " +
            std::to_string(static_cast<int>(factor * 10.0f + 0.5f)));
    }
    std::uint32_t DrawEffectReductionLevel(const S_OLD_EFFECT_WORK&, std::uint32_t level,
                                           qhgl::CRenderTarget* const (&)[2], float, bool first) override {
        return Log("level " + std::to_string(level) + (first ? " first" : ""));
    }
    void ApplyDepthStencilState(std::uint64_t word) override { m_depthWords.push_back(word); }
    std::uint32_t Log(const std::string& text) {
        m_log.push_back(text);
        return 1;
    }
    std::vector<std::string> m_log;
    std::vector<std::uint64_t> m_depthWords;
    S_OLD_EFFECT_WORK m_work{};
    std::uint32_t m_slot = 99;
    bool m_levels = false;
};

TEST_F(OldEffectTest, DrawersRunByTimingAndTypeWithTheirInputs) {
    CEffectRenderer renderer;
    renderer.SetDevice(m_device);
    renderer.SetObjectAccess(&m_access);
    m_engine.Engine().SetRenderer(&renderer);
    ASSERT_NE(m_engine.AddNamedObject(kViewObject), nullptr);
    m_context.ViewSlots[1] = &m_view;

    EXPECT_EQ(Make<COldEffectTypeInfo>({}), nullptr) << "the view is required";
    // Timing 0 on draw path 1: the sky dome first, for the node's own slot.
    renderer.ModeWord = 1;
    CRenderGraphNode* first = Make<COldEffectTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject),
                                                        t::U8Value("ViewID", 1), t::U32Value("DrawTiming", 0),
                                                        t::U32Value("SceneTextureObjectNameHash", kColour[0]),
                                                        t::U32Value("DepthTextureObjectNameHash", kDepth)});
    ASSERT_NE(first, nullptr);
    const u32* from = m_device->WritePosition();
    EXPECT_TRUE(Run(first));
    EXPECT_EQ(renderer.m_log, (std::vector<std::string>{"sky", "lists"}));
    EXPECT_EQ(renderer.m_slot, 1u);
    EXPECT_EQ(renderer.m_depthWords, (std::vector<std::uint64_t>{0x700070000000001Bull}));
    EXPECT_EQ(renderer.m_work.sceneTarget, m_colour[0]) << "a plain target takes the plain scene texture";
    EXPECT_EQ(renderer.m_work.depthTarget, m_depth);
    // A push that clears colour (flags 15 in bits 16-23 of its first word).
    const auto clears = [&](const u32* since) {
        int n = 0;
        for (const auto& command : Commands(since)) {
            n += qhgl::TokenOpcode(command[0]) == dl::PushRenderTargetSet && (command[1] >> 16 & 0xFF) == 15
                     ? 1
                     : 0;
        }
        return n;
    };
    EXPECT_EQ(clears(from), 1) << "the scene texture is cleared when first found";
    from = m_device->WritePosition();
    Run(first);
    EXPECT_EQ(clears(from), 0) << "and only then";
    renderer.FrameFlags = 1u << 3;
    from = m_device->WritePosition();
    Run(first);
    EXPECT_EQ(clears(from), 1) << "or when the frame clears its temporal targets";
    renderer.FrameFlags = 0;

    // Without a draw timing: no sky dome, the screen parameters, the shared levels with their depth.
    renderer.m_log.clear();
    renderer.m_levels = true;
    m_engine.AddNamedObject(0x0EBA1D12u);
    m_engine.AddNamedObject(0xF7C57A53u);
    CRenderGraphNode* shared = Make<COldEffectTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject)});
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(Run(shared));
    EXPECT_EQ(renderer.m_log, (std::vector<std::string>{"screen", "lists", "depth 0 1", "level 1 first",
                                                        "depth 3 10", "level 3"}));

    // A rendering type hands the whole view to the typed drawer.
    renderer.m_log.clear();
    CRenderGraphNode* typed =
        Make<COldEffectTypeInfo>({t::U32Value("ViewObjectNameHash", kViewObject),
                                  t::U8Value("RenderingType", 2), t::U32Value("DrawTiming", 0)});
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(Run(typed));
    EXPECT_EQ(renderer.m_log, (std::vector<std::string>{"typed"}));

    renderer.ViewOffset = 31;
    EXPECT_FALSE(Run(first)) << "slot 32";
    renderer.ViewOffset = 0;
    m_context.ViewSlots[1] = nullptr;
    m_engine.Engine().SetRenderer(&m_renderer);
}

} // namespace
} // namespace wexo::impl_qhgl::test
