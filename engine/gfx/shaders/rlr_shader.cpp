// Real-time local reflections: trace constants, mip-chain passes, the blur kernel, saved device states and
// dispatch sizes.
#include "engine/gfx/shaders/rlr_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

using Shader = CPhysicallyBasedRealtimeLocalReflectionShader;
constexpr u8 P = kParameterStagePixel;
constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;
constexpr u8 PC = kParameterStagePixel | kParameterStageCompute;
constexpr f32 kEps = 0.0011920929f;

const S_SHADER_PARAMETER_DECL kDecls[] = {{"mP2V", P, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"mV2P", VP, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"nMaxRaySmpl", P, E_SHADER_PARAMETER_INT, 0},
                                          {"vReflParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vDepthParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vDepthFadeParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vSampleEdgeFadeParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vMipMapParam", PC, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vWgts", PC, E_SHADER_PARAMETER_FLOAT4, 2},
                                          {"fExtRLRMergeThreshold", P, E_SHADER_PARAMETER_FLOAT, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 10, kDecls};

// Bits 10 to 15 of a record's sampler word.
void SetFilterBits(S_TEXTURE* record, u32 bits) {
    const u32 word = (u32(record->samplerKey) & ~0xFC00u) | bits;
    record->samplerKey = (record->samplerKey & ~u64(0xFFFFFFFF)) | word;
}

u32 MipSize(u32 size, u32 mip) {
    return std::max(size >> std::min(mip, 31u), 1u);
}

void RecordComputeView(CGraphicsDevice* device, const void* view) {
    u32 words[2];
    WritePointer(words, view);
    device->WriteCommand(dl::SetComputeUAV, 0, words, 2);
}

d3d::ID3D11UnorderedAccessView* MipUnorderedView(const CTexture* texture, u32 mip) {
    if (texture == nullptr)
        return nullptr;
    if (texture->m_mipViews != nullptr && mip < texture->m_record.MipCount())
        return texture->m_mipViews[mip];
    return mip == 0 ? texture->m_record.unorderedView : nullptr;
}

CRenderTarget* MipTarget(CTexture* texture, u32 mip) {
    return texture != nullptr && mip < texture->m_renderTargetCount ? &texture->m_renderTargets[mip]
                                                                    : nullptr;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* Shader::ParameterList() {
    return &kTable;
}

Shader::~CPhysicallyBasedRealtimeLocalReflectionShader() {
    ReleaseTextures();
}

void Shader::ReleaseMipViews() {
    for (CTexture*& view : m_mipViews)
        SwapCounted(&view, nullptr);
}

void Shader::ReleaseTextures() {
    for (CTexture** t :
         {&m_input129, &m_depth, &m_input130, &m_input131, &m_target, &m_secondTarget, &m_work})
        SwapCounted(t, nullptr);
    ReleaseMipViews();
    for (CTexture*& t : m_extraInputs)
        SwapCounted(&t, nullptr);
}

void Shader::DeleteThis() {
    ReleaseTextures();
    CShader::DeleteThis();
}

// ---- Switches and settings ----

s32 Shader::Word(u32 index) const {
    return RequestedSwitchWord(this, index);
}

void Shader::SetWord(u32 index, s32 value) {
    RequestSwitchWord(this, index, value);
}

void Shader::SetSwitch13(s8 v) {
    if (SwitchRowSize(this) > 55)
        SetWord(13, v);
}

void Shader::SetSwitch14(s8 v) {
    if (SwitchRowSize(this) >= 60)
        SetWord(14, v);
}

void Shader::SetBlurRadius(s32 radius) {
    SetWord(7, std::clamp(radius, 1, 7));
}

void Shader::SetTraceSteps(s32 steps, f32 fraction, s32 pixels) {
    m_steps = std::max(steps, 1);
    m_fadeFraction = std::clamp(fraction, 0.0f, 1.0f);
    m_pixelOffset = std::max(pixels, 1);
}

void Shader::SetFadeRange(f32 lower, f32 upper) {
    m_fadeLower = std::clamp(lower, -1.0f, 1.0f);
    m_fadeUpper = upper >= 1 ? 1.0f : std::max(upper, m_fadeLower);
}

void Shader::SetDistanceRange(f32 a, f32 b) {
    m_minDistance = std::max(a, 0.0f);
    m_maxDistance = std::max(a, b);
}

void Shader::SetEdgeFade(f32 edge) {
    m_edgeFade = std::clamp(edge, 0.0f, 0.5f);
}

void Shader::SetDepthTexture(CTexture* texture) {
    if (texture == m_depth)
        return;
    SwapCounted(&m_depth, texture);
    if (texture != nullptr && m_mainParameters != nullptr) {
        f32 v[4];
        std::memcpy(v, m_mainParameters->Record(kRowDepth).value, sizeof(v));
        v[2] = f32(texture->m_record.MipCount()) - 1;
        m_mainParameters->SetVector4(kRowDepth, v);
    }
}

void Shader::SetInput129(CTexture* t) {
    SwapCounted(&m_input129, t);
}
void Shader::SetInput130(CTexture* t) {
    SwapCounted(&m_input130, t);
}
void Shader::SetInput131(CTexture* t) {
    SwapCounted(&m_input131, t);
}
void Shader::SetSecondTarget(CTexture* t) {
    SwapCounted(&m_secondTarget, t);
}
void Shader::SetBlurWorkTexture(CTexture* t) {
    SwapCounted(&m_work, t);
}
void Shader::SetExtraInput(u32 i, CTexture* t) {
    if (i < 3)
        SwapCounted(&m_extraInputs[i], t);
}

bool Shader::SetReflectionTarget(CTexture* target) {
    SwapCounted(&m_target, target);
    ReleaseMipViews();
    if (target == nullptr || m_device == nullptr)
        return true;
    const u32 views = std::min(target->m_record.MipCount(), kMaxMipViews + 1) - 1;
    for (u32 mip = 0; mip < views; ++mip) {
        // A texture object over the same target whose shader views see one mip only.
        CTexture* view = m_device->CloneTexture2D(target);
        if (view == nullptr)
            return false;
        if (!CTexture::SetMipRange(&view->m_record, m_device, mip, mip)) {
            view->Release();
            return false;
        }
        m_mipViews[mip] = view;
    }
    return true;
}

bool Shader::SetReflectionTarget(CTexture* target, CTexture* const* views) {
    SwapCounted(&m_target, target);
    ReleaseMipViews();
    if (target == nullptr || views == nullptr)
        return true;
    const u32 count = std::min(target->m_record.MipCount(), kMaxMipViews + 1) - 1;
    for (u32 mip = 0; mip < count; ++mip)
        SwapCounted(&m_mipViews[mip], views[mip]);
    return true;
}

const S_TEXTURE* Shader::GetMipView(u32 i) const {
    return i < kMaxMipViews && m_mipViews[i] != nullptr ? &m_mipViews[i]->m_record : nullptr;
}

void Shader::SetCamera(const S_SHADER_CAMERA& camera) {
    m_projection = camera.projection;
    MatrixInverseTo(&m_inverseProjection, &camera.projection);
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    block->m_dirtyMask |=
        CShaderParameterBlock::Bit(kRowProjectionToView) | CShaderParameterBlock::Bit(kRowViewToProjection);
    u32 flags;
    std::memcpy(&flags, &camera.extra[2], 4);
    const bool reversed = (flags & 2) != 0;
    const f32 n = reversed ? camera.farDistance : camera.nearDistance;
    const f32 f = reversed ? camera.nearDistance : camera.farDistance;
    f32 v[4];
    std::memcpy(v, block->Record(kRowDepth).value, sizeof(v));
    v[0] = 1 / f - 1 / n;
    v[1] = 1 / n;
    block->SetVector4(kRowDepth, v);
}

// ---- Set-up ----

bool Shader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    const u32 version = m_shaderBinary != nullptr ? m_shaderBinary->m_fileVersion : 0;
    if (version != ShaderBinaryWord("2000") && version != ShaderBinaryWord("3000"))
        return false;
    m_projection = m_inverseProjection = MatrixIdentity();
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalData(kRowProjectionToView, &m_inverseProjection, sizeof(S_MATRIX));
        block->BindExternalData(kRowViewToProjection, &m_projection, sizeof(S_MATRIX));
        block->BindExternalArray(kRowWeights, m_kernel, sizeof(m_kernel));
    }
    const s32 slot = GetComputeSamplerRegister(128);
    m_computeSlot = slot < 0 || slot > 16 ? 16 : slot;
    return true;
}

bool Shader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = SwitchRowSize(this);
    const auto* a = static_cast<const u8*>(candidate);
    const auto* b = static_cast<const u8*>(requested);
    const auto same = [&](u32 k) { return 4 * k + 4 > rowSize || std::memcmp(a + 4 * k, b + 4 * k, 4) == 0; };
    const auto word = [&](const u8* row, u32 k) {
        s32 v = 0;
        if (4 * k + 4 <= rowSize)
            std::memcpy(&v, row + 4 * k, 4);
        return v;
    };
    for (u32 k = 0; k <= 6; ++k)
        if (!same(k))
            return false;
    if (word(a, 0) == kModeGaussian && !same(7))
        return false;
    if (!same(8) || (word(a, 8) != 0 && !same(9)))
        return false;
    if (!same(10) || !same(11))
        return false;
    if (rowSize > 55 && !same(13))
        return false;
    return rowSize <= 59 || same(14);
}

