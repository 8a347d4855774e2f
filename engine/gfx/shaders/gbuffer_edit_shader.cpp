// G-buffer edit base: inputs and layers, cropped camera inverses, the local-to-view transform of mode 3
// and the material table.
#include "engine/gfx/shaders/gbuffer_edit_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/gbuffer_layout.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex;
constexpr u8 P = kParameterStagePixel;

const S_SHADER_PARAMETER_DECL kDecls[] = {
    {"mP2W", P, E_SHADER_PARAMETER_MATRIX, 0},     {"mV2W", P, E_SHADER_PARAMETER_MATRIX, 0},
    {"mW2V", P, E_SHADER_PARAMETER_MATRIX, 0},     {"mL2V", V, E_SHADER_PARAMETER_MATRIX, 0},
    {"mV2P", V, E_SHADER_PARAMETER_MATRIX, 0},     {"fCameraNear", V, E_SHADER_PARAMETER_FLOAT, 0},
    {"uvOffset", P, E_SHADER_PARAMETER_FLOAT2, 0}, {"vViewedPortPrm", V, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 8, kDecls};

void MarkIfBound(CShaderParameterBlock* block, s32 row) {
    if (block->IsValidIndex(row) && block->Record(row).source == E_SHADER_PARAMETER_SOURCE_EXTERNAL_ARRAY)
        block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
}

} // namespace

using Base = CPhysicallyBasedGBufferEditShader;

const S_SHADER_PARAMETER_TABLE* Base::ParameterList() {
    return &kTable;
}

Base::~CPhysicallyBasedGBufferEditShader() {
    ReleaseInputs();
}

void Base::ReleaseInputs() {
    for (u32 i = 0; i < kInputCount; ++i) {
        SwapCounted(&m_inputOwners[i], nullptr);
        m_inputRecords[i] = nullptr;
    }
    SwapCounted(&m_materialTable, nullptr);
}

void Base::DeleteThis() {
    ReleaseInputs();
    CShader::DeleteThis();
}

void Base::SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) {
    u32 i;
    if (kind == kKindInput)
        i = 0;
    else if (kind >= kKindFirstLayer && kind < kKindFirstLayer + s32(kGBufferLayers))
        i = u32(kind - kKindFirstLayer) + 1;
    else
        return;
    m_inputRecords[i] = record;
    SwapCounted(&m_inputOwners[i], owner);
}

void Base::SetTexture(s32 kind, void* record, void* owner) {
    SetFeatureTexture(kind, static_cast<const S_TEXTURE*>(record), static_cast<CResource*>(owner));
}

void Base::SetInputTexture(CTexture* texture) {
    SetFeatureTexture(kKindInput, texture != nullptr ? &texture->m_record : nullptr, texture);
}

void Base::SetInputTextureRecord(const S_TEXTURE* record, CResource* owner) {
    SetFeatureTexture(kKindInput, record, owner);
}

u32 Base::SetGBufferTextures(const S_TEXTURE* const* records, CResource* const* owners, u32 count) {
    const u32 layers = kGBufferLayers - u32(std::clamp(m_reserved, 0, s32(kGBufferLayers)));
    for (u32 i = 0; i < layers; ++i) {
        const bool given = i < count;
        SetFeatureTexture(kKindFirstLayer + s32(i), given && records ? records[i] : nullptr,
                          given && owners ? owners[i] : nullptr);
    }
    return layers;
}

u32 Base::SetGBufferTextureObjects(CTexture* const* textures, u32 count) {
    const u32 layers = kGBufferLayers - u32(std::clamp(m_reserved, 0, s32(kGBufferLayers)));
    for (u32 i = 0; i < layers; ++i) {
        CTexture* t = i < count && textures ? textures[i] : nullptr;
        SetFeatureTexture(kKindFirstLayer + s32(i), t ? &t->m_record : nullptr, t);
    }
    return layers;
}

void Base::SetMaterialTable(CGPUBuffer* table) {
    SwapCounted(&m_materialTable, table);
}

void Base::SetViewport(s32 width, s32 height, s32 x, s32 y) {
    m_viewport[0] = f32(width);
    m_viewport[1] = f32(height);
    m_viewport[2] = f32(x);
    m_viewport[3] = f32(y);
}

