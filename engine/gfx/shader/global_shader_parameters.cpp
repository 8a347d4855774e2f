// Tone-map and light-map parameter blocks shared by the whole process, and their settings objects.
#include "engine/gfx/shader/global_shader_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/global_lock.h"
#include "engine/core/system.h"
#include "engine/gfx/device/texture.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel, V = kParameterStageVertex;
constexpr u8 kF1 = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF3 = E_SHADER_PARAMETER_FLOAT3,
             kF4 = E_SHADER_PARAMETER_FLOAT4, kB = E_SHADER_PARAMETER_BOOL;

const S_SHADER_PARAMETER_DECL kToneMapDecls[] = {
    {"vToneMapParams", P, kF2, 0}, {"vExposureParams", P, kF4, 0}, {"vExposureRange", P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kToneMapTable{nullptr, 0, 3, kToneMapDecls};

const S_SHADER_PARAMETER_DECL kLightMapDecls[] = {
    {"bIgnoreAlbedo", P, kB, 0},      {"lmDiffuseScaler0", P, kF3, 0},
    {"lmDiffuseScaler1", P, kF3, 0},  {"lmDiffuseScaler2", P, kF3, 0},
    {"lmDiffuseScaler3", P, kF3, 0},  {"lmDiffuseScaler4", P, kF3, 0},
    {"lmDiffuseScaler5", P, kF3, 0},  {"lmDiffuseScaler6", P, kF3, 0},
    {"lmSpecularScaler0", P, kF3, 0}, {"lmSpecularScaler1", P, kF3, 0},
    {"lmSpecularScaler2", P, kF3, 0}, {"lmShadowScaler", P, kF3, 0},
    {"lmStageSize", V, kF2, 0},       {"lmOwnAmbient", P, kF3, 0},
    {"bSwapLMR2A", P, kB, 0},         {"fMaxOcclusion", V | P, kF1, 0},
    {"fDOFade", P, kF1, 0},           {"lmInfo", P, kF4, 0},
    {"lmHDRParam", P, kF1, 0},        {"lmAmbientDiffuseScaler", P, kF1, 0}};
const S_SHADER_PARAMETER_TABLE kLightMapTable{nullptr, 0, 20, kLightMapDecls};

// Process-wide state, guarded by the engine's global lock.
CShaderParameterBlock* g_toneMapBlock = nullptr;
CShaderParameterBlock* g_lightMapBlock = nullptr;
s32 g_toneMapSettingsLive = 0;
s32 g_lightMapSettingsLive = 0;
CToneMapSettings* g_currentToneMap = nullptr;
CLightMapSettings* g_currentLightMap = nullptr;

template <class T> void Replace(T*& slot, T* settings) {
    if (settings != nullptr)
        settings->AddReference();
    T* old = nullptr;
    {
        CEngineGlobalLockGuard guard;
        old = slot;
        slot = settings;
    }
    if (old != nullptr)
        old->Release();
}

CShaderParameterBlock* GetBlock(CShaderParameterBlock*& block, const S_SHADER_PARAMETER_TABLE* table,
                                IMemoryAllocator* allocator) {
    CEngineGlobalLockGuard guard;
    if (block == nullptr)
        block = CShaderParameterBlock::Create(allocator, table, 0);
    return block;
}

// The last settings object of a kind takes its block with it.
void ReleaseLive(s32& live, CShaderParameterBlock*& block) {
    CEngineGlobalLockGuard guard;
    if (--live == 0 && block != nullptr) {
        block->Release();
        block = nullptr;
    }
}

template <class T> T* CreateSettings(IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr)
        return nullptr;
    static constexpr AllocationTag kTag(kTagShader);
    void* memory = allocator->AllocateAlignedCleared(sizeof(T), alignof(T), &kTag);
    if (memory == nullptr)
        return nullptr;
    T* settings = new (memory) T();
    settings->SetReferenceCount(1);
    settings->Attach(allocator);
    return settings;
}

void SetVector3(CShaderParameterBlock* block, s32 n, const S_VECTOR4& v) {
    block->SetVector3(n, v.x, v.y, v.z);
}

} // namespace

CShaderParameterBlock* GetToneMapParameterBlock(IMemoryAllocator* allocator) {
    return GetBlock(g_toneMapBlock, &kToneMapTable, allocator);
}
CShaderParameterBlock* GetLightMapParameterBlock(IMemoryAllocator* allocator) {
    return GetBlock(g_lightMapBlock, &kLightMapTable, allocator);
}
void SetToneMapParameterBlock(CShaderParameterBlock* block) {
    CEngineGlobalLockGuard guard;
    g_toneMapBlock = block;
}
void SetLightMapParameterBlock(CShaderParameterBlock* block) {
    CEngineGlobalLockGuard guard;
    g_lightMapBlock = block;
}
CToneMapSettings* GetCurrentToneMapSettings() {
    return g_currentToneMap;
}
void SetCurrentToneMapSettings(CToneMapSettings* settings) {
    Replace(g_currentToneMap, settings);
}
CLightMapSettings* GetCurrentLightMapSettings() {
    return g_currentLightMap;
}
void SetCurrentLightMapSettings(CLightMapSettings* settings) {
    Replace(g_currentLightMap, settings);
}

