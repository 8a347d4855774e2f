// Water surface feature modules: the ripple field and tessellation constants, the ocean's wave and bubble
// constants with their timed blends and texture array numbers, and the river's bubble constants.
#include "engine/gfx/shaders/water_features.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, VP = V | P, H = kParameterStageHull,
             D = kParameterStageDomain;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF3 = E_SHADER_PARAMETER_FLOAT3,
             kF4 = E_SHADER_PARAMETER_FLOAT4;
constexpr f32 kMaxPhaseSpread = 4.712389f;

const S_SHADER_PARAMETER_DECL kRippleDecls[] = {
    {"vRippleTextureSize", D, kF4, 0}, {"vTessFactor", H, kF3, 0}, {"vTessMaxDist", H | D, kF2, 0}};

const S_SHADER_PARAMETER_DECL kWaveDecls[] = {{"vWaveSurfaceBubbleScale", VP, kF4, 0},
                                              {"vWaveBubbleOffset", VP, kF2, 0},
                                              {"vWaveBubbleColorScale", P, kF4, 0},
                                              {"vWaveBubbleReflectanceScale", VP, kF4, 0},
                                              {"vWaveBubbleReflectanceOffset", VP, kF2, 0},
                                              {"vWaveBubbleReflectanceColorScale", P, kF4, 0},
                                              {"vWaveSurfaceBubbleColor", P, kF4, 3},
                                              {"vWaveSurfaceBubbleParam", VP, kF4, 0},
                                              {"vWaveInnerBubbleColor", P, kF4, 3},
                                              {"vWaveInnerBubbleParam", VP, kF4, 0},
                                              {"vShoreBubbleColor", P, kF4, 3},
                                              {"vShoreBubbleParam", VP, kF4, 0},
                                              {"vBubbleShoalingAjustParam", VP, kF4, 0},
                                              {"fShoalingScale", V, kF, 0},
                                              {"vBubbleDepth", VP, kF4, 0},
                                              {"vOceanScatteringColor", P, kF4, 0},
                                              {"vBubbleTextureArrayNo", VP, kF4, 0},
                                              {"vWaveInnerBubbleScale", VP, kF4, 0},
                                              {"vShoreBubbleScale", VP, kF4, 0},
                                              {"vWaveHeightAndBubbleTexParam", VP, kF4, 2},
                                              {"vWaveBubbleSpawnPointArray", P, kF4, 16}};

const S_SHADER_PARAMETER_DECL kBubbleDecls[] = {
    {"vBubbleOffset", VP, kF2, 0},        {"vShoreBubbleColor", P, kF4, 3},
    {"vShoreBubbleParam", VP, kF4, 0},    {"vBubbleShoalingAjustParam", VP, kF4, 0},
    {"fShoalingScale", V, kF, 0},         {"vBubbleDepth", VP, kF4, 0},
    {"vRiverScatteringColor", P, kF4, 0}, {"vBubbleTextureArrayNo", VP, kF4, 0},
    {"vShoreBubbleScale", VP, kF4, 0}};

const S_SHADER_PARAMETER_DECL kCausticsDecls[] = {{"vOrthoCamera", V, E_SHADER_PARAMETER_MATRIX, 0},
                                                  {"vCausticsRenderParam", P, kF4, 0},
                                                  {"vCausticsFilterParam", P, kF4, 0}};

bool g_oceanCausticsAlive = false;
bool g_riverCausticsAlive = false;
bool g_waveAlive = false;
bool g_bubbleAlive = false;

const S_SHADER_PARAMETER_TABLE* Declare(S_SHADER_PARAMETER_TABLE* table,
                                        const S_SHADER_PARAMETER_TABLE* cursor, u32 count,
                                        const S_SHADER_PARAMETER_DECL* decls) {
    table->next = cursor;
    table->firstIndex = cursor != nullptr ? cursor->firstIndex + cursor->count : 0;
    table->count = count;
    table->decls = decls;
    return table;
}

