// Ambient map bake shader: camera and make constants, the input textures per kind and the compute pass.
#include "engine/gfx/shaders/ambient_bake_shader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 VP = kParameterStageVertex | kParameterStagePixel, P = kParameterStagePixel,
             VPC = VP | kParameterStageCompute, C = kParameterStageCompute;
const S_SHADER_PARAMETER_DECL kDecls[] = {
    {"g_mC2W", VP, E_SHADER_PARAMETER_MATRIX, 0},       {"g_vMakeInfo", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"g_vScreenInfo", P, E_SHADER_PARAMETER_FLOAT4, 0}, {"g_vMipInfo", VPC, E_SHADER_PARAMETER_FLOAT4, 0},
    {"g_mCamProj", VP, E_SHADER_PARAMETER_MATRIX, 0},   {"g_vIntInfo", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"g_vPixelSize", C, E_SHADER_PARAMETER_FLOAT2, 0},  {"g_clAlbedo", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"g_clRefRough", P, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 9, kDecls};

constexpr s32 kKinds[6] = {80, 81, 82, 83, 84, 54};

} // namespace

using Shader = CMakeAmbientSpecDiffShader;

const S_SHADER_PARAMETER_TABLE* Shader::ParameterList() {
    return &kTable;
}

Shader::~CMakeAmbientSpecDiffShader() {
    SetHeldReferences(nullptr, nullptr);
}

void Shader::DeleteThis() {
    SetHeldReferences(nullptr, nullptr);
    CShader::DeleteThis();
}

void Shader::SetHeldReferences(CResource* first, CResource* second) {
    SwapCounted(&m_held[0], first);
    SwapCounted(&m_held[1], second);
}

bool Shader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_clipToWorld = m_projection = MatrixIdentity();
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalArray(kRowClipToWorld, &m_clipToWorld, sizeof(S_MATRIX));
        m_mainParameters->BindExternalArray(kRowCameraProjection, &m_projection, sizeof(S_MATRIX));
    }
    std::fill(std::begin(m_descriptors), std::end(m_descriptors), nullptr);
    m_negativeScale = false;
    return true;
}

bool Shader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 4u)) == 0;
}

void Shader::SetVariationKeyValue(s32 value) {
    RequestSwitchWord(this, 0, value);
}

s32 Shader::GetVariationKeyValue() const {
    return RequestedSwitchWord(this, 0);
}

bool Shader::ComputeBound() const {
    return m_context != nullptr && m_context->GetStageProgram(E_PARAMETER_STAGE_COMPUTE) != nullptr;
}

void Shader::SetCamera(const S_SHADER_CAMERA& camera) {
    MatrixInverseTo(&m_clipToWorld, &camera.viewProjection);
    m_projection = camera.projection;
}

void Shader::SetMakeInfo(const CTexture* target, const S_SHADER_CAMERA& camera, bool useNegative, f32 scale,
                         s32 code, f32 factor) {
    const f32 x = useNegative ? -1.0f : scale * factor;
    m_negativeScale = x < 0;
    if (m_mainParameters == nullptr)
        return;
    f32 info[4] = {x, 0, 0, 0};
    std::memcpy(&info[1], &code, 4);
    m_mainParameters->SetVector4(kRowMakeInfo, info);
    const f32 w = target != nullptr ? f32(target->m_record.width) : 0.0f;
    const f32 h = target != nullptr ? f32(target->m_record.height) : 0.0f;
    const f32 screen[4] = {w, h, camera.fieldOfView, h != 0 ? w / h : 0.0f};
    m_mainParameters->SetVector4(kRowScreenInfo, screen);
}

void Shader::SetScreenInfo(f32 a, f32 b, f32 c) {
    const f32 v[4] = {a, b, c, a / b};
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kRowScreenInfo, v);
}

void Shader::SetMipInfo(f32 a, f32 b, f32 c, s32 face) {
    const f32 v[4] = {a, b, c, face == 6 ? 0.0f : f32(face)};
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kRowMipInfo, v);
}

void Shader::SetAlbedo(f32 r, f32 g, f32 b) {
    const f32 v[4] = {r, g, b, 1};
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kRowAlbedo, v);
}

void Shader::SetRefRough(f32 r, f32 g, f32 b, f32 roughness) {
    const f32 v[4] = {r, g, b, roughness};
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kRowReflectanceRoughness, v);
}

void Shader::SetIntInfo(const S_TEXTURE* kind82, const S_TEXTURE* kind84, f32 intensity) {
    m_descriptors[2] = kind82;
    m_descriptors[4] = kind84;
    m_intensity = intensity;
}

void Shader::SetStageResources(CGPUBuffer* a, CGPUBuffer* b) {
    if (m_device == nullptr)
        return;
    RecordBufferResource(m_device, kDeviceStagePixel, 17, a);
    RecordBufferResource(m_device, kDeviceStagePixel, 18, b);
    if (ComputeBound()) {
        RecordBufferResource(m_device, kDeviceStageCompute, 17, a);
        RecordBufferResource(m_device, kDeviceStageCompute, 18, b);
    }
}

bool Shader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

void Shader::InvalidatePass() {
    CShader::InvalidatePass();
    if (m_device == nullptr || !ComputeBound())
        return;
    u32 words[2];
    WritePointer(words, nullptr);
    m_device->WriteCommand(dl::SetComputeUAV, 0, words, 2);
    RecordBufferResource(m_device, kDeviceStageCompute, 17, nullptr);
    RecordBufferResource(m_device, kDeviceStageCompute, 18, nullptr);
}

void Shader::BindKind82() {
    const S_TEXTURE* d = m_descriptors[2];
    if (d == nullptr)
        return;
    if (ComputeBound()) {
        const s32 slot = GetComputeSamplerRegister(130);
        CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(slot < 0 ? 16 : slot), d);
    } else {
        const s32 slot = SamplerSlotOfKind(this, 82);
        if (slot < s32(kShaderSamplerSlots))
            m_samplerTextures[slot] = d;
    }
}

void Shader::CommitCompute(void* list) {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    BindKind82();
    CShader::CommitParameters();
    (void)list;
}

s32 Shader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (CShaderParameterBlock* block = m_mainParameters) {
        for (s32 row : {s32(kRowClipToWorld), s32(kRowCameraProjection)})
            if (block->Record(row).source == E_SHADER_PARAMETER_SOURCE_EXTERNAL_ARRAY)
                block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
        const f32 intensity[4] = {m_intensity, 0, 0, 0};
        block->SetVector4(kRowIntensity, intensity);
    }
    const auto bind = [&](u32 i, const S_TEXTURE* d) {
        const s32 slot = SamplerSlotOfKind(this, kKinds[i]);
        if (slot < s32(kShaderSamplerSlots))
            m_samplerTextures[slot] = d;
    };
    if (m_descriptors[0] != nullptr)
        bind(0, m_descriptors[0]);
    // The kind-81 input belongs to the negative-scale bake only.
    bind(1, m_negativeScale ? m_descriptors[1] : nullptr);
    if (m_device != nullptr)
        BindKind82();
    for (u32 i : {3u, 4u, 5u})
        if (m_descriptors[i] != nullptr)
            bind(i, m_descriptors[i]);
    return CShader::CommitParameters();
}

bool Shader::GetDispatchSize(u32* x, u32* y, u32* z) {
    if (ComputeBound() && m_currentPass == kComputePass && m_dispatch != nullptr) {
        *x = m_dispatch->x;
        *y = m_dispatch->y;
        *z = 1;
    }
    return true;
}

} // namespace qhgl
