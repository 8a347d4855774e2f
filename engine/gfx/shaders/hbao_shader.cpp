// Horizon-based ambient occlusion: the pass list, per-pass targets and device states, the inputs and
// parameters of each pass kind, camera terms, blur widths and the noise texture.
#include "engine/gfx/shaders/hbao_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;
constexpr u32 kL = CHorizonBasedAmbientOcclusionShader::kLayerCount;

const S_SHADER_PARAMETER_DECL kDecls[] = {{"vResolutionParam", VP, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vDepthParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vViewParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vRadiusParam", P, E_SHADER_PARAMETER_FLOAT4, kL},
                                          {"vRayParam", P, E_SHADER_PARAMETER_FLOAT4, kL},
                                          {"vOccParam", P, E_SHADER_PARAMETER_FLOAT4, kL},
                                          {"vBlurParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"nSwitchRef", P, E_SHADER_PARAMETER_INT, kL},
                                          {"vRadiusParam2", P, E_SHADER_PARAMETER_FLOAT4, kL}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 9, kDecls};

// Sampler bits of a record: the low word of its sampler key.
void SetSamplerBits(S_TEXTURE* record, u32 keep, u32 add) {
    const u32 bits = (u32(record->samplerKey) & keep) | add;
    record->samplerKey = (record->samplerKey & ~u64(0xFFFFFFFF)) | bits;
}

bool IsComputeKind(s32 kind) {
    return kind == CHorizonBasedAmbientOcclusionShader::kPassComputeBlurFirst ||
           kind == CHorizonBasedAmbientOcclusionShader::kPassComputeBlurSecond;
}

// Widens a row's pending upload range to cover element e.
void WidenToElement(CShaderParameterBlock* block, s32 row, u32 e) {
    S_SHADER_PARAMETER& r = block->Record(row);
    const u32 first = r.dirtyCount != 0 ? std::min<u32>(r.dirtyFirst, e) : e;
    const u32 end = r.dirtyCount != 0 ? std::max<u32>(u32(r.dirtyFirst) + r.dirtyCount, e + 1) : e + 1;
    r.dirtyFirst = u16(first);
    r.dirtyCount = u16(end - first);
    block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
}

void RecordDepthTest(CGraphicsDevice* device, u8 on) {
    if (device->m_depthTestEnable == on)
        return;
    device->WriteCommand(dl::SetDepthTestEnable, on, nullptr, 0);
    device->m_depthTestEnable = on;
}

void RecordComputeTarget(CGraphicsDevice* device, const S_TEXTURE* record) {
    u32 words[2];
    WritePointer(words, record != nullptr ? record->unorderedView : nullptr);
    device->WriteCommand(dl::SetComputeUAV, 0, words, 2);
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CHorizonBasedAmbientOcclusionShader::ParameterList() {
    return &kTable;
}

CHorizonBasedAmbientOcclusionShader::~CHorizonBasedAmbientOcclusionShader() {
    ReleaseTextures();
}

void CHorizonBasedAmbientOcclusionShader::ReleaseTextures() {
    for (CTexture** t :
         {&m_sourceDepth, &m_secondInput, &m_thirdInput, &m_noise, &m_linearDepth, &m_halfResolutionDepth,
          &m_occlusionTarget, &m_halfResolutionOcclusionTarget, &m_blurIntermediate, &m_blurOutput})
        SwapCounted(t, nullptr);
    m_noiseView = nullptr;
}

void CHorizonBasedAmbientOcclusionShader::DeleteThis() {
    ReleaseTextures();
    CShader::DeleteThis();
}

// ---- Switch words ----

s32 CHorizonBasedAmbientOcclusionShader::Word(u32 index, s32 fallback) const {
    if (m_requestedVariation == nullptr || 4 * index + 4 > SwitchRowSize(this))
        return fallback;
    return RequestedSwitchWord(this, index);
}

void CHorizonBasedAmbientOcclusionShader::SetWord(u32 index, s32 value) {
    RequestSwitchWord(this, index, value);
}

void CHorizonBasedAmbientOcclusionShader::DeriveWord1() {
    SetWord(1, m_secondInput != nullptr && Word(3, 0) != 0 ? m_secondInputMode : 0);
}

void CHorizonBasedAmbientOcclusionShader::SetSecondInput(CTexture* texture, s32 mode) {
    SwapCounted(&m_secondInput, texture);
    m_secondInputMode = mode;
    DeriveWord1();
}

void CHorizonBasedAmbientOcclusionShader::SetSecondInputMode(s32 mode) {
    m_secondInputMode = mode;
    DeriveWord1();
}

void CHorizonBasedAmbientOcclusionShader::SetVariationWord3(s32 value) {
    SetWord(3, value);
    DeriveWord1();
}

void CHorizonBasedAmbientOcclusionShader::SetDirectionCount(s32 count, bool dynamic) {
    m_directionCount = count;
    m_directionCountDynamic = dynamic ? 1 : 0;
    SetWord(2, dynamic ? 0 : count);
}

void CHorizonBasedAmbientOcclusionShader::SetBlurWidth(s32 width, bool dynamic) {
    s32 c = std::min(width, 33);
    if (Word(5, 0) != 0) {
        // Filtered taps pair texels: widths of the form 4k + 1.
        if ((c - 1) % 4 != 0)
            c = width < 34 ? (((width + 2) & ~3) | 1) : 33;
    } else if (c % 2 == 0) {
        c += 1;
    }
    m_blurWidth = c;
    m_blurWidthDynamic = dynamic ? 1 : 0;
    SetWord(4, dynamic ? 0 : c);
}

void CHorizonBasedAmbientOcclusionShader::SetLinearBlur(bool on) {
    SetWord(5, on ? 1 : 0);
    if (on)
        SetBlurWidth(m_blurWidth, m_blurWidthDynamic != 0);
}

void CHorizonBasedAmbientOcclusionShader::SetLinearisePass(bool on) {
    SetWord(0, on ? 1 : 0);
    if (!on)
        SetWord(8, 1);
}

void CHorizonBasedAmbientOcclusionShader::SetVariationWord8(bool on) {
    SetWord(8, on ? 1 : 0);
    if (!on)
        SetLinearisePass(true);
}

void CHorizonBasedAmbientOcclusionShader::SetSwitchReference(u32 layer, s32 value) {
    if (layer >= kLayerCount || m_switchReferences[layer] == value)
        return;
    m_switchReferences[layer] = value;
    if (m_mainParameters != nullptr)
        WidenToElement(m_mainParameters, kRowSwitchReference, layer);
}

// ---- Layers and textures ----

void CHorizonBasedAmbientOcclusionShader::SetRadius(f32 v) {
    for (S_HBAO_LAYER& l : m_layers)
        l.radius = v;
}
void CHorizonBasedAmbientOcclusionShader::SetMaxRadiusFraction(f32 v) {
    for (S_HBAO_LAYER& l : m_layers)
        l.maxRadiusFraction = v;
}
void CHorizonBasedAmbientOcclusionShader::SetStepCount(s32 v) {
    for (S_HBAO_LAYER& l : m_layers)
        l.stepCount = v;
}
void CHorizonBasedAmbientOcclusionShader::SetAngleBias(f32 v) {
    for (S_HBAO_LAYER& l : m_layers)
        l.angleBias = v;
}
void CHorizonBasedAmbientOcclusionShader::SetExponent(f32 v) {
    for (S_HBAO_LAYER& l : m_layers)
        l.exponent = v;
}
void CHorizonBasedAmbientOcclusionShader::SetStrength(f32 v) {
    for (S_HBAO_LAYER& l : m_layers)
        l.strength = v;
}
void CHorizonBasedAmbientOcclusionShader::SetSecondRadiusValue(f32 v) {
    for (S_HBAO_LAYER& l : m_layers)
        l.secondRadius = v;
}
void CHorizonBasedAmbientOcclusionShader::SetFade(f32 start, f32 end) {
    for (S_HBAO_LAYER& l : m_layers) {
        l.fadeStart = start;
        l.fadeEnd = end;
    }
}

void CHorizonBasedAmbientOcclusionShader::SetSourceDepth(CTexture* t) {
    SwapCounted(&m_sourceDepth, t);
}
void CHorizonBasedAmbientOcclusionShader::SetThirdInput(CTexture* t) {
    SwapCounted(&m_thirdInput, t);
}
void CHorizonBasedAmbientOcclusionShader::SetNoiseTexture(CTexture* t) {
    SwapCounted(&m_noise, t);
    m_noiseView = t != nullptr ? &t->m_record : nullptr;
}
void CHorizonBasedAmbientOcclusionShader::SetLinearDepth(CTexture* t, bool provided) {
    SwapCounted(&m_linearDepth, t);
    m_linearDepthProvided = provided;
}
void CHorizonBasedAmbientOcclusionShader::SetHalfResolutionDepth(CTexture* t, bool provided) {
    SwapCounted(&m_halfResolutionDepth, t);
    m_halfResolutionDepthProvided = provided;
}
void CHorizonBasedAmbientOcclusionShader::SetOcclusionTarget(CTexture* t) {
    SwapCounted(&m_occlusionTarget, t);
}
void CHorizonBasedAmbientOcclusionShader::SetHalfResolutionOcclusionTarget(CTexture* t) {
    SwapCounted(&m_halfResolutionOcclusionTarget, t);
}
void CHorizonBasedAmbientOcclusionShader::SetBlurIntermediate(CTexture* t) {
    SwapCounted(&m_blurIntermediate, t);
}
void CHorizonBasedAmbientOcclusionShader::SetBlurOutput(CTexture* t) {
    SwapCounted(&m_blurOutput, t);
}

// ---- Set-up ----

bool CHorizonBasedAmbientOcclusionShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalArray(kRowRadius, m_radiusParameters, sizeof(m_radiusParameters));
        block->BindExternalArray(kRowSecondRadius, m_secondRadiusParameters,
                                 sizeof(m_secondRadiusParameters));
        block->BindExternalArray(kRowRay, m_rayParameters, sizeof(m_rayParameters));
        block->BindExternalArray(kRowOcclusion, m_occlusionParameters, sizeof(m_occlusionParameters));
        block->BindExternalArray(kRowSwitchReference, m_switchReferences, sizeof(m_switchReferences));
    }
    const auto slot = [&](s32 key) {
        const s32 r = GetComputeSamplerRegister(key);
        return r < 0 || r > 16 ? 16 : r;
    };
    m_computeInputSlot = slot(kKeyComputeInput);
    m_computeSecondInputSlot = slot(kKeyComputeSecondInput);
    const u32 rows =
        m_shaderBinary != nullptr ? m_shaderBinary->GetStateRecordCount(kShaderStateGroupCount) : 0;
    if (SwitchRowSize(this) >= 20) {
        for (u32 r = 0; r < rows; ++r) {
            s32 width;
            std::memcpy(&width, m_shaderBinary->GetStateRecord(kShaderStateGroupCount, r) + 16, 4);
            m_supportedBlurWidths |= u64(1) << (u32(width) & 63);
        }
    }
    return true;
}

bool CHorizonBasedAmbientOcclusionShader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = SwitchRowSize(this);
    u32 words = 6;
    for (const auto& [bytes, count] :
         {std::pair{32u, 8u}, {40u, 10u}, {48u, 12u}, {56u, 14u}, {60u, 15u}, {64u, 16u}})
        if (rowSize >= bytes)
            words = count;
    // Never past the rows.
    words = std::min(words, rowSize / 4);
    return std::memcmp(candidate, requested, 4 * words) == 0;
}

bool CHorizonBasedAmbientOcclusionShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

// ---- Passes ----

u32 CHorizonBasedAmbientOcclusionShader::GetPassCount() {
    CShader::GetPassCount();
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    m_passCount = 0;
    if (Word(0, 0) != 0 && !m_linearDepthProvided)
        m_passList[m_passCount++] = kPassLineariseDepth;
    if (m_halfResolution != 0 && !m_halfResolutionDepthProvided)
        m_passList[m_passCount++] = kPassHalfResolutionDepth;
    m_passList[m_passCount++] = kPassOcclusion;
    const bool compute = m_computeBlur != 0 && m_blurOutput != nullptr;
    m_passList[m_passCount++] = compute ? kPassComputeBlurFirst : kPassBlurFirst;
    m_passList[m_passCount++] = compute ? kPassComputeBlurSecond : kPassBlurSecond;
    return m_passCount;
}

void CHorizonBasedAmbientOcclusionShader::DisableTessellation() {
    m_passCount = 0;
}

s32 CHorizonBasedAmbientOcclusionShader::GetCurrentPassKind() const {
    return m_currentPass >= 0 && u32(m_currentPass) < m_passCount ? m_passList[m_currentPass] : -1;
}

CTexture* CHorizonBasedAmbientOcclusionShader::FirstInputOf(s32 kind) const {
    if (kind == kPassLineariseDepth)
        return m_sourceDepth;
    if (kind == kPassOcclusion && m_halfResolution != 0)
        return m_halfResolutionDepth;
    return Word(0, 0) != 0 ? m_linearDepth : m_sourceDepth;
}

