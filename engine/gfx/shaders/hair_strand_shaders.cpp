// Hair strand shaders: the per-instance set-up, the batch starts written straight into the stages'
// constants, the direct and indirect draws and the colour form's noise texture.
#include "engine/gfx/shaders/hair_strand_shaders.h"

#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, H = kParameterStageHull,
             D = kParameterStageDomain;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF4 = E_SHADER_PARAMETER_FLOAT4,
             kI = E_SHADER_PARAMETER_INT;

const S_SHADER_PARAMETER_DECL kMaterialDecls[] = {{"vASp", P, kF2, 0}};
const S_SHADER_PARAMETER_TABLE kMaterialTable{CPhysicallyBasedShaderBase<CShader>::ParameterList(), 6, 1,
                                              kMaterialDecls};
const S_SHADER_PARAMETER_DECL kHairDecls[] = {
    {"fDensity", H, kF, 0},        {"fWidth", D, kF, 0},
    {"fRootRadius", D, kF, 0},     {"fTipRadius", D, kF, 0},
    {"fDeviationScale", D, kF, 0}, {"fHairNumLOD", H, kF, 0},
    {"nFirstPatchHair", H, kI, 0}, {"nSubHairFirstVert", H | D, kI, 0},
    {"nMaxHairVerts", D, kI, 0},   {"fHairWidthLOD", D, kF, 0},
    {"vRootColor", P, kF4, 0},     {"vTipColor", P, kF4, 0},
    {"vSpecColor", P, kF4, 0},     {"fMaxHairLength", D, kF, 0},
    {"fGloss", P, kF, 0},          {"vWCenter", V | P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kHairTable{&kMaterialTable, 7, 16, kHairDecls};

// Device stages of the resource commands and the draw topologies the hair passes use.
constexpr u32 kStageVertex = 0, kStageHull = 1, kStageDomain = 2;
constexpr u32 kTopologyPatches = 8, kTopologyIndirect = 4;
constexpr u32 kIndirectVertexSlot = 16;
constexpr s32 kNoiseKind = 128;
// Record stage -> position in the device's constant-command families (vertex, pixel, geometry, hull,
// domain, compute).
constexpr u32 kFamilyOffset[E_PARAMETER_STAGE_COUNT] = {0, 1, 3, 4, 2, 5};

void BindStageBuffers(CGraphicsDevice* device, const S_HAIR_INSTANCE* instance) {
    for (s32 i = 0; i < 2; ++i)
        RecordBufferResource(device, kStageHull, i, instance ? instance->hullBuffers[i] : nullptr);
}

void BindDomainBuffers(CGraphicsDevice* device, const S_HAIR_INSTANCE* instance) {
    for (s32 i = 0; i < 6; ++i)
        RecordBufferResource(device, kStageDomain, i, instance ? instance->domainBuffers[i] : nullptr);
}

} // namespace

f32 GetHairParameter(const S_HAIR_INSTANCE* instance, s32 column, const char* /*name*/, f32 fallback) {
    if (instance == nullptr || column < 0 || instance->parameterSet == nullptr)
        return fallback;
    return instance->parameterSet[column];
}

u8 HairNoiseTexel(u32 row, u32 column) {
    u32 n = 57 * row + column;
    n = (n << 13) ^ n;
    const u32 m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
    const f32 value = ((1.0f - f32(m) * (1.0f / 1073741824.0f)) + 1.0f) * 0.5f * 255.0f;
    return value >= 255.0f ? 255 : u8(s32(value));
}

const S_SHADER_PARAMETER_TABLE* CPhysicallyBasedHairMaterialShader::ParameterList() {
    return &kMaterialTable;
}

// ---- Shared drawing steps ----

void CHairDrawing::SetVertexBatch(CShader* shader, s32 batch) {
    WriteBatchStart(shader, kHairSubHairFirstVertex, 64 * batch);
}

void CHairDrawing::SetPatchBatch(CShader* shader, s32 batch) {
    WriteBatchStart(shader, kHairFirstPatchHair, 64 * batch);
}

void CHairDrawing::Prepare(CShader* shader, const S_HAIR_INSTANCE* instance, s32* vertexBatches,
                           s32* patchBatches) {
    *vertexBatches = *patchBatches = 0;
    m_instance = instance;
    CShaderParameterBlock* block = shader->m_mainParameters;
    if (instance == nullptr || block == nullptr)
        return;
    const bool shadow = shader->IsShadowHairShader();
    f32 lod = instance->lod, widthLod = instance->widthLod;
    if (shadow) {
        lod = lod / 5.0f;
        widthLod = widthLod * 5.0f;
    } else {
        block->SetVector4(kHairWorldCentre, &instance->centre.x);
        if (instance->indirect) {
            *vertexBatches = *patchBatches = 1;
            return;
        }
    }
    BindStageBuffers(shader->m_device, instance);
    block->SetFloat(kHairNumLod, lod);
    BindDomainBuffers(shader->m_device, instance);
    block->SetInt(kHairMaxVertices, instance->maxVertexCount);
    block->SetFloat(kHairWidthLod, widthLod);
    if (!shadow)
        block->SetFloat(kHairMaxLength, instance->maxHairLength);
    if (shadow && shader->m_context != nullptr && shader->m_context->m_camera != nullptr) {
        // The camera position: the translation row of the inverse view.
        const S_MATRIX inverse = MatrixInverse(shader->m_context->m_camera->view);
        CShaderParameterBlock* camera = shader->m_context->GetBlock(E_CONTEXT_BLOCK_CAMERA);
        if (camera != nullptr)
            camera->SetVector4(0, &inverse.r[3].x);
    }
    *vertexBatches = (instance->maxVertexCount + 62) >> 6;
    const f32 density = GetHairParameter(instance, instance->densityColumn, "fDensity", 80.0f);
    *patchBatches = (s32(density * instance->densityMultiplier) + 63) >> 6;
}

void CHairDrawing::WriteBatchStart(CShader* shader, s32 parameter, s32 value) {
    CShaderParameterBlock* block = shader->m_mainParameters;
    if (block == nullptr || !block->IsValidIndex(parameter) || shader->m_device == nullptr)
        return;
    // Straight into each stage's constants: the value changes between draws of one commit.
    S_SHADER_PARAMETER& record = block->Record(parameter);
    std::memcpy(record.value, &value, 4);
    for (u32 stage = 0; stage < E_PARAMETER_STAGE_COUNT; ++stage) {
        if (record.registerLocation[stage] == 0)
            continue;
        const u32 words[2] = {record.registerLocation[stage], u32(value)};
        shader->m_device->WriteCommand(dl::SetVertexConstants + kFamilyOffset[stage], 1, words, 2);
    }
}

void CHairDrawing::Draw(CShader* shader, const u32* drawRecord) {
    CGraphicsDevice* device = shader->m_device;
    if (device == nullptr || m_instance == nullptr)
        return;
    if (shader->IsShadowHairShader() || !m_instance->indirect) {
        const u32 words[2] = {0, drawRecord != nullptr ? drawRecord[1] : 0};
        device->WriteCommand(dl::Draw, kTopologyPatches, words, 2);
    } else {
        RecordBufferResource(device, kStageVertex, kIndirectVertexSlot, m_instance->indirectVertices);
        u32 words[3] = {0, 0, 0};
        std::memcpy(words + 1, &m_instance->indirectArguments, sizeof(void*));
        device->WriteCommand(dl::DrawInstancedIndirect, kTopologyIndirect, words, 3);
        RecordBufferResource(device, kStageVertex, kIndirectVertexSlot, nullptr);
    }
    device->CountHeavyCommand();
}

void CHairDrawing::End(CShader* shader) {
    BindStageBuffers(shader->m_device, nullptr);
    BindDomainBuffers(shader->m_device, nullptr);
    m_instance = nullptr;
}

// ---- Colour form ----

const S_SHADER_PARAMETER_TABLE* CTessellatedHairShaderBase::ParameterList() {
    return &kHairTable;
}

CTessellatedHairShader::~CTessellatedHairShader() {
    SetFeatureTexture(kNoiseKind, nullptr, nullptr);
}

void CTessellatedHairShader::SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) {
    if (kind != kNoiseKind) {
        CTessellatedHairShaderBase::SetFeatureTexture(kind, record, owner);
        return;
    }
    SwapCounted(&m_noiseOwner, owner);
    m_noiseRecord = record;
}

