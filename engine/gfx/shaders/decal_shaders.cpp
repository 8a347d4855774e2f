// Deferred decal and screen map shaders: texture groups, decal rows, the screen map's lists and layers.
#include "engine/gfx/shaders/decal_shaders.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
using Screen = CPhysicallyBased2ScreenMapShader;

const S_SHADER_PARAMETER_DECL kDecal1Decls[] = {{"dcFade", P, E_SHADER_PARAMETER_FLOAT, 0},
                                                {"emiScale", P, E_SHADER_PARAMETER_FLOAT, 0},
                                                {"rcpScreenSize", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                                {"vGlbTimer", P, E_SHADER_PARAMETER_FLOAT3, 0}};
const S_SHADER_PARAMETER_DECL kDecal2Decls[] = {{"dcFade", P, E_SHADER_PARAMETER_FLOAT, 0},
                                                {"vGlbTimer", P, E_SHADER_PARAMETER_FLOAT3, 0},
                                                {"vEyeDir", P, E_SHADER_PARAMETER_FLOAT3, 0}};
const S_SHADER_PARAMETER_DECL kScreenDecls[] = {
    {"vFieldParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vCellColorList", P, E_SHADER_PARAMETER_FLOAT4, Screen::kListSize},
    {"vLineColorList", P, E_SHADER_PARAMETER_FLOAT4, Screen::kListSize},
    {"vFrameColor", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"fLineWidthList", P, E_SHADER_PARAMETER_FLOAT, Screen::kLineWidthCount},
    {"vCellParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vMaterialParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vReflectanceParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"fCurvature", P, E_SHADER_PARAMETER_FLOAT, 0},
    {"nLayerViewMask", P, E_SHADER_PARAMETER_INT, 0},
    {"nFlagList", P, E_SHADER_PARAMETER_INT, Screen::kListSize}};

bool OneOf(u32 value, std::initializer_list<u32> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Binds `count` records of a group into consecutive slots from the slot of the group's kind.
void BindGroup(CShader* shader, s32 kind, const S_TEXTURE* const* records, u32 count) {
    const s32 slot = SamplerSlotOfKind(shader, kind);
    if (slot >= s32(kShaderSamplerSlots))
        return;
    for (u32 i = 0; i < count && slot + s32(i) < s32(kShaderSamplerSlots); ++i)
        shader->m_samplerTextures[slot + s32(i)] = records[i];
}

void WriteTimer(CShader* shader, s32 row) {
    f32 time[4];
    ReadShaderTimeRow(shader, time);
    if (shader->m_mainParameters != nullptr)
        shader->m_mainParameters->SetVector3(row, time[0], time[1], time[2]);
}

} // namespace

// ---- First generation decal ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBasedDeferredDecalShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBasedGBufferEditShader::ParameterList(), 8, 4,
                                                kDecal1Decls};
    return &table;
}

CPhysicallyBasedDeferredDecalShader::~CPhysicallyBasedDeferredDecalShader() {
    ReleaseTextures();
}

void CPhysicallyBasedDeferredDecalShader::ReleaseTextures() {
    for (u32 i = 0; i < kTextureCount; ++i) {
        SwapCounted(&m_owners[i], nullptr);
        m_records[i] = nullptr;
    }
}

void CPhysicallyBasedDeferredDecalShader::DeleteThis() {
    ReleaseTextures();
    CPhysicallyBasedGBufferEditShader::DeleteThis();
}

void CPhysicallyBasedDeferredDecalShader::SetFeatureTexture(s32 kind, const S_TEXTURE* record,
                                                            CResource* owner) {
    if (kind != 134 && kind != 135)
        CPhysicallyBasedGBufferEditShader::SetFeatureTexture(kind, record, owner);
}

bool CPhysicallyBasedDeferredDecalShader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 48u)) == 0;
}

void CPhysicallyBasedDeferredDecalShader::SetDecalParameters(const S_DECAL_SETTINGS& s) {
    for (u32 i = 0; i < kTextureCount; ++i) {
        SwapCounted(&m_owners[i], s.textures[i].owner);
        m_records[i] = s.textures[i].record;
    }
    if (m_mainParameters != nullptr) {
        m_mainParameters->SetFloat(kRowFade, s.fade);
        m_mainParameters->SetFloat(kRowEmissiveScale, s.emissiveScale);
    }
}