CTexture* CHorizonBasedAmbientOcclusionShader::KindTarget(s32 kind) const {
    switch (kind) {
    case kPassLineariseDepth:
        return m_sourceDepth != nullptr ? m_linearDepth : nullptr;
    case kPassHalfResolutionDepth:
        return (Word(0, 0) != 0 ? m_linearDepth : m_sourceDepth) != nullptr ? m_halfResolutionDepth : nullptr;
    case kPassOcclusion:
    case kPassComputeBlurSecond:
        return m_halfResolution != 0 ? m_halfResolutionOcclusionTarget : m_occlusionTarget;
    case kPassBlurFirst:
        return m_blurIntermediate;
    default:
        return nullptr;
    }
}

bool CHorizonBasedAmbientOcclusionShader::SetPass(s32 n) {
    if (n < 0 || u32(n) >= m_passCount || m_device == nullptr)
        return false;
    m_savedViewport = m_device->GetCurrentViewport();
    m_savedDepthTest = m_device->m_depthTestEnable;
    m_savedWriteColour = m_device->m_colorWriteRGB[0];
    m_savedWriteAlpha = m_device->m_colorWriteAlpha[0];
    m_savedBlend = m_device->m_blendEnable[0];
    const s32 kind = m_passList[n];
    m_targetPushed = false;
    if (kind <= kPassBlurFirst || kind == kPassComputeBlurSecond) {
        CTexture* target = KindTarget(kind);
        CRenderTarget* colour =
            target != nullptr && target->m_renderTargetCount != 0 ? &target->m_renderTargets[0] : nullptr;
        if (colour == nullptr || !m_device->PushRenderTargets(&colour, 1, true, 0, 0))
            return false;
        m_targetPushed = true;
        m_popMode = kind == kPassComputeBlurSecond ? 0 : 1;
    }
    if (kind == kPassBlurSecond) {
        RecordDepthTest(m_device, 0);
    } else {
        m_device->SetRenderTargetWriteMask(0, 1, 1);
        m_device->SetRenderTargetEnable(0, 0);
    }
    if (!CShader::SetPass(kind)) {
        if (m_targetPushed)
            m_device->PopRenderTargets(m_popMode);
        m_targetPushed = false;
        return false;
    }
    m_currentPass = n;
    return true;
}

