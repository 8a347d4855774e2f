// Physically based shader family: ambient maps and constants, static-switch matching, and the deferred
// shading pass's inputs, camera inverses and material table.
#include "engine/gfx/shaders/physically_based_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/shader_feature.h"
#include "engine/gfx/shaders/gbuffer_layout.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;

const S_SHADER_PARAMETER_DECL kAmbientDecls[] = {
    {"vAmbParam", P, E_SHADER_PARAMETER_FLOAT4, 0},  {"vAmbOccRat", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vAmbSpcWgt", P, E_SHADER_PARAMETER_FLOAT4, 2}, {"nAmbSpcNum", P, E_SHADER_PARAMETER_INT, 0},
    {"vAmbDifScl", P, E_SHADER_PARAMETER_FLOAT4, 0}, {"vAmbSpcScl", P, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kAmbientTable{nullptr, 0, 6, kAmbientDecls};

const S_SHADER_PARAMETER_DECL kDeferredDecls[] = {{"mP2W", P, E_SHADER_PARAMETER_MATRIX, 0},
                                                  {"mV2W", P, E_SHADER_PARAMETER_MATRIX, 0}};
const S_SHADER_PARAMETER_TABLE kDeferredTable{&kAmbientTable, 6, 2, kDeferredDecls};

} // namespace

// ---- Base ----

template <class TBase> const S_SHADER_PARAMETER_TABLE* CPhysicallyBasedShaderBase<TBase>::ParameterList() {
    return &kAmbientTable;
}

template <class TBase> CPhysicallyBasedShaderBase<TBase>::~CPhysicallyBasedShaderBase() {
    ReleaseAmbientInputs();
}

template <class TBase> void CPhysicallyBasedShaderBase<TBase>::ReleaseAmbientInputs() {
    SwapCounted(&m_extraOwner, nullptr);
    m_extraRecord = nullptr;
    for (u32 i = 0; i < kMaxAmbientMaps; ++i) {
        SwapCounted(&m_mapOwners[i], nullptr);
        m_mapRecords[i] = nullptr;
    }
    SetAmbientParameterObject(nullptr);
}

template <class TBase> void CPhysicallyBasedShaderBase<TBase>::DeleteThis() {
    ReleaseAmbientInputs();
    TBase::DeleteThis();
}

template <class TBase> s32 CPhysicallyBasedShaderBase<TBase>::SlotOfKind(s32 kind) {
    return SamplerSlotOfKind(this, kind);
}

template <class TBase>
void CPhysicallyBasedShaderBase<TBase>::SetAmbientParameterObject(CAmbientParameterObject* object) {
    SwapCounted(&m_ambientParameters, object);
}

template <class TBase>
bool CPhysicallyBasedShaderBase<TBase>::SetAmbientSpecularMap(u32 index, const S_TEXTURE* record,
                                                              CResource* owner, f32 weight) {
    if (index >= kMaxAmbientMaps)
        return false;
    if (index == 0 && record != m_mapRecords[0]) {
        m_ambient[2] = record != nullptr ? f32(record->MipCount()) - 1.0f : 0.0f;
        // A record of no width has no texel size to pass on.
        m_ambient[3] = record != nullptr && record->width != 0 ? 1.0f / f32(record->width) : 0.0f;
    }
    m_mapRecords[index] = record;
    SwapCounted(&m_mapOwners[index], owner);
    const bool changed = !(m_weights[index] == weight);
    m_weights[index] = weight;
    if (changed)
        m_weightsChanged = true;
    return changed;
}

template <class TBase>
void CPhysicallyBasedShaderBase<TBase>::SetFeatureTexture(s32 kind, const S_TEXTURE* record,
                                                          CResource* owner) {
    if (kind == kTextureKindAmbientExtra) {
        SetSingleMap(record, owner);
    } else if (kind == kTextureKindAmbientSpecular) {
        SetAmbientSpecularMap(0, record, owner, 1.0f);
    }
}

template <class TBase>
void CPhysicallyBasedShaderBase<TBase>::SetSingleMap(const S_TEXTURE* record, CResource* owner) {
    m_extraRecord = record;
    SwapCounted(&m_extraOwner, owner);
    m_ambient[0] = record != nullptr ? 1.0f : 0.0f;
}

template <class TBase>
void CPhysicallyBasedShaderBase<TBase>::SetTexture(s32 kind, void* record, void* owner) {
    SetFeatureTexture(kind, static_cast<const S_TEXTURE*>(record), static_cast<CResource*>(owner));
}

template <class TBase>
void CPhysicallyBasedShaderBase<TBase>::SetStandardTexture(s32 kind, void* record, void* owner) {
    const auto* view = static_cast<const S_TEXTURE*>(record);
    auto* counted = static_cast<CResource*>(owner);
    if (kind == kTextureKindAmbientAlias || kind == kTextureKindAmbientSpecular)
        SetAmbientSpecularMap(0, view, counted, 1.0f);
    else if (kind == kTextureKindAmbientExtra)
        SetSingleMap(view, counted);
    else
        this->SetTexture(kind, record, owner);
}

template <class TBase> bool CPhysicallyBasedShaderBase<TBase>::InitializeParameters() {
    if (!TBase::InitializeParameters())
        return false;
    m_firstRow = 0;
    ReadMapSetSettings();
    if (this->m_mainParameters != nullptr)
        this->m_mainParameters->BindExternalArray(m_firstRow + kRowSpecularWeights, m_weights,
                                                  sizeof(m_weights));
    return true;
}

template <class TBase> void CPhysicallyBasedShaderBase<TBase>::ReadMapSetSettings() {
    const CShaderBinary* binary = this->m_shaderBinary;
    for (u32 i = 0; binary != nullptr && i < binary->GetFeatureCount(); ++i) {
        const S_SHADER_FEATURE_PARAMS* record = binary->GetFeatureRecord(i);
        if (record == nullptr ||
            std::strcmp(CShaderBinary::GetFeatureName(record), "MultiAmbientSpecularMap") != 0)
            continue;
        if (const S_SHADER_FEATURE_KEY* count = CShaderFeatureDesc::FindParameter(record, "Count")) {
            // The set holds eight maps; a larger count would walk past them.
            m_mapCount = std::min(s32(count->value), s32(kMaxAmbientMaps));
            m_weightRegisters = (m_mapCount + 3) / 4;
        }
        if (const S_SHADER_FEATURE_KEY* branch = CShaderFeatureDesc::FindParameter(record, "Branch"))
            m_branch = branch->value != 0;
        return;
    }
}

template <class TBase> bool CPhysicallyBasedShaderBase<TBase>::Activate() {
    if (!TBase::Activate())
        return false;
    f32 ambient[4] = {m_ambient[0], m_ambient[1], m_ambient[2], m_ambient[3]};
    f32 occlusion[4] = {1, 0, 1, 0};
    const f32 one[4] = {1, 1, 1, 1};
    const f32* diffuse = one;
    const f32* specular = one;
    if (m_ambientParameters != nullptr) {
        ambient[0] *= m_ambientParameters->m_scale[0];
        ambient[1] *= m_ambientParameters->m_scale[1];
        const f32 b0 = m_ambientParameters->m_blend[0], b1 = m_ambientParameters->m_blend[1];
        occlusion[0] = b0;
        occlusion[1] = 1 - b0;
        occlusion[2] = b1;
        occlusion[3] = 1 - b1;
        diffuse = m_ambientParameters->m_diffuseScale;
        specular = m_ambientParameters->m_specularScale;
    }
    CShaderParameterBlock* block = this->m_mainParameters;
    if (block == nullptr)
        return true;
    block->SetVector4(m_firstRow + kRowAmbientParam, ambient);
    block->SetVector4(m_firstRow + kRowOcclusionRatio, occlusion);
    block->SetVector4(m_firstRow + kRowDiffuseScale, diffuse);
    block->SetVector4(m_firstRow + kRowSpecularScale, specular);
    if (m_weightsChanged) {
        const s32 row = m_firstRow + kRowSpecularWeights;
        if (block->IsValidIndex(row) &&
            block->Record(row).source == E_SHADER_PARAMETER_SOURCE_EXTERNAL_ARRAY) {
            S_SHADER_PARAMETER& r = block->Record(row);
            const u32 previousEnd = r.dirtyCount != 0 ? u32(r.dirtyFirst) + r.dirtyCount : 0;
            r.dirtyFirst = 0;
            r.dirtyCount = u16(std::max(u32(std::max(m_weightRegisters, 0)), previousEnd));
            block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
        }
        m_weightsChanged = false;
    }
    if (m_branch) {
        s32 n = std::min(m_mapCount, s32(kMaxAmbientMaps)) - 1;
        while (n >= 0 && m_mapRecords[n] == nullptr)
            --n;
        block->SetInt(m_firstRow + kRowSpecularCount, n + 1);
    }
    return true;
}

template <class TBase> s32 CPhysicallyBasedShaderBase<TBase>::CommitParameters() {
    if (this->m_flags & kShaderFlagVariationPending)
        this->ResolveVariation();
    this->RefreshShaderVariationIfDirty();
    // Slot 16 stands for "not sampled": such an input is not bound anywhere.
    const s32 extraSlot = SlotOfKind(kTextureKindAmbientExtra);
    if (extraSlot < s32(kShaderSamplerSlots))
        this->m_samplerTextures[extraSlot] = m_extraRecord;
    const s32 mapSlot = SlotOfKind(kTextureKindAmbientSpecular);
    const s32 maps = std::clamp(m_mapCount, 0, s32(kMaxAmbientMaps));
    for (s32 i = 0; i < maps && mapSlot + i < s32(kShaderSamplerSlots); ++i)
        this->m_samplerTextures[mapSlot + i] = m_mapRecords[i];
    return TBase::CommitParameters();
}

template class CPhysicallyBasedShaderBase<CShader>;

// ---- Standard shader ----

u32 CPhysicallyBasedStandardShader::SwitchRowSize() const {
    return qhgl::SwitchRowSize(this);
}

bool CPhysicallyBasedStandardShader::AcceptsVariation(const void* candidate, const void* requested) {
    // Words 0 to 3 always take part, 4 and 5 when the rows hold them; nothing past a row is read.
    const u32 rowSize = SwitchRowSize();
    const u32 words = rowSize >= 24 ? 6 : rowSize >= 20 ? 5 : std::min(rowSize / 4, 4u);
    return std::memcmp(candidate, requested, 4 * words) == 0;
}

void CPhysicallyBasedStandardShader::SetSwitchWord(u32 index, s32 value) {
    RequestSwitchWord(this, index, value);
}

CPhysicallyBasedStandardShader* CreatePhysicallyBasedStandardShader(CGraphicsDevice* device,
                                                                    CShaderBinary* binary,
                                                                    IMemoryAllocator* allocator,
                                                                    bool createPrograms,
                                                                    CShaderContext* context) {
    return CShaderDecorator<CPhysicallyBasedStandardShader>::Create(device, binary, 0, nullptr, allocator,
                                                                    createPrograms, true, context);
}

// ---- Deferred shading ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBasedDeferredShadingShader::ParameterList() {
    return &kDeferredTable;
}

CPhysicallyBasedDeferredShadingShader::~CPhysicallyBasedDeferredShadingShader() {
    ReleaseInputs();
}

void CPhysicallyBasedDeferredShadingShader::ReleaseInputs() {
    for (u32 i = 0; i < kInputCount; ++i) {
        SwapCounted(&m_inputOwners[i], nullptr);
        m_inputRecords[i] = nullptr;
    }
    SetMaterialTable(nullptr);
}

void CPhysicallyBasedDeferredShadingShader::DeleteThis() {
    ReleaseInputs();
    CPhysicallyBasedStandardShader::DeleteThis();
}

bool CPhysicallyBasedDeferredShadingShader::InitializeParameters() {
    if (!CPhysicallyBasedStandardShader::InitializeParameters())
        return false;
    m_projectionToWorld = MatrixIdentity();
    m_viewToWorld = MatrixIdentity();
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalArray(kRowProjectionToWorld, &m_projectionToWorld, sizeof(S_MATRIX));
        m_mainParameters->BindExternalArray(kRowViewToWorld, &m_viewToWorld, sizeof(S_MATRIX));
    }
    m_materialTableSlot = GetMaterialTableSlot(this);
    return true;
}

bool CPhysicallyBasedDeferredShadingShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (SwitchRowSize() < 4)
        return true;
    return std::memcmp(candidate, requested, 4) == 0;
}

void CPhysicallyBasedDeferredShadingShader::RecordMaterialTable(CGPUBuffer* table) {
    if (m_materialTableSlot >= 0)
        RecordBufferResource(m_device, kDeviceStagePixel, m_materialTableSlot, table);
}

bool CPhysicallyBasedDeferredShadingShader::Activate() {
    if (!CPhysicallyBasedStandardShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    RecordMaterialTable(m_materialTable);
    return true;
}

void CPhysicallyBasedDeferredShadingShader::UnbindResources() {
    RecordMaterialTable(nullptr);
    CPhysicallyBasedStandardShader::UnbindResources();
}

void CPhysicallyBasedDeferredShadingShader::SetFeatureTexture(s32 kind, const S_TEXTURE* record,
                                                              CResource* owner) {
    u32 input;
    if (kind == kTextureKindDeferredInput)
        input = 0;
    else if (kind >= kTextureKindGBufferFirst && kind < kTextureKindGBufferFirst + s32(kGBufferLayers))
        input = u32(kind - kTextureKindGBufferFirst) + 1;
    else
        return CPhysicallyBasedStandardShader::SetFeatureTexture(kind, record, owner);
    SwapCounted(&m_inputOwners[input], owner);
    m_inputRecords[input] = record;
}

void CPhysicallyBasedDeferredShadingShader::SetInputTexture(CTexture* texture) {
    SetFeatureTexture(kTextureKindDeferredInput, texture != nullptr ? &texture->m_record : nullptr, texture);
}

void CPhysicallyBasedDeferredShadingShader::SetInputTexture(const S_TEXTURE* record, CResource* owner) {
    SetFeatureTexture(kTextureKindDeferredInput, record, owner);
}

void CPhysicallyBasedDeferredShadingShader::SetGBufferTextures(const S_TEXTURE* const* records,
                                                               CResource* const* owners, u32 count) {
    for (u32 i = 0; i < kGBufferLayers; ++i) {
        const bool given = i < count;
        SetFeatureTexture(kTextureKindGBufferFirst + s32(i), given && records ? records[i] : nullptr,
                          given && owners ? owners[i] : nullptr);
    }
}

void CPhysicallyBasedDeferredShadingShader::SetGBufferTextures(CTexture* const* textures, u32 count) {
    for (u32 i = 0; i < kGBufferLayers; ++i) {
        CTexture* texture = i < count && textures ? textures[i] : nullptr;
        SetFeatureTexture(kTextureKindGBufferFirst + s32(i), texture ? &texture->m_record : nullptr, texture);
    }
}

void CPhysicallyBasedDeferredShadingShader::SetMaterialTable(CGPUBuffer* table) {
    SwapCounted(&m_materialTable, table);
}

void CPhysicallyBasedDeferredShadingShader::SetFirstSwitch(bool on) {
    RequestSwitchWord(this, 0, on ? 1 : 0);
}

s32 CPhysicallyBasedDeferredShadingShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    for (u32 i = 0; i < kInputCount; ++i) {
        const s32 kind = i == 0 ? kTextureKindDeferredInput : kTextureKindGBufferFirst + s32(i) - 1;
        const s32 slot = SlotOfKind(kind);
        if (slot < s32(kShaderSamplerSlots))
            m_samplerTextures[slot] = m_inputRecords[i];
    }
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (camera != nullptr) {
        MatrixInverseTo(&m_projectionToWorld, &camera->viewProjection);
        MatrixInverseTo(&m_viewToWorld, &camera->view);
    }
    CShaderParameterBlock* block = m_mainParameters;
    if (block != nullptr) {
        for (s32 row : {s32(kRowProjectionToWorld), s32(kRowViewToWorld)})
            if (block->IsValidIndex(row) &&
                block->Record(row).source == E_SHADER_PARAMETER_SOURCE_EXTERNAL_ARRAY)
                block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
    }
    return CPhysicallyBasedStandardShader::CommitParameters();
}

} // namespace qhgl