// {1/x, 1/z, ox/x, oz/z} of a texture size and an origin.
void ScaleRow(CShaderParameterBlock* block, s32 row, const f32 size[2], const f32 origin[2]) {
    const f32 v[4] = {1 / size[0], 1 / size[1], origin[0] / size[0], origin[1] / size[1]};
    block->SetVector4(row, v);
}

// Writes an array row's storage and marks its whole range dirty.
void WriteArray(CShaderParameterBlock* block, s32 row, f32 (*storage)[4], const f32 (*values)[4], u32 count) {
    std::memcpy(storage, values, sizeof(f32) * 4 * count);
    WidenExternalRow(block, row, count);
}

template <class T>
bool Accepts(s32 code, std::initializer_list<s32> kinds, T* slots, void* view, void* texture) {
    u32 i = 0;
    for (const s32 kind : kinds) {
        if (kind == code) {
            slots[i].Set(static_cast<const S_TEXTURE*>(view), static_cast<CResource*>(texture));
            return true;
        }
        ++i;
    }
    return false;
}

void PutAtHostSlot(CShader* shader, s32 kind, const S_TEXTURE* record) {
    const s32 slot = SamplerSlotOfKind(shader, kind);
    if (slot < s32(kShaderSamplerSlots))
        shader->m_samplerTextures[slot] = record;
}

// The first feature record of the host's binary with the key "Generator" decides.
bool GeneratorIsOne(const CShader* shader) {
    const CShaderBinary* binary = shader->m_shaderBinary;
    for (u32 i = 0; binary != nullptr && i < binary->GetFeatureCount(); ++i) {
        const S_SHADER_FEATURE_PARAMS* record = binary->GetFeatureRecord(i);
        if (record == nullptr)
            continue;
        if (const S_SHADER_FEATURE_KEY* key = CShaderFeatureDesc::FindParameter(record, "Generator"))
            return key->value == 1;
    }
    return false;
}

template <class T> class CWaterFeatureDesc final : public CShaderFeatureDesc {
public:
    CWaterFeatureDesc(const char* name, u32 parameters)
        : CShaderFeatureDesc(name), m_parameters(parameters) {}
    u32 GetParameterCount(const S_SHADER_FEATURE_PARAMS*) const override { return m_parameters; }
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override { return sizeof(T); }
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS*, const CShaderBinary*) const override {
        if (storage == nullptr)
            return false;
        new (storage) T();
        return true;
    }

private:
    u32 m_parameters;
};

} // namespace

void S_WATER_TEXTURE_SLOT::Set(const S_TEXTURE* r, CResource* o) {
    record = r;
    SwapCounted(&owner, o);
}

f32 WaterMirroredPhase(f64 time, f32 period) {
    if (!(period > 0))
        return 0;
    f64 d = std::fmod(time, f64(period)) / period;
    if (s64(std::floor(time / period)) % 2 != 0)
        d = 1 - d;
    return f32(d);
}

f32 WaterBubbleBlend(s32 mode, f64 time, f32 period) {
    if (mode == 0 || mode == 1)
        return f32(mode);
    if (!(period > 0))
        return 0;
    const f32 d = WaterMirroredPhase(time, period);
    return d * d * d * (d * (6 * d - 15) + 10);
}

f32 WaterTextureArrayNumber(f64 time, f32 rate, s32 count, s32 first) {
    const f64 frames = std::floor(time / (1.0 / 60.0));
    s32 i = s32(f64(rate) * frames);
    if (count != 0)
        i %= count;
    return f32(first + i);
}

// ---- Ripple ----

CRippleFeature::CRippleFeature() = default;
CRippleFeature::~CRippleFeature() {
    m_texture.Set(nullptr, nullptr);
}

const S_SHADER_PARAMETER_TABLE* CRippleFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 3, kRippleDecls);
}

void CRippleFeature::SetTexture(s32 code, void* view, void* texture) {
    Accepts(code, {133}, &m_texture, view, texture);
}

void CRippleFeature::SetTextureArea(f32 sizeX, f32 sizeZ, f32 originX, f32 originZ) {
    m_area[0] = sizeX;
    m_area[1] = sizeZ;
    m_area[2] = originX;
    m_area[3] = originZ;
}