void CHorizonBasedAmbientOcclusionShader::InvalidatePass() {
    const s32 kind = GetCurrentPassKind();
    CShader::InvalidatePass();
    if (m_device == nullptr || kind < 0)
        return;
    if (IsComputeKind(kind)) {
        for (s32 slot : {m_computeInputSlot, m_computeSecondInputSlot})
            if (slot < s32(kShaderSamplerSlots))
                CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(slot), nullptr);
        RecordComputeTarget(m_device, nullptr);
    }
    if (m_targetPushed)
        m_device->PopRenderTargets(m_popMode);
    m_targetPushed = false;
    if (kind == kPassBlurSecond) {
        RecordDepthTest(m_device, m_savedDepthTest);
    } else {
        m_device->SetRenderTargetWriteMask(0, m_savedWriteColour, m_savedWriteAlpha);
        m_device->SetRenderTargetEnable(0, m_savedBlend);
        if (m_savedViewport.width > 0 && m_savedViewport.height > 0)
            m_device->SetViewport(m_savedViewport);
    }
}

void CHorizonBasedAmbientOcclusionShader::BindInput(s32 slot, bool compute, const S_TEXTURE* record) {
    if (slot < 0 || slot >= s32(kShaderSamplerSlots))
        return;
    if (compute)
        CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(slot), record);
    else
        m_samplerTextures[slot] = record;
}

