// Light propagation volume shaders: parameter places and defaults, texture binding per kind and per pass,
// and the propagation's dispatch size.
#include "engine/gfx/shaders/lpv_shaders.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, G = kParameterStageGeometry,
             C = kParameterStageCompute;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kI = E_SHADER_PARAMETER_INT, kB = E_SHADER_PARAMETER_BOOL,
             kM = E_SHADER_PARAMETER_MATRIX;

const S_SHADER_PARAMETER_DECL kInjectionDecls[] = {{"mP2LPV", V, kM, 0},
                                                   {"nRSMWidth", V, kI, 0},
                                                   {"nRSMHeight", V, kI, 0},
                                                   {"nLPV3DWidth", V | G, kI, 0},
                                                   {"nLPV3DHeight", V | G, kI, 0},
                                                   {"nLPV3DDepth", V | G, kI, 0},
                                                   {"fDisplacement", V, kF, 0},
                                                   {"fFluxScale", P, kF, 0},
                                                   {"fScatterInjection", P, kF, 0},
                                                   {"nCasLevel", G, kI, 0},
                                                   {"nFace", V, kI, 0},
                                                   {"nArraySlice", V, kI, 0}};
const S_SHADER_PARAMETER_TABLE kInjectionTable{nullptr, 0, 12, kInjectionDecls};

const S_SHADER_PARAMETER_DECL kPropagationDecls[] = {
    {"fFluxAmplifier", C, kF, 0},   {"fOcclusionAmplifier", C, kF, 0}, {"fReflectAmplifier", C, kF, 0},
    {"nLPV3DDepth", C, kI, 0},      {"nCasLevel", C, kI, 0},           {"fInterpolate", C, kF, 0},
    {"mTrsNew2Old", C, kM, 0},      {"nIterateCount", C, kI, 0},       {"nIterateMax", C, kI, 0},
    {"nPrevUpdateLevel", C, kI, 0}, {"mLPV2VOXEL", C, kM, 0},          {"bUseVoxelInfo", C, kB, 0},
    {"periFadeStart", C, kI, 0},    {"periFadeFactor", C, kF, 0}};
const S_SHADER_PARAMETER_TABLE kPropagationTable{nullptr, 0, 14, kPropagationDecls};

// Copies a place into its row as the row's type asks; change-only like every setter.
void CopyPlace(CShaderParameterBlock* block, s32 row, S_LPV_PLACE& place) {
    const S_SHADER_PARAMETER_DECL* decl = block->GetDeclaration(row);
    if (decl == nullptr)
        return;
    if (decl->type == E_SHADER_PARAMETER_FLOAT)
        block->SetFloat(row, place.Float());
    else
        block->SetInt(row, place.Int());
}

void SetReadBits(S_TEXTURE* record) {
    const u32 word = (u32(record->samplerKey) & 0x3FFu) | 0x4000u;
    record->samplerKey = (record->samplerKey & ~u64(0xFFFFFFFF)) | word;
}

void RecordUnordered(CGraphicsDevice* device, u32 slot, const void* view) {
    u32 words[2];
    WritePointer(words, view);
    device->WriteCommand(dl::SetComputeUAV, slot, words, 2);
}

const void* ViewOf(const CTexture* t) {
    return t != nullptr ? t->m_record.unorderedView : nullptr;
}

} // namespace

// ---- Injection ----

const S_SHADER_PARAMETER_TABLE* CLPVInjectionShader::ParameterList() {
    return &kInjectionTable;
}

bool CLPVInjectionShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    std::memset(m_places, 0, sizeof(m_places));
    m_places[kP2LPV].Matrix() = MatrixIdentity();
    m_places[kRSMWidth].Int() = 256;
    m_places[kRSMHeight].Int() = 256;
    m_places[kLPVWidth].Int() = m_places[kLPVHeight].Int() = m_places[kLPVDepth].Int() = 32;
    m_places[kDisplacement].Float() = 1.0f;
    m_places[kFluxScale].Float() = 1.0f;
    m_places[kScatterInjection].Float() = 0.0f;
    m_places[kCascadeLevel].Int() = 1;
    m_places[kFace].Int() = 0;
    m_places[kArraySlice].Int() = -1;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalData(kP2LPV, &m_places[kP2LPV].Matrix(), sizeof(S_MATRIX));
        for (s32 row = 1; row < s32(kParameterCount); ++row)
            CopyPlace(block, row, m_places[row]);
    }
    std::fill(std::begin(m_inputs), std::end(m_inputs), nullptr);
    return true;
}

bool CLPVInjectionShader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 4u)) == 0;
}

