// Mip chain filter shader: level views of the chain, the passes that render each level from its source,
// the Gaussian weights of the blur mode and the device states saved for the passes.
#include "engine/gfx/shaders/mip_chain_filter_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr f32 kThreshold = 0.0011920929f;
constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;

const S_SHADER_PARAMETER_DECL kDecls[] = {
    {"vInvTargetSize", VP, E_SHADER_PARAMETER_FLOAT2, 0},
    {"vBlurStep", VP, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vWeights", VP, E_SHADER_PARAMETER_FLOAT4, CMipChainFilterShader::kWeightRows},
    {"vLevelParams", VP, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vSourceSize", VP, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 5, kDecls};

u32 MipSize(u32 size, u32 level) {
    return std::max(size >> std::min(level, 31u), 1u);
}

CRenderTarget* LevelTarget(CTexture* texture, u32 level) {
    return texture != nullptr && level < texture->m_renderTargetCount ? &texture->m_renderTargets[level]
                                                                      : nullptr;
}

f32* Channel(S_VECTOR4& row) {
    return &row.x;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CMipChainFilterShader::ParameterList() {
    return &kTable;
}

CMipChainFilterShader::~CMipChainFilterShader() {
    ReleaseAll();
}

void CMipChainFilterShader::DeleteThis() {
    ReleaseAll();
    CShader::DeleteThis();
}

void CMipChainFilterShader::ReleaseLevelViews() {
    for (CTexture*& view : m_levelViews)
        SwapCounted(&view, nullptr);
}

void CMipChainFilterShader::ReleaseAll() {
    SwapCounted(&m_sourceOwner, nullptr);
    m_sourceView = nullptr;
    SwapCounted(&m_chain, nullptr);
    m_levelCount = 0;
    SwapCounted(&m_intermediate, nullptr);
    ReleaseLevelViews();
}

bool CMipChainFilterShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    if (m_mainParameters != nullptr)
        m_mainParameters->BindExternalArray(kRowWeights, m_weights, sizeof(m_weights));
    std::fill(std::begin(m_blurWidths), std::end(m_blurWidths), 25.0f);
    return true;
}

bool CMipChainFilterShader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = SwitchRowSize(this);
    auto word = [rowSize](const void* row, u32 k) {
        s32 v = 0;
        if (4 * k + 4 <= rowSize)
            std::memcpy(&v, static_cast<const u8*>(row) + 4 * k, 4);
        return v;
    };
    if (word(candidate, 0) != word(requested, 0))
        return false;
    return word(candidate, 0) != kModeBlur || word(candidate, 1) == word(requested, 1);
}

// ---- Setters ----

void CMipChainFilterShader::SetFilterMode(s32 mode) {
    RequestSwitchWord(this, 0, mode);
}

void CMipChainFilterShader::SetBlurTaps(s32 taps) {
    RequestSwitchWord(this, 1, taps);
}

s32 CMipChainFilterShader::GetFilterMode() const {
    return RequestedSwitchWord(this, 0);
}

s32 CMipChainFilterShader::GetBlurTaps() const {
    return RequestedSwitchWord(this, 1);
}

void CMipChainFilterShader::SetBlurWidth(f32 width) {
    std::fill(std::begin(m_blurWidths), std::end(m_blurWidths), width);
}

void CMipChainFilterShader::SetBlurWidths(const f32 widths[4]) {
    std::copy(widths, widths + 4, m_blurWidths);
}

void CMipChainFilterShader::SetSourceTexture(CTexture* texture) {
    m_sourceView = texture != nullptr ? &texture->m_record : nullptr;
    SwapCounted(&m_sourceOwner, texture);
}

void CMipChainFilterShader::SetSourceView(const S_TEXTURE* view, CTexture* owner) {
    m_sourceView = view;
    SwapCounted(&m_sourceOwner, owner);
}

void CMipChainFilterShader::SetIntermediateTarget(CTexture* target) {
    SwapCounted(&m_intermediate, target);
}

bool CMipChainFilterShader::SetTargetChain(CTexture* texture, u32 count) {
    count = texture != nullptr ? std::min({count, texture->m_record.MipCount(), kLevelViews + 1}) : 0;
    if (texture == m_chain && count == m_levelCount)
        return true;
    ReleaseLevelViews();
    for (u32 level = 0; level + 1 < count; ++level) {
        // A texture object over the chain whose shader views see this one level.
        CTexture* view = m_device != nullptr ? m_device->CloneTexture2D(texture) : nullptr;
        if (view == nullptr)
            return false;
        if (!CTexture::SetMipRange(&view->m_record, m_device, level, level)) {
            view->Release();
            return false;
        }
        m_levelViews[level] = view;
    }
    SwapCounted(&m_chain, texture);
    m_levelCount = count;
    return true;
}

bool CMipChainFilterShader::SetTargetChainFromLevels(CTexture* texture, CTexture* const* levels, u32 count) {
    count = texture != nullptr ? std::min({count, texture->m_record.MipCount(), kLevelViews + 1}) : 0;
    if (texture == m_chain && count == m_levelCount)
        return true;
    ReleaseLevelViews();
    for (u32 level = 0; level + 1 < count && levels != nullptr; ++level)
        SwapCounted(&m_levelViews[level], levels[level]);
    SwapCounted(&m_chain, texture);
    m_levelCount = count;
    return true;
}

void CMipChainFilterShader::SetLevelValue(u32 i, f32 value) {
    if (i < kLevelViews)
        m_levelValues[i] = value;
}

void CMipChainFilterShader::SetAllLevelIntegers(s32 value) {
    std::fill(std::begin(m_levelIntegers), std::end(m_levelIntegers), value);
}

void CMipChainFilterShader::SetProjection(const S_SHADER_CAMERA& camera) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr || !block->IsValidIndex(kRowLevel))
        return;
    f32 v[4];
    std::memcpy(v, block->Record(kRowLevel).value, sizeof v);
    v[0] = 1.0f / std::tan(0.5f * camera.fieldOfView);
    v[1] = camera.aspect;
    block->SetVector4(kRowLevel, v);
}

