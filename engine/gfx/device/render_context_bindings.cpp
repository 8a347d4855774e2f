// Render context: bindings of programs, textures and samplers, buffers, unordered-access views and
// constants, with the shadow copies of constant buffers and the per-stage sampler keys.
#include "engine/gfx/device/render_context.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context_internal.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace qhgl {

using namespace plat::d3d11;
using namespace render_context_detail;

namespace {

void FlagUndersized(CRenderContext* c, u32 stage, const CShaderProgram* p) {
    for (u32 i = 0; i < p->m_constantBufferCount; ++i)
        if (c->m_boundConstantSizes[stage][p->m_constantBuffers[i].slot] < p->m_constantBuffers[i].size)
            c->m_constantDirtyMask[stage] |= 1u << p->m_constantBuffers[i].slot;
}

} // namespace

void CRenderContext::SetVertexShader(CVertexShaderProgram* program) {
    CVertexShaderProgram* previous = m_boundVertexShader;
    if (!BindProgram(this, program, m_boundVertexShader, &ID3D11DeviceContext::VSSetShader))
        return;
    if (!previous || previous->m_inputSignature != program->m_inputSignature)
        m_dirtyStates |= E_DIRTY_INPUT_LAYOUT;
    UploadClipPlanesTo(this, program, E_STAGE_VERTEX, 0);
    FlagUndersized(this, E_STAGE_VERTEX, program);
}

void CRenderContext::SetPixelShader(CPixelShaderProgram* program) {
    if (!BindProgram(this, program, m_boundPixelShader, &ID3D11DeviceContext::PSSetShader))
        return;
    if (program->m_alphaTestLocation)
        WriteConstant(E_STAGE_PIXEL, u32(program->m_alphaTestLocation), &m_alphaTestReference, 4);
    FlagUndersized(this, E_STAGE_PIXEL, program);
}

void CRenderContext::SetGeometryShader(CGeometryShaderProgram* program) {
    if (!BindProgram(this, program, m_boundGeometryShader, &ID3D11DeviceContext::GSSetShader))
        return;
    if (program->m_pointSizeLocation)
        WriteConstant(E_STAGE_GEOMETRY, program->m_pointSizeLocation, &m_pointSize, 4);
    if (program->m_pointSpriteEnableLocation)
        WriteConstant(E_STAGE_GEOMETRY, program->m_pointSpriteEnableLocation, &m_pointSpriteEnable, 4);
    if (program->m_pointScaleLocation && m_renderTargetTopIndex >= 0) {
        const s32* vp = m_renderTargetStack[m_renderTargetTopIndex].viewportRects[0];
        const float scale[2] = {vp[2] ? 1.0f / float(vp[2]) : 0.0f, vp[3] ? 1.0f / float(vp[3]) : 0.0f};
        WriteConstant(E_STAGE_GEOMETRY, program->m_pointScaleLocation, scale, 8);
    }
    UploadClipPlanesTo(this, program, E_STAGE_GEOMETRY, 0);
    FlagUndersized(this, E_STAGE_GEOMETRY, program);
}

void CRenderContext::SetHullShader(CHullShaderProgram* program) {
    if (!BindProgram(this, program, m_boundHullShader, &ID3D11DeviceContext::HSSetShader))
        return;
    FlagUndersized(this, E_STAGE_HULL, program);
    if (u32(program->m_controlPoints) != m_hullControlPoints) {
        m_hullControlPoints = u32(program->m_controlPoints);
        if (m_currentTopology == 8)
            m_currentTopology = kTopologyNone;
    }
}

void CRenderContext::SetDomainShader(CDomainShaderProgram* program) {
    if (!BindProgram(this, program, m_boundDomainShader, &ID3D11DeviceContext::DSSetShader))
        return;
    UploadClipPlanesTo(this, program, E_STAGE_DOMAIN, 0);
    FlagUndersized(this, E_STAGE_DOMAIN, program);
}

void CRenderContext::SetComputeShader(CComputeShaderProgram* program) {
    if (BindProgram(this, program, m_boundComputeShader, &ID3D11DeviceContext::CSSetShader))
        FlagUndersized(this, E_STAGE_COMPUTE, program);
}