void CPhysicallyBasedDeferredDecalShader::SetFlagSwitch(u32 byteOffset, s8 value) {
    if (OneOf(byteOffset, {4, 12, 20, 24, 28, 32, 40}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

void CPhysicallyBasedDeferredDecalShader::SetValueSwitch(u32 byteOffset, s32 value) {
    if (OneOf(byteOffset, {0, 8, 12, 16, 36, 44}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

s32 CPhysicallyBasedDeferredDecalShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    // With word 8 set the fourth texture of each group is not sampled.
    const u32 perGroup = RequestedSwitchWord(this, 8) == 0 ? 4 : 3;
    BindGroup(this, 134, m_records, perGroup);
    BindGroup(this, 135, m_records + 4, perGroup);
    if (CShaderParameterBlock* block = m_mainParameters) {
        u32 w = 0, h = 0;
        const S_TEXTURE* input = m_inputRecords[0];
        if (input != nullptr && input->width != 0 && input->height != 0) {
            w = input->width;
            h = input->height;
        } else {
            DeviceScreenSize(m_device, &w, &h);
        }
        block->SetVector2(kRowRecipScreenSize, 1 / f32(w), 1 / f32(h));
    }
    WriteTimer(this, kRowTimer);
    return CommitBase();
}

// ---- Second generation decal ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBased2DeferredDecalShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBasedGBufferEditShader::ParameterList(), 8, 3,
                                                kDecal2Decls};
    return &table;
}

CPhysicallyBased2DeferredDecalShader::~CPhysicallyBased2DeferredDecalShader() {
    ReleaseTextures();
}

void CPhysicallyBased2DeferredDecalShader::ReleaseTextures() {
    for (u32 i = 0; i < kTextureCount; ++i) {
        SwapCounted(&m_owners[i], nullptr);
        m_records[i] = nullptr;
    }
}

void CPhysicallyBased2DeferredDecalShader::DeleteThis() {
    ReleaseTextures();
    CPhysicallyBasedGBufferEditShader::DeleteThis();
}

void CPhysicallyBased2DeferredDecalShader::SetFeatureTexture(s32 kind, const S_TEXTURE* record,
                                                             CResource* owner) {
    if (kind != 134 && kind != 135)
        CPhysicallyBasedGBufferEditShader::SetFeatureTexture(kind, record, owner);
}

bool CPhysicallyBased2DeferredDecalShader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, SwitchRowSize(this)) == 0;
}

void CPhysicallyBased2DeferredDecalShader::SetDecalParameters(const S_DECAL2_SETTINGS& s) {
    for (u32 i = 0; i < kTextureCount; ++i) {
        SwapCounted(&m_owners[i], s.textures[i].owner);
        m_records[i] = s.textures[i].record;
    }
    if (m_mainParameters != nullptr)
        m_mainParameters->SetFloat(kRowFade, s.fade);
}

void CPhysicallyBased2DeferredDecalShader::SetEyeDirection(f32 x, f32 y, f32 z) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector3(kRowEyeDirection, x, y, z);
}

void CPhysicallyBased2DeferredDecalShader::SetFlagSwitch(u32 byteOffset, s8 value) {
    if (OneOf(byteOffset, {8, 16, 20, 32, 36}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

void CPhysicallyBased2DeferredDecalShader::SetValueSwitch(u32 byteOffset, s32 value) {
    if (OneOf(byteOffset, {0, 4, 12, 24}) || (byteOffset == 28 && SwitchRowSize(this) >= 32))
        RequestSwitchWord(this, byteOffset / 4, value);
}

s32 CPhysicallyBased2DeferredDecalShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    BindGroup(this, 134, m_records, 5);
    BindGroup(this, 135, m_records + 5, 5);
    WriteTimer(this, kRowTimer);
    return CommitBase();
}

// ---- Screen map ----

const S_SHADER_PARAMETER_TABLE* Screen::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBasedGBufferEditShader::ParameterList(), 8, 11,
                                                kScreenDecls};
    return &table;
}

Screen::~CPhysicallyBased2ScreenMapShader() {
    ReleaseAll();
}

void Screen::ReleaseAll() {
    SwapCounted(&m_owner, nullptr);
    m_record = nullptr;
    SwapCounted(&m_pixelResource, nullptr);
}