const S_TEXTURE* CMipChainFilterShader::GetLevelView(u32 i) const {
    return i < kLevelViews && m_levelViews[i] != nullptr ? &m_levelViews[i]->m_record : nullptr;
}

u32 CMipChainFilterShader::LevelWidth(u32 level) const {
    return m_chain != nullptr ? MipSize(m_chain->m_record.width, level) : 1;
}

u32 CMipChainFilterShader::LevelHeight(u32 level) const {
    return m_chain != nullptr ? MipSize(m_chain->m_record.height, level) : 1;
}

// ---- Weights ----

void CMipChainFilterShader::ComputeWeights() {
    const u32 n = u32(std::clamp(GetBlurTaps(), 0, s32(kMaxTaps)));
    const f32 e =
        m_chain != nullptr && m_chain->m_record.width > 0 ? 256.0f / f32(m_chain->m_record.width) : 0;
    for (u32 c = 0; c < 4; ++c) {
        const f32 s = m_blurWidths[c];
        Channel(m_weights[0])[c] = 1;
        if (std::fabs(s) <= kThreshold) {
            for (u32 i = 1; i < kWeightRows; ++i)
                Channel(m_weights[i])[c] = 0;
            continue;
        }
        f32 sum = 1;
        for (u32 i = 1; i <= n; ++i) {
            const f32 x = f32(i) * e;
            Channel(m_weights[i])[c] = std::exp(-0.5f * x * x / s);
            sum += 2 * Channel(m_weights[i])[c];
        }
        for (u32 i = n + 1; i < kWeightRows; ++i)
            Channel(m_weights[i])[c] = 0;
        if (std::fabs(sum) > kThreshold)
            for (u32 i = 0; i <= n; ++i)
                Channel(m_weights[i])[c] /= sum;
    }
    WidenExternalRow(m_mainParameters, kRowWeights, n + 1);
}

