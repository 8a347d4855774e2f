// Second-generation physically based shaders: optional textures, the deferred shading pass's inputs,
// camera inverses, viewport transform, local occlusion rows and binary-admitted static switches.
#include "engine/gfx/shaders/physically_based2_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/gbuffer_layout.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
constexpr s32 kBaseKinds[3] = {26, 27, 54};
constexpr s32 kInputKind = 8;
constexpr s32 kGBufferKind = 128;

const S_SHADER_PARAMETER_DECL kBaseDecls[] = {{"vAmbDifScl", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                              {"vAmbSpcScl", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                              {"fAmbMapsDORate", P, E_SHADER_PARAMETER_FLOAT, 0}};
const S_SHADER_PARAMETER_TABLE kBaseTable{nullptr, 0, 3, kBaseDecls};
const S_SHADER_PARAMETER_DECL kDeferredDecls[] = {{"mP2W", P, E_SHADER_PARAMETER_MATRIX, 0},
                                                  {"mV2W", P, E_SHADER_PARAMETER_MATRIX, 0},
                                                  {"vAmbSpcLclOcc", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                                  {"fAmbSpcLclOccStp", P, E_SHADER_PARAMETER_FLOAT, 0},
                                                  {"vP2T", P, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kDeferredTable{&kBaseTable, 3, 5, kDeferredDecls};
const S_SHADER_PARAMETER_DECL kFadeDecls[] = {{"fDOFade", P, E_SHADER_PARAMETER_FLOAT, 0}};
const S_SHADER_PARAMETER_TABLE kFadeTable{&kDeferredTable, 8, 1, kFadeDecls};

s32 BaseIndexOfKind(s32 kind) {
    for (s32 i = 0; i < 3; ++i)
        if (kBaseKinds[i] == kind)
            return i;
    return -1;
}

} // namespace

// ---- Base ----

template <class TBase> const S_SHADER_PARAMETER_TABLE* CPhysicallyBased2ShaderBase<TBase>::ParameterList() {
    return &kBaseTable;
}

template <class TBase> CPhysicallyBased2ShaderBase<TBase>::~CPhysicallyBased2ShaderBase() {
    ReleaseBaseTextures();
}

template <class TBase> void CPhysicallyBased2ShaderBase<TBase>::ReleaseBaseTextures() {
    for (u32 i = 0; i < kTextureCount; ++i) {
        SwapCounted(&m_owners[i], nullptr);
        m_records[i] = nullptr;
    }
}

template <class TBase> void CPhysicallyBased2ShaderBase<TBase>::DeleteThis() {
    ReleaseBaseTextures();
    TBase::DeleteThis();
}

template <class TBase> s32 CPhysicallyBased2ShaderBase<TBase>::SlotOfKind(s32 kind) {
    return SamplerSlotOfKind(this, kind);
}

template <class TBase>
void CPhysicallyBased2ShaderBase<TBase>::SetFeatureTexture(s32 kind, const S_TEXTURE* record,
                                                           CResource* owner) {
    const s32 i = BaseIndexOfKind(kind);
    if (i < 0)
        return;
    m_records[i] = record;
    SwapCounted(&m_owners[i], owner);
}

template <class TBase>
void CPhysicallyBased2ShaderBase<TBase>::SetTexture(s32 kind, void* record, void* owner) {
    SetFeatureTexture(kind, static_cast<const S_TEXTURE*>(record), static_cast<CResource*>(owner));
}

template <class TBase> bool CPhysicallyBased2ShaderBase<TBase>::InitializeParameters() {
    if (!TBase::InitializeParameters())
        return false;
    m_firstRow = 0;
    if (CShaderParameterBlock* block = this->m_mainParameters) {
        const f32 one[4] = {1, 1, 1, 1};
        block->SetVector4(m_firstRow + kRowDiffuseScale, one);
        block->SetVector4(m_firstRow + kRowSpecularScale, one);
    }
    return true;
}

template <class TBase> void CPhysicallyBased2ShaderBase<TBase>::BindBaseTextures() {
    // Slot 16 stands for "not sampled": such a texture is bound nowhere.
    for (u32 i = 0; i < kTextureCount; ++i) {
        const s32 slot = SlotOfKind(kBaseKinds[i]);
        if (slot < s32(kShaderSamplerSlots))
            this->m_samplerTextures[slot] = m_records[i];
    }
}

template <class TBase> s32 CPhysicallyBased2ShaderBase<TBase>::CommitParameters() {
    if (this->m_flags & kShaderFlagVariationPending)
        this->ResolveVariation();
    this->RefreshShaderVariationIfDirty();
    BindBaseTextures();
    return TBase::CommitParameters();
}

template class CPhysicallyBased2ShaderBase<CShader>;

// ---- Deferred shading ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBased2DeferredShadingShader::ParameterList() {
    return &kDeferredTable;
}

CPhysicallyBased2DeferredShadingShader::~CPhysicallyBased2DeferredShadingShader() {
    ReleaseInputs();
}

void CPhysicallyBased2DeferredShadingShader::ReleaseInputs() {
    for (u32 i = 0; i < kInputCount; ++i) {
        SwapCounted(&m_inputOwners[i], nullptr);
        m_inputRecords[i] = nullptr;
    }
    SwapCounted(&m_materialTable, nullptr);
}

void CPhysicallyBased2DeferredShadingShader::DeleteThis() {
    ReleaseInputs();
    CPhysicallyBased2ShaderBase<CShader>::DeleteThis();
}

bool CPhysicallyBased2DeferredShadingShader::InitializeParameters() {
    if (!CPhysicallyBased2ShaderBase<CShader>::InitializeParameters())
        return false;
    m_projectionToWorld = MatrixIdentity();
    m_viewToWorld = MatrixIdentity();
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalArray(kRowProjectionToWorld, &m_projectionToWorld, sizeof(S_MATRIX));
        m_mainParameters->BindExternalArray(kRowViewToWorld, &m_viewToWorld, sizeof(S_MATRIX));
    }
    m_materialTableSlot = GetMaterialTableSlot(this);
    std::fill(std::begin(m_switchMasks), std::end(m_switchMasks), 0u);
    const u32 rowSize = SwitchRowSize(this);
    const u32 words = std::min(rowSize / 4, kSwitchCount);
    const u32 rows =
        m_shaderBinary != nullptr ? m_shaderBinary->GetStateRecordCount(kShaderStateGroupCount) : 0;
    for (u32 r = 0; r < rows; ++r) {
        const u8* row = m_shaderBinary->GetStateRecord(kShaderStateGroupCount, r);
        for (u32 k = 0; row != nullptr && k < words; ++k) {
            s32 value;
            std::memcpy(&value, row + 4 * k, 4);
            m_switchMasks[k] |= 1u << (u32(value) & 31);
        }
    }
    return true;
}

bool CPhysicallyBased2DeferredShadingShader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, SwitchRowSize(this)) == 0;
}

