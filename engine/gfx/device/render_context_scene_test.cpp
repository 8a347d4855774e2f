// Scenes of a render context: begin and end with the main targets and the context lock, re-application of
// the cached state to a fresh Direct3D context, binding resets and the pipeline reset.
#include "engine/gfx/device/render_context_test_support.h"

#include "engine/core/lock_object.h"
#include "engine/gfx/device/render_target.h"
#include "platform/kernel/thread.h"

#include <thread>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

using SceneTest = ContextTest;

TEST_F(SceneTest, BeginWithoutClearFlagsBindsTheMainTargetsOnly) {
    ASSERT_TRUE(m_context->BeginScene(0, 0, 1.0f, 0));
    EXPECT_TRUE(Calls("ClearRenderTargetView").empty());
    EXPECT_TRUE(Calls("ClearDepthStencilView").empty());
    EXPECT_EQ(m_context->GetCurrentRenderTargetAt(0), m_device->m_mainColorTarget);
    EXPECT_EQ(m_context->GetCurrentDepthTarget(), m_device->m_mainDepthTarget);
    EXPECT_FALSE(Calls("RSSetViewports").empty());
    EXPECT_EQ(m_context->m_ownerThreadId, s32(plat::CurrentThreadId()));
    m_context->EndScene(0);
    EXPECT_EQ(m_context->m_renderTargetTopIndex, -1);
}

// A deferred context forgets its bindings at scene end, so the next draw binds every state object again.
TEST_F(SceneTest, EndOnADeferredContextForgetsBindingsAndRollsCounters) {
    ASSERT_TRUE(m_context->BeginScene(0, 0, 1.0f, 0));
    m_context->SetVertexShader(m_device->m_builtin2DVertexShader);
    m_context->SetVertexDeclaration(m_device->m_builtin2DVertexDeclaration);
    m_context->Draw(3, 0, 3);
    m_context->Draw(3, 0, 3);
    m_context->EndScene(0);
    EXPECT_EQ(m_context->m_previousDrawCount3D, 2u);
    EXPECT_EQ(m_context->m_drawCount3D, 0u);
    EXPECT_EQ(m_context->m_boundVertexShader, nullptr);
    EXPECT_EQ(m_context->m_vertexDeclaration, nullptr);
    EXPECT_EQ(m_context->m_currentTopology, s32(kTopologyNone));
    ASSERT_TRUE(m_context->BeginScene(0, 0, 1.0f, 0));
    m_context->SetVertexShader(m_device->m_builtin2DVertexShader);
    m_context->SetVertexDeclaration(m_device->m_builtin2DVertexDeclaration);
    ClearLog();
    m_context->Draw(3, 0, 3);
    EXPECT_EQ(Calls("RSSetState").size(), 1u);
    EXPECT_EQ(Calls("OMSetBlendState").size(), 1u);
    EXPECT_EQ(Calls("OMSetDepthStencilState").size(), 1u);
    m_context->EndScene(0);
}

TEST_F(SceneTest, ReapplyBindsTheTopSetWithAllItsViewports) {
    ASSERT_TRUE(m_context->BeginScene(0, 0, 1.0f, 0));
    const S_ENGINE_VIEWPORT vps[2] = {{16, 16, 0, 0, 0.0f, 1.0f}, {8, 8, 16, 0, 0.0f, 1.0f}};
    m_context->SetViewports(2, vps);
    ClearLog();
    m_context->ReapplyState();
    const auto targets = Calls("OMSetRenderTargets");
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].args[1], d::ObjectId(m_device->m_mainColorTarget->m_targetView));
    const auto viewports = Calls("RSSetViewports");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].args[0], 2u);
    const auto scissors = Calls("RSSetScissorRects");
    ASSERT_EQ(scissors.size(), 1u);
    EXPECT_EQ(scissors[0].args[0], 2u);
    // Empty sampler slots get the default sampler, not a state made from the empty key.
    const auto samplers = Calls("SetSamplers");
    ASSERT_EQ(samplers.size(), kStageCount);
    EXPECT_EQ(samplers[0].args[3], d::ObjectId(m_context->m_defaultSampler));
    EXPECT_EQ(m_context->m_dirtyStates & 7u, 7u);
    m_context->EndScene(0);
}

TEST_F(SceneTest, PipelineResetOnlyWithoutATargetSet) {
    m_context->SetVertexShader(m_device->m_builtin2DVertexShader);
    m_context->SetVertexDeclaration(m_device->m_builtin2DVertexDeclaration);
    ASSERT_TRUE(m_context->BeginScene(0, 0, 1.0f, 0));
    ClearLog();
    EXPECT_FALSE(m_context->ResetPipeline());
    EXPECT_TRUE(CallNames().empty());
    EXPECT_EQ(m_context->m_boundVertexShader, m_device->m_builtin2DVertexShader);
    m_context->PopRenderTargets(0);
    ClearLog();
    m_context->m_dirtyStates = 0;
    EXPECT_TRUE(m_context->ResetPipeline());
    EXPECT_EQ(Calls("VSSetShader").size(), 1u);
    EXPECT_EQ(Calls("SetShaderResources").size(), 16u);
    EXPECT_EQ(m_context->m_boundVertexShader, nullptr);
    EXPECT_EQ(m_context->m_vertexDeclaration, nullptr);
    EXPECT_NE(m_context->m_dirtyStates & 8u, 0u);
    EXPECT_TRUE(Calls("IASetVertexBuffers").empty()); // no stream was bound
}

// The device's own context holds its lock through the scene and gives it back when the scene cannot begin.
TEST_F(SceneTest, ImmediateSceneHoldsTheContextLock) {
    CRenderContext* immediate = m_device;
    ASSERT_NE(immediate->m_contextLock, nullptr);
    auto lockFree = [&] {
        bool free = false;
        std::thread other([&] {
            free = immediate->m_contextLock->TryEnter();
            if (free)
                immediate->m_contextLock->Leave();
        });
        other.join();
        return free;
    };
    ASSERT_TRUE(immediate->BeginScene(0, 0, 1.0f, 0));
    EXPECT_FALSE(lockFree());
    immediate->EndScene(0);
    EXPECT_TRUE(lockFree());
    // A full stack: the scene does not begin and the lock is released.
    CRenderTarget* colour = m_device->m_mainColorTarget;
    u32 pushed = 0;
    while (immediate->PushRenderTargetSet(&colour, nullptr, 1))
        ++pushed;
    EXPECT_FALSE(immediate->BeginScene(0, 0, 1.0f, 0));
    EXPECT_TRUE(lockFree());
    for (u32 i = 0; i < pushed; ++i)
        immediate->DiscardRenderTargetSet();
}

} // namespace
} // namespace qhgl::test