bool Base::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    for (S_MATRIX& m : m_matrices)
        m = MatrixIdentity();
    if (m_mainParameters != nullptr)
        for (s32 row = 0; row < 5; ++row)
            m_mainParameters->BindExternalArray(row, &m_matrices[row], sizeof(S_MATRIX));
    m_materialTableSlot = GetMaterialTableSlot(this);
    return true;
}

bool Base::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 8u)) == 0;
}

bool Base::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    if (m_materialTableSlot >= 0)
        RecordBufferResource(m_device, kDeviceStagePixel, m_materialTableSlot, m_materialTable);
    return true;
}

void Base::UnbindMaterialTable() {
    if (m_materialTableSlot >= 0)
        RecordBufferResource(m_device, kDeviceStagePixel, m_materialTableSlot, nullptr);
}

void Base::UnbindResources() {
    UnbindMaterialTable();
    CShader::UnbindResources();
}

void Base::BindKind(s32 kind, const S_TEXTURE* record) {
    const s32 slot = SamplerSlotOfKind(this, kind);
    if (slot < s32(kShaderSamplerSlots))
        m_samplerTextures[slot] = record;
}

s32 Base::CommitBase() {
    BindKind(kKindInput, m_inputRecords[0]);
    const u32 layers = kGBufferLayers - u32(std::clamp(m_reserved, 0, s32(kGBufferLayers)));
    for (u32 i = 0; i < layers; ++i)
        BindKind(kKindFirstLayer + s32(i), m_inputRecords[1 + i]);
    CShaderParameterBlock* block = m_mainParameters;
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (block != nullptr && camera != nullptr) {
        S_MATRIX viewProjection = camera->viewProjection;
        if (m_crop) {
            u32 w, h;
            const S_TEXTURE* input = m_inputRecords[0];
            if (input != nullptr) {
                w = input->width;
                h = input->height;
            } else {
                DeviceScreenSize(m_device, &w, &h);
            }
            const f32 W = f32(w), H = f32(h);
            const f32 width = m_viewport[0], height = m_viewport[1], x = m_viewport[2], y = m_viewport[3];
            const f32 port[4] = {W / width, H / height, x, y};
            block->SetVector4(kRowViewedPort, port);
            // The crop maps the sub-rectangle's clip space onto the whole target's.
            for (S_VECTOR4& row : viewProjection.r) {
                row.x *= width / W;
                row.y *= height / H;
            }
            const S_VECTOR4 shift{2 * x / W - 1 + width / W, 1 - 2 * y / H - height / H, 0, 0};
            MatrixMultiplyTranslation(&viewProjection, &viewProjection, &shift);
        } else {
            const f32 port[4] = {1, 1, 0, 0};
            block->SetVector4(kRowViewedPort, port);
        }
        MatrixInverseTo(&m_matrices[kRowProjectionToWorld], &viewProjection);
        MatrixInverseRigid(&m_matrices[kRowViewToWorld], &camera->view);
        m_matrices[kRowWorldToView] = camera->view;
        for (s32 row : {s32(kRowProjectionToWorld), s32(kRowViewToWorld), s32(kRowWorldToView)})
            MarkIfBound(block, row);
        s32 mode = 0;
        if (m_currentVariation != nullptr && SwitchRowSize(this) >= 4)
            std::memcpy(&mode, m_currentVariation, 4);
        if (mode == 3) {
            // The object's local-to-world rows, transposed into a matrix whose fourth column is (0, 0, 0, 1).
            S_MATRIX local = MatrixIdentity();
            const CShaderParameterBlock* transform = m_context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM);
            const f32* rows = transform != nullptr
                                  ? static_cast<const f32*>(CShaderParameterBlock::StoragePointer(
                                        transform->Record(kTransformL2W)))
                                  : nullptr;
            if (rows != nullptr)
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c)
                        local[c][r] = rows[4 * r + c];
            MatrixMultiply(&m_matrices[kRowLocalToView], &local, &camera->view);
            m_matrices[kRowViewToProjection] = camera->projection;
            MarkIfBound(block, kRowLocalToView);
            MarkIfBound(block, kRowViewToProjection);
            block->SetFloat(kRowCameraNear, camera->nearDistance);
        }
    }
    return CShader::CommitParameters();
}

s32 Base::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    return CommitBase();
}

} // namespace qhgl