bool CPhysicallyBased2DeferredShadingShader::SetStaticSwitch(u32 word, s32 value) {
    if (word >= kSwitchCount)
        return false;
    if (word <= 1)
        value = value != 0 ? 1 : 0;
    else if (word != 11 && word != 15)
        value = s32(s8(value));
    if (!(m_switchMasks[word] & (1u << (u32(value) & 31))))
        return false;
    return RequestSwitchWord(this, word, value);
}

void CPhysicallyBased2DeferredShadingShader::RecordMaterialTable(CGPUBuffer* table) {
    if (m_materialTableSlot >= 0)
        RecordBufferResource(m_device, kDeviceStagePixel, m_materialTableSlot, table);
}

bool CPhysicallyBased2DeferredShadingShader::Activate() {
    if (!CPhysicallyBased2ShaderBase<CShader>::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    RecordMaterialTable(m_materialTable);
    return true;
}

void CPhysicallyBased2DeferredShadingShader::UnbindResources() {
    RecordMaterialTable(nullptr);
    CPhysicallyBased2ShaderBase<CShader>::UnbindResources();
}

void CPhysicallyBased2DeferredShadingShader::SetFeatureTexture(s32 kind, const S_TEXTURE* record,
                                                               CResource* owner) {
    u32 input;
    if (kind == kInputKind)
        input = 0;
    else if (kind >= kGBufferKind && kind < kGBufferKind + s32(kGBufferLayers))
        input = u32(kind - kGBufferKind) + 1;
    else
        return CPhysicallyBased2ShaderBase<CShader>::SetFeatureTexture(kind, record, owner);
    SwapCounted(&m_inputOwners[input], owner);
    m_inputRecords[input] = record;
}

void CPhysicallyBased2DeferredShadingShader::SetInputTexture(CTexture* texture) {
    SetFeatureTexture(kInputKind, texture != nullptr ? &texture->m_record : nullptr, texture);
}

void CPhysicallyBased2DeferredShadingShader::SetInputTexture(const S_TEXTURE* record, CResource* owner) {
    SetFeatureTexture(kInputKind, record, owner);
}

void CPhysicallyBased2DeferredShadingShader::SetGBufferTextures(const S_TEXTURE* const* records,
                                                                CResource* const* owners, u32 count) {
    for (u32 i = 0; i < kGBufferLayers; ++i) {
        const bool given = i < count;
        SetFeatureTexture(kGBufferKind + s32(i), given && records ? records[i] : nullptr,
                          given && owners ? owners[i] : nullptr);
    }
}

void CPhysicallyBased2DeferredShadingShader::SetGBufferTextures(CTexture* const* textures, u32 count) {
    for (u32 i = 0; i < kGBufferLayers; ++i) {
        CTexture* texture = i < count && textures ? textures[i] : nullptr;
        SetFeatureTexture(kGBufferKind + s32(i), texture ? &texture->m_record : nullptr, texture);
    }
}

void CPhysicallyBased2DeferredShadingShader::SetMaterialTable(CGPUBuffer* table) {
    SwapCounted(&m_materialTable, table);
}

void CPhysicallyBased2DeferredShadingShader::CommitViewParameters() {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr || m_device == nullptr)
        return;
    const CRenderTarget* target = m_device->GetCurrentRenderTarget(0);
    // Without a colour target there is no size to map to: the rows keep their values.
    if (target == nullptr || target->m_width <= 0 || target->m_height <= 0)
        return;
    const f32 w = f32(target->m_width), h = f32(target->m_height);
    const S_ENGINE_VIEWPORT v = m_device->GetCurrentViewport();
    const f32 clipToTexture[4] = {f32(v.width) / (2 * w), -f32(v.height) / (2 * h),
                                  f32(v.x) / w + f32(v.width) / (2 * w),
                                  f32(v.y) / h + f32(v.height) / (2 * h)};
    block->SetVector4(kRowClipToTexture, clipToTexture);
    block->SetVector2(kRowLocalOcclusion, 2.0f * f32(m_localOcclusionDistance) / h, w / h);
    block->SetFloat(kRowLocalOcclusionSteps, f32(m_localOcclusionSteps));
}

