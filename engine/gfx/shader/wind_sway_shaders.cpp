// Wind sway shaders: the shared wind block, the wind phase and the eight sway constants derived at every
// commit.
#include "engine/gfx/shader/wind_sway_shaders.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF3 = E_SHADER_PARAMETER_FLOAT3,
             kF4 = E_SHADER_PARAMETER_FLOAT4;

const S_SHADER_PARAMETER_DECL kWindDecls[] = {{"waWind", V, kF4, 0}, {"waPhs", V, kF, 0},
                                              {"animF", V, kF4, 16}, {"osciF", V, kF4, 16},
                                              {"waMask", V, kF4, 4}, {"waCycle", 0, kF, 0}};
const S_SHADER_PARAMETER_TABLE kWindTable{nullptr, 0, kWindParameterCount, kWindDecls};
const S_SHADER_PARAMETER_DECL kSwayDecls[] = {
    {"waTatt", V, kF4, 0}, {"waLatt", V, kF3, 0}, {"waUV", V, kF4, 0},   {"waMrg", V, kF2, 0},
    {"waWNum", V, kF4, 0}, {"waTrnk", 0, kF4, 0}, {"waLeaf", 0, kF3, 0}, {"waTex", 0, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kSwayTable{nullptr, 0, kSwayParameterCount, kSwayDecls};

constexpr u32 kArrayBytes = 256;
constexpr u32 kWindStorageBytes = 2 * kArrayBytes + 16;
alignas(16) const f32 kIdentityMask[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// 100 single-precision epsilons.
bool NonZero(f32 v) {
    return v < -1.1920929e-5f || v > 1.1920929e-5f;
}

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v{};
    std::memcpy(&v, block->Record(n).value, 16);
    return v;
}

f32 Fraction(f32 v) {
    f32 whole;
    return std::modf(v, &whole);
}

// The phase of a period p at the time point T.
f32 Phase(f32 p, const f32* T) {
    if (!NonZero(p))
        return p;
    const f32 k = 1.0f / p;
    return k * T[0] + Fraction(k * T[2]) * T[1];
}

s32 Word(const CShader* shader, const void* row, u32 i) {
    const u32 rowSize = shader->m_shaderBinary ? shader->m_shaderBinary->Header().switchRowSize : 0;
    if (row == nullptr || (i + 1) * 4 > rowSize)
        return 0;
    s32 v;
    std::memcpy(&v, static_cast<const u8*>(row) + 4 * i, 4);
    return v;
}

// The time row of the context's global block (zeros without one).
void ReadTimeRow(const CShader* shader, f32 out[4]) {
    std::memset(out, 0, 16);
    const CShaderParameterBlock* global =
        shader->m_context != nullptr ? shader->m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL) : nullptr;
    if (global == nullptr)
        return;
    const s32 row = global->FindParameter("vTimer");
    if (global->IsValidIndex(row) && global->Record(row).source == E_SHADER_PARAMETER_SOURCE_INLINE)
        std::memcpy(out, global->Record(row).value, 16);
}

// Holds the wind block found among the shader's extra blocks; false when there is none.
bool AdoptWindBlock(CShader* shader, CShaderParameterBlock** held) {
    if (*held != nullptr)
        return true;
    CShaderParameterBlock* found = shader->FindExtraBlockByTable(&kWindTable);
    if (found == nullptr)
        return false;
    found->AddReference();
    *held = found;
    return true;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* GetWindDeclarations() {
    return &kWindTable;
}

const S_SHADER_PARAMETER_TABLE* GetSwayDeclarations() {
    return &kSwayTable;
}

CShaderParameterBlock* CreateWindBlock(IMemoryAllocator* allocator) {
    CShaderParameterBlock* block = CShaderParameterBlock::Create(allocator, &kWindTable, kWindStorageBytes);
    if (block == nullptr)
        return nullptr;
    u8* storage = block->ExtraStorage();
    std::memset(storage, 0, kWindStorageBytes);
    block->BindExternalArray(kWindAnim, storage, kArrayBytes);
    block->BindExternalArray(kWindOscillation, storage + kArrayBytes, kArrayBytes);
    // The mask rows are never written through the block.
    block->BindExternalArray(kWindMask, const_cast<f32*>(kIdentityMask), sizeof kIdentityMask);
    const f32 zero[4] = {};
    block->SetVector4(kWindWind, zero);
    block->SetFloat(kWindPhase, 0.0f);
    block->SetFloat(kWindCycle, 1.0f);
    return block;
}

f32* WindTimePoint(CShaderParameterBlock* wind) {
    return reinterpret_cast<f32*>(wind->ExtraStorage() + 2 * kArrayBytes);
}

void SetSwayDefaults(CShaderParameterBlock* block, s32 base) {
    const f32 zero[4] = {};
    block->SetVector4(base + kSwayTrunk, zero);
    block->SetVector3(base + kSwayLeaf, 0, 0, 0);
    block->SetVector4(base + kSwayTexture, zero);
    block->SetVector2(base + kSwayMerge, 1, 1);
    block->SetVector4(base + kSwayWindNumber, zero);
    const f32 trunk[4] = {1.0f, 0.3f, 0.01f, 1.0f};
    block->SetVector4(base + kSwayTrunkInput, trunk);
    block->SetVector3(base + kSwayLeafInput, 1.0f, 0.3f, 0.01f);
    const f32 texture[4] = {0, 0, 1, 1};
    block->SetVector4(base + kSwayTextureInput, texture);
}

void UpdateWindPhase(CShaderParameterBlock* wind, const f32 time[4]) {
    f32* T = WindTimePoint(wind);
    std::memcpy(T, time, 16);
    const f32 c = Read(wind, kWindCycle).x;
    if (!NonZero(c))
        return;
    const f32 k = 1.0f / c;
    wind->SetFloat(kWindPhase, Fraction(k * T[2]) * T[1] + k * T[0]);
}

void UpdateSwayConstants(CShaderParameterBlock* block, CShaderParameterBlock* wind, s32 base, s32 mode) {
    const u64 mask = block->m_dirtyMask >> u32(base);
    const f32* T = WindTimePoint(wind);
    if (wind->m_dirtyMask &
        (CShaderParameterBlock::Bit(kWindWind) | CShaderParameterBlock::Bit(kWindCycle))) {
        const S_VECTOR4 W = Read(wind, kWindWind);
        const f32 c = Read(wind, kWindCycle).x;
        f32 n[4] = {};
        const f32 s = W.x * W.x + W.y * W.y + W.z * W.z;
        if (NonZero(c) && NonZero(s)) {
            const f32 k = 1.0f / (s * c);
            n[0] = W.x * k;
            n[1] = W.y * k;
            n[2] = W.z * k;
            n[3] = W.w * k;
        }
        block->SetVector4(base + kSwayWindNumber, n);
    }
    if (mode != 0) {
        if (mask & CShaderParameterBlock::Bit(kSwayTextureInput)) {
            const S_VECTOR4 X = Read(block, base + kSwayTextureInput);
            const f32 dx = X.z - X.x, dy = X.w - X.y;
            f32 uv[4] = {X.x, X.y, 0, 0};
            if (NonZero(dx) || NonZero(dy)) {
                const f32 r = 1.0f / std::sqrt(dx * dx + dy * dy);
                uv[2] = dx * r;
                uv[3] = dy * r;
            }
            block->SetVector4(base + kSwayTexture, uv);
        }
        if (mask & CShaderParameterBlock::Bit(kSwayLeafInput)) {
            const S_VECTOR4 L = Read(block, base + kSwayLeafInput);
            block->SetVector3(base + kSwayLeaf, Phase(L.x, T), L.y, L.z * 0.25f);
        }
    }
    if (mode != 1 && (mask & CShaderParameterBlock::Bit(kSwayTrunkInput))) {
        const S_VECTOR4 R = Read(block, base + kSwayTrunkInput);
        f32 trunk[4] = {Phase(R.x, T), R.y, 0.0f, R.w};
        if (NonZero(R.w)) {
            const f32 k = 1.0f / R.w;
            const f32 q = R.z * k * k * 0.5f;
            trunk[2] = q;
            trunk[3] = q * k / 3.0f;
        }
        block->SetVector4(base + kSwayTrunk, trunk);
    }
}

// ---- Colour form ----

CWindSwayShader::~CWindSwayShader() {
    if (m_wind != nullptr)
        m_wind->Release();
}

bool CWindSwayShader::InitializeParameters() {
    if (!CShader::InitializeParameters() || m_mainParameters == nullptr)
        return false;
    SetSwayDefaults(m_mainParameters, 0);
    if (AdoptWindBlock(this, &m_wind))
        return true;
    CShaderParameterBlock* created = CreateWindBlock(m_ownerAllocator);
    if (created == nullptr)
        return false;
    m_wind = created; // the creator's reference is the shader's
    return AddExtraBlock(created);
}

s32 CWindSwayShader::CommitParameters() {
    if (m_wind != nullptr) {
        f32 time[4];
        ReadTimeRow(this, time);
        UpdateWindPhase(m_wind, time);
    }
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    if (m_wind != nullptr && m_mainParameters != nullptr)
        UpdateSwayConstants(m_mainParameters, m_wind, 0, Word(this, m_currentVariation, 0));
    return CShader::CommitParameters();
}

bool CWindSwayShader::AcceptsVariation(const void* candidate, const void* requested) {
    return CShader::AcceptsVariation(candidate, requested) &&
           Word(this, candidate, 0) == Word(this, requested, 0) &&
           (Word(this, candidate, 1) != 0) == (Word(this, requested, 1) != 0);
}

// ---- Shadow-map form ----

CWindSwayShadowShader::~CWindSwayShadowShader() {
    if (m_wind != nullptr)
        m_wind->Release();
}

bool CWindSwayShadowShader::InitializeParameters() {
    if (!CStandardShaderVariant::InitializeParameters() || m_mainParameters == nullptr)
        return false;
    SetSwayDefaults(m_mainParameters, 0);
    return AdoptWindBlock(this, &m_wind);
}

s32 CWindSwayShadowShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    if (m_wind != nullptr && m_mainParameters != nullptr)
        UpdateSwayConstants(m_mainParameters, m_wind, 0, Word(this, m_currentVariation, 0));
    return CShader::CommitParameters();
}

bool CWindSwayShadowShader::AcceptsVariation(const void* candidate, const void* requested) {
    return CStandardShaderVariant::AcceptsVariation(candidate, requested) &&
           Word(this, candidate, 3) == Word(this, requested, 3) &&
           (Word(this, candidate, 4) != 0) == (Word(this, requested, 4) != 0);
}

} // namespace qhgl
