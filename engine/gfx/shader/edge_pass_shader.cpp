// Edge pass shaders: the screen-space edge pass and the jump-flooding compute pass with its resolve.
#include "engine/gfx/shader/edge_pass_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"

namespace wexo::impl_qhgl {

using namespace qhgl;

namespace {

constexpr s32 kInputCode = 128;
constexpr s32 kSecondInputCode = 129;
constexpr s32 kResolveInputCode = 65;
constexpr s32 kFloodFormat = 106; // a 16-bit float format
constexpr u8 P = kParameterStagePixel, C = kParameterStageCompute;

const S_SHADER_PARAMETER_DECL kEdgeDecls[] = {{"fEdgeThickness", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                              {"fTexelSize", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                              {"fEdgeStrength_forNormalDiff", P, E_SHADER_PARAMETER_FLOAT, 0},
                                              {"fEdgeStrength_forDepthDiff", P, E_SHADER_PARAMETER_FLOAT, 0},
                                              {"fEdgeFadeDistance", P, E_SHADER_PARAMETER_FLOAT, 0}};
const S_SHADER_PARAMETER_TABLE kEdgeTable{nullptr, 0, 5, kEdgeDecls};

const S_SHADER_PARAMETER_DECL kFloodDecls[] = {{"nResX", C, E_SHADER_PARAMETER_INT, 0},
                                               {"nResY", C, E_SHADER_PARAMETER_INT, 0},
                                               {"nJumpOffset", C, E_SHADER_PARAMETER_INT, 0},
                                               {"fThick", C, E_SHADER_PARAMETER_FLOAT, 0},
                                               {"clEdge", C, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kFloodTable{nullptr, 0, 5, kFloodDecls};

// The activation rule of the pass shaders: only the slots a pass writes are sent afterwards.
bool ActivatePassShader(CShader* shader, bool baseResult) {
    if (!baseResult)
        return false;
    std::fill(std::begin(shader->m_samplerTextures), std::end(shader->m_samplerTextures),
              kSamplerSlotUnchanged);
    return true;
}

const S_TEXTURE* RecordOf(const CTexture* texture) {
    return texture ? &texture->m_record : nullptr;
}

} // namespace

// ---- Screen-space edge pass ----

const S_SHADER_PARAMETER_TABLE* CEdgePassShader::ParameterList() {
    return &kEdgeTable;
}

bool CEdgePassShader::Activate() {
    return ActivatePassShader(this, CShader::Activate());
}

void CEdgePassShader::SetTexture(s32 code, void* view, void* /*texture*/) {
    if (code == kInputCode || code == kSecondInputCode)
        BindTextureAtCode(code, static_cast<const S_TEXTURE*>(view));
}

bool CEdgePassShader::InitializeParameters() {
    if (m_mainParameters == nullptr)
        return true;
    m_mainParameters->SetVector2(0, 2.0f, 2.0f);
    m_mainParameters->SetFloat(2, 4.0f);
    m_mainParameters->SetFloat(3, 100.0f);
    m_mainParameters->SetFloat(4, 0.998f);
    return true;
}

void CEdgePassShader::SetInputs(CTexture* a, CTexture* b) {
    if (a == nullptr || b == nullptr)
        return;
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector2(1, 0.5f / f32(a->m_record.width), 0.5f / f32(a->m_record.height));
    SetStandardTexture(kInputCode, &a->m_record, a);
    SetStandardTexture(kSecondInputCode, &b->m_record, b);
}

void CEdgePassShader::SetEdgeParameters(f32 thickness, f32 normalStrength, f32 depthStrength,
                                        f32 fadeDistance) {
    if (m_mainParameters == nullptr)
        return;
    m_mainParameters->SetVector2(0, thickness, thickness);
    m_mainParameters->SetFloat(2, normalStrength);
    m_mainParameters->SetFloat(3, depthStrength);
    m_mainParameters->SetFloat(4, fadeDistance);
}

// ---- Jump-flooding edge pass ----

const S_SHADER_PARAMETER_TABLE* CEdgePass2Shader::ParameterList() {
    return &kFloodTable;
}

bool CEdgePass2Shader::Activate() {
    return ActivatePassShader(this, CShader::Activate());
}

s32 CEdgePass2Shader::ReadInt(s32 n) const {
    s32 v = 0;
    if (m_mainParameters != nullptr)
        std::memcpy(&v, m_mainParameters->Record(n).value, 4);
    return v;
}

s32 CEdgePass2Shader::PassCountForDistance(f32 distance) {
    s32 steps = 0;
    if (distance > 1.0f) {
        const u32 a = u32(std::ceil(distance)) - 1;
        for (u32 bits = a; bits != 0; bits >>= 1)
            ++steps;
    }
    return steps + 2;
}

u32 CEdgePass2Shader::GetPassCount() {
    CShader::GetPassCount();
    f32 distance = 0;
    if (m_mainParameters != nullptr)
        std::memcpy(&distance, m_mainParameters->Record(3).value, 4);
    m_passCount = PassCountForDistance(distance);
    return u32(m_passCount);
}

void CEdgePass2Shader::EndComputeSection() {
    m_passCount = 0;
    CShader::EndComputeSection();
}

void CEdgePass2Shader::SelectProgram(s32 index) {
    if ((m_flags & kShaderFlagCreatePrograms) && !CreatePassPrograms())
        return;
    if (m_context == nullptr)
        return;
    S_SHADER_STAGE_PROGRAM* program = nullptr;
    if (m_programs[E_SHADER_BINARY_STAGE_COMPUTE] != nullptr &&
        u32(index) < m_shaderBinary->GetProgramCount(E_SHADER_BINARY_STAGE_COMPUTE)) {
        S_SHADER_STAGE_PROGRAM*& slot = m_programs[E_SHADER_BINARY_STAGE_COMPUTE][index];
        if (slot == nullptr)
            CreatePrograms(false);
        program = slot;
    }
    m_context->SetStageProgram(E_PARAMETER_STAGE_COMPUTE, program);
    m_context->SetComputeSection(true);
    m_program = index;
}

void CEdgePass2Shader::RecordComputeTarget(CTexture* target) {
    u32 words[2];
    WritePointer(words, target ? target->m_record.unorderedView : nullptr);
    m_device->WriteCommand(dl::SetComputeUAV, 0, words, 2);
}

void CEdgePass2Shader::BindComputeInput(CTexture* input) {
    const s32 samplerRegister = m_shaderBinary->FindComputeSamplerRegister(kInputCode);
    if (samplerRegister >= 0 && samplerRegister < 16)
        CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(samplerRegister), RecordOf(input));
}

bool CEdgePass2Shader::SetPass(s32 n) {
    const s32 passes = m_passCount;
    if (n < 0 || n >= passes || m_device == nullptr || m_shaderBinary == nullptr)
        return false;
    if (n == 0) {
        BindComputeInput(m_seed);
        RecordComputeTarget(m_targetA);
        SelectProgram(0);
    } else if (n == passes - 1) {
        SelectProgram(2);
    } else {
        const s32 step = n == 1 ? 1 << (passes - 3) : ReadInt(2) / 2;
        m_mainParameters->SetInt(2, step);
        const bool odd = (n & 1) != 0;
        BindComputeInput(odd ? m_targetA : m_targetB);
        RecordComputeTarget(odd ? m_targetB : m_targetA);
        SelectProgram(1);
    }
    m_currentPass = n;
    return true;
}

void CEdgePass2Shader::InvalidatePass() {
    if (m_device != nullptr && (m_program == 0 || m_program == 1)) {
        RecordComputeTarget(nullptr);
        BindComputeInput(nullptr);
    } else if (m_program == 2) {
        BindTextureAtCode(kInputCode, nullptr);
        BindTextureAtCode(kResolveInputCode, nullptr);
    }
    m_program = -1;
    CShader::InvalidatePass();
}

s32 CEdgePass2Shader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    if (m_program == 2) {
        RefreshShaderVariationIfDirty();
        // The last step wrote A after an even pass count, B after an odd one.
        BindTextureAtCode(kInputCode, RecordOf(m_passCount % 2 == 0 ? m_targetA : m_targetB));
        BindTextureAtCode(kResolveInputCode, RecordOf(m_resolveInput));
    }
    return CShader::CommitParameters();
}

bool CEdgePass2Shader::GetDispatchSize(u32* x, u32* y, u32* z) {
    *x = u32(ReadInt(0) + 15) / 16;
    *y = u32(ReadInt(1) + 15) / 16;
    *z = 1;
    return true;
}

bool CEdgePass2Shader::InitializeParameters() {
    m_targetA = m_targetB = m_seed = m_resolveInput = nullptr;
    if (m_mainParameters == nullptr)
        return true;
    m_mainParameters->SetInt(0, 0);
    m_mainParameters->SetInt(1, 0);
    m_mainParameters->SetInt(2, 1);
    m_mainParameters->SetFloat(3, 0.0f);
    const f32 colour[4] = {0, 0, 0, 1};
    m_mainParameters->SetVector4(4, colour);
    return true;
}

void CEdgePass2Shader::SetSize(s32 width, s32 height) {
    m_mainParameters->SetInt(0, width);
    m_mainParameters->SetInt(1, height);
}

void CEdgePass2Shader::SetDistance(f32 thickness, const f32* colour) {
    m_mainParameters->SetFloat(3, thickness);
    m_mainParameters->SetVector4(4, colour);
}

void CEdgePass2Shader::SetFloodTargets(CTexture* a, CTexture* b) {
    m_targetA = a;
    m_targetB = b;
}

void CEdgePass2Shader::SetSources(CTexture* seed, CTexture* resolveInput) {
    m_seed = seed;
    m_resolveInput = resolveInput;
}

CTexture* CEdgePass2Shader::CreateFloodTarget(u32 width, u32 height) {
    return m_device ? m_device->CreateUnorderedTexture2D(width, height, 1, kFloodFormat, 0) : nullptr;
}

} // namespace wexo::impl_qhgl
