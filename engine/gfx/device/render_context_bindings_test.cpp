// Render-context lifetime and bindings: initial values, shutdown, unbinding a resource from every stage,
// compare-first program, view, sampler, stream and constant-buffer binds.
#include "engine/gfx/device/render_context_test_support.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture.h"
#include "platform/shaderbytecode/shader_container.h"

namespace qhgl::test {
namespace {

using plat::d3d11::CTestFace;
namespace d = plat::d3d11;
namespace sbc = plat::sbc;

std::vector<uint8_t> Blob(uint32_t type, std::vector<sbc::S_CONSTANT_BUFFER> cbs,
                          std::vector<sbc::S_BINDING> binds,
                          std::vector<sbc::S_SIGNATURE_ELEMENT> inputs = {}) {
    sbc::S_SHADER_INTERFACE s;
    s.programType = type;
    s.constantBuffers = std::move(cbs);
    s.bindings = std::move(binds);
    s.inputs = std::move(inputs);
    return sbc::WriteContainer(s);
}

using BindingTest = ContextTest;

TEST_F(BindingTest, ConstructionValues) {
    EXPECT_EQ(m_context->m_ownerThreadId, -1);
    EXPECT_EQ(m_context->m_renderTargetTopIndex, -1);
    EXPECT_EQ(m_context->m_currentTopology, s32(kTopologyNone));
    EXPECT_EQ(m_context->m_timestampFrequency, 1u);
    EXPECT_EQ(m_context->m_batchKind, 4u); // no batch kind yet once the batch exists
    EXPECT_EQ(m_context->m_saved2DCullMode, 1);
    for (float f : m_context->m_colorScale2D)
        EXPECT_EQ(f, 1.0f);
    for (const auto& stage : m_context->m_samplerKeys)
        for (u64 k : stage)
            EXPECT_EQ(k, kNoSamplerKey);
    // A replay context over a deferred context takes no lock; the device's own context is the immediate one.
    EXPECT_EQ(m_context->m_contextLock, nullptr);
    EXPECT_EQ(m_context->m_isImmediateContext, 0);
    EXPECT_NE(m_device->m_contextLock, nullptr);
    EXPECT_EQ(m_device->m_isImmediateContext, 1);
    EXPECT_EQ(CRenderContext::GetDevice(), m_device);
}

// The stage entry table reaches the per-stage binding of the right kind and stage.
TEST_F(BindingTest, StageEntryPointsBindPerStage) {
    d::ID3D11ShaderResourceView* none = nullptr;
    for (u32 stage = 0; stage < kStageCount; ++stage)
        for (u32 row = 0; row < 3; ++row)
            StageEntryPoints[row][stage](m_context->m_d3dContext, 2, 1,
                                         reinterpret_cast<void* const*>(&none));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 18u);
    const char* names[3] = {"SetShaderResources", "SetSamplers", "SetConstantBuffers"};
    for (u32 i = 0; i < 18; ++i) {
        EXPECT_EQ(calls[i].call, names[i % 3]);
        EXPECT_EQ(calls[i].args[0], i / 3);
        EXPECT_EQ(calls[i].args[1], 2u);
    }
}

// Shutdown forgets bindings and frees shadows; the destructor's second run releases nothing again (the
// fixture's live-object count catches a double or a missing release).
TEST_F(BindingTest, ShutdownTwiceIsSafeAndLeavesTheContextEmpty) {
    CRenderTarget* target = m_device->CreateRenderTargetTexture(16, 16, 0, 0, 0, false, true);
    ASSERT_NE(target, nullptr);
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 1, 0x1555, target->m_shaderView);
    ASSERT_TRUE(m_context->ResizeConstantBufferShadow(E_STAGE_VERTEX, 3, 0, 64));
    m_context->ShutdownDisplayLists();
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][1], nullptr);
    EXPECT_EQ(m_context->m_samplerKeys[E_STAGE_PIXEL][1], kNoSamplerKey);
    EXPECT_EQ(m_context->m_constantShadows[E_STAGE_VERTEX][3], nullptr);
    EXPECT_EQ(m_context->m_constantShadowSizes[E_STAGE_VERTEX][3], 0u);
    EXPECT_EQ(m_context->m_defaultSampler, nullptr);
    EXPECT_EQ(m_context->m_displayListParams.batch2DVertices, 0u);
    m_context->ShutdownDisplayLists();
    target->Release();
}