s32 CPhysicallyBased2DeferredShadingShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    for (u32 i = 0; i < kInputCount; ++i) {
        const s32 slot = SlotOfKind(i == 0 ? kInputKind : kGBufferKind + s32(i) - 1);
        if (slot < s32(kShaderSamplerSlots))
            m_samplerTextures[slot] = m_inputRecords[i];
    }
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (camera != nullptr) {
        MatrixInverseTo(&m_projectionToWorld, &camera->viewProjection);
        MatrixInverseTo(&m_viewToWorld, &camera->view);
    }
    if (CShaderParameterBlock* block = m_mainParameters) {
        for (s32 row : {s32(kRowProjectionToWorld), s32(kRowViewToWorld)})
            if (block->IsValidIndex(row) &&
                block->Record(row).source == E_SHADER_PARAMETER_SOURCE_EXTERNAL_ARRAY)
                block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
    }
    CommitViewParameters();
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    BindBaseTextures();
    return CShader::CommitParameters();
}

} // namespace qhgl

namespace wexo::impl_qhgl {

const qhgl::S_SHADER_PARAMETER_TABLE* CWriteDirectOcclusionShader::ParameterList() {
    return &qhgl::kFadeTable;
}

bool CWriteDirectOcclusionShader::InitializeParameters() {
    if (!CPhysicallyBased2DeferredShadingShader::InitializeParameters())
        return false;
    if (m_mainParameters != nullptr)
        m_mainParameters->SetFloat(kRowFade, 1.0f);
    return true;
}

} // namespace wexo::impl_qhgl