void CRippleFeature::SetTessellation(const f32 tessellation[4]) {
    std::copy(tessellation, tessellation + 4, m_tessellation);
}

void CRippleFeature::UpdateConstants(CShader* shader) {
    if (m_texture.record != nullptr && shader->m_device != nullptr) {
        const s32 slot = SamplerSlotOfKind(shader, 133);
        if (slot < s32(kShaderSamplerSlots))
            CmdSetTextureAndSampler(shader->m_device, E_STAGE_DOMAIN, u32(slot), m_texture.record);
    }
    CShaderParameterBlock* block = shader->m_mainParameters;
    if (block == nullptr)
        return;
    const s32 first = s32(m_table.firstIndex);
    if (m_area[0] > 0 && m_area[1] > 0) {
        const f32 size[4] = {1 / m_area[0], 1 / m_area[1], m_area[2] / m_area[0], m_area[3] / m_area[1]};
        block->SetVector4(first, size);
    }
    const f32 t2 = m_tessellation[2];
    block->SetVector3(first + 1, m_tessellation[0], t2 >= 1 ? FLT_MAX : 1 / (1 - t2), m_tessellation[3]);
    block->SetVector2(first + 2, m_tessellation[1], 1 / m_tessellation[1]);
}

void RegisterRippleFeature() {
    static CWaterFeatureDesc<CRippleFeature> descriptor("Ripple", 3);
}

// ---- Ocean waves ----

COceanWaveFeature::COceanWaveFeature() {
    g_waveAlive = true;
}

COceanWaveFeature::~COceanWaveFeature() {
    for (S_WATER_TEXTURE_SLOT& slot : m_textures)
        slot.Set(nullptr, nullptr);
    g_waveAlive = false;
}

bool IsOceanWaveFeatureAlive() {
    return g_waveAlive;
}

const S_SHADER_PARAMETER_TABLE* COceanWaveFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 21, kWaveDecls);
}

bool COceanWaveFeature::SetDefaults(CShader* shader) {
    CShaderParameterBlock* block = shader->m_mainParameters;
    if (block == nullptr)
        return true;
    const s32 first = s32(m_table.firstIndex);
    block->BindExternalArray(first + 20, m_spawnPoints, sizeof(m_spawnPoints));
    block->BindExternalArray(first + 6, m_surfaceColours, sizeof(m_surfaceColours));
    block->BindExternalArray(first + 8, m_innerColours, sizeof(m_innerColours));
    block->BindExternalArray(first + 10, m_shoreColours, sizeof(m_shoreColours));
    block->BindExternalArray(first + 19, m_heightTexture, sizeof(m_heightTexture));
    return true;
}

void COceanWaveFeature::SetTexture(s32 code, void* view, void* texture) {
    Accepts(code, {48, 133, 2, 134}, m_textures, view, texture);
}

void COceanWaveFeature::WriteNeutral(CShader* shader) {
    CShaderParameterBlock* block = shader->m_mainParameters;
    const s32 first = s32(m_table.firstIndex);
    const f32 zero[4] = {0, 0, 0, 0};
    block->SetVector4(first + 2, zero);
    const f32 neutral[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}};
    WriteArray(block, first + 6, m_surfaceColours, neutral, 3);
    WriteArray(block, first + 8, m_innerColours, neutral, 3);
    WriteArray(block, first + 10, m_shoreColours, neutral, 3);
    block->SetFloat(first + 13, 1);
    const f32 shoaling[4] = {1, 0, 0, 0};
    block->SetVector4(first + 12, shoaling);
    block->SetVector4(first + 14, zero);
}