TEST_F(BindingTest, UnbindResourceClearsEveryStageAndTheNextBindIsNotSkipped) {
    CRenderTarget* target = m_device->CreateRenderTargetTexture(16, 16, 0, 0, 0, false, true);
    CRenderTarget* other = m_device->CreateRenderTargetTexture(16, 16, 0, 0, 0, false, true);
    ASSERT_TRUE(target && other);
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 2, 0x1555, target->m_shaderView);
    m_context->SetTextureAndSampler(E_STAGE_VERTEX, 5, 0x0555, target->m_shaderView);
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 3, 0x1555, other->m_shaderView);
    ClearLog();
    m_context->UnbindResource(target->m_texture);
    const auto views = Calls("SetShaderResources");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].args[0], u64(E_STAGE_VERTEX));
    EXPECT_EQ(views[0].args[3], 0u); // null view
    EXPECT_EQ(views[1].args[0], u64(E_STAGE_PIXEL));
    EXPECT_EQ(Calls("SetSamplers").size(), 2u);
    EXPECT_EQ(m_context->m_samplerKeys[E_STAGE_PIXEL][2], kNoSamplerKey);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][3], other->m_shaderView);
    ClearLog();
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 2, 0x1555, target->m_shaderView);
    EXPECT_EQ(Calls("SetShaderResources").size(), 1u);
    EXPECT_EQ(Calls("SetSamplers").size(), 1u);
    target->Release();
    other->Release();
}

TEST_F(BindingTest, ProgramsBindOnceAndSignatureDecidesTheLayoutBit) {
    const auto blob = Blob(sbc::E_PROGRAM_VERTEX, {}, {}, {{"POSITION", 0, 0, 3, 0, 7, 7, 0}});
    CVertexShaderProgram* a = m_device->CreateVertexShader(blob.data(), u32(blob.size()));
    CVertexShaderProgram* b = m_device->CreateVertexShader(blob.data(), u32(blob.size()));
    ASSERT_TRUE(a && b);
    m_context->SetVertexShader(a);
    m_context->SetVertexShader(a);
    EXPECT_EQ(Calls("VSSetShader").size(), 1u);
    m_context->m_dirtyStates = 0;
    m_context->SetVertexShader(b); // same input signature
    EXPECT_EQ(Calls("VSSetShader").size(), 2u);
    EXPECT_EQ(m_context->m_dirtyStates & 8u, 0u);
    m_context->SetVertexShader(nullptr);
    a->Release();
    b->Release();
}

// A bound constant-buffer object smaller than the program's record leaves the slot dirty; the upload then
// fills the program's own buffer from the shadow and binds it.
TEST_F(BindingTest, UndersizedConstantBufferIsReplacedAtUpload) {
    sbc::S_CONSTANT_BUFFER cb{"Material", 256, 0, sbc::E_CB_CBUFFER, {}};
    const auto blob = Blob(sbc::E_PROGRAM_PIXEL, {cb}, {{"Material", sbc::E_SIT_CBUFFER, 0, 0, 0, 2, 1, 0}});
    CPixelShaderProgram* program = m_device->CreatePixelShader(blob.data(), u32(blob.size()));
    CConstantBuffer* small = m_device->CreateConstantBuffer(64);
    ASSERT_TRUE(program && small);
    ASSERT_EQ(program->m_constantBuffers[0].size, 256u);
    m_context->SetConstantBuffer(E_STAGE_PIXEL, 2, small);
    m_context->SetConstantBuffer(E_STAGE_PIXEL, 2, small); // unchanged
    EXPECT_EQ(Calls("SetConstantBuffers").size(), 1u);
    EXPECT_EQ(m_context->m_constantDirtyMask[E_STAGE_PIXEL] & 4u, 0u);
    m_context->SetPixelShader(program);
    EXPECT_NE(m_context->m_constantDirtyMask[E_STAGE_PIXEL] & 4u, 0u);
    ClearLog();
    m_context->UploadConstantBuffers(E_STAGE_PIXEL, program);
    const auto maps = Calls("Map");
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].args[0], d::ObjectId(program->m_constantBuffers[0].buffer));
    const auto binds = Calls("SetConstantBuffers");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].args[3], d::ObjectId(program->m_constantBuffers[0].buffer));
    EXPECT_EQ(m_context->m_boundConstantSizes[E_STAGE_PIXEL][2], 256u);
    EXPECT_EQ(m_context->m_constantDirtyMask[E_STAGE_PIXEL], 0u);
    m_context->SetPixelShader(nullptr);
    program->Release();
    small->Release();
}

TEST_F(BindingTest, TextureRecordBindsOnlyTheChangedPart) {
    CTexture* a = m_device->CreateEmptyTexture2D(8, 8, 1, 0, 0);
    CTexture* b = m_device->CreateEmptyTexture2D(8, 8, 1, 0, 0);
    ASSERT_TRUE(a && b);
    b->m_record.samplerKey = a->m_record.samplerKey;
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 0, &a->m_record);
    ClearLog();
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 0, &b->m_record);
    EXPECT_EQ(CallNames(), std::vector<std::string>{"SetShaderResources"});
    // A record without the view of its reading mode leaves the slot as it was.
    S_TEXTURE noView = b->m_record;
    noView.linearView = noView.srgbView = nullptr;
    ClearLog();
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 0, &noView);
    EXPECT_TRUE(CallNames().empty());
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][0], b->m_record.linearView);
    // A null record unbinds and binds the default sampler.
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 0, static_cast<const S_TEXTURE*>(nullptr));
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"SetShaderResources", "SetSamplers"}));
    EXPECT_EQ(m_context->m_samplerKeys[E_STAGE_PIXEL][0], kNoSamplerKey);
    a->Release();
    b->Release();
}