void CRenderContext::SetTextureAndSampler(u32 stage, u32 slot, u64 key, d3d::ID3D11ShaderResourceView* view) {
    if (stage >= kStageCount || slot >= kSamplerSlotCount)
        return;
    if (!view) {
        if (m_shaderResources[stage][slot] && Is2DBatchOpen())
            Flush2DBatch();
        ID3D11ShaderResourceView* none = nullptr;
        StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &none);
        StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, slot, 1, &m_defaultSampler);
        m_shaderResources[stage][slot] = nullptr;
        m_samplerKeys[stage][slot] = kNoSamplerKey;
        return;
    }
    const bool keyChanged = key != m_samplerKeys[stage][slot];
    const bool viewChanged = view != m_shaderResources[stage][slot];
    if ((keyChanged || viewChanged) && Is2DBatchOpen())
        Flush2DBatch();
    if (keyChanged) {
        ID3D11SamplerState* sampler = GetSamplerState(key);
        StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, slot, 1, &sampler);
        m_samplerKeys[stage][slot] = key;
    }
    if (viewChanged) {
        StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &view);
        m_shaderResources[stage][slot] = view;
    }
}

void CRenderContext::SetTexture(u32 stage, u32 slot, CTexture* texture) {
    if (stage >= kStageCount || slot >= kResourceSlotCount)
        return;
    ID3D11ShaderResourceView* view = texture ? texture->m_record.View() : nullptr;
    if (view == m_shaderResources[stage][slot])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &view);
    m_shaderResources[stage][slot] = view;
}

void CRenderContext::SetTextureAndSampler(u32 stage, u32 slot, const S_TEXTURE* record) {
    if (!record) {
        SetTextureAndSampler(stage, slot, 0, nullptr);
        return;
    }
    d3d::ID3D11ShaderResourceView* view = record->View();
    if (view)
        SetTextureAndSampler(stage, slot, record->samplerKey, view);
}

void CRenderContext::SetTextureWithFormat(u32 stage, u32 slot, S_TEXTURE* record, s32 format) {
    if (!record || format == record->Format()) {
        SetTextureAndSampler(stage, slot, record);
        return;
    }
    if (stage >= kStageCount || slot >= kSamplerSlotCount)
        return;
    if (format != s32(record->overrideFormat)) {
        CGraphicsDevice* device = Device();
        if (!device || !device->RemakeOverrideView(record, format))
            return;
    }
    if (record->overrideView)
        SetTextureAndSampler(stage, slot, record->samplerKey, record->overrideView);
}

void CRenderContext::SetTextureSubresource(u32 stage, u32 slot, CTexture* texture, u32 targetIndex) {
    if (!texture || !texture->m_renderTargets || targetIndex >= texture->m_renderTargetCount)
        return;
    d3d::ID3D11ShaderResourceView* stencil = texture->m_renderTargets[targetIndex].m_stencilView;
    if (!stencil)
        return;
    // The target's stencil view stands in for the record's linear view for this one bind.
    S_TEXTURE record = texture->m_record;
    record.linearView = stencil;
    SetTextureAndSampler(stage, slot, &record);
}

void CRenderContext::SetShaderResource(u32 stage, u32 slot, CGPUBuffer* buffer) {
    if (stage >= kStageCount || slot >= kResourceSlotCount)
        return;
    ID3D11ShaderResourceView* view = buffer ? buffer->m_view : nullptr;
    if (view == m_shaderResources[stage][slot])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    StageCall(E_STAGE_ENTRY_VIEWS, m_d3dContext, stage, slot, 1, &view);
    m_shaderResources[stage][slot] = view;
}

void CRenderContext::SetComputeUAV(u32 slot, d3d::ID3D11UnorderedAccessView* view) {
    if (slot >= 8 || view == m_computeUAVs[slot])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_computeUAVs[slot] = view;
    m_d3dContext->CSSetUnorderedAccessViews(slot, 1, &view, nullptr);
}

void CRenderContext::SetOutputUAV(u32 slot, d3d::ID3D11UnorderedAccessView* view) {
    if (slot >= 8 || view == m_outputUAVs[slot])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_outputUAVs[slot] = view;
    if (view) {
        m_outputUAVCount = std::max(m_outputUAVCount, slot + 1);
    } else if (slot + 1 >= m_outputUAVCount) {
        u32 count = 0;
        for (u32 i = 0; i < 8; ++i)
            if (m_outputUAVs[i])
                count = i + 1;
        m_outputUAVCount = count;
    }
    if (m_renderTargetTopIndex >= 0 && slot >= m_renderTargetStack[m_renderTargetTopIndex].colorTargetCount)
        ApplyRenderTargets();
}

void CRenderContext::SetVertexBuffer(u32 stream, CVertexBuffer* buffer, u32 stride, u32 offset, u32 step) {
    if (stream >= kStreamCount)
        return;
    if (buffer == m_streamBuffer[stream] && s32(stride) == m_streamStride[stream] &&
        offset == m_streamOffset[stream])
        return;
    m_streamBuffer[stream] = buffer;
    m_streamStride[stream] = s32(stride);
    m_streamOffset[stream] = offset;
    if (buffer) {
        m_d3dContext->IASetVertexBuffers(stream, 1, &buffer->m_buffer, &stride, &offset);
        if (step != m_streamStepRate[stream]) {
            m_streamStepRate[stream] = step;
            m_dirtyStates |= E_DIRTY_INPUT_LAYOUT;
        }
    } else {
        ID3D11Buffer* none = nullptr;
        const UINT zero = 0;
        m_d3dContext->IASetVertexBuffers(stream, 1, &none, &zero, &zero);
    }
}