void CHorizonBasedAmbientOcclusionShader::CommitLayers(f32 w, f32 h) {
    CShaderParameterBlock* block = m_mainParameters;
    const s32 modes = Word(10, 0);
    const u32 layers = u32(std::clamp(Word(12, 2), 0, s32(kLayerCount)));
    f32 view[4];
    std::memcpy(view, block->Record(kRowView).value, sizeof(view));
    const u32 radii = (modes & 3) ? layers : 1;
    for (u32 i = 0; i < radii; ++i) {
        const S_HBAO_LAYER& l = m_layers[i];
        m_radiusParameters[i][0] = l.radius * l.radius;
        m_radiusParameters[i][1] = -1.0f / (l.radius * l.radius);
        m_radiusParameters[i][2] = -0.5f * l.radius * w / view[2];
        m_radiusParameters[i][3] = l.maxRadiusFraction * std::min(w, h);
    }
    WidenExternalRow(block, kRowRadius, radii);
    if (Word(15, 0) != 0) {
        for (u32 i = 0; i < radii; ++i) {
            const S_HBAO_LAYER& l = m_layers[i];
            m_secondRadiusParameters[i][0] = l.radius;
            m_secondRadiusParameters[i][1] = l.secondRadius;
            m_secondRadiusParameters[i][2] = -1.0f / (l.fadeEnd - l.fadeStart);
            m_secondRadiusParameters[i][3] = -l.fadeStart / (l.fadeEnd - l.fadeStart);
        }
        WidenExternalRow(block, kRowSecondRadius, radii);
    }
    const u32 rays = (modes & 0xC) ? layers : 1;
    for (u32 i = 0; i < rays; ++i) {
        m_rayParameters[i][0] = f32(m_directionCount);
        m_rayParameters[i][1] = f32(m_layers[i].stepCount);
        m_rayParameters[i][2] = 1.0f / f32(m_directionCount);
        m_rayParameters[i][3] = std::tan(m_layers[i].angleBias);
    }
    WidenExternalRow(block, kRowRay, rays);
    const f32 tw = m_noiseView != nullptr && m_noiseView->width != 0 ? f32(m_noiseView->width) : 1.0f;
    const f32 th = m_noiseView != nullptr && m_noiseView->height != 0 ? f32(m_noiseView->height) : 1.0f;
    const u32 occlusions = (modes & 0x30) ? layers : 1;
    for (u32 i = 0; i < occlusions; ++i) {
        m_occlusionParameters[i][0] = m_layers[i].exponent;
        m_occlusionParameters[i][1] = m_layers[i].strength;
        m_occlusionParameters[i][2] = w / tw;
        m_occlusionParameters[i][3] = h / th;
    }
    WidenExternalRow(block, kRowOcclusion, occlusions);
}