void CLPVInjectionShader::SetGeometryInjection(bool geometry) {
    RequestSwitchWord(this, 0, geometry ? 1 : 0);
}

void CLPVInjectionShader::SetInputTextures(S_TEXTURE* first, S_TEXTURE* second, S_TEXTURE* third) {
    m_inputs[0] = first;
    m_inputs[1] = second;
    m_inputs[2] = third;
}

void CLPVInjectionShader::SetInputTexturesFromObjects(CTexture* first, CTexture* second, CTexture* third) {
    SetInputTextures(first ? &first->m_record : nullptr, second ? &second->m_record : nullptr,
                     third ? &third->m_record : nullptr);
}

bool CLPVInjectionShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

s32 CLPVInjectionShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    for (S_TEXTURE* input : m_inputs)
        if (input != nullptr)
            SetReadBits(input);
    CShaderParameterBlock* block = m_mainParameters;
    const u32 kind = m_inputs[0] != nullptr ? m_inputs[0]->Kind() : 0;
    const auto bind = [&](s32 key, const S_TEXTURE* record) {
        const s32 slot = SamplerSlotOfKind(this, key);
        if (slot < s32(kShaderSamplerSlots) && m_device != nullptr)
            CmdSetTextureAndSampler(m_device, E_STAGE_VERTEX, u32(slot), record);
    };
    bool arraySliceFromPlace = false;
    if (kind == 0 || kind == 1) {
        for (s32 i = 0; i < 3; ++i) {
            bind(128 + i, m_inputs[i]);
            bind(131 + i, nullptr);
        }
    } else if (kind == 3 || kind == 4) {
        for (s32 i = 0; i < 3; ++i) {
            bind(128 + i, nullptr);
            bind(131 + i, m_inputs[i]);
        }
        arraySliceFromPlace = m_places[kArraySlice].Int() >= 0;
    }
    if (block != nullptr) {
        for (s32 row = 1; row <= kFace; ++row)
            CopyPlace(block, row, m_places[row]);
        // Plain textures have no slices: the slice is always -1 for them.
        if (kind == 0 || kind == 1)
            block->SetInt(kArraySlice, -1);
        else if (arraySliceFromPlace)
            block->SetInt(kArraySlice, m_places[kArraySlice].Int());
        if (block->Record(kP2LPV).source == E_SHADER_PARAMETER_SOURCE_EXTERNAL)
            block->m_dirtyMask |= CShaderParameterBlock::Bit(kP2LPV);
    }
    return CShader::CommitParameters();
}

// ---- Propagation ----

const S_SHADER_PARAMETER_TABLE* CLPVPropagationShader::ParameterList() {
    return &kPropagationTable;
}

bool CLPVPropagationShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    std::memset(m_places, 0, sizeof(m_places));
    m_places[kFluxAmplifier].Float() = 1.0f;
    m_places[kLPVDepth].Int() = 32;
    m_places[kTransformNewToOld].Matrix() = MatrixIdentity();
    m_places[kIterateMax].Int() = 8;
    m_places[kLPVToVoxel].Matrix() = MatrixIdentity();
    m_places[kPeripheryFadeStart].Int() = -1;
    m_places[kPeripheryFadeFactor].Float() = 1.0f;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalData(kTransformNewToOld, &m_places[kTransformNewToOld].Matrix(), sizeof(S_MATRIX));
        block->BindExternalData(kLPVToVoxel, &m_places[kLPVToVoxel].Matrix(), sizeof(S_MATRIX));
        for (s32 row = 0; row < s32(kParameterCount); ++row)
            if (row != kTransformNewToOld && row != kLPVToVoxel)
                CopyPlace(block, row, m_places[row]);
    }
    for (u32 i = 0; i < 7; ++i) {
        const s32 slot = GetComputeSamplerRegister(128 + s32(i));
        m_computeSlots[i] = slot < 0 || slot > 16 ? 16 : slot;
    }
    ClearTextures();
    return true;
}

bool CLPVPropagationShader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = SwitchRowSize(this);
    for (const u32 k : {0u, 1u, 5u, 6u, 7u})
        if (4 * k + 4 <= rowSize && std::memcmp(static_cast<const u8*>(candidate) + 4 * k,
                                                static_cast<const u8*>(requested) + 4 * k, 4) != 0)
            return false;
    return true;
}

void CLPVPropagationShader::SetSwitchWord(u32 word, bool on) {
    if (word == 0 || word == 1 || (word >= 5 && word <= 7))
        RequestSwitchWord(this, word, on ? 1 : 0);
}