// ---- Device state ----

bool CMipChainFilterShader::Activate() {
    if (!CShader::Activate())
        return false;
    if (m_levelCount == 0 || (m_levelCount == 1 && NoSource()) || m_chain == nullptr)
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    CGraphicsDevice* d = m_device;
    m_saved.writeColour = d->m_colorWriteRGB[0];
    m_saved.writeAlpha = d->m_colorWriteAlpha[0];
    m_saved.blend = d->m_blendEnable[0];
    m_saved.alphaTest = d->m_alphaTestEnable;
    m_saved.depthTest = d->m_depthTestEnable;
    m_saved.cullMode = d->m_cullMode;
    m_saved.viewport = d->GetCurrentViewport();
    d->SetRenderTargetWriteMask(0, 1, 1);
    d->SetRenderTargetEnable(0, 0);
    if (d->m_alphaTestEnable) {
        d->WriteCommand(dl::SetAlphaTestEnable, 0, nullptr, 0);
        d->m_alphaTestEnable = 0;
    }
    if (d->m_depthTestEnable) {
        d->WriteCommand(dl::SetDepthTestEnable, 0, nullptr, 0);
        d->m_depthTestEnable = 0;
    }
    if (d->m_cullMode != 1) {
        d->WriteCommand(dl::SetCullMode, 1, nullptr, 0);
        d->m_cullMode = 1;
    }
    return true;
}

void CMipChainFilterShader::UnbindResources() {
    if (CGraphicsDevice* d = m_device) {
        d->SetRenderTargetWriteMask(0, m_saved.writeColour != 0 ? 1 : 0, m_saved.writeAlpha);
        d->SetRenderTargetEnable(0, m_saved.blend);
        if (d->m_alphaTestEnable != m_saved.alphaTest) {
            d->WriteCommand(dl::SetAlphaTestEnable, m_saved.alphaTest, nullptr, 0);
            d->m_alphaTestEnable = m_saved.alphaTest;
        }
        if (d->m_depthTestEnable != m_saved.depthTest) {
            d->WriteCommand(dl::SetDepthTestEnable, m_saved.depthTest, nullptr, 0);
            d->m_depthTestEnable = m_saved.depthTest;
        }
        if (d->m_cullMode != m_saved.cullMode) {
            d->WriteCommand(dl::SetCullMode, u32(m_saved.cullMode), nullptr, 0);
            d->m_cullMode = m_saved.cullMode;
        }
        if (m_saved.viewport.width > 0 && m_saved.viewport.height > 0)
            d->SetViewport(m_saved.viewport);
    }
    CShader::UnbindResources();
}

// ---- Passes ----

u32 CMipChainFilterShader::GetPassCount() {
    CShader::GetPassCount();
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    const bool blur = GetFilterMode() == kModeBlur;
    if (blur)
        ComputeWeights();
    const u32 levels = m_levelCount - (NoSource() && m_levelCount != 0 ? 1 : 0);
    return (blur ? 2 : 1) * levels;
}

bool CMipChainFilterShader::SetPass(s32 a) {
    if (a < 0 || m_device == nullptr || m_chain == nullptr)
        return false;
    const bool blur = GetFilterMode() == kModeBlur;
    const u32 skip = NoSource() ? 1 : 0;
    const u32 level = (blur ? u32(a) / 2 : u32(a)) + skip;
    if (level >= m_levelCount)
        return false;
    const u32 w = LevelWidth(level), h = LevelHeight(level);
    CRenderTarget* target = nullptr;
    if (blur && (a & 1) == 0) {
        if (m_intermediate == nullptr || m_intermediate->m_record.width < w ||
            m_intermediate->m_record.height < h)
            return false;
        target = LevelTarget(m_intermediate, 0);
    } else {
        target = LevelTarget(m_chain, level);
    }
    if (target == nullptr || !m_device->PushRenderTargets(&target, 1, true, 0, 0))
        return false;
    m_pushed = true;
    m_device->SetViewport(S_ENGINE_VIEWPORT{s32(w), s32(h), 0, 0, 0.0f, 1.0f});
    if (!CShader::SetPass(blur && (a & 1) != 0 ? 1 : 0)) {
        m_device->PopRenderTargets(0);
        m_pushed = false;
        return false;
    }
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector2(kRowInverseTargetSize, 1.0f / f32(w), 1.0f / f32(h));
    m_subPass = a;
    return true;
}