void CRenderContext::SetIndexBuffer(CIndexBuffer* buffer) {
    if (buffer == m_boundIndexBuffer)
        return;
    m_boundIndexBuffer = buffer;
    if (buffer)
        m_d3dContext->IASetIndexBuffer(buffer->m_buffer, buffer->Format(), 0);
    else
        m_d3dContext->IASetIndexBuffer(nullptr, DXGI_FORMAT_R32_UINT, 0);
}

void CRenderContext::SetVertexDeclaration(CVertexDeclaration* declaration) {
    if (declaration == m_vertexDeclaration)
        return;
    m_vertexDeclaration = declaration;
    m_dirtyStates |= E_DIRTY_INPUT_LAYOUT;
}

void CRenderContext::SetStreamOutputTarget(u32 index, d3d::ID3D11Buffer* buffer, u32 offset) {
    if (index >= 4 || (buffer == m_streamOutTargets[index] && offset == m_streamOutOffsets[index]))
        return;
    m_streamOutTargets[index] = buffer;
    m_streamOutOffsets[index] = offset;
    m_d3dContext->SOSetTargets(4, m_streamOutTargets, m_streamOutOffsets);
}

void CRenderContext::SetConstantBuffer(u32 stage, u32 slot, CConstantBuffer* buffer) {
    if (stage >= kStageCount || slot >= kConstantSlotCount)
        return;
    ID3D11Buffer* b = buffer ? buffer->m_buffer : nullptr;
    if (b == m_boundConstantBuffers[stage][slot])
        return;
    StageCall(E_STAGE_ENTRY_CONSTANTS, m_d3dContext, stage, slot, 1, &b);
    m_boundConstantBuffers[stage][slot] = b;
    m_boundConstantSizes[stage][slot] = buffer ? u32(buffer->m_size) : 0;
    m_constantDirtyMask[stage] &= ~(1u << slot);
}

void CRenderContext::WriteConstant(u32 stage, u32 location, const void* data, u32 bytes) {
    const u32 slot = location >> 28;
    const u32 offset = location & 0xFFFF;
    if (stage >= kStageCount || slot >= kConstantSlotCount || !m_constantShadows[stage][slot])
        return;
    // Writes past the shadow are cut: the shadow is sized by the largest program of the slot.
    const u32 size = m_constantShadowSizes[stage][slot];
    if (offset >= size)
        return;
    std::memcpy(m_constantShadows[stage][slot] + offset, data, std::min(bytes, size - offset));
    m_constantDirtyMask[stage] |= 1u << slot;
}

namespace {

template <class P> u32 UploadClipPlaneConstants(CRenderContext* c, P* program, u32 stage) {
    if (!program || !program->m_clipPlaneLocation || stage >= kStageCount)
        return 0;
    const u32 location = program->m_clipPlaneLocation & 0xF000FFFFu;
    // Never more planes than the context keeps.
    c->WriteConstant(stage, location, c->m_effectiveClipPlanes,
                     16 * std::min<u32>(program->m_clipPlaneCount, 8));
    return c->m_constantDirtyMask[stage] & (1u << (location >> 28));
}

} // namespace

u32 CRenderContext::UploadClipPlanes(CVertexShaderProgram* program, u32 stage) {
    return UploadClipPlaneConstants(this, program, stage);
}
u32 CRenderContext::UploadClipPlanes(CGeometryShaderProgram* program, u32 stage) {
    return UploadClipPlaneConstants(this, program, stage);
}
u32 CRenderContext::UploadClipPlanes(CDomainShaderProgram* program, u32 stage) {
    return UploadClipPlaneConstants(this, program, stage);
}

void CRenderContext::SetConstants(u32 stage, u32 location, const u32* words, u32 count) {
    WriteConstant(stage, location, words, count * 4);
}

void CRenderContext::SetConstantRows(u32 stage, u32 location, u32 bytesPerRow, u32 firstRow, u32 rowCount,
                                     const void* data) {
    const u32 stride = bytesPerRow >= 16 ? bytesPerRow : 16;
    const u8* in = static_cast<const u8*>(data);
    if (stride == bytesPerRow) {
        WriteConstant(stage, (location & 0xF0000000u) | ((location & 0xFFFF) + firstRow * stride), in,
                      rowCount * bytesPerRow);
        return;
    }
    for (u32 r = 0; r < rowCount; ++r)
        WriteConstant(stage, (location & 0xF0000000u) | ((location & 0xFFFF) + (firstRow + r) * stride),
                      in + r * bytesPerRow, bytesPerRow);
}