TEST_F(BindingTest, TextureWithFormatMakesTheOverrideViewOnce) {
    CTexture* t = m_device->CreateEmptyTexture2D(8, 8, 1, 0, 0);
    ASSERT_NE(t, nullptr);
    m_context->SetTextureWithFormat(E_STAGE_PIXEL, 1, &t->m_record, 9); // same family, other engine code
    ASSERT_NE(t->m_record.overrideView, nullptr);
    EXPECT_EQ(t->m_record.overrideFormat, 9u);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][1], t->m_record.overrideView);
    ClearLog();
    m_context->SetTextureWithFormat(E_STAGE_PIXEL, 1, &t->m_record, 9);
    EXPECT_TRUE(CallNames().empty());
    // Own format: the ordinary view.
    m_context->SetTextureWithFormat(E_STAGE_PIXEL, 1, &t->m_record, 0);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][1], t->m_record.linearView);
    // A format the resource cannot be read as: the device refuses the view, the slot stays as it was.
    ExpectValidation("CreateShaderResourceView: view does not fit the resource");
    ClearLog();
    m_context->SetTextureWithFormat(E_STAGE_PIXEL, 1, &t->m_record, 2);
    EXPECT_TRUE(CallNames().empty());
    EXPECT_EQ(t->m_record.overrideFormat, kNoOverrideFormat);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][1], t->m_record.linearView);
    // A texture without render targets has no subresource views to bind.
    m_context->SetTextureSubresource(E_STAGE_PIXEL, 1, t, 0);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][1], t->m_record.linearView);
    t->Release();
}

// A depth texture's target offers its stencil view for reading; the record itself is left as it was.
TEST_F(BindingTest, TextureSubresourceBindsTheTargetsStencilView) {
    CTexture* depth = m_device->CreateRenderTarget(16, 16, 1, 5, 0, 0);
    ASSERT_NE(depth, nullptr);
    ASSERT_GT(depth->m_renderTargetCount, 0u);
    d::ID3D11ShaderResourceView* stencil = depth->m_renderTargets[0].m_stencilView;
    ASSERT_NE(stencil, nullptr);
    d::ID3D11ShaderResourceView* linear = depth->m_record.linearView;
    m_context->SetTextureSubresource(E_STAGE_PIXEL, 2, depth, 0);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][2], stencil);
    EXPECT_EQ(depth->m_record.linearView, linear);
    m_context->SetTextureAndSampler(E_STAGE_PIXEL, 2, static_cast<const S_TEXTURE*>(nullptr));
    ClearLog();
    m_context->SetTextureSubresource(E_STAGE_PIXEL, 2, depth, depth->m_renderTargetCount); // no such target
    EXPECT_TRUE(CallNames().empty());
    depth->Release();
}

TEST_F(BindingTest, StreamsAndOutputViews) {
    CVertexBuffer* vb = m_device->CreateVertexBuffer(nullptr, 256, 1);
    ASSERT_NE(vb, nullptr);
    m_context->SetVertexBuffer(0, vb, 16, 0, 0);
    m_context->SetVertexBuffer(0, vb, 16, 0, 1); // only the step differs: nothing changes
    EXPECT_EQ(Calls("IASetVertexBuffers").size(), 1u);
    EXPECT_EQ(m_context->m_streamStepRate[0], 0u);
    m_context->SetVertexBuffer(0, nullptr, 0, 0, 0);

    auto* fake = reinterpret_cast<d::ID3D11UnorderedAccessView*>(uintptr_t(0x1000));
    for (u32 i = 0; i < 3; ++i)
        m_context->SetOutputUAV(i, fake + i);
    EXPECT_EQ(m_context->m_outputUAVCount, 3u);
    m_context->SetOutputUAV(5, nullptr);
    EXPECT_EQ(m_context->m_outputUAVCount, 3u);
    m_context->SetOutputUAV(2, nullptr);
    EXPECT_EQ(m_context->m_outputUAVCount, 2u);
    m_context->SetOutputUAV(0, nullptr);
    m_context->SetOutputUAV(1, nullptr);
    EXPECT_EQ(m_context->m_outputUAVCount, 0u);
    vb->Release();
}

} // namespace
} // namespace qhgl::test
