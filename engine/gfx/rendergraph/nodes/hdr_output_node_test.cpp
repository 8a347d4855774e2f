// "HdrOutput" on the recording device, and the tone curve's white normalisation.
#include "engine/gfx/rendergraph/nodes/hdr_output_node.h"

#include "engine/gfx/rendergraph/nodes/node_device_test.h"

namespace wexo::impl_qhgl::test {
namespace {

using HdrOutputTest = NodeDeviceTest;

TEST(ToneMap, WhiteNormalisation) {
    struct S_CASE {
        std::int32_t type;
        float white;
        float n0;
        float n1;
    };
    const S_CASE cases[] = {
        {1, 4.0f, 0.25f, 4.0f},  {2, 2.0f, 0.630929754f, 3.0f}, {3, 2.0f, 0.25f, 2.0f},
        {4, 8.0f, 0.125f, 8.0f}, {0, 3.0f, 3.0f, 3.0f},         {-1, 5.0f, 5.0f, 5.0f},
    };
    for (const S_CASE& c : cases) {
        float out[2];
        GetToneMapWhiteNormalization(c.type, c.white, out);
        EXPECT_FLOAT_EQ(out[0], c.n0) << c.type;
        EXPECT_FLOAT_EQ(out[1], c.n1) << c.type;
    }
}

TEST_F(HdrOutputTest, ScaledRenderingAndItsOutput) {
    m_renderer.RenderWidth = 1920;
    m_renderer.RenderHeight = 1080;
    auto* begin = static_cast<CHdrOutputNode*>(Make<CHdrOutputTypeInfo>({t::U8Value("Mode", 1)}));
    auto* output = static_cast<CHdrOutputNode*>(Make<CHdrOutputTypeInfo>({t::U8Value("Mode", 3)}));
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetCopyHash(), CHdrOutputNode::kFullscreenCopyDefault);
    EXPECT_EQ(output->GetOffscreenHash(), CHdrOutputNode::kOffscreenDefault);
    EXPECT_EQ(begin->GetCopyHash(), 0u) << "the defaults are mode 3's";

    // Scale 1 on a target of the render size: nothing to redirect, nothing to output.
    ASSERT_TRUE(m_renderer.BeginRenderNode(&m_engine.Engine(), 1, &m_context));
    EXPECT_FALSE(Run(begin));
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), m_base);
    EXPECT_EQ(m_renderer.GetOutputTexture(), nullptr);
    const u32* from = m_device->WritePosition();
    Run(output);
    EXPECT_TRUE(Commands(from).empty());

    m_view.m_parameters[TypeHash("RenderResolutionRatio")] = 0.5f;
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(m_renderer.BeginRenderNode(&m_engine.Engine(), 1, &m_context));
        Run(begin);
        qhgl::CRenderTarget* intermediate = m_device->GetCurrentRenderTarget(0);
        ASSERT_NE(intermediate, m_base);
        EXPECT_EQ(intermediate, begin->GetIntermediate()) << "kept across frames";
        EXPECT_EQ(intermediate->m_width, 960);
        EXPECT_EQ(intermediate->m_height, 540);
        EXPECT_EQ(m_renderer.GetOutputTexture(), intermediate);
        from = m_device->WritePosition();
        Run(output);
        EXPECT_EQ(m_device->GetCurrentRenderTarget(0), m_base);
        bool stretched = false;
        for (const auto& command : Commands(from)) {
            if (qhgl::TokenOpcode(command[0]) == dl::StretchRect) {
                float rect[4];
                std::memcpy(rect, &command[1], sizeof rect);
                stretched = rect[2] == 1920.0f && rect[3] == 1080.0f;
            }
        }
        EXPECT_TRUE(stretched) << "stretched over the whole display target";
        EXPECT_FALSE(m_device->InTwoD());
    }
    m_view.m_parameters[TypeHash("RenderResolutionRatio")] = 0.25f;
    ASSERT_TRUE(m_renderer.BeginRenderNode(&m_engine.Engine(), 1, &m_context));
    Run(begin);
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0)->m_width, 480) << "a new size replaces the target";
    Run(output);
}

} // namespace
} // namespace wexo::impl_qhgl::test