void COceanWaveFeature::WriteAll(CShader* shader) {
    CShaderParameterBlock* block = shader->m_mainParameters;
    const S_OCEAN_WAVE_STATE& o = *m_ocean;
    const s32 first = s32(m_table.firstIndex);
    ScaleRow(block, first + 0, o.surfaceBubbleSize, o.origin);
    block->SetVector2(first + 1, o.waveBubbleOffset[0], o.waveBubbleOffset[1]);
    block->SetVector4(first + 2, o.waveBubbleColourScale);
    if (o.reflectanceSize[0] > 0 && o.reflectanceSize[1] > 0) {
        ScaleRow(block, first + 3, o.reflectanceSize, o.origin);
        block->SetVector2(first + 4, o.reflectanceOffset[0], o.reflectanceOffset[1]);
        block->SetVector4(first + 5, o.reflectanceColourScale);
    }
    const f32 surface[3][4] = {
        {o.surfaceColourA[0], o.surfaceColourA[1], o.surfaceColourA[2], o.surfaceColourA[3]},
        {o.surfaceColourB[0], o.surfaceColourB[1], o.surfaceColourB[2], o.surfaceColourB[3]},
        {o.surfaceValues[0], o.surfaceValues[1], o.surfaceValues[2],
         WaterBubbleBlend(o.bubbleMode, o.time, o.surfacePeriod)}};
    WriteArray(block, first + 6, m_surfaceColours, surface, 3);
    const f32 surfaceParam[4] = {o.surfaceParam[0],
                                 std::min(o.surfaceParam[1], o.surfaceParam[0] + kMaxPhaseSpread),
                                 o.surfaceParam[2], o.surfaceParam[3]};
    block->SetVector4(first + 7, surfaceParam);
    const f32 inner[3][4] = {{o.innerColourA[0], o.innerColourA[1], o.innerColourA[2], o.innerColourA[3]},
                             {o.innerColourB[0], o.innerColourB[1], o.innerColourB[2], o.innerColourB[3]},
                             {o.innerValues[0], o.innerValues[1], o.innerValues[2],
                              WaterBubbleBlend(o.bubbleMode, o.time, o.innerPeriod)}};
    WriteArray(block, first + 8, m_innerColours, inner, 3);
    const f32 innerParam[4] = {o.innerParam[0], std::min(o.innerParam[1], o.innerParam[0] + kMaxPhaseSpread),
                               o.innerParam[2], o.innerParam[3]};
    block->SetVector4(first + 9, innerParam);
    const f32 shore[3][4] = {{o.shoreColourA[0], o.shoreColourA[1], o.shoreColourA[2], o.shoreColourA[3]},
                             {o.shoreColourB[0], o.shoreColourB[1], o.shoreColourB[2], o.shoreColourB[3]},
                             {o.shoreValues[0], o.shoreValues[1], 0, 0}};
    WriteArray(block, first + 10, m_shoreColours, shore, 3);
    block->SetVector4(first + 11, o.shoreParam);
    const f32 shoaling[4] = {o.shoalingAdjust[0] - 1, o.shoalingAdjust[1], o.shoalingAdjust[2],
                             o.shoalingAdjust[3]};
    block->SetVector4(first + 12, shoaling);
    block->SetFloat(first + 13, o.shoalingScale - 1);
    const f32 depth[4] = {o.bubbleDepth, o.surfaceValues[0], o.innerValues[0], o.shoreValues[0]};
    block->SetVector4(first + 14, depth);
    block->SetVector4(first + 15, o.scattering);
    f32 phase = 0;
    if (GeneratorIsOne(shader))
        phase = o.bubbleMode == 0 || o.bubbleMode == 1 ? f32(o.bubbleMode)
                                                       : WaterMirroredPhase(o.time, o.spawnPeriod);
    const f32 arrays[4] = {WaterTextureArrayNumber(o.time, o.arrayRate[0], o.arrayCount[0], o.arrayFirst[0]),
                           WaterTextureArrayNumber(o.time, o.arrayRate[1], o.arrayCount[1], o.arrayFirst[1]),
                           WaterTextureArrayNumber(o.time, o.arrayRate[2], o.arrayCount[2], o.arrayFirst[2]),
                           phase};
    block->SetVector4(first + 16, arrays);
    ScaleRow(block, first + 17, o.innerBubbleSize, o.origin);
    ScaleRow(block, first + 18, o.shoreBubbleSize, o.origin);
    f32 height[2][4] = {{1 / o.waveHeightTextureSize[0], 1 / o.waveHeightTextureSize[1], 0, 0}, {0, 0, 0, 0}};
    std::memcpy(&height[0][2], &o.waveTextureValues[0], 8);
    std::memcpy(&height[1][0], &o.waveTextureValues[2], 4);
    WriteArray(block, first + 19, m_heightTexture, height, 2);
    WriteArray(block, first + 20, m_spawnPoints, o.spawnPoints, 16);
}