// ---- Device state ----

bool Shader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    CGraphicsDevice* d = m_device;
    for (u32 i = 0; i < 2; ++i) {
        m_saved.writeColour[i] = d->m_colorWriteRGB[i];
        m_saved.writeAlpha[i] = d->m_colorWriteAlpha[i];
    }
    m_saved.blend = d->m_blendEnable[0];
    m_saved.depthTest = d->m_depthTestEnable;
    m_saved.alphaTest = d->m_alphaTestEnable;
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

void Shader::UnbindResources() {
    if (CGraphicsDevice* d = m_device) {
        for (u32 i = 0; i < 2; ++i)
            d->SetRenderTargetWriteMask(i, m_saved.writeColour[i], m_saved.writeAlpha[i]);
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

u32 Shader::MipCount() const {
    return m_target != nullptr ? m_target->m_record.MipCount() : 0;
}

void Shader::ComputeKernel() {
    const u32 n = u32(std::clamp(Word(7), 0, s32(kKernelSize) - 1)) + 1;
    m_kernel[0] = 1.0f;
    if (std::fabs(m_blurSigma) <= kEps) {
        std::fill(m_kernel + 1, m_kernel + n, 0.0f);
    } else {
        const f32 e = 256.0f / f32(m_target->m_record.width);
        f32 sum = 1;
        for (u32 i = 1; i < n; ++i) {
            const f32 x = f32(i) * e;
            m_kernel[i] = std::exp(-0.5f * x * x / m_blurSigma);
            sum += 2 * m_kernel[i];
        }
        if (std::fabs(sum) > kEps)
            for (u32 i = 0; i < n; ++i)
                m_kernel[i] /= sum;
    }
    WidenExternalRow(m_mainParameters, kRowWeights, (n + 3) / 4);
}

u32 Shader::GetPassCount() {
    CShader::GetPassCount();
    const u32 mips = MipCount();
    if (mips == 0)
        return 0;
    if (Word(0) == kModeGaussian) {
        ComputeKernel();
        return Word(11) != 0 ? 2 * mips + 3 : 2 * mips + 1;
    }
    return mips;
}

bool Shader::SetPass(s32 n) {
    if (n < 0 || m_device == nullptr || m_target == nullptr)
        return false;
    const u32 mips = MipCount();
    const bool compute = Word(8) != 0;
    CRenderTarget* targets[2] = {};
    u32 count = 0;
    s32 program = 1;
    u32 width = 0, height = 0;
    if (n == 0) {
        program = 0;
        targets[count++] = MipTarget(m_target, 0);
        if (Word(11) != 0)
            targets[count++] = MipTarget(m_secondTarget, 0);
        width = m_target->m_record.width;
        height = m_target->m_record.height;
    } else if (Word(0) == kModeGaussian) {
        program = (n & 1) ? 1 : 2;
        const u32 k = u32(n - 1) / 2;
        const bool second = u32(n) >= 2 * mips + 1;
        const CTexture* sized = second ? m_secondTarget : m_target;
        if (sized == nullptr)
            return false;
        width = second ? sized->m_record.width : MipSize(sized->m_record.width, k);
        height = second ? sized->m_record.height : MipSize(sized->m_record.height, k);
        if (!compute)
            targets[count++] = (n & 1)  ? MipTarget(m_work, 0)
                               : second ? MipTarget(m_secondTarget, 0)
                                        : MipTarget(m_target, k);
    } else {
        width = MipSize(m_target->m_record.width, u32(n));
        height = MipSize(m_target->m_record.height, u32(n));
        if (!compute)
            targets[count++] = MipTarget(m_target, u32(n));
    }
    for (u32 i = 0; i < count; ++i)
        if (targets[i] == nullptr)
            return false;
    if (!CShader::SetPass(program))
        return false;
    m_pushedTargets = 0;
    if (count != 0) {
        if (!m_device->PushRenderTargets(targets, count, true, 0, 0)) {
            CShader::InvalidatePass();
            return false;
        }
        m_pushedTargets = count;
        m_device->SetViewport(S_ENGINE_VIEWPORT{s32(width), s32(height), 0, 0, 0.0f, 1.0f});
        for (u32 i = 0; i < count; ++i)
            m_device->SetRenderTargetWriteMask(i, 1, 1);
    }
    m_programPass = program;
    m_currentPass = n;
    return true;
}

void Shader::InvalidatePass() {
    if (m_device != nullptr) {
        if (m_context != nullptr && m_context->GetStageProgram(E_PARAMETER_STAGE_COMPUTE) != nullptr) {
            RecordComputeView(m_device, nullptr);
        } else if (m_pushedTargets != 0) {
            for (u32 i = 1; i < m_pushedTargets; ++i)
                m_device->SetRenderTargetWriteMask(i, 0, 0);
            m_device->PopRenderTargets(0);
        }
    }
    m_pushedTargets = 0;
    CShader::InvalidatePass();
    m_programPass = -1;
}

void Shader::CommitTrace() {
    CShaderParameterBlock* block = m_mainParameters;
    const CRenderTarget* target = m_device->GetCurrentRenderTarget(0);
    const f32 w = target != nullptr ? f32(target->m_width) : 0.0f;
    const f32 h = target != nullptr ? f32(target->m_height) : 0.0f;
    const auto sameSize = [&](const CTexture* t) {
        return target != nullptr && t->m_record.width == target->m_width &&
               t->m_record.height == target->m_height;
    };
    const auto bind = [&](s32 kind, CTexture* texture, u32 bits) {
        const s32 slot = SamplerSlotOfKind(this, kind);
        if (slot >= s32(kShaderSamplerSlots) || texture == nullptr)
            return;
        SetFilterBits(&texture->m_record, bits);
        m_samplerTextures[slot] = &texture->m_record;
    };
    const bool row56 = SwitchRowSize(this) > 55;
    bind(128, m_depth, row56 && Word(13) == 1 ? 0x4000 : 0);
    bind(129, m_input129, 0x1400);
    if (m_input130 != nullptr)
        bind(130, m_input130, (Word(4) >= 5 && Word(4) <= 7) || sameSize(m_input130) ? 0 : 0x1400);
    if (m_input131 != nullptr)
        bind(131, m_input131, Word(10) < 64 && !sameSize(m_input131) ? 0x1400 : 0);
    if (SwitchRowSize(this) >= 60 && Word(14) != 0) {
        for (u32 i = 0; i < 3; ++i) {
            if (i == 2 && Word(11) == 0)
                break;
            const s32 slot = SamplerSlotOfKind(this, 132 + s32(i));
            if (slot < s32(kShaderSamplerSlots))
                m_samplerTextures[slot] = m_extraInputs[i] != nullptr ? &m_extraInputs[i]->m_record : nullptr;
        }
        block->SetFloat(kRowMergeThreshold, m_extraValue);
    }
    block->SetInt(kRowMaxRaySamples, m_steps);
    const bool fades = m_fadeLower < m_fadeUpper;
    const f32 reflection[4] = {h != 0 ? 2.0f * f32(m_pixelOffset) / h : 0.0f, h != 0 ? w / h : 0.0f,
                               fades ? 1 / (m_fadeUpper - m_fadeLower) : 0.0f,
                               fades ? -m_fadeLower / (m_fadeUpper - m_fadeLower) : 0.0f};
    block->SetVector4(kRowReflection, reflection);
    const f32 range = m_maxDistance - m_minDistance;
    const f32 depthFade[4] = {m_maxDistance, 1 / range, -m_minDistance / range, m_thickness};
    block->SetVector4(kRowDepthFade, depthFade);
    const s32 k = s32(f32(m_steps) * m_fadeFraction);
    const f32 edge[4] = {1.0f / f32(m_steps - k), -f32(k) / f32(m_steps - k), 2 / m_edgeFade,
                         1 - 1 / m_edgeFade};
    block->SetVector4(kRowSampleEdgeFade, edge);
}

void Shader::CommitMip(s32 n) {
    const u32 mips = MipCount();
    const bool compute = Word(8) != 0;
    CTexture* source = nullptr;
    u32 bits;
    f32 texel[2], scale[2] = {1, 1};
    const void* destination = nullptr;
    if (Word(0) == kModeGaussian) {
        const u32 k = u32(n - 1) / 2;
        const bool second = u32(n) >= 2 * mips + 1;
        const u32 mipW =
            second && m_secondTarget ? m_secondTarget->m_record.width : MipSize(m_target->m_record.width, k);
        const u32 mipH = second && m_secondTarget ? m_secondTarget->m_record.height
                                                  : MipSize(m_target->m_record.height, k);
        if (n & 1) {
            source =
                second ? m_secondTarget : m_mipViews[n == 1 ? 0 : std::min(u32(n - 3) / 2, kMaxMipViews - 1)];
            texel[0] = 1.0f / f32(mipW);
            texel[1] = 1.0f / f32(mipH);
            bits = 0x5400;
            destination = MipUnorderedView(m_work, 0);
        } else {
            source = m_work;
            const f32 workW = m_work != nullptr ? f32(std::max<u32>(m_work->m_record.width, 1)) : 1.0f;
            const f32 workH = m_work != nullptr ? f32(std::max<u32>(m_work->m_record.height, 1)) : 1.0f;
            texel[0] = 1 / workW;
            texel[1] = 1 / workH;
            scale[0] = f32(mipW) / workW;
            scale[1] = f32(mipH) / workH;
            bits = 0x4000;
            destination = second ? MipUnorderedView(m_secondTarget, 0) : MipUnorderedView(m_target, k);
        }
    } else {
        source = m_mipViews[std::min(u32(n - 1), kMaxMipViews - 1)];
        texel[0] = 1.0f / f32(MipSize(m_target->m_record.width, u32(n - 1)));
        texel[1] = 1.0f / f32(MipSize(m_target->m_record.height, u32(n - 1)));
        bits = Word(0) == kModeDownsample ? 0x5400 : 0x4000;
        destination = MipUnorderedView(m_target, u32(n));
    }
    if (source != nullptr)
        SetFilterBits(&source->m_record, bits);
    const S_TEXTURE* record = source != nullptr ? &source->m_record : nullptr;
    if (compute) {
        if (m_computeSlot < s32(kShaderSamplerSlots))
            CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(m_computeSlot), record);
        RecordComputeView(m_device, destination);
    } else {
        const s32 slot = SamplerSlotOfKind(this, 128);
        if (slot < s32(kShaderSamplerSlots))
            m_samplerTextures[slot] = record;
    }
    const f32 mip[4] = {texel[0], texel[1], scale[0], scale[1]};
    m_mainParameters->SetVector4(kRowMipMap, mip);
}

s32 Shader::CommitParameters() {
    const s32 n = m_currentPass;
    if (n < 0 || m_programPass < 0 || m_device == nullptr || m_mainParameters == nullptr ||
        m_target == nullptr)
        return CShader::CommitParameters();
    // The binary's pass of this step is current while the commit looks its entries up.
    m_currentPass = m_programPass;
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (n == 0)
        CommitTrace();
    else
        CommitMip(n);
    const s32 result = CShader::CommitParameters();
    m_currentPass = n;
    return result;
}

bool Shader::GetDispatchSize(u32* x, u32* y, u32* z) {
    const s32 n = m_currentPass;
    if (Word(8) == 0 || n <= 0 || m_target == nullptr)
        return false;
    const u32 width = m_target->m_record.width, height = m_target->m_record.height;
    if (Word(0) == kModeGaussian) {
        // A group covers its width less the blur's footprint on both sides.
        const s32 footprint = Word(9) - 2 * Word(7);
        if (footprint <= 0)
            return false;
        const u32 d = u32(n - 1) / 2;
        const u32 sx = MipSize(width, d), sy = MipSize(height, d);
        *x = ClusterTileCount((n & 1) ? sx : sy, u32(footprint));
        *y = (n & 1) ? sy : sx;
    } else {
        if (Word(9) <= 0)
            return false;
        *x = ClusterTileCount(MipSize(width, u32(n)), u32(Word(9)));
        *y = MipSize(height, u32(n));
    }
    *z = 1;
    return true;
}

} // namespace qhgl
