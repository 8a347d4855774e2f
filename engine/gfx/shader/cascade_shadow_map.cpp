// The cascade shadow map: the atlas and array tile layouts, the per-cascade fitting and caster callbacks,
// the per-cascade passes and the receiver parameters of all cascades.
#include "engine/gfx/shader/cascade_shadow_map.h"
#include "engine/gfx/shader/shadow_device_state.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/cube_shadow_map.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr u32 kPopDepthTarget = 1u << 30;
constexpr u32 kCasterPointsPerCaster = 48;
const S_MATRIX kConstantMatrix{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}};
constexpr u8 kCascadeVariants[19] = {1, 1, 1, 1, 1, 1, 2, 3, 4, 2, 3, 4, 1, 2, 3, 4, 2, 3, 4};

CCascadeShadowMap* Cascades(CShadowMap* map) {
    return static_cast<CCascadeShadowMap*>(map);
}

template <bool Plain> u32 RegisterWarped(CShadowMap* map, const S_MATRIX* box) {
    CCascadeShadowMap* c = Cascades(map);
    u32 taken = 0;
    for (s32 i = 0; i < c->m_cascadeFit.cascadeCount; ++i) {
        if ((c->m_cascadeFit.filledMask >> i & 1) == 0)
            continue;
        S_WARPED_SHADOW_FIT* fit = &c->m_cascadeFit.cascades[i];
        const bool took = Plain ? RegisterWarpedCaster(fit, *box, &c->m_cascadeCasterDepths[i])
                                : RegisterWarpedCasterWeighted(fit, *box, &c->m_cascadeCasterDepths[i]);
        if (took)
            taken |= 1u << i;
    }
    c->m_casterMask |= taken;
    return taken;
}

u32 RegisterUnwarped(CShadowMap* map, const S_MATRIX* box) {
    CCascadeShadowMap* c = Cascades(map);
    u32 taken = 0;
    for (s32 i = 0; i < c->m_cascadeFit.cascadeCount; ++i) {
        if ((c->m_cascadeFit.filledMask >> i & 1) == 0)
            continue;
        S_WARPED_SHADOW_FIT& fit = c->m_cascadeFit.cascades[i];
        S_SHADOW_AABB b;
        if (!TestCasterAgainstUnwarpedFocus(&fit, &b, *box))
            continue;
        fit.caster.min = {std::min(fit.caster.min.x, b.min.x), std::min(fit.caster.min.y, b.min.y),
                          std::min(fit.caster.min.z, b.min.z), fit.caster.min.w};
        fit.caster.max = {std::max(fit.caster.max.x, b.max.x), std::max(fit.caster.max.y, b.max.y),
                          std::max(fit.caster.max.z, b.max.z), fit.caster.max.w};
        c->m_cascadeCasterDepths[i] = b.min.z;
        fit.casterFilled = 1;
        if (fit.settings->stabilise != 0)
            fit.nearestCasterDepth = std::min(fit.nearestCasterDepth, b.min.z);
        taken |= 1u << i;
    }
    c->m_casterMask |= taken;
    return taken;
}

template <bool Warped> u32 TestCascades(CShadowMap* map, const S_MATRIX* box) {
    CCascadeShadowMap* c = Cascades(map);
    u32 mask = 0;
    for (s32 i = 0; i < c->m_cascadeFit.cascadeCount; ++i) {
        if ((c->m_cascadeFit.filledMask >> i & 1) == 0)
            continue;
        S_SHADOW_AABB b;
        bool accepted;
        if (Warped) {
            S_BOX_VOLUME_POINTS points;
            accepted = ClipCasterToWarpedFocus(&c->m_cascadeFit.cascades[i], &points, &b, *box);
        } else {
            accepted = TestCasterAgainstUnwarpedFocus(&c->m_cascadeFit.cascades[i], &b, *box);
        }
        if (accepted)
            mask |= 1u << i;
    }
    return mask;
}

} // namespace