void COceanWaveFeature::UpdateConstants(CShader* shader) {
    if (m_ocean == nullptr || shader->m_mainParameters == nullptr)
        return;
    if (m_ocean->bubblesOff) {
        WriteNeutral(shader);
        return;
    }
    bool written = false;
    if (const S_WATER_TEXTURE_LIST* list = m_ocean->bubbleTextures) {
        WriteAll(shader);
        written = true;
        shader->SetTexture(133, const_cast<S_TEXTURE*>(list->Current()), list->owner);
    }
    PutAtHostSlot(shader, 133, m_textures[1].record);
    if (const S_WATER_TEXTURE_LIST* list = m_ocean->normalTextures) {
        if (!written)
            WriteAll(shader);
        written = true;
        shader->SetTexture(2, const_cast<S_TEXTURE*>(list->Current()), list->owner);
    }
    PutAtHostSlot(shader, 2, m_textures[2].record);
    if (const S_WATER_TEXTURE_LIST* list = m_ocean->spawnTextures) {
        if (!written)
            WriteAll(shader);
        PutAtHostSlot(shader, 134, list->Current());
    }
}

void RegisterOceanWaveFeature() {
    static CWaterFeatureDesc<COceanWaveFeature> descriptor("OcWave", 21);
}

// ---- River bubbles ----

CRiverBubbleFeature::CRiverBubbleFeature() {
    g_bubbleAlive = true;
}

CRiverBubbleFeature::~CRiverBubbleFeature() {
    m_texture.Set(nullptr, nullptr);
    g_bubbleAlive = false;
}

bool IsRiverBubbleFeatureAlive() {
    return g_bubbleAlive;
}

const S_SHADER_PARAMETER_TABLE*
CRiverBubbleFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 9, kBubbleDecls);
}

bool CRiverBubbleFeature::SetDefaults(CShader* shader) {
    if (shader->m_mainParameters != nullptr)
        shader->m_mainParameters->BindExternalArray(s32(m_table.firstIndex) + 1, m_shoreColours,
                                                    sizeof(m_shoreColours));
    return true;
}

void CRiverBubbleFeature::SetTexture(s32 code, void* view, void* texture) {
    Accepts(code, {133}, &m_texture, view, texture);
}

void CRiverBubbleFeature::UpdateConstants(CShader* shader) {
    if (m_river == nullptr)
        return;
    const S_RIVER_BUBBLE_STATE& r = *m_river;
    CShaderParameterBlock* block = shader->m_mainParameters;
    const S_TEXTURE* element = nullptr;
    const S_WATER_TEXTURE_LIST* list = r.bubbleTextures;
    if (list != nullptr && block != nullptr) {
        const s32 first = s32(m_table.firstIndex);
        block->SetVector2(first + 0, r.bubbleOffset[0], r.bubbleOffset[1]);
        f32 companion[4] = {r.depthCompanion, 0, 0, 0};
        std::memcpy(&companion[1], &r.shoreValue, 4);
        const f32 colours[3][4] = {
            {r.shoreColourA[0], r.shoreColourA[1], r.shoreColourA[2], r.shoreColourA[3]},
            {r.shoreColourB[0], r.shoreColourB[1], r.shoreColourB[2], r.shoreColourB[3]},
            {companion[0], companion[1], 0, 0}};
        WriteArray(block, first + 1, m_shoreColours, colours, 3);
        block->SetVector4(first + 2, r.shoreParam);
        const f32 shoaling[4] = {r.shoalingAdjust[0] - 1, 0, 0, r.shoalingAdjust[3]};
        block->SetVector4(first + 3, shoaling);
        block->SetFloat(first + 4, r.shoalingScale - 1);
        const f32 depth[4] = {r.bubbleDepth, 0, 0, r.depthCompanion};
        block->SetVector4(first + 5, depth);
        block->SetVector4(first + 6, r.scattering);
        const f32 arrays[4] = {0, 0, WaterTextureArrayNumber(r.time, r.arrayRate, r.arrayCount, r.arrayFirst),
                               0};
        block->SetVector4(first + 7, arrays);
        ScaleRow(block, first + 8, r.shoreBubbleSize, r.origin);
        element = list->Current();
    }
    shader->SetTexture(133, const_cast<S_TEXTURE*>(element), list != nullptr ? list->owner : nullptr);
    PutAtHostSlot(shader, 133, m_texture.record);
}