void CMipChainFilterShader::InvalidatePass() {
    CShader::InvalidatePass();
    if (m_pushed && m_device != nullptr)
        m_device->PopRenderTargets(0);
    m_pushed = false;
}

s32 CMipChainFilterShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    CShaderParameterBlock* block = m_mainParameters;
    const s32 mode = GetFilterMode();
    const bool blur = mode == kModeBlur;
    const s32 a = m_subPass;

    // The source of this sub-pass and its size.
    const S_TEXTURE* source = nullptr;
    u32 sw = 1, sh = 1;
    if (blur && (a & 1) != 0) {
        if (m_intermediate != nullptr) {
            source = &m_intermediate->m_record;
            sw = m_intermediate->m_record.width;
            sh = m_intermediate->m_record.height;
        }
    } else {
        const u32 i = blur ? u32(a) / 2 : u32(a);
        if (NoSource()) {
            const u32 level = mode == kModeFromLevel0 ? 0 : i;
            source = GetLevelView(level);
            sw = LevelWidth(level);
            sh = LevelHeight(level);
        } else if (mode != kModeFromLevel0 && a != 0) {
            source = GetLevelView(i - 1);
            sw = LevelWidth(i - 1);
            sh = LevelHeight(i - 1);
        } else {
            source = m_sourceView;
            sw = m_sourceView->width;
            sh = m_sourceView->height;
        }
    }
    const s32 slot = SamplerSlotOfKind(this, kSourceKind);
    if (slot >= 0 && slot < s32(kShaderSamplerSlots))
        m_samplerTextures[slot] = source;

    if (block != nullptr) {
        if (blur) {
            const CRenderTarget* r = m_device != nullptr ? m_device->GetCurrentRenderTarget(0) : nullptr;
            if (r != nullptr && (a & 1) != 0 && m_intermediate != nullptr) {
                const f32 iw = f32(m_intermediate->m_record.width), ih = f32(m_intermediate->m_record.height);
                const f32 v[4] = {1.0f / ih, f32(r->m_width) / iw, f32(r->m_height) / ih, 0};
                block->SetVector4(kRowBlurStep, v);
            } else if (r != nullptr && (a & 1) == 0 && r->m_rects[0][2] > 0) {
                const f32 v[4] = {1.0f / f32(r->m_rects[0][2]), 0, 0, 0};
                block->SetVector4(kRowBlurStep, v);
            }
        }
        if ((mode == kModeFromPrevious || mode == kModeFromLevel0) && block->IsValidIndex(kRowLevel)) {
            const u32 k = std::min(u32(NoSource() ? a + 1 : a), kLevelViews - 1);
            f32 v[4];
            std::memcpy(v, block->Record(kRowLevel).value, sizeof v);
            v[2] = f32(m_levelIntegers[k]);
            v[3] = m_levelValues[k] * m_levelValues[k] * m_levelValues[k] * m_levelValues[k];
            block->SetVector4(kRowLevel, v);
        }
        const f32 size[4] = {f32(sw), f32(sh), 1.0f / f32(sw), 1.0f / f32(sh)};
        block->SetVector4(kRowSourceSize, size);
    }
    return CShader::CommitParameters();
}

} // namespace qhgl