CCascadeShadowMap::CCascadeShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters)
    : CShadowMap(allocator, parameters) {
    InitCascadeShadowFit(&m_cascadeFit, &m_shadowView, nullptr, 0);
    m_sliceCount = m_cascadeFit.cascadeCount;
    m_clearMask = CascadeBits() | kForceLayoutBit;
    m_activeMask = 0;
}

void CCascadeShadowMap::SetCascadeCount(s32 count) {
    count = std::clamp<s32>(count, 1, s32(kMaxShadowCascades));
    m_cascadeFit.cascadeCount = count;
    m_sliceCount = count;
    m_clearMask = CascadeBits() | kForceLayoutBit;
}

void CCascadeShadowMap::TargetSize(s32 i, s32* w, s32* h) const {
    const CTexture* t = (i >= 0 && i < 4) ? m_targets[i] : nullptr;
    *w = t != nullptr ? t->m_record.width : m_defaultWidth;
    *h = t != nullptr ? t->m_record.height : m_defaultHeight;
}

bool CCascadeShadowMap::SetTarget(CTexture* target, CRenderTarget* aux) {
    CShadowMap::SetTarget(target, aux);
    m_arrayMode = false;
    m_sharedPass = false;
    m_clearMask = CascadeBits() | kForceLayoutBit;
    m_activeMask = 0;
    if (!m_fixedLayout)
        LayoutTiles(u32(m_sliceCount));
    ComputeTileRects();
    return true;
}

bool CCascadeShadowMap::SetTargetSlice(CTexture* /*target*/, s32 /*slice*/, CRenderTarget* /*aux*/,
                                       bool /*flag*/) {
    return false;
}

bool CCascadeShadowMap::SetTargetsAsArray(CTexture* const* targets, CRenderTarget* const* auxes, u32 count) {
    if (!SetTargets(targets, auxes, count))
        return false;
    m_arrayMode = true;
    m_sharedPass = false;
    m_clearMask = CascadeBits() | kForceLayoutBit;
    m_activeMask = 0;
    if (!m_fixedLayout)
        LayoutTiles(u32(m_sliceCount));
    ComputeTileRects();
    return true;
}

void CCascadeShadowMap::LayoutTiles(u32 n, s32 (*tiles)[4]) const {
    if (m_arrayMode) {
        u32 next = 0;
        for (s32 i = 0; i < m_cascadeFit.cascadeCount && next < kMaxShadowCascades; ++i) {
            if (n != u32(m_sliceCount) && !CascadeActive(i))
                continue;
            s32 w, h;
            TargetSize(i, &w, &h);
            const s32 tile[4] = {1, 1, w - 2, h - 2};
            std::memcpy(tiles[next++], tile, sizeof tile);
        }
        return;
    }
    s32 W, H;
    TargetSize(0, &W, &H);
    if (m_targets[0] == nullptr && m_defaultWidth <= 0)
        return;
    s32 columns = 1, rows = 1;
    if (n == 2 || n == 3) {
        (W > H ? columns : rows) = s32(n);
    } else if (n == 4) {
        const s32 sRows = std::min(W, H / 4), sCols = std::min(W / 4, H), sQuad = std::min(W / 2, H / 2);
        if (sRows > sCols && sRows > sQuad)
            rows = 4;
        else if (sCols > sRows && sCols > sQuad)
            columns = 4;
        else
            rows = columns = 2;
    }
    const s32 tw = W / columns, th = H / rows;
    u32 index = 0;
    for (s32 r = 0; r < rows; ++r)
        for (s32 c = 0; c < columns && index < kMaxShadowCascades; ++c, ++index) {
            const s32 tile[4] = {1 + c * tw, 1 + r * th, tw - 2, th - 2};
            std::memcpy(tiles[index], tile, sizeof tile);
        }
}