CTexture* CTessellatedHairShader::CreateNoiseTexture(CGraphicsDevice* device) {
    if (device == nullptr)
        return nullptr;
    CTexture* texture = nullptr;
    for (s32 format : {0, 1, 33}) {
        texture = device->CreateEmptyTexture2D(128, 128, 1, format, 1);
        if (texture != nullptr)
            break;
    }
    if (texture == nullptr)
        return nullptr;
    void* bits = nullptr;
    const u32 pitch = texture->Lock(&bits, 0, BUFFER_LOCK_WRITE_DISCARD);
    if (bits == nullptr || s32(pitch) <= 0 || pitch < 4 * 128) {
        if (bits != nullptr)
            texture->Unlock(0);
        texture->Release();
        return nullptr;
    }
    for (u32 r = 0; r < 128; ++r) {
        u8* row = static_cast<u8*>(bits) + r * pitch;
        for (u32 c = 0; c < 128; ++c)
            std::memset(row + 4 * c, HairNoiseTexel(r, c), 4);
    }
    texture->Unlock(0);
    return texture;
}

s32 CTessellatedHairShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (m_noiseOwner == nullptr) {
        if (CTexture* texture = CreateNoiseTexture(m_device)) {
            SetFeatureTexture(kNoiseKind, &texture->m_record, texture);
            texture->Release();
        }
    }
    const s32 slot = SlotOfKind(kNoiseKind);
    if (m_noiseRecord != nullptr && slot >= 0 && slot < s32(kShaderSamplerSlots))
        m_samplerTextures[slot] = m_noiseRecord;
    return CTessellatedHairShaderBase::CommitParameters();
}

// ---- Shadow-map form ----

const S_SHADER_PARAMETER_TABLE* CTessellatedHairShadowmapShaderBase::ParameterList() {
    return &kHairTable;
}

bool CTessellatedHairShadowmapShader::AcceptsVariation(const void* candidate, const void* requested) {
    return CShader::AcceptsVariation(candidate, requested) &&
           RowWord(candidate, kShadowVariantTargetKind) == RowWord(requested, kShadowVariantTargetKind);
}

} // namespace qhgl