const S_SHADER_PARAMETER_TABLE* GetToneMapParameterTable() {
    return &kToneMapTable;
}
const S_SHADER_PARAMETER_TABLE* GetLightMapParameterTable() {
    return &kLightMapTable;
}

f32 ToneCurveValue(s32 type, f32 x) {
    switch (type) {
    case 1:
    case 4:
        return 1.0f / x;
    case 2:
        return 0.30103f / std::log10(x + 1.0f);
    case 3:
        return 1.0f / (x * x);
    default:
        return x;
    }
}

CToneMapSettings* CToneMapSettings::Create(IMemoryAllocator* allocator) {
    return CreateSettings<CToneMapSettings>(allocator);
}

bool CToneMapSettings::Attach(IMemoryAllocator* owner) {
    CEngineGlobalLockGuard guard;
    ++g_toneMapSettingsLive;
    m_owner = owner;
    m_attached = true;
    return true;
}

CToneMapSettings::~CToneMapSettings() {
    for (CResource* texture :
         {m_toneCurveTexture, m_toneCurveTexture2, m_exposureTexture3, m_exposureTexture4})
        if (texture != nullptr)
            texture->Release();
    if (m_attached)
        ReleaseLive(g_toneMapSettingsLive, g_toneMapBlock);
}

void CToneMapSettings::DeleteThis() {
    IMemoryAllocator* owner = m_owner;
    this->~CToneMapSettings();
    if (owner != nullptr)
        owner->Free(this);
}

void CToneMapSettings::Apply(s32 type, s32 exposureMode) {
    CShaderParameterBlock* block = g_toneMapBlock;
    if (type < 0 || !m_changed || block == nullptr)
        return;
    const f32 b = m_curveParam;
    const f32 c = type == 2 ? b + 1.0f : type == 3 ? 0.5f * b * b : b;
    block->SetVector2(0, ToneCurveValue(type, b), c);
    const f32 g = exposureMode == 1 ? m_manualExposure : m_keyValue / (m_averageLuminance + 0.00001f);
    const f32 e = g >= m_maxExposure ? m_maxExposure : std::max(m_minExposure, g);
    const f32 exposure[4] = {m_keyValue, e, 1.0f / m_keyValue, 1.0f / e};
    block->SetVector4(1, exposure);
    const f32 range[4] = {m_minExposure, m_maxExposure, 1.0f / m_minExposure, 1.0f / m_maxExposure};
    block->SetVector4(2, range);
    m_changed = false;
}

CLightMapSettings* CLightMapSettings::Create(IMemoryAllocator* allocator) {
    return CreateSettings<CLightMapSettings>(allocator);
}

bool CLightMapSettings::Attach(IMemoryAllocator* owner) {
    CEngineGlobalLockGuard guard;
    ++g_lightMapSettingsLive;
    m_owner = owner;
    m_attached = true;
    return true;
}

CLightMapSettings::~CLightMapSettings() {
    if (m_attached)
        ReleaseLive(g_lightMapSettingsLive, g_lightMapBlock);
}

void CLightMapSettings::DeleteThis() {
    IMemoryAllocator* owner = m_owner;
    this->~CLightMapSettings();
    if (owner != nullptr)
        owner->Free(this);
}

void CLightMapSettings::Apply(bool lightMapPresent, bool shadowTermEnabled) {
    CShaderParameterBlock* block = GetLightMapParameterBlock(m_owner);
    if (block == nullptr)
        return;
    block->SetBool(0, m_useAlbedo ? 0 : 1);
    block->SetBool(14, s32(m_swapR2A));
    block->SetVector2(12, m_stageSize[0], m_stageSize[1]);
    S_VECTOR4 v[11];
    std::copy(std::begin(m_diffuseScalers), std::end(m_diffuseScalers), v);
    std::copy(std::begin(m_specularScalers), std::end(m_specularScalers), v + 7);
    v[10] = m_shadowScaler;
    const S_VECTOR4 black{0, 0, 0, 1}, white{1, 1, 1, 1}, zero{0, 0, 0, 0};
    if (!(m_enabled && lightMapPresent) && !m_forceScalers) {
        for (u32 i : {0u, 1u, 3u, 5u, 7u})
            v[i] = black;
        if (m_mode >= 1) {
            for (u32 i : {2u, 4u, 6u, 8u, 9u, 10u})
                v[i] = black;
        } else {
            v[2] = white;
            v[4] = v[6] = v[8] = black;
            v[9] = white;
            v[10] = zero;
        }
    }
    if (!shadowTermEnabled)
        v[10] = zero;
    for (s32 i = 0; i < 11; ++i)
        SetVector3(block, 1 + i, v[i]);
    SetVector3(block, 13, m_ownAmbient);
    block->SetFloat(15, m_maxOcclusion);
    block->SetFloat(16, m_dofFade);
    f32 info[4];
    std::memcpy(info, m_info, sizeof(info)); // the words go up unconverted
    block->SetVector4(17, info);
    block->SetFloat(18, m_hdrParam);
    block->SetFloat(19, m_ambientDiffuseScaler);
}

} // namespace qhgl