void CCascadeShadowMap::ComputeTileRects() {
    const s32 count = m_cascadeFit.cascadeCount;
    if (m_arrayMode) {
        const f32 o = m_noHalfTexel ? 0.0f : 0.5f;
        for (s32 i = 0; i < count; ++i) {
            const CTexture* t = m_targets[i];
            const f32 wt = t != nullptr ? f32(t->m_record.width) : 1.0f;
            const f32 ht = t != nullptr ? f32(t->m_record.height) : 1.0f;
            const s32* tile = m_tiles[i];
            m_tileRects[i] = {f32(tile[2] + 2) / wt, f32(tile[3] + 2) / ht, f32(tile[0] - 1) / wt + o / wt,
                              f32(tile[1] - 1) / ht + o / ht};
        }
        return;
    }
    s32 W, H;
    TargetSize(0, &W, &H);
    if (W <= 0 || H <= 0)
        return;
    for (s32 i = 0; i < count; ++i) {
        const s32* tile = m_tiles[i];
        s32 h = (i == 0 || !CascadeActive(i - 1)) ? tile[3] + 2 : tile[3] + 1;
        s32 y = tile[1];
        if (i < count - 1) {
            if (CascadeActive(i + 1))
                h -= 1;
            else
                y -= 1;
        } else {
            y -= 1;
        }
        m_tileRects[i] = {f32(tile[2] + 2) / f32(W), f32(h) / f32(H), f32(tile[0] - 1) / f32(W),
                          f32(y) / f32(H)};
    }
}

void CCascadeShadowMap::RelayoutActiveTiles() {
    if (m_fixedLayout) {
        ComputeTileRects();
        return;
    }
    if (m_activeMask == m_clearMask)
        return;
    s32 ranks[kMaxShadowCascades] = {};
    u32 active = 0;
    for (s32 i = 0; i < m_cascadeFit.cascadeCount; ++i)
        if (CascadeActive(i))
            ranks[i] = s32(active++);
    s32 tiles[kMaxShadowCascades][4] = {};
    LayoutTiles(active, tiles);
    for (s32 i = 0; i < m_cascadeFit.cascadeCount; ++i) {
        if (CascadeActive(i)) {
            std::memcpy(m_tiles[i], tiles[ranks[i]], sizeof m_tiles[i]);
        } else {
            const s32 unit[4] = {0, 0, 1, 1};
            std::memcpy(m_tiles[i], unit, sizeof unit);
        }
    }
    ComputeTileRects();
}

void CCascadeShadowMap::ReserveCasterPoints(S_VECTOR4* base, u32 perCascade) {
    for (s32 i = 0; i < m_cascadeFit.cascadeCount; ++i) {
        S_WARPED_SHADOW_FIT& fit = m_cascadeFit.cascades[i];
        fit.casterPoints = base != nullptr ? base + u64(i) * perCascade : nullptr;
        fit.casterPointCapacity = base != nullptr ? perCascade : 0;
        fit.casterPointCount = 0;
    }
}

s32 CCascadeShadowMap::GetCascadeVariantCount(u32 variant) {
    return variant < sizeof kCascadeVariants ? kCascadeVariants[variant] : 1;
}

bool CCascadeShadowMap::ResetBounds() {
    if (m_shadowView.lightKind != E_SHADOW_LIGHT_DIRECTIONAL)
        return false;
    for (s32 i = 0; i < m_cascadeFit.cascadeCount; ++i) {
        S_WARPED_SHADOW_FIT& fit = m_cascadeFit.cascades[i];
        if (fit.view == nullptr || fit.settings == nullptr)
            return false;
        ResetWarpedShadowFit(&fit);
    }
    m_cascadeFit.filledMask = 0;
    m_casterMask = 0;
    return true;
}

void CCascadeShadowMap::UpdateFocusBounds() {
    FitCascadeBounds(&m_cascadeFit, m_focusBoxes);
    m_focusBoxes = nullptr;
}

void CCascadeShadowMap::UpdateProjection() {
    FitCascadeProjections(&m_cascadeFit, m_cascadeMatrices, m_selection);
    m_activeMask = m_casterMask;
    RelayoutActiveTiles();
    m_depthParamsPending = true;
}

