// Screen-space fog: the two inputs, the fog switches and layer modes, and the camera rows.
#include "engine/gfx/shaders/screen_space_fog_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;
const S_SHADER_PARAMETER_DECL kDecls[] = {{"uvOffset", VP, E_SHADER_PARAMETER_FLOAT2, 0},
                                          {"vP2V", VP, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"mV2W", kParameterStagePixel, E_SHADER_PARAMETER_MATRIX, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 3, kDecls};

bool Holds(const CShaderParameterBlock* block, s32 row) {
    return block->IsValidIndex(row) && (block->m_boundMask & CShaderParameterBlock::Bit(row)) != 0;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CScreenSpaceFogShader::ParameterList() {
    return &kTable;
}

CScreenSpaceFogShader::~CScreenSpaceFogShader() {
    ReleaseInputs();
}

void CScreenSpaceFogShader::ReleaseInputs() {
    SwapCounted(&m_input1Owner, nullptr);
    SwapCounted(&m_input2Owner, nullptr);
    m_input1 = m_input2 = nullptr;
}

void CScreenSpaceFogShader::DeleteThis() {
    ReleaseInputs();
    CShader::DeleteThis();
}

bool CScreenSpaceFogShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    ReleaseInputs();
    m_viewToWorld = MatrixIdentity();
    if (m_mainParameters != nullptr)
        m_mainParameters->BindExternalData(kRowViewToWorld, &m_viewToWorld, sizeof(S_MATRIX));
    return true;
}

bool CScreenSpaceFogShader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 40u)) == 0;
}

void CScreenSpaceFogShader::SetFogInput1(CTexture* texture) {
    SwapCounted(&m_input1Owner, static_cast<CResource*>(texture));
    m_input1 = texture != nullptr ? &texture->m_record : nullptr;
}
void CScreenSpaceFogShader::SetFogInput1(const S_TEXTURE* record, CResource* owner) {
    m_input1 = record;
    SwapCounted(&m_input1Owner, owner);
}
void CScreenSpaceFogShader::SetFogInput2(CTexture* texture) {
    SwapCounted(&m_input2Owner, static_cast<CResource*>(texture));
    m_input2 = texture != nullptr ? &texture->m_record : nullptr;
}
void CScreenSpaceFogShader::SetFogInput2(const S_TEXTURE* record, CResource* owner) {
    m_input2 = record;
    SwapCounted(&m_input2Owner, owner);
}

void CScreenSpaceFogShader::SetFogSwitch(u32 word, s32 value) {
    if (word <= 2 || (word == 9 && SwitchRowSize(this) >= 40))
        RequestSwitchWord(this, word, s32(s8(value)));
    else if (word == 3 || word == 4 || word == 8)
        RequestSwitchWord(this, word, value);
}

void CScreenSpaceFogShader::SetFogLayerMode(u32 layer, s32 mode) {
    if (layer < 3)
        RequestSwitchWord(this, 5 + layer, mode);
}

bool CScreenSpaceFogShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

s32 CScreenSpaceFogShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    for (const auto& [kind, record] : {std::pair{128, m_input2}, std::pair{129, m_input1}}) {
        const s32 slot = SamplerSlotOfKind(this, kind);
        if (slot < s32(kShaderSamplerSlots))
            m_samplerTextures[slot] = record;
    }
    CShaderParameterBlock* block = m_mainParameters;
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (block != nullptr && camera != nullptr) {
        u32 flags;
        std::memcpy(&flags, &camera->extra[2], 4);
        const bool reversed = (flags & 2) != 0;
        const f32 f = reversed ? camera->nearDistance : camera->farDistance;
        const f32 n = reversed ? camera->farDistance : camera->nearDistance;
        if (Holds(block, kRowProjectionToView)) {
            const f32 t = std::tan(camera->fieldOfView / 2);
            const f32 v[4] = {f / (n - f), f * n / (f - n), t * camera->aspect, t};
            block->SetVector4(kRowProjectionToView, v);
        }
        if (Holds(block, kRowViewToWorld)) {
            S_MATRIX inverse;
            MatrixInverseTo(&inverse, &camera->view);
            if (std::memcmp(&inverse, &m_viewToWorld, sizeof(S_MATRIX)) != 0) {
                m_viewToWorld = inverse;
                block->m_dirtyMask |= CShaderParameterBlock::Bit(kRowViewToWorld);
            }
        }
    }
    // The texel-centre offset is 0 on this device layer, whatever the viewport's size.
    if (block != nullptr && Holds(block, kRowUvOffset))
        block->SetVector2(kRowUvOffset, 0, 0);
    return CShader::CommitParameters();
}

} // namespace qhgl
