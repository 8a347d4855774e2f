// Rain and snow drop shaders: material constants by material mode, the drop textures, and the indirect
// draw with the device switches it turns off and restores.
#include "engine/gfx/shaders/drop_shaders.h"

#include <cfloat>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, VP = V | P;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF4 = E_SHADER_PARAMETER_FLOAT4,
             kI = E_SHADER_PARAMETER_INT, kB = E_SHADER_PARAMETER_BOOL;

const S_SHADER_PARAMETER_DECL kRainDecls[] = {
    {"nSplashTexNum", V, kI, 0},           {"fThresholdAlpha", P, kF, 0},
    {"vBackOffset", VP, kF2, 0},           {"bBack", V, kB, 0},
    {"vAlbedoColor", P, kF4, 0},           {"vReflectance", P, kF4, 0},
    {"vRefractionParams", P, kF4, 0},      {"fRecipSplashMaterialLifeSpanRate", V, kF, 0},
    {"vSplashAlbedoColor", P, kF4, 0},     {"vSplashReflectance", P, kF4, 0},
    {"vSplashRefractionParams", P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kRainTable{nullptr, 0, 11, kRainDecls};
const S_SHADER_PARAMETER_DECL kSnowDecls[] = {{"nTexNum", V, kI, 0},           {"fThresholdAlpha", P, kF, 0},
                                              {"fBackOffset", VP, kF, 0},      {"bBack", V, kB, 0},
                                              {"vAlbedoColor", P, kF4, 0},     {"vReflectance", P, kF4, 0},
                                              {"vRefractionParams", P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kSnowTable{nullptr, 0, 7, kSnowDecls};

constexpr u32 kTriangleList = 3;
constexpr u32 kDropStride = 32;

void WriteIdentityObject(CShaderContext* context) {
    CShaderParameterBlock* transform =
        context != nullptr ? context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM) : nullptr;
    const f32 identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    if (transform != nullptr)
        transform->SetFloat4Range(kTransformL2W, 0, 3, identity);
}

} // namespace

// ---- Shared ----

bool CDropShaderBase::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    const char* name = m_shaderBinary != nullptr ? m_shaderBinary->GetName() : nullptr;
    m_materialMode = name != nullptr && std::strstr(name, ModeTag()) != nullptr ? 2 : 1;
    return true;
}

void CDropShaderBase::WriteMaterial(s32 albedoRow, s32 reflectanceRow, s32 refractionRow,
                                    const S_DROP_MATERIAL& m) {
    CShaderParameterBlock* block = m_mainParameters;
    block->SetVector4(albedoRow, m.albedo);
    const f32 reflectance[4] = {m.reflectance[0], m.reflectance[1], m.reflectance[2],
                                m.reflectanceW[m_materialMode == 2 ? 1 : 0]};
    block->SetVector4(reflectanceRow, reflectance);
    const f32* r = m.refraction;
    const f32 refraction[4] = {r[0], m_materialMode == 2 ? r[2] : r[1], m_materialMode == 2 ? r[3] + 1 : 0.0f,
                               0};
    block->SetVector4(refractionRow, refraction);
}

void CDropShaderBase::BindTextures(const S_DROP_BATCH& batch, u32 count) {
    // The material's texture entries: texture i of the set at binding kind 128 + i.
    for (u32 i = 0; i < count; ++i) {
        const s32 slot = SamplerSlotOfKind(this, 128 + s32(i));
        if (slot < s32(kShaderSamplerSlots))
            m_samplerTextures[slot] = batch.textures->Entry(s32(i));
    }
}

bool CDropShaderBase::BeginDraw() {
    if (!Activate())
        return false;
    if (GetPassCount() == 0 || !SetPass(0))
        return false;
    WriteIdentityObject(m_context);
    return true;
}

void CDropShaderBase::EndDraw() {
    if (m_currentPass == 0)
        InvalidatePass();
    UnbindResources();
}

void CDropShaderBase::DrawDrops(const S_DROP_BATCH* batch, bool back) {
    if (batch == nullptr || batch->textures == nullptr || batch->textures->m_count <= 0 ||
        m_device == nullptr)
        return;
    SetMaterialForDrops(*batch, back);
    CGraphicsDevice* d = m_device;
    u8 savedBlend[8];
    for (u32 i = 0; i < 8; ++i) {
        savedBlend[i] = d->m_blendEnable[i];
        d->SetRenderTargetEnable(i, 0);
    }
    const u8 savedAlphaTest = d->m_alphaTestEnable;
    if (savedAlphaTest) {
        d->WriteCommand(dl::SetAlphaTestEnable, 0, nullptr, 0);
        d->m_alphaTestEnable = 0;
    }
    if (d->m_vertexDeclaration != batch->declaration) {
        u32 words[2];
        WritePointer(words, batch->declaration);
        d->WriteCommand(dl::SetVertexDeclaration, 0, words, 2);
        d->m_vertexDeclaration = batch->declaration;
    }
    if (d->m_streamBuffer[0] != batch->vertices || d->m_streamStride[0] != s32(kDropStride) ||
        d->m_streamOffset[0] != 0) {
        u32 words[3] = {0, 0, 0};
        WritePointer(words + 1, batch->vertices);
        d->WriteCommand(dl::SetVertexBuffer, 0 | kDropStride << 8, words, 3);
        d->m_streamBuffer[0] = batch->vertices;
        d->m_streamStride[0] = s32(kDropStride);
        d->m_streamOffset[0] = 0;
    }
    u32 draw[3] = {0, 0, 0};
    WritePointer(draw + 1, batch->arguments);
    d->WriteCommand(dl::DrawInstancedIndirect, kTriangleList, draw, 3);
    d->CountHeavyCommand();
    if (d->m_alphaTestEnable != savedAlphaTest) {
        d->WriteCommand(dl::SetAlphaTestEnable, savedAlphaTest, nullptr, 0);
        d->m_alphaTestEnable = savedAlphaTest;
    }
    for (u32 i = 0; i < 8; ++i)
        d->SetRenderTargetEnable(i, savedBlend[i]);
}

// ---- Rain ----

const S_SHADER_PARAMETER_TABLE* CRainDropShader::ParameterList() {
    return &kRainTable;
}

void CRainDropShader::SetMaterialForDrops(const S_DROP_BATCH& batch, bool back) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr || batch.textures == nullptr)
        return;
    const S_TEXTURE* second = batch.textures->Entry(1);
    block->SetInt(kRowTextureCount, second != nullptr ? s32(second->depth) : 0);
    block->SetFloat(kRowThresholdAlpha, batch.thresholdAlpha);
    block->SetVector2(kRowBackOffset, batch.backOffset[0], batch.backOffset[1]);
    block->SetInt(kRowBack, back ? 1 : 0);
    WriteMaterial(kRowAlbedo, kRowReflectance, kRowRefraction, batch.drop);
    block->SetFloat(kRowSplashLifeSpanRate, batch.splashLifeSpan != 0 ? 1 / batch.splashLifeSpan : FLT_MAX);
    WriteMaterial(kRowSplashAlbedo, kRowSplashReflectance, kRowSplashRefraction, batch.splash);
    BindTextures(batch, 2);
    CommitParameters();
}

// ---- Snow ----

const S_SHADER_PARAMETER_TABLE* CSnowDropShader::ParameterList() {
    return &kSnowTable;
}

void CSnowDropShader::SetMaterialForDrops(const S_DROP_BATCH& batch, bool back) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr || batch.textures == nullptr)
        return;
    const S_TEXTURE* first = batch.textures->Entry(0);
    block->SetInt(kRowTextureCount, first != nullptr ? s32(first->depth) : 0);
    block->SetFloat(kRowThresholdAlpha, batch.thresholdAlpha);
    block->SetFloat(kRowBackOffset, batch.backOffset[0]);
    block->SetInt(kRowBack, back ? 1 : 0);
    WriteMaterial(kRowAlbedo, kRowReflectance, kRowRefraction, batch.drop);
    BindTextures(batch, 1);
    CommitParameters();
}

} // namespace qhgl
