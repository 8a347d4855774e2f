// Animated water shaders: scroll phases and flipbook frames from the shader context's frame time.
#include "engine/gfx/shaders/animated_water_shaders.h"

#include <cmath>
#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;
constexpr u8 kF2 = E_SHADER_PARAMETER_FLOAT2, kF4 = E_SHADER_PARAMETER_FLOAT4;
constexpr f32 kTolerance = 1.1920929e-5f;

const S_SHADER_PARAMETER_DECL kScrollDecls[] = {{"cwTrs", VP, kF4, 0}, {"cwCyc", 0, kF2, 0}};
const S_SHADER_PARAMETER_DECL kDualDecls[] = {{"swTrs", VP, kF4, 0}, {"swSpd", 0, kF4, 0}};
const S_SHADER_PARAMETER_DECL kFlipbookDecls[] = {{"cwScl", VP, kF4, 0}};

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v{};
    std::memcpy(&v, block->Record(n).value, 16);
    return v;
}

void TimeTriple(const CShader* shader, f32 out[3]) {
    f32 row[4];
    ReadShaderTimeRow(shader, row);
    out[0] = row[0];
    out[1] = row[1];
    out[2] = row[2];
}

} // namespace

f32 WaterFraction(f32 v) {
    f32 whole;
    return std::modf(v, &whole);
}

S_VECTOR4 ScrollingWaterTransform(const f32 cycle[2], const f32 time[3]) {
    const f32 k = std::fabs(cycle[1]) > kTolerance ? 1.0f / cycle[1] : 0.0f;
    const f32 s = std::fabs(cycle[0]) > kTolerance ? 1.0f / cycle[0] : 0.001f;
    const f32 d = WaterFraction(k * time[2]) * time[1];
    const f32 phase = WaterFraction(k * time[0] + d);
    return {s, phase, -phase, 0.0f};
}

S_VECTOR4 DualScrollWaterTransform(const S_VECTOR4& speed, const f32 time[3]) {
    const f32 p1 = WaterFraction(time[0] * speed.z + WaterFraction(time[2] * speed.z) * time[1]);
    const f32 p2 = WaterFraction(speed.w * time[0] + WaterFraction(speed.w * time[2]) * time[1]);
    return {speed.x, speed.y, p1, p2};
}

s32 FlipbookWaterFrame(s32 count, f32 rate, const f32 time[3]) {
    if (count <= 0)
        return -1;
    const f32 a = WaterFraction(time[2] * rate);
    const f32 b = WaterFraction(rate * time[0] + a * time[1]);
    const s32 i = s32(f32(count) * b);
    return i >= 0 && i < count && !(b < 0.0f) ? i : -1;
}

// ---------------------------------------------------------------- two textures

CTwoTextureWaterShader::~CTwoTextureWaterShader() {
    SetWaterTextures(nullptr, nullptr);
}

void CTwoTextureWaterShader::SetWaterTextures(CTexture* first, CTexture* second) {
    CTexture* owners[2] = {first, second};
    for (u32 i = 0; i < 2; ++i) {
        const S_TEXTURE* view = owners[i] != nullptr ? &owners[i]->m_record : nullptr;
        for (const S_TEXTURE*& slot : m_samplerTextures)
            if (slot != nullptr && slot == m_views[i])
                slot = view;
        SwapCounted(&m_owners[i], owners[i]);
        m_views[i] = view;
    }
}

void CTwoTextureWaterShader::PlaceTextures() {
    if ((m_flags & 0x140) != 0) {
        m_samplerTextures[GetBaseTextureSlotCount()] = m_views[0];
        m_samplerTextures[GetBaseTextureSlotCount() + 1] = m_views[1];
    }
}

// ---------------------------------------------------------------- scrolling

const S_SHADER_PARAMETER_TABLE* CCalmWater2Shader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CWaterShaderBase::ParameterList(), kParameterCount, 2,
                                                kScrollDecls};
    return &table;
}

bool CCalmWater2Shader::InitializeParameters() {
    if (!CWaterShaderBase::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        const f32 trs[4] = {0.01f, 0, 0, 0};
        block->SetVector4(kTrs, trs);
        const S_VECTOR4 cycle = Read(block, kCyc);
        block->SetVector2(kCyc, 100.0f, cycle.y);
    }
    return true;
}

s32 CCalmWater2Shader::CommitParameters() {
    CShaderParameterBlock* block = m_mainParameters;
    if (block != nullptr && (block->m_dirtyMask & CShaderParameterBlock::Bit(kCyc)) != 0) {
        const S_VECTOR4 c = Read(block, kCyc);
        const f32 cycle[2] = {c.x, c.y};
        f32 time[3];
        TimeTriple(this, time);
        const S_VECTOR4 trs = ScrollingWaterTransform(cycle, time);
        block->SetVector4(kTrs, &trs.x);
        PlaceTextures();
    }
    return CWaterShaderBase::CommitParameters();
}

// ---------------------------------------------------------------- dual scroll

const S_SHADER_PARAMETER_TABLE* CStreamWaterShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CWaterShaderBase::ParameterList(), kParameterCount, 2,
                                                kDualDecls};
    return &table;
}

bool CStreamWaterShader::InitializeParameters() {
    if (!CWaterShaderBase::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        const f32 zero[4] = {};
        block->SetVector4(kTrs, zero);
        block->SetVector4(kSpd, zero);
    }
    return true;
}

s32 CStreamWaterShader::CommitParameters() {
    CShaderParameterBlock* block = m_mainParameters;
    if (block != nullptr && (block->m_dirtyMask & CShaderParameterBlock::Bit(kSpd)) != 0) {
        f32 time[3];
        TimeTriple(this, time);
        const S_VECTOR4 trs = DualScrollWaterTransform(Read(block, kSpd), time);
        block->SetVector4(kTrs, &trs.x);
        PlaceTextures();
    }
    return CWaterShaderBase::CommitParameters();
}

// ---------------------------------------------------------------- flipbook

CCalmWaterShader::~CCalmWaterShader() {
    SwapCounted(&m_frames, nullptr);
}

const S_SHADER_PARAMETER_TABLE* CCalmWaterShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CWaterShaderBase::ParameterList(), kParameterCount, 1,
                                                kFlipbookDecls};
    return &table;
}

bool CCalmWaterShader::InitializeParameters() {
    if (!CWaterShaderBase::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        const f32 zero[4] = {};
        block->SetVector4(kScl, zero);
    }
    return true;
}

void CCalmWaterShader::SetFrames(CTextureSet* frames, f32 rate) {
    SwapCounted(&m_frames, frames);
    m_frameRate = rate;
}

s32 CCalmWaterShader::CommitParameters() {
    const S_TEXTURE* frame = nullptr;
    if (m_frames != nullptr) {
        f32 time[3];
        TimeTriple(this, time);
        frame = m_frames->Entry(FlipbookWaterFrame(m_frames->m_count, m_frameRate, time));
    }
    m_samplerTextures[GetBaseTextureSlotCount()] = frame;
    return CWaterShaderBase::CommitParameters();
}

} // namespace qhgl