void Screen::DeleteThis() {
    ReleaseAll();
    CPhysicallyBasedGBufferEditShader::DeleteThis();
}

bool Screen::InitializeParameters() {
    if (!CPhysicallyBasedGBufferEditShader::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalData(kRowCellColours, m_cellColours, sizeof(m_cellColours));
        block->BindExternalData(kRowLineColours, m_lineColours, sizeof(m_lineColours));
        block->BindExternalData(kRowLineWidths, m_lineWidths, sizeof(m_lineWidths));
        block->BindExternalData(kRowFlags, m_flagList, sizeof(m_flagList));
    }
    return true;
}

bool Screen::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, SwitchRowSize(this)) == 0;
}

void Screen::SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) {
    if (kind == 65 || kind == 135) {
        m_record = record;
        SwapCounted(&m_owner, owner);
    } else {
        CPhysicallyBasedGBufferEditShader::SetFeatureTexture(kind, record, owner);
    }
}

void Screen::SetScreenMapParameters(const S_SCREEN_MAP_SETTINGS& s) {
    std::copy(s.field, s.field + 4, m_field);
    std::copy(s.cell, s.cell + 4, m_cell);
    std::copy(s.material, s.material + 4, m_material);
    std::copy(s.reflectance, s.reflectance + 4, m_reflectance);
    std::copy(s.lineWidths, s.lineWidths + kLineWidthCount, m_lineWidths);
    m_curvature = s.curvature;
    m_layerViewMask = s.layerViewMask;
    // The highest layer i (from 1, up to the cell parameter's w) whose bit 2i - 1 is set.
    m_field[3] = 0;
    u32 c = m_layerViewMask >> 1;
    for (u32 i = 1; c != 0 && f32(i) <= m_cell[3]; ++i, c >>= 2)
        if (c & 1)
            m_field[3] = f32(i);
}

void Screen::SetCellColors(const f32 colours[kListSize][4]) {
    std::memcpy(m_cellColours, colours, sizeof(m_cellColours));
}
void Screen::SetLineColors(const f32 colours[kListSize][4]) {
    std::memcpy(m_lineColours, colours, sizeof(m_lineColours));
}
void Screen::SetFlags(const s32 flags[kListSize]) {
    std::memcpy(m_flagList, flags, sizeof(m_flagList));
}
void Screen::SetFrameColor(const f32 colour[4]) {
    std::copy(colour, colour + 4, m_frameColour);
}
void Screen::SetPixelResource(CGPUBuffer* resource) {
    SwapCounted(&m_pixelResource, resource);
}

void Screen::SetFlagSwitch(u32 byteOffset, s8 value) {
    if (byteOffset == 8)
        RequestSwitchWord(this, 2, value);
}

void Screen::SetValueSwitch(u32 byteOffset, s32 value) {
    if (byteOffset == 0 || byteOffset == 4)
        RequestSwitchWord(this, byteOffset / 4, value);
}

bool Screen::Activate() {
    if (!CPhysicallyBasedGBufferEditShader::Activate())
        return false;
    RecordBufferResource(m_device, kDeviceStagePixel, kPixelResourceSlot, m_pixelResource);
    return true;
}

void Screen::UnbindResources() {
    RecordBufferResource(m_device, kDeviceStagePixel, kPixelResourceSlot, nullptr);
    CPhysicallyBasedGBufferEditShader::UnbindResources();
}

s32 Screen::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    BindKind(65, m_record);
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->SetVector4(kRowField, m_field);
        block->SetInt(kRowLayerViewMask, s32(m_layerViewMask));
        block->SetVector4(kRowCell, m_cell);
        block->SetFloat(kRowCurvature, m_curvature);
        // The lists are the rows' storage: marking them dirty uploads them.
        WidenExternalRow(block, kRowFlags, kListSize);
        block->SetVector4(kRowMaterial, m_material);
        block->SetVector4(kRowReflectance, m_reflectance);
        block->SetVector4(kRowFrameColour, m_frameColour);
        WidenExternalRow(block, kRowCellColours, kListSize);
        WidenExternalRow(block, kRowLineColours, kListSize);
        WidenExternalRow(block, kRowLineWidths, kLineWidthCount);
    }
    return CommitBase();
}

} // namespace qhgl