void CLPVPropagationShader::SetCurrentSet(const S_LPV_LIGHT_SET& set, CTexture* accumulation) {
    m_currentLight = set;
    m_currentAccumulation = accumulation;
}
void CLPVPropagationShader::SetNextSet(const S_LPV_LIGHT_SET& set, CTexture* accumulation) {
    m_nextLight = set;
    m_nextAccumulation = accumulation;
}
void CLPVPropagationShader::SetGeometryReflection(CTexture* geometry, CTexture* reflection) {
    m_geometry = geometry;
    m_reflection = reflection;
}
void CLPVPropagationShader::SetAlternativeCurrentSet(const S_LPV_LIGHT_SET& set, CTexture* accumulation) {
    m_currentLight = set;
    m_altCurrentAccumulation = accumulation;
}
void CLPVPropagationShader::SetAlternativeNextSet(const S_LPV_LIGHT_SET& set, CTexture* accumulation) {
    m_nextLight = set;
    m_altNextAccumulation = accumulation;
}

void CLPVPropagationShader::ClearTextures() {
    m_currentLight = m_nextLight = S_LPV_LIGHT_SET{};
    m_currentAccumulation = m_nextAccumulation = m_geometry = m_reflection = m_previous = nullptr;
    m_altCurrentAccumulation = m_altNextAccumulation = m_altPrevious = nullptr;
    m_extraOutput = nullptr;
}

bool CLPVPropagationShader::BeginCompute(void* list, void* b, void* c) {
    if (!CShader::BeginCompute(list, b, c))
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

bool CLPVPropagationShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

void CLPVPropagationShader::CommitPlaces() {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    for (s32 row = 0; row < s32(kParameterCount); ++row)
        if (row != kTransformNewToOld && row != kLPVToVoxel)
            CopyPlace(block, row, m_places[row]);
    if (block->Record(kTransformNewToOld).source == E_SHADER_PARAMETER_SOURCE_EXTERNAL)
        block->m_dirtyMask |= CShaderParameterBlock::Bit(kTransformNewToOld);
}

void CLPVPropagationShader::CommitCompute(void* list) {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    CommitPlaces();
    CShader::CommitCompute(list);
}

s32 CLPVPropagationShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    CTexture* previous = m_altPrevious != nullptr ? m_altPrevious : m_previous;
    if (previous != nullptr)
        SetReadBits(&previous->m_record);
    if (m_device != nullptr) {
        const auto bind = [&](u32 key, const CTexture* t) {
            const s32 slot = m_computeSlots[key - 128];
            if (slot < s32(kShaderSamplerSlots))
                CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(slot),
                                        t != nullptr ? &t->m_record : nullptr);
        };
        bind(134, previous);
        for (u32 i = 0; i < 3; ++i) {
            bind(128 + i, m_currentLight.channels[i]);
            RecordUnordered(m_device, i, ViewOf(m_nextLight.channels[i]));
        }
        bind(131, m_altCurrentAccumulation != nullptr ? m_altCurrentAccumulation : m_currentAccumulation);
        RecordUnordered(
            m_device, 3,
            ViewOf(m_altNextAccumulation != nullptr ? m_altNextAccumulation : m_nextAccumulation));
        if (m_geometry != nullptr && m_reflection != nullptr) {
            bind(132, m_geometry);
            bind(133, m_reflection);
        }
        if (m_extraOutput != nullptr)
            RecordUnordered(m_device, 4, m_extraOutput->m_uav);
    }
    CommitPlaces();
    return CShader::CommitParameters();
}

void CLPVPropagationShader::InvalidatePass() {
    CShader::InvalidatePass();
    if (m_device == nullptr)
        return;
    const bool both = m_geometry != nullptr && m_reflection != nullptr;
    for (u32 key = 128; key <= 134; ++key) {
        if ((key == 132 || key == 133) && !both)
            continue;
        const s32 slot = m_computeSlots[key - 128];
        if (slot < s32(kShaderSamplerSlots))
            CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(slot), nullptr);
    }
    for (u32 slot = 0; slot < 4; ++slot)
        RecordUnordered(m_device, slot, nullptr);
    if (m_extraOutput != nullptr)
        RecordUnordered(m_device, 4, nullptr);
}

bool CLPVPropagationShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    u32 g[3] = {8, 8, 4};
    if (SwitchRowSize(this) > 8)
        for (u32 i = 0; i < 3; ++i)
            g[i] = u32(RequestedSwitchWord(this, 2 + i));
    if (g[0] == 0 || g[1] == 0 || g[2] == 0)
        return false;
    const CTexture* source = m_currentLight.channels[0];
    const u32 n = std::max<u32>(source != nullptr ? source->m_record.width : 0, 32);
    *x = n / g[0];
    *y = n / g[1];
    *z = n / g[2];
    return true;
}

} // namespace qhgl