void RegisterRiverBubbleFeature() {
    static CWaterFeatureDesc<CRiverBubbleFeature> descriptor("OcBubble", 9);
}

// ---- Caustics ----

COceanCausticsFeature::COceanCausticsFeature() {
    g_oceanCausticsAlive = true;
}

COceanCausticsFeature::~COceanCausticsFeature() {
    m_texture.Set(nullptr, nullptr);
    g_oceanCausticsAlive = false;
}

bool IsOceanCausticsFeatureAlive() {
    return g_oceanCausticsAlive;
}

const S_SHADER_PARAMETER_TABLE*
COceanCausticsFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 3, kCausticsDecls);
}

bool COceanCausticsFeature::SetDefaults(CShader* shader) {
    if (CShaderParameterBlock* block = shader->m_mainParameters)
        block->BindExternalData(s32(m_table.firstIndex), &m_camera.ViewProjectionMatrix, sizeof(S_MATRIX));
    return true;
}

void COceanCausticsFeature::SetTexture(s32 code, void* view, void* texture) {
    Accepts(code, {21}, &m_texture, view, texture);
}

void COceanCausticsFeature::SetRenderParameters(CShader* shader, const S_OCEAN_CAUSTICS_STATE& ocean) {
    CShaderParameterBlock* block = shader != nullptr ? shader->m_mainParameters : nullptr;
    if (block == nullptr)
        return;
    const s32 first = s32(m_table.firstIndex);
    const f32 render[4] = {f32(ocean.render0), ocean.render[2], ocean.render[1], ocean.render[0]};
    const f32 filter[4] = {ocean.filter[0], 0.0f, ocean.filter[2], ocean.filter[3]};
    block->SetVector4(first + 1, render);
    block->SetVector4(first + 2, filter);
}

void COceanCausticsFeature::SetCamera(const S_CAMERA& camera) {
    m_camera = camera;
}

void COceanCausticsFeature::UpdateConstants(CShader* shader) {
    // "vOrthoCamera" is bound to the camera's matrix; only the texture goes to the host.
    PutAtHostSlot(shader, 21, m_texture.record);
}

void RegisterOceanCausticsFeature() {
    static CWaterFeatureDesc<COceanCausticsFeature> descriptor("OcCaustics", 3);
}

CRiverCausticsFeature::CRiverCausticsFeature() {
    g_riverCausticsAlive = true;
}

CRiverCausticsFeature::~CRiverCausticsFeature() {
    m_texture.Set(nullptr, nullptr);
    g_riverCausticsAlive = false;
}

bool IsRiverCausticsFeatureAlive() {
    return g_riverCausticsAlive;
}

const S_SHADER_PARAMETER_TABLE*
CRiverCausticsFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 0, nullptr);
}

void CRiverCausticsFeature::SetTexture(s32 code, void* view, void* texture) {
    Accepts(code, {21}, &m_texture, view, texture);
}

void CRiverCausticsFeature::UpdateConstants(CShader* shader) {
    PutAtHostSlot(shader, 21, m_texture.record);
}

void RegisterRiverCausticsFeature() {
    static CWaterFeatureDesc<CRiverCausticsFeature> descriptor("OcCaustics", 0);
}

} // namespace qhgl