void CRenderContext::UploadConstantBuffers(u32 stage, CShaderProgram* program) {
    for (u32 i = 0; i < program->m_constantBufferCount; ++i) {
        CShaderProgram::S_CONSTANT_BUFFER_RECORD& r = program->m_constantBuffers[i];
        if (!(m_constantDirtyMask[stage] & (1u << r.slot)))
            continue;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (SUCCEEDED(m_d3dContext->Map(r.buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
            const u8* shadow = m_constantShadows[stage][r.slot];
            const u32 have = std::min(r.size, m_constantShadowSizes[stage][r.slot]);
            if (shadow)
                std::memcpy(mapped.pData, shadow, have);
            m_d3dContext->Unmap(r.buffer, 0);
        }
        if (m_boundConstantBuffers[stage][r.slot] != r.buffer) {
            StageCall(E_STAGE_ENTRY_CONSTANTS, m_d3dContext, stage, r.slot, 1, &r.buffer);
            m_boundConstantBuffers[stage][r.slot] = r.buffer;
            m_boundConstantSizes[stage][r.slot] = r.size;
        }
    }
    m_constantDirtyMask[stage] = 0;
}

void CRenderContext::BeginSamplerUpdate(u32 stage) {
    if (stage >= kStageCount)
        return;
    if (m_samplerUpdateDepth[stage]++ == 0)
        m_changedSamplerMask[stage] = 0;
}

void CRenderContext::EndSamplerUpdate(u32 stage) {
    if (stage >= kStageCount || m_samplerUpdateDepth[stage] <= 0)
        return;
    if (--m_samplerUpdateDepth[stage] != 0)
        return;
    for (u32 slot = 0; slot < kSamplerSlotCount && m_changedSamplerMask[stage]; ++slot) {
        if (!(m_changedSamplerMask[stage] & (1u << slot)))
            continue;
        ID3D11SamplerState* sampler = GetSamplerState(m_samplerKeys[stage][slot]);
        StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, slot, 1, &sampler);
        m_changedSamplerMask[stage] &= ~(1u << slot);
    }
}

namespace {

// Rewrites one field of every live sampler key of a stage; marks the slots whose key changed.
template <class F> void UpdateSamplerKeys(CRenderContext* c, u32 stage, F rewrite) {
    if (stage >= kStageCount)
        return;
    c->BeginSamplerUpdate(stage);
    for (u32 slot = 0; slot < kSamplerSlotCount; ++slot) {
        u64& key = c->m_samplerKeys[stage][slot];
        if (key == kNoSamplerKey)
            continue;
        const u64 updated = rewrite(key);
        if (updated != key) {
            key = updated;
            c->m_changedSamplerMask[stage] |= 1u << slot;
        }
    }
    c->EndSamplerUpdate(stage);
}

} // namespace

void CRenderContext::SetSamplerAddressModes(u32 stage, u32 u, u32 v, u32 w) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 {
        return (k & ~0x3Full) | u64(u & 3) | u64(v & 3) << 2 | u64(w & 3) << 4;
    });
}
void CRenderContext::SetSamplerFilter(u32 stage, u32 mag, u32 min, u32 mip) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 {
        return (k & ~0xFC00ull) | u64(mag & 3) << 10 | u64(min & 3) << 12 | u64(mip & 3) << 14;
    });
}
void CRenderContext::SetSamplerMipLODBias(u32 stage, float bias) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 {
        // Compared as floats: a NaN bias always counts as a change.
        if (FloatOf(u32(k >> 32)) == bias)
            return k;
        return (k & 0xFFFFFFFFull) | u64(FloatBitsOf(bias)) << 32;
    });
}
void CRenderContext::SetSamplerMinLOD(u32 stage, u32 level) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 { return (k & ~0x3C0ull) | u64(level & 15) << 6; });
}
void CRenderContext::SetSamplerMaxAnisotropy(u32 stage, u32 index) {
    UpdateSamplerKeys(this, stage, [&](u64 k) -> u64 { return (k & ~0x70000ull) | u64(index & 7) << 16; });
}

void CRenderContext::BindDefaultSamplers(u32 stage) {
    ID3D11SamplerState* samplers[kSamplerSlotCount];
    std::fill(std::begin(samplers), std::end(samplers), m_defaultSampler);
    StageCall(E_STAGE_ENTRY_SAMPLERS, m_d3dContext, stage, 0, kSamplerSlotCount, samplers);
    std::fill(std::begin(m_samplerKeys[stage]), std::end(m_samplerKeys[stage]), kNoSamplerKey);
}

} // namespace qhgl