s32 CHorizonBasedAmbientOcclusionShader::CommitParameters() {
    const s32 kind = GetCurrentPassKind();
    const s32 listIndex = m_currentPass;
    if (kind < 0 || m_device == nullptr)
        return CShader::CommitParameters();
    // The binary's pass of this kind is current while the commit looks its entries up.
    m_currentPass = kind;
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    const bool compute = IsComputeKind(kind);
    const bool linearBlur = Word(5, 0) != 0;

    CTexture* first = FirstInputOf(kind);
    const s32 firstSlot = compute ? m_computeInputSlot : SamplerSlotOfKind(this, kKeyFirstInput);
    if (first != nullptr) {
        const bool filter = kind >= kPassBlurFirst
                                ? linearBlur
                                : kind == kPassOcclusion && SwitchRowSize(this) >= 36 && Word(8, 1) == 0;
        SetSamplerBits(&first->m_record, 0x3F0, 5 | (filter ? 0x1400 : 0));
    }
    BindInput(firstSlot, compute, first != nullptr ? &first->m_record : nullptr);
    if (m_secondInput != nullptr)
        SetSamplerBits(&m_secondInput->m_record, 0x3F5, 5);
    BindInput(SamplerSlotOfKind(this, kKeySecondInput), false,
              m_secondInput ? &m_secondInput->m_record : nullptr);
    BindInput(SamplerSlotOfKind(this, kKeyThirdInput), false,
              m_thirdInput ? &m_thirdInput->m_record : nullptr);
    if (m_noise != nullptr)
        SetSamplerBits(&m_noise->m_record, 0x3F0, 0);
    BindInput(SamplerSlotOfKind(this, kKeyNoise), false, m_noiseView);
    if (kind >= kPassBlurFirst) {
        CTexture* blurInput =
            kind == kPassBlurFirst || kind == kPassComputeBlurFirst
                ? (m_halfResolution != 0 ? m_halfResolutionOcclusionTarget : m_occlusionTarget)
                : m_blurIntermediate;
        if (blurInput != nullptr)
            SetSamplerBits(&blurInput->m_record, 0x3F0, 5 | (linearBlur ? 0x1400 : 0));
        BindInput(compute ? m_computeSecondInputSlot : SamplerSlotOfKind(this, kKeyBlurInput), compute,
                  blurInput != nullptr ? &blurInput->m_record : nullptr);
    }
    CTexture* output = kind == kPassComputeBlurFirst    ? m_blurIntermediate
                       : kind == kPassComputeBlurSecond ? m_blurOutput
                                                        : nullptr;
    if (compute && output != nullptr) {
        // The output cannot be read by the pixel stage while the compute stage writes it.
        for (u32 s = 0; s < kShaderSamplerSlots; ++s)
            if (m_samplerTextures[s] == &output->m_record) {
                CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, s, nullptr);
                m_samplerTextures[s] = kSamplerSlotUnchanged;
            }
        RecordComputeTarget(m_device, &output->m_record);
    }

    f32 w, h;
    if (compute) {
        w = output != nullptr ? f32(output->m_record.width) : 0.0f;
        h = output != nullptr ? f32(output->m_record.height) : 0.0f;
    } else {
        const S_ENGINE_VIEWPORT v = m_device->GetCurrentViewport();
        w = f32(v.width);
        h = f32(v.height);
    }
    if (CShaderParameterBlock* block = m_mainParameters) {
        const f32 resolution[4] = {w, h, w != 0 ? 1.0f / w : 0.0f, h != 0 ? 1.0f / h : 0.0f};
        block->SetVector4(kRowResolution, resolution);
        if (kind == kPassOcclusion)
            CommitLayers(w, h);
        if (kind >= kPassBlurFirst) {
            const f32 r = f32((m_blurWidth - 1) >> 1);
            const f32 sigma = (r + 1) * 0.5f;
            const f32 falloff = linearBlur ? 1.442695f / (2 * sigma * sigma) : 1.0f / (2 * sigma * sigma);
            const f32 sharpness = linearBlur ? 1.6651093f * m_blurSharpness : m_blurSharpness;
            const f32 blur[4] = {r, falloff, sharpness, 0};
            block->SetVector4(kRowBlur, blur);
        }
    }
    const s32 result = CShader::CommitParameters();
    m_currentPass = listIndex;
    if (first != nullptr && first == m_sourceDepth && !compute && firstSlot < s32(kShaderSamplerSlots) &&
        m_sourceDepthViewFormat != kOwnViewFormat)
        m_device->SetTextureWithFormat(E_STAGE_PIXEL, u32(firstSlot), &first->m_record,
                                       m_sourceDepthViewFormat);
    return result;
}

bool CHorizonBasedAmbientOcclusionShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    const s32 kind = GetCurrentPassKind();
    if (m_context == nullptr || m_context->GetStageProgram(E_PARAMETER_STAGE_COMPUTE) == nullptr ||
        !IsComputeKind(kind) || m_computeGroupWidth <= 0)
        return false;
    const u32 group = u32(m_computeGroupWidth);
    if (kind == kPassComputeBlurFirst) {
        if (m_blurIntermediate == nullptr)
            return false;
        *x = ClusterTileCount(m_blurIntermediate->m_record.width, group);
        *y = m_blurIntermediate->m_record.height;
    } else {
        if (m_blurOutput == nullptr)
            return false;
        // The second direction runs along columns.
        *x = ClusterTileCount(m_blurOutput->m_record.height, group);
        *y = m_blurOutput->m_record.width;
    }
    *z = 1;
    return true;
}

void CHorizonBasedAmbientOcclusionShader::SetCameraParameters(const S_SHADER_CAMERA& camera,
                                                              const S_ENGINE_VIEWPORT& viewport) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    u32 flags;
    std::memcpy(&flags, &camera.extra[2], 4);
    const bool reversed = (flags & 2) != 0;
    const f32 n = camera.nearDistance, f = camera.farDistance;
    const f32 a = reversed ? f : n, b = reversed ? n : f;
    const f32 range = viewport.maxDepth - viewport.minDepth;
    const f32 depth[4] = {-(b - a) / (a * b * range),
                          (viewport.maxDepth * b - viewport.minDepth * a) / (a * b * range), 0.9997f * f, 0};
    block->SetVector4(kRowDepth, depth);
    const f32 t = std::tan(camera.fieldOfView / 2);
    const f32 view[4] = {2 * t * camera.aspect, -2 * t, -t * camera.aspect, t};
    block->SetVector4(kRowView, view);
}

// ---- Resources for the drivers ----

CTexture* CHorizonBasedAmbientOcclusionShader::CreateNoiseTexture(CGraphicsDevice* device) {
    if (device == nullptr)
        return nullptr;
    CTexture* texture = device->CreateEmptyTexture2D(4, 4, 1, 1, 1);
    if (texture == nullptr)
        return nullptr;
    void* bits = nullptr;
    const u32 pitch = texture->Lock(&bits, 0, BUFFER_LOCK_WRITE_DISCARD);
    if (bits == nullptr || pitch < 16) {
        if (bits != nullptr)
            texture->Unlock(0);
        texture->Release();
        return nullptr;
    }
    u32 x = 1;
    const auto next = [&x] {
        x = 69069u * x + 1u;
        return u8(f32(x >> 16) / 65535.0f * 255.0f);
    };
    for (u32 row = 0; row < 4; ++row) {
        u8* texels = static_cast<u8*>(bits) + row * pitch;
        for (u32 i = 0; i < 4; ++i) {
            texels[4 * i + 0] = 0;
            texels[4 * i + 2] = next();
            texels[4 * i + 1] = next();
            texels[4 * i + 3] = 0;
        }
    }
    texture->Unlock(0);
    SetSamplerBits(&texture->m_record, 0x3F0, 0);
    return texture;
}

CVertexBuffer*
CHorizonBasedAmbientOcclusionShader::CreateFullScreenTriangleVertexBuffer(CGraphicsDevice* device) {
    const f32 positions[6] = {-1, 1, -1, -3, 3, 1};
    return device != nullptr ? device->CreateVertexBuffer(positions, sizeof(positions), 0) : nullptr;
}

CVertexDeclaration* CHorizonBasedAmbientOcclusionShader::CreatePositionDeclaration(CGraphicsDevice* device) {
    const S_VERTEX_ELEMENT element{0, 0, VERTEX_ELEMENT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0};
    return device != nullptr ? device->GetVertexDeclaration(&element, 1) : nullptr;
}

} // namespace qhgl