ShadowCasterCallback CCascadeShadowMap::GetCasterCallback(s32 kind, S_SHADOW_FRAME_STREAM* stream,
                                                          u32 count) {
    if (kind != E_SHADOW_LIGHT_DIRECTIONAL || count == 0)
        return nullptr;
    if (m_cascadeFit.filledMask == 0) {
        UpdateProjection();
        return nullptr;
    }
    if (m_cascadeFit.settings.warpOn == 0)
        return &RegisterUnwarped;
    const u64 perCascade = u64(count) * kCasterPointsPerCaster;
    if (perCascade > 0xFFFFFFFFu)
        return nullptr;
    auto* base = static_cast<S_VECTOR4*>(
        ReserveShadowFrameStream(stream, perCascade * u64(m_cascadeFit.cascadeCount) * sizeof(S_VECTOR4)));
    ReserveCasterPoints(base, u32(perCascade));
    if (base == nullptr)
        return nullptr;
    return m_cascadeFit.settings.mode >= 2 ? &RegisterWarped<true> : &RegisterWarped<false>;
}

ShadowCasterCallback CCascadeShadowMap::GetCasterTestCallback(s32 kind) const {
    if (kind != E_SHADOW_LIGHT_DIRECTIONAL)
        return nullptr;
    return m_cascadeFit.settings.warpOn != 0 ? &TestCascades<true> : &TestCascades<false>;
}

const S_MATRIX& CCascadeShadowMap::GetCascadeMatrix(s32 i) const {
    if (i == 0 || (i > 0 && i < s32(kMaxShadowCascades) && CascadeActive(i)))
        return m_cascadeMatrices[i];
    return kConstantMatrix;
}

bool CCascadeShadowMap::BeginRender(CGraphicsDevice* device, s32 i) {
    if (device == nullptr || (m_activeMask == 0 && m_clearMask == 0) || i < 0 ||
        i >= m_cascadeFit.cascadeCount)
        return false;
    const s32 t = m_arrayMode ? i : 0;
    CTexture* target = m_targets[t];
    CRenderTarget* surface = TargetSurface(target, -1);
    if (surface == nullptr || CShaderContext::Get() == nullptr)
        return false;
    const s32 last = m_cascadeFit.cascadeCount - 1;
    const bool push = !(m_sharedPass && i > 0);
    bool pop = !(m_sharedPass && i != last);
    const u32 bit = 1u << i;
    const bool clearBit = m_arrayMode ? (m_clearMask & bit) != 0 : (i == 0 && m_clearMask != 0);
    const bool active = (m_activeMask & bit) != 0;
    m_clearMask = (m_clearMask & CascadeBits() & ~bit) | (m_activeMask & bit);
    pop = pop || (m_activeMask == 0 && m_clearMask == 0);
    if (push == pop && !clearBit && !active)
        return false;
    for (u32 slot = 0; slot < 16; ++slot)
        CmdSetTextureAndSampler(device, E_STAGE_PIXEL, slot, nullptr);
    const f32 clearDepth = device->GetCurrentViewport().maxDepth;
    const u32 flags = clearBit ? m_clearFlags : 0;
    CRenderTarget* paired = m_paired[t];
    if (m_depthTarget) {
        if (push) {
            const bool pushed =
                paired != nullptr
                    ? device->PushRenderTargetsWithDepth(&paired, surface, 1, true, flags, 0, clearDepth, 0)
                    : device->PushDepthTarget(surface, true, flags & ~0xFu, clearDepth, 0);
            if (!pushed)
                return false;
        }
        if (!active) {
            if (pop)
                device->PopRenderTargets(kPopDepthTarget | m_extraPopFlags);
            return false;
        }
        S_VECTOR4 sbias;
        std::memcpy(&sbias, m_parameters->Record(0).value, sizeof sbias);
        m_savedDepthBias = device->m_depthBias;
        m_savedSlopeBias = device->m_slopeScaledDepthBias;
        m_savedAlphaFunc = device->m_alphaTestFunc;
        m_savedAlphaRef = device->m_alphaTestRef;
        m_savedDepthBiasEnable = device->m_depthBiasEnable;
        SetDepthBiasEnable(device, 1);
        SetDepthBias(device, sbias.x * 2.0f, sbias.y);
        SetAlphaFunc(device, 4, s32(sbias.w * 255.0f));
        m_savedColourMask = device->m_colorWriteRGB[0] != 0 ? 1 : 0;
        m_savedAlphaMask = device->m_colorWriteAlpha[0] != 0 ? 1 : 0;
        device->SetRenderTargetWriteMask(0, 0, 0);
    } else {
        if (push) {
            CRenderTarget* list[1] = {surface};
            if (!device->PushRenderTargetsWithDepth(list, paired, 1, true, flags, 0xffffff, clearDepth, 0))
                return false;
        }
        if (!active) {
            if (pop)
                device->PopRenderTargets(1u | m_extraPopFlags);
            return false;
        }
    }
    const s32* tile = m_tiles[i];
    S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
    viewport.x = tile[0] - 1;
    viewport.y = tile[1] - 1;
    viewport.width = tile[2] + 2;
    viewport.height = tile[3] + 2;
    s32 scissor[4] = {tile[0], tile[1], tile[2], tile[3]};
    if (!m_arrayMode) {
        if (CascadeActive(i - 1))
            viewport.height -= 1;
        if (CascadeActive(i + 1)) {
            viewport.y += 1;
            viewport.height -= 1;
        }
    } else {
        if (i > 0)
            scissor[3] += 1;
        if (i < last) {
            scissor[3] += 1;
            scissor[1] -= 1;
        }
    }
    device->SetViewport(viewport);
    if (device->m_scissorEnable != 1) {
        device->WriteCommand(dl::SetScissorEnable, 1, nullptr, 0);
        device->m_scissorEnable = 1;
    }
    device->SetScissorRect(scissor);
    SetEngineViewProjection(m_cascadeMatrices[i]);
    m_currentCascade = s16(i);
    return true;
}

