// The device's recording operations: render-target sets, viewports, default state, unbinding, texture
// bindings and the 2D drawing commands. They write display-list commands and keep the recorded-state shadow.
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

#include <cstring>

namespace qhgl {

using namespace d3d;

namespace {

u32 FloatWord(float f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// 2D commands carry their positions first, then as many texture coordinates, each as the float's own bits.
void PackFloatPairs(u32* words, const float* positions, const float* coordinates, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        words[i] = FloatWord(positions[i]);
        words[count + i] = FloatWord(coordinates[i]);
    }
}

// Words of a copy into a texture: source rectangle, destination rectangle, texture. A missing rectangle is
// the whole of the target copied from, or of the texture.
void CopyToTextureWords(u32 (&words)[10], const s32* source, const CRenderTarget* from,
                        const CTexture* texture, const s32* destination) {
    for (u32& w : words)
        w = 0;
    if (source)
        for (u32 k = 0; k < 4; ++k)
            words[k] = u32(source[k]);
    else if (from)
        words[2] = u32(from->m_width), words[3] = u32(from->m_height);
    if (destination)
        for (u32 k = 0; k < 4; ++k)
            words[4 + k] = u32(destination[k]);
    else if (texture)
        words[6] = texture->m_record.width, words[7] = texture->m_record.height;
    WritePointer(words + 8, texture);
}

// Default recorded state of SetDefaultRenderState.
constexpr u32 kDefaultBlendMode = 0x00554400u;
constexpr s32 kDefaultAlphaFunc = 4;
constexpr s32 kDefaultAlphaRef = 100;
constexpr s32 kDefaultDepthFunc = 3;
constexpr s32 kDefaultFillMode = 3;
constexpr s32 kDefaultCullMode = 1;
constexpr s32 kDefault2DFormat = 4;

} // namespace

// ---------------------------------------------------------------- texture binding and lines

void CmdSetTextureAndSampler(CGraphicsDevice* device, u32 stage, u32 slot, const S_TEXTURE* record) {
    if (!device || stage >= kStageCount || slot >= kSamplerSlotCount)
        return;
    const u64 key = record ? record->samplerKey : kNoSamplerKey;
    ID3D11ShaderResourceView* view = record ? record->View() : nullptr;
    if (device->m_shaderResources[stage][slot] == view && device->m_samplerKeys[stage][slot] == key)
        return;
    u32 words[4];
    WriteU64(words, key);
    WritePointer(words + 2, view);
    device->WriteCommand(dl::SetTextureAndSampler, (stage & 0xFF) | (slot & 0xFF) << 8, words, 4);
    device->m_shaderResources[stage][slot] = view;
    device->m_samplerKeys[stage][slot] = key;
    device->m_recordedTextureResources[stage][slot] = record ? record->resource : nullptr;
}

void CmdDrawLine2D(CGraphicsDevice* device, float x0, float y0, float x1, float y1, u32 colour, float depth) {
    if (!device)
        return;
    const u32 words[6] = {FloatWord(x0), FloatWord(y0), FloatWord(x1),
                          FloatWord(y1), colour,        FloatWord(depth)};
    device->WriteCommand(dl::Draw2DLine, 0, words, 6);
    device->CountHeavyCommand();
}

// ---------------------------------------------------------------- render-target sets

bool CGraphicsDevice::PushRenderTargetSetEx(CRenderTarget* const* colour, CRenderTarget* depth, u32 count,
                                            bool fullTarget, u32 clearFlags, u32 clearColour,
                                            float clearDepth, u32 clearStencil) {
    S_RENDER_TARGET_SET* set = CRenderContext::PushRenderTargetSet(colour, depth, count);
    if (!set)
        return false;
    // Without the full-target flag the command carries the rectangles stored with the set's first target.
    const CRenderTarget* first = set->referenceTarget;
    const u32 words = 5 + 2 * count + (fullTarget ? 0 : 8);
    u32* at = Reserve(1 + words);
    at[0] = MakeToken(dl::PushRenderTargetSet, 0);
    at[1] = (count & 0xFF) | u32(fullTarget ? 1 : 0) << 8 | (clearFlags & 0xFF) << 16 |
            (clearStencil & 0xFF) << 24;
    at[2] = clearColour;
    at[3] = FloatWord(clearDepth);
    WritePointer(at + 4, depth);
    for (u32 i = 0; i < count; ++i)
        WritePointer(at + 6 + 2 * i, colour[i]);
    if (!fullTarget) {
        u32* v = at + 6 + 2 * count;
        for (u32 k = 0; k < 4; ++k) {
            v[k] = first ? u32(first->m_rects[0][k]) : 0u;
            v[4 + k] = first ? u32(first->m_scissorRects[0][k]) : 0u;
        }
    }
    // A target about to be drawn into must not stay bound for reading.
    for (u32 i = 0; i < count; ++i)
        if (colour[i])
            UnbindTextureEverywhere(colour[i]->m_texture);
    if (depth) {
        UnbindTextureEverywhere(depth->m_texture);
        if (depth->m_copyTexture)
            UnbindTextureEverywhere(depth->m_copyTexture);
    }
    InvalidateShaderCacheForPartialClear(clearFlags);
    return true;
}

bool CGraphicsDevice::PushRenderTargets(CRenderTarget* const* targets, u32 count, bool fullTarget,
                                        u32 clearFlags, u32 clearColour) {
    if (count > 8)
        return false;
    CRenderTarget* colour[8] = {};
    for (u32 i = 0; i < count; ++i)
        colour[i] = targets && targets[i] ? targets[i] : GetCurrentRenderTarget(i);
    return PushRenderTargetSetEx(colour, nullptr, count, fullTarget, clearFlags, clearColour, 1.0f, 0);
}

bool CGraphicsDevice::PushRenderTargetsWithDepth(CRenderTarget* const* targets, CRenderTarget* depth,
                                                 u32 count, bool fullTarget, u32 clearFlags, u32 clearColour,
                                                 float clearDepth, u32 clearStencil) {
    if (count > 8)
        return false;
    CRenderTarget* colour[8] = {};
    for (u32 i = 0; i < count; ++i)
        colour[i] = targets && targets[i] ? targets[i] : GetCurrentRenderTarget(i);
    if (!depth && m_renderTargetTopIndex >= 0)
        depth = m_renderTargetStack[m_renderTargetTopIndex].depthTarget;
    return PushRenderTargetSetEx(colour, depth, count, fullTarget, clearFlags, clearColour, clearDepth,
                                 clearStencil);
}

bool CGraphicsDevice::PushDepthTarget(CRenderTarget* depth, bool fullTarget, u32 clearFlags, float clearDepth,
                                      u32 clearStencil) {
    if (!depth && m_renderTargetTopIndex >= 0)
        depth = m_renderTargetStack[m_renderTargetTopIndex].depthTarget;
    return PushRenderTargetSetEx(nullptr, depth, 0, fullTarget, clearFlags, 0, clearDepth, clearStencil);
}

void CGraphicsDevice::PopRenderTargets(u32 flags) {
    if (m_renderTargetTopIndex < 0)
        return;
    const S_RENDER_TARGET_SET set = m_renderTargetStack[m_renderTargetTopIndex];
    DiscardRenderTargetSet();
    for (u32 i = 0; i < set.colorTargetCount; ++i)
        if (set.colorTargets[i])
            UnbindTextureEverywhere(set.colorTargets[i]->m_texture);
    if (set.depthTarget) {
        UnbindTextureEverywhere(set.depthTarget->m_texture);
        if (set.depthTarget->m_copyTexture)
            UnbindTextureEverywhere(set.depthTarget->m_copyTexture);
    }
    WriteCommand(dl::PopRenderTargets, 0, &flags, 1);
}

CRenderTarget* CGraphicsDevice::GetCurrentRenderTarget(u32 index) const {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    return set && index < set->colorTargetCount ? set->colorTargets[index] : nullptr;
}

bool CGraphicsDevice::AreTargetsCompatible(CRenderTarget* const* targets, s32 count,
                                           CRenderTarget* depth) const {
    if (count < 1)
        return true;
    const CRenderTarget* first = targets[0];
    if (!first)
        return false;
    auto same = [first](const CRenderTarget* t) {
        return t && t->m_width == first->m_width && t->m_height == first->m_height &&
               t->m_multisampleIndex == first->m_multisampleIndex;
    };
    for (s32 i = 1; i < count; ++i)
        if (!same(targets[i]) || targets[i]->m_format != first->m_format)
            return false;
    // A depth target has its own format; it must match size and sample count.
    return !depth || same(depth);
}

void CGraphicsDevice::InvalidateShaderCacheForPartialClear(u32 clearFlags) {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    if (!(clearFlags & 0x3F) || !set || !set->viewportRects)
        return;
    const s32* vp = set->viewportRects[0];
    s32 x = vp[0], y = vp[1], right = RectEnd(vp[0], vp[2]), bottom = RectEnd(vp[1], vp[3]);
    if (m_scissorEnable && set->scissorRects) {
        const s32* r = set->scissorRects[0];
        x = std::max(x, r[0]);
        y = std::max(y, r[1]);
        right = std::min(right, RectEnd(r[0], r[2]));
        bottom = std::min(bottom, RectEnd(r[1], r[3]));
    }
    const CRenderTarget* first = set->referenceTarget;
    const bool whole = first && x == 0 && y == 0 && right == first->m_width && bottom == first->m_height;
    if (!whole && !m_in2D) {
        // The replay side clears part of a target by drawing a quad with its own shaders.
        m_boundVertexShader = nullptr;
        m_boundPixelShader = nullptr;
    }
}

void CGraphicsDevice::UnbindTextureEverywhere(ID3D11Resource* texture) {
    if (!texture)
        return;
    for (u32 stage = 0; stage < kStageCount; ++stage) {
        for (u32 slot = 0; slot < 16; ++slot) {
            if (m_recordedTextureResources[stage][slot] != texture)
                continue;
            m_recordedTextureResources[stage][slot] = nullptr;
            if (!m_shaderResources[stage][slot] && m_samplerKeys[stage][slot] == kNoSamplerKey)
                continue;
            CmdSetTextureAndSampler(this, stage, slot, nullptr);
        }
    }
}

// ---------------------------------------------------------------- viewports and scissors

void CGraphicsDevice::SetViewport(const S_ENGINE_VIEWPORT& viewport) {
    SetViewports(1, &viewport);
}

void CGraphicsDevice::SetViewports(u32 count, const S_ENGINE_VIEWPORT* viewports) {
    count = std::min<u32>(count, 16);
    if (S_RENDER_TARGET_SET* set = TopRenderTargetSet()) {
        for (u32 i = 0; i < count; ++i) {
            const s32 r[4] = {viewports[i].x, viewports[i].y, viewports[i].width, viewports[i].height};
            if (set->viewportRects)
                std::memcpy(set->viewportRects[i], r, sizeof r);
            if (set->scissorRects)
                std::memcpy(set->scissorRects[i], r, sizeof r);
        }
        set->viewportCount = count;
    }
    u32* at = Reserve(1 + 6 * count);
    at[0] = MakeToken(dl::SetViewports, count);
    for (u32 i = 0; i < count; ++i) {
        const S_ENGINE_VIEWPORT& v = viewports[i];
        m_viewportMinDepth[i] = v.minDepth;
        m_viewportMaxDepth[i] = v.maxDepth;
        u32* r = at + 1 + 6 * i;
        r[0] = u32(v.x);
        r[1] = u32(v.y);
        r[2] = u32(v.width);
        r[3] = u32(v.height);
        r[4] = FloatWord(v.minDepth);
        r[5] = FloatWord(v.maxDepth);
    }
}

void CGraphicsDevice::SetScissorRect(const s32 rect[4]) {
    const s32 rects[1][4] = {{rect[0], rect[1], rect[2], rect[3]}};
    SetScissorRects(1, rects);
}

void CGraphicsDevice::SetScissorRects(u32 count, const s32 (*rects)[4]) {
    count = std::min<u32>(count, 16);
    if (S_RENDER_TARGET_SET* set = TopRenderTargetSet(); set && set->scissorRects)
        for (u32 i = 0; i < count; ++i)
            std::memcpy(set->scissorRects[i], rects[i], sizeof rects[i]);
    u32* at = Reserve(1 + 4 * count);
    at[0] = MakeToken(dl::SetScissorRects, count);
    for (u32 i = 0; i < count; ++i)
        for (u32 k = 0; k < 4; ++k)
            at[1 + 4 * i + k] = u32(rects[i][k]);
}

// ---------------------------------------------------------------- state

void CGraphicsDevice::SetRenderTargetEnable(u32 target, u8 on) {
    if (target >= 8 || m_blendEnable[target] == on)
        return;
    WriteCommand(dl::SetBlendEnable, target | u32(on) << 8, nullptr, 0);
    m_blendEnable[target] = on;
}

void CGraphicsDevice::SetRenderTargetWriteMask(u32 target, u8 colourOn, u32 alpha) {
    const u8 colour = colourOn != 0 ? 7 : 0;
    const u8 alphaByte = u8(alpha);
    if (target >= 8 || (m_colorWriteRGB[target] == colour && m_colorWriteAlpha[target] == alphaByte))
        return;
    WriteCommand(dl::SetColorWriteMask, target | u32(colour) << 8 | (alpha & 0xF) << 12, nullptr, 0);
    m_colorWriteRGB[target] = colour;
    m_colorWriteAlpha[target] = alphaByte;
}

void CGraphicsDevice::SetDefaultRenderState() {
    if (!m_blendEnable[0]) {
        WriteCommand(dl::SetBlendEnable, 0 | 1u << 8, nullptr, 0);
        m_blendEnable[0] = 1;
    }
    bool modesDiffer = false;
    for (u32 m : m_blendMode)
        modesDiffer |= m != kDefaultBlendMode;
    if (modesDiffer) {
        WriteCommand(dl::SetBlendMode, 255, &kDefaultBlendMode, 1);
        for (u32& m : m_blendMode)
            m = kDefaultBlendMode;
    }
    if (m_alphaTestEnable) {
        WriteCommand(dl::SetAlphaTestEnable, 0, nullptr, 0);
        m_alphaTestEnable = 0;
    }
    if (m_alphaTestFunc != kDefaultAlphaFunc || m_alphaTestRef != kDefaultAlphaRef) {
        WriteCommand(dl::SetAlphaTestFunc, u32(kDefaultAlphaFunc) | u32(kDefaultAlphaRef) << 8, nullptr, 0);
        m_alphaTestFunc = kDefaultAlphaFunc;
        m_alphaTestRef = kDefaultAlphaRef;
    }
    if (!m_depthTestEnable) {
        WriteCommand(dl::SetDepthTestEnable, 1, nullptr, 0);
        m_depthTestEnable = 1;
    }
    if (m_depthFunc != kDefaultDepthFunc) {
        WriteCommand(dl::SetDepthFunc, u32(kDefaultDepthFunc), nullptr, 0);
        m_depthFunc = kDefaultDepthFunc;
    }
    if (m_stencilEnable) {
        WriteCommand(dl::SetStencilEnable, 0, nullptr, 0);
        m_stencilEnable = 0;
    }
    if (m_fillMode != kDefaultFillMode) {
        WriteCommand(dl::SetFillMode, u32(kDefaultFillMode), nullptr, 0);
        m_fillMode = kDefaultFillMode;
    }
    if (m_cullMode != kDefaultCullMode) {
        WriteCommand(dl::SetCullMode, u32(kDefaultCullMode), nullptr, 0);
        m_cullMode = kDefaultCullMode;
    }
    if (!m_colorWriteRGB[0] || !m_colorWriteAlpha[0]) {
        WriteCommand(dl::SetColorWriteMask, 0 | 0x7u << 8 | 0xFu << 12, nullptr, 0);
        m_colorWriteRGB[0] = m_colorWriteAlpha[0] = 1;
    }
    if (!m_depthWriteEnable) {
        WriteCommand(dl::SetDepthWriteEnable, 1, nullptr, 0);
        m_depthWriteEnable = 1;
    }
    Set2DVertexFormat(kDefault2DFormat, nullptr);
}

bool CGraphicsDevice::UnbindAll() {
    if (m_renderTargetTopIndex >= 0)
        return false;
    u32 none[2] = {0, 0};
    if (m_vertexShader2DOverride) {
        WriteCommand(dl::Set2DVertexShader, 0, none, 2);
        m_vertexShader2DOverride = nullptr;
    }
    if (m_pixelFormat2D != 0 || m_customPixelShader2D) {
        WriteCommand(dl::Set2DVertexFormat, 0, none, 2);
        m_pixelFormat2D = 0;
        m_customPixelShader2D = nullptr;
    }
    auto clearShader = [&](auto*& recorded, u32 opcode) {
        if (recorded) {
            WriteCommand(opcode, 0, none, 2);
            recorded = nullptr;
        }
    };
    clearShader(m_boundPixelShader, dl::SetPixelShader);
    clearShader(m_boundVertexShader, dl::SetVertexShader);
    clearShader(m_boundGeometryShader, dl::SetGeometryShader);
    clearShader(m_boundHullShader, dl::SetHullShader);
    clearShader(m_boundDomainShader, dl::SetDomainShader);
    clearShader(m_boundComputeShader, dl::SetComputeShader);
    clearShader(m_boundIndexBuffer, dl::SetIndexBuffer);
    for (u32 slot = 0; slot < 16; ++slot)
        CmdSetTextureAndSampler(this, E_STAGE_PIXEL, slot, nullptr);
    clearShader(m_vertexDeclaration, dl::SetVertexDeclaration);
    for (u32 i = 0; i < kStreamCount; ++i) {
        if (!m_streamBuffer[i] && !m_streamOffset[i] && !m_streamStride[i])
            continue;
        const u32 words[3] = {0, 0, 0};
        WriteCommand(dl::SetVertexBuffer, i & 0x1F, words, 3);
        m_streamBuffer[i] = nullptr;
        m_streamOffset[i] = 0;
        m_streamStride[i] = 0;
    }
    return true;
}

void CGraphicsDevice::SetConstantBuffer(u32 stage, u32 slot, CConstantBuffer* buffer) {
    const bool inlineData = buffer && buffer->m_cpuCopy && buffer->HasUnsentChange();
    const u32 dataWords = inlineData ? u32((buffer->m_size + 3) / 4) : 0;
    u32* at = Reserve(3 + dataWords);
    at[0] =
        MakeToken(dl::SetConstantBuffer, (slot & 0xFF) | (stage & 0xF) << 8 | (inlineData ? 0x1000u : 0u));
    WritePointer(at + 1, buffer);
    if (inlineData) {
        at[2 + dataWords] = 0; // the last word may be only partly covered
        std::memcpy(at + 3, buffer->m_cpuCopy, buffer->m_size);
        buffer->m_uploadedChangeCount = buffer->m_changeCount;
    }
}

void CGraphicsDevice::SetAlphaToCoverageEnable(bool on) {
    const u32 bit = on ? 1u : 0u;
    if (((m_rasterizerKey[1] >> 31) & 1) == bit)
        return;
    m_rasterizerKey[1] = (m_rasterizerKey[1] & 0x7FFFFFFFu) | bit << 31;
    WriteCommand(dl::SetAlphaToCoverageEnable, bit, nullptr, 0);
}

void CGraphicsDevice::SetAntialiasedLineEnable(bool on) {
    const u32 bit = on ? 1u : 0u;
    if (((m_rasterizerKey[1] >> 30) & 1) == bit)
        return;
    m_rasterizerKey[1] = (m_rasterizerKey[1] & ~(1u << 30)) | bit << 30;
    WriteCommand(dl::SetAntialiasedLineEnable, bit, nullptr, 0);
}

void CGraphicsDevice::Set2DVertexFormat(s32 index, CPixelShaderProgram* custom) {
    if (m_pixelFormat2D == index && m_customPixelShader2D == custom)
        return;
    m_pixelFormat2D = index;
    m_customPixelShader2D = custom;
    u32 words[2];
    WritePointer(words, custom);
    WriteCommand(dl::Set2DVertexFormat, u32(index), words, 2);
}

void CGraphicsDevice::SetTextureTargetView(u32 stage, u32 slot, CTexture* texture, u32 targetIndex) {
    if (!texture || !texture->m_renderTargets || targetIndex >= texture->m_renderTargetCount)
        return;
    ID3D11ShaderResourceView* stencil = texture->m_renderTargets[targetIndex].m_stencilView;
    if (!stencil)
        return;
    // The stencil view stands in for the linear view while the ordinary binding is recorded.
    S_TEXTURE record = texture->m_record;
    record.linearView = stencil;
    record.formatWord &= 0x7FFF;
    CmdSetTextureAndSampler(this, stage, slot, &record);
}

bool CGraphicsDevice::RemakeOverrideView(S_TEXTURE* record, s32 format) {
    SafeRelease(record->overrideView);
    record->overrideFormat = kNoOverrideFormat;
    const u32 srgb = record->SrgbSelected() ? 1u : 0u;
    ID3D11ShaderResourceView* view = nullptr;
    switch (record->Kind()) {
    case TEXTURE_KIND_2D:
    case TEXTURE_KIND_2D_ARRAY:
        view = CreateShaderView2DForFormat(record->resource, format, srgb, record->MipCount(),
                                           record->Kind() == TEXTURE_KIND_2D_ARRAY);
        break;
    case TEXTURE_KIND_CUBE:
    case TEXTURE_KIND_CUBE_ARRAY:
        view = CreateShaderViewCube(record->resource, format, srgb, record->MipCount(),
                                    record->Kind() == TEXTURE_KIND_CUBE_ARRAY);
        break;
    case TEXTURE_KIND_VOLUME:
        view = CreateShaderView3D(record->resource, format, srgb, record->MipCount());
        break;
    default:
        break;
    }
    if (!view)
        return false;
    record->overrideView = view;
    record->overrideFormat = u8(format);
    return true;
}

void CGraphicsDevice::SetTextureWithFormat(u32 stage, u32 slot, S_TEXTURE* record, s32 format) {
    if (!record || format == record->Format()) {
        CmdSetTextureAndSampler(this, stage, slot, record);
        return;
    }
    if (stage >= kStageCount || slot >= kSamplerSlotCount)
        return;
    if (format != s32(record->overrideFormat) && !RemakeOverrideView(record, format))
        return;
    // The override view is bound in place of the record's reading view.
    S_TEXTURE bound = *record;
    bound.linearView = record->overrideView;
    bound.formatWord &= 0x7FFF;
    CmdSetTextureAndSampler(this, stage, slot, &bound);
}

u64 CGraphicsDevice::ReadBackRenderTarget(IOutputStream* destination, u32 index, u32 bytesPerRow) {
    WaitForFence(IssueFence());
    return ReadRenderTargetToStream(destination, index, bytesPerRow);
}

void CGraphicsDevice::RecordCallback(DisplayListCallback function, u64 argument) {
    u32 words[4];
    WritePointer(words, reinterpret_cast<const void*>(function));
    WriteU64(words + 2, argument);
    WriteCommand(dl::Callback, 0, words, 4);
}

void CGraphicsDevice::RecordPixelConstants(u32 location, const u32* words, u32 count) {
    u32* at = Reserve(2 + count);
    at[0] = MakeToken(dl::SetPixelConstants, count);
    at[1] = location;
    if (count)
        std::memcpy(at + 2, words, count * 4);
}

// ---------------------------------------------------------------- 2D drawing

void CGraphicsDevice::StretchRect(const float destination[4], const float texture[4], u32 colour,
                                  float depth) {
    u32 words[10];
    PackFloatPairs(words, destination, texture, 4);
    words[8] = colour;
    words[9] = FloatWord(depth);
    WriteCommand(dl::StretchRect, 0, words, 10);
    CountHeavyCommand();
}

void CGraphicsDevice::StretchRectInt(const s32 destination[4], const float texture[4], u32 colour,
                                     float depth) {
    const float d[4] = {float(destination[0]), float(destination[1]), float(destination[2]),
                        float(destination[3])};
    StretchRect(d, texture, colour, depth);
}

void CGraphicsDevice::Draw2DQuad(const float corners[8], const float uvs[8], u32 colour, float depth) {
    u32 words[18];
    PackFloatPairs(words, corners, uvs, 8);
    words[16] = colour;
    words[17] = FloatWord(depth);
    WriteCommand(dl::Draw2DQuad, 0, words, 18);
    CountHeavyCommand();
}

void CGraphicsDevice::Draw2DQuadEx(const float corners[8], const float uvs[8], const u32 colours[4],
                                   float depth) {
    u32 words[21];
    PackFloatPairs(words, corners, uvs, 8);
    std::memcpy(words + 16, colours, 16);
    words[20] = FloatWord(depth);
    WriteCommand(dl::Draw2DQuadEx, 0, words, 21);
    CountHeavyCommand();
}

void CGraphicsDevice::Draw2DTriangle(const float corners[6], const float uvs[6], u32 colour, float depth) {
    u32 words[14];
    PackFloatPairs(words, corners, uvs, 6);
    words[12] = colour;
    words[13] = FloatWord(depth);
    WriteCommand(dl::Draw2DTriangle, 0, words, 14);
    CountHeavyCommand();
}

void CGraphicsDevice::Draw2DTriangleEx(const float corners[6], const float uvs[6], const u32 colours[3],
                                       float depth) {
    u32 words[16];
    PackFloatPairs(words, corners, uvs, 6);
    std::memcpy(words + 12, colours, 12);
    words[15] = FloatWord(depth);
    WriteCommand(dl::Draw2DTriangleEx, 0, words, 16);
    CountHeavyCommand();
}

void CGraphicsDevice::CopyRenderTargetToTexture(u32 index, const s32* source, CTexture* texture,
                                                const s32* destination) {
    const CRenderTarget* target = GetCurrentRenderTarget(index);
    u32 words[10];
    CopyToTextureWords(words, source, target, texture, destination);
    WriteCommand(dl::CopyRenderTargetToTexture, index, words, 10);
    CountHeavyCommand();
}

void CGraphicsDevice::CopyDepthTargetToTexture(const s32* source, CTexture* texture, const s32* destination) {
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    const CRenderTarget* depth = set ? set->depthTarget : nullptr;
    u32 words[10];
    CopyToTextureWords(words, source, depth, texture, destination);
    WriteCommand(dl::CopyDepthTargetToTexture, 0, words, 10);
    CountHeavyCommand();
}

void CGraphicsDevice::DrawUserPrimitive(s32 topology, u32 vertexCount, const void* vertices, u32 stride) {
    if (stride > 0xFF)
        return; // the command carries the stride in eight bits
    const u64 bytes = u64(vertexCount) * stride;
    const u32 dataWords = u32((bytes + 3) / 4);
    u32* at = Reserve(2 + dataWords);
    at[0] = MakeToken(dl::DrawUserPrimitive, (u32(topology) & 0xFF) | stride << 8);
    at[1] = vertexCount;
    if (dataWords) {
        at[1 + dataWords] = 0;
        std::memcpy(at + 2, vertices, bytes);
    }
}

bool CGraphicsDevice::Begin2D() {
    m_saved2D.depthTestEnable = m_depthTestEnable;
    m_saved2D.cullMode = m_cullMode;
    m_saved2D.clipPlaneMask = m_clipPlaneMask;
    m_saved2D.stream0 = m_streamBuffer[0];
    m_saved2D.stream0Offset = m_streamOffset[0];
    m_saved2D.stream0Stride = m_streamStride[0];
    m_saved2D.declaration = m_vertexDeclaration;
    m_saved2D.indexBuffer = m_boundIndexBuffer;
    // The replay side's Begin2D applies the same values; they are only noted here.
    m_depthTestEnable = 0;
    m_cullMode = 1;
    m_clipPlaneMask = 0;
    m_boundVertexShader = m_vertexShader2DOverride ? m_vertexShader2DOverride : m_builtin2DVertexShader;
    m_boundPixelShader = m_pixelFormat2D == 5 ? m_customPixelShader2D
                         : m_pixelFormat2D >= 0 && m_pixelFormat2D < 10
                             ? m_builtin2DPixelShaders[m_pixelFormat2D]
                             : nullptr;
    m_vertexDeclaration = m_builtin2DVertexDeclaration;
    WriteCommand(dl::Begin2D, 0, nullptr, 0);
    m_in2D = 1;
    return true;
}

void CGraphicsDevice::End2D() {
    m_depthTestEnable = m_saved2D.depthTestEnable;
    m_cullMode = m_saved2D.cullMode;
    m_clipPlaneMask = m_saved2D.clipPlaneMask;
    m_streamBuffer[0] = m_saved2D.stream0;
    m_streamOffset[0] = m_saved2D.stream0Offset;
    m_streamStride[0] = m_saved2D.stream0Stride;
    m_vertexDeclaration = m_saved2D.declaration;
    m_boundIndexBuffer = m_saved2D.indexBuffer;
    m_in2D = 0;
    m_saved2D.stream0 = nullptr;
    m_saved2D.stream0Offset = 0;
    m_saved2D.stream0Stride = 0;
    m_saved2D.declaration = nullptr;
    m_saved2D.indexBuffer = nullptr;
    m_boundVertexShader = nullptr;
    m_boundPixelShader = nullptr;
    WriteCommand(dl::End2D, 0, nullptr, 0);
}

namespace {

template <int N> void ToFloat(const s32* in, float* out) {
    for (int i = 0; i < N; ++i)
        out[i] = float(in[i]);
}

} // namespace

void CGraphicsDevice::Draw2DQuad(const s32 corners[8], const float uvs[8], u32 colour, float depth) {
    float converted[8];
    ToFloat<8>(corners, converted);
    Draw2DQuad(converted, uvs, colour, depth);
}

void CGraphicsDevice::Draw2DQuadEx(const s32 corners[8], const float uvs[8], const u32 colours[4],
                                   float depth) {
    float converted[8];
    ToFloat<8>(corners, converted);
    Draw2DQuadEx(converted, uvs, colours, depth);
}

void CGraphicsDevice::Draw2DTriangle(const s32 corners[6], const float uvs[6], u32 colour, float depth) {
    float converted[6];
    ToFloat<6>(corners, converted);
    Draw2DTriangle(converted, uvs, colour, depth);
}

void CGraphicsDevice::Draw2DTriangleEx(const s32 corners[6], const float uvs[6], const u32 colours[3],
                                       float depth) {
    float converted[6];
    ToFloat<6>(corners, converted);
    Draw2DTriangleEx(converted, uvs, colours, depth);
}

} // namespace qhgl