void CCascadeShadowMap::EndRender(CGraphicsDevice* device) {
    if (device == nullptr)
        return;
    SetEngineViewProjection(m_shadowView.camera.viewProjection);
    u32 base = 1;
    if (m_depthTarget) {
        device->SetRenderTargetWriteMask(0, m_savedColourMask & 1, (m_savedAlphaMask & 1) ? 0xF : 0);
        SetDepthBias(device, m_savedDepthBias, m_savedSlopeBias);
        SetDepthBiasEnable(device, m_savedDepthBiasEnable);
        SetAlphaFunc(device, m_savedAlphaFunc, m_savedAlphaRef);
        base = kPopDepthTarget;
    }
    if (device->m_scissorEnable != 0) {
        device->WriteCommand(dl::SetScissorEnable, 0, nullptr, 0);
        device->m_scissorEnable = 0;
    }
    if (!m_sharedPass || m_cascadeFit.cascadeCount == m_currentCascade + 1)
        device->PopRenderTargets(base | m_extraPopFlags);
}

void CCascadeShadowMap::SetReceiverParameters(CShaderContext* context, const S_SHADOW_RECEIVER_PASS* pass) {
    CShaderParameterBlock* global = context ? context->GetBlock(E_CONTEXT_BLOCK_GLOBAL) : nullptr;
    if (global == nullptr)
        return;
    const s32 count = m_cascadeFit.cascadeCount;
    if (m_arrayMode) {
        for (s32 i = 0; i < count; ++i) {
            const CTexture* read = m_readTextures[i];
            if (read == nullptr || read->m_record.width == 0 || read->m_record.height == 0) {
                m_texelSizes[i] = m_texelOffsets[i] = {};
                continue;
            }
            const f32 w = read->m_record.width, h = read->m_record.height;
            m_texelSizes[i] = {1.0f / w, 1.0f / h, w, h};
            m_texelOffsets[i] = {-1.5f / w, -1.5f / h, 2.0f / w, 2.0f / h};
        }
        global->BindExternalArray(39, m_texelSizes, sizeof m_texelSizes);
        global->BindExternalArray(40, m_texelOffsets, sizeof m_texelOffsets);
        CShaderContext::MarkParameterRangeDirty(global, 39, 0, u32(count));
        CShaderContext::MarkParameterRangeDirty(global, 40, 0, u32(count));
    } else if (const CTexture* read = m_readTextures[0];
               read != nullptr && read->m_record.width > 0 && read->m_record.height > 0) {
        const f32 w = read->m_record.width, h = read->m_record.height;
        const f32 size[4] = {1.0f / w, 1.0f / h, w, h};
        const f32 offsets[4] = {-1.5f / w, -1.5f / h, 2.0f / w, 2.0f / h};
        global->SetVector4(27, size);
        global->SetVector4(28, offsets);
    }
    for (s32 i = 0; i < count; ++i) {
        if (i == 0 || CascadeActive(i))
            MakeClipToTextureMatrix(&m_textureMatrices[i], &m_cascadeMatrices[i], 0.0f, 0.0f);
        else
            m_textureMatrices[i] = kConstantMatrix;
    }
    context->SetShadowMatrices(m_textureMatrices, u32(std::max(count, 0)));
    const u32 variant = pass != nullptr ? pass->variant : 0;
    const s32 used = std::min(GetCascadeVariantCount(variant), count);
    global->SetVector4(31, &m_selection[0]);
    if (used > 2)
        global->SetVector4(32, &m_selection[4]);
    global->BindExternalArray(33, m_tileRects, sizeof m_tileRects);
    CShaderContext::MarkParameterRangeDirty(global, 33, 0, u32(count));
    if (pass == nullptr || pass->kind < 4)
        return;
    if (pass->kind == 9) {
        if (m_depthParamsPending) {
            for (s32 i = 0; i < count; ++i)
                ComputeTopDownDepthParameters(&m_cascadeDepthParams[i], m_textureMatrices[i]);
            m_depthParamsPending = false;
        }
        global->BindExternalArray(37, m_cascadeDepthParams, sizeof m_cascadeDepthParams);
        CShaderContext::MarkParameterRangeDirty(global, 37, 0, u32(2 * count));
        global->SetFloat(38, GetFilterRadiusScaled());
    } else {
        global->BindExternalArray(29, m_cascadeReceiverRows, sizeof m_cascadeReceiverRows);
        for (s32 i = 0; i < used; ++i) {
            m_cascadeReceiverRows[2 * i] = Vector4Transform(m_filterBasis[0], &m_textureMatrices[i]);
            m_cascadeReceiverRows[2 * i + 1] = Vector4Transform(m_filterBasis[1], &m_textureMatrices[i]);
        }
        CShaderContext::MarkParameterRangeDirty(global, 29, 0, u32(2 * used));
        if ((pass->kind & 4) != 0) {
            S_VECTOR4 v;
            std::memcpy(&v, global->Record(24).value, sizeof v);
            v = {m_filterScale / 32.0f, m_filterScale / 32.0f, v.z, 1.0f};
            global->SetVector4(24, &v.x);
        } else if (pass->kind == 8) {
            for (s32 i = 0; i < used; ++i) {
                S_VECTOR4 row{};
                if (i == 0 || CascadeActive(i)) {
                    S_MATRIX inverse = MatrixInverse(m_textureMatrices[i]), inverseTranspose;
                    MatrixTranspose4x4(&inverseTranspose, &inverse);
                    row = Vector4Transform(m_lightAxis, &inverseTranspose);
                }
                row.w = m_farDistance;
                m_cascadeReceiverRows[2 * used + i] = row;
            }
            CShaderContext::MarkParameterRangeDirty(global, 29, u32(2 * used), u32(used));
            SetFilterOption(context, m_filterOption);
            if (pass->wantDummyTexture)
                BindDummyTexture(context->m_device);
        }
    }
    if ((pass->flags & 0x400) != 0)
        context->UpdateShadowDepthPlane();
}

} // namespace qhgl
