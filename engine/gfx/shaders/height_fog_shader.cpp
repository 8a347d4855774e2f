// Height fog shader: layer ramps and colours, the fade-in from the fog start, and the camera-derived
// parameters computed at every commit.
#include "engine/gfx/shaders/height_fog_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/projection_convention.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;

const S_SHADER_PARAMETER_DECL kDecls[] = {
    {"hfogStart", P, E_SHADER_PARAMETER_FLOAT, 0},
    {"vP2V", VP, E_SHADER_PARAMETER_FLOAT4, 0},
    {"mV2W", VP, E_SHADER_PARAMETER_MATRIX, 0},
    {"hfogFadeIn", P, E_SHADER_PARAMETER_FLOAT2, 0},
    {"hfogParams", P, E_SHADER_PARAMETER_FLOAT2, CHeightFogShader::kLayerCount},
    {"hfogColors", P, E_SHADER_PARAMETER_FLOAT4, CHeightFogShader::kLayerCount},
    {"uvOffset", P, E_SHADER_PARAMETER_FLOAT2, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 7, kDecls};

// (scale, offset) of the linear ramp that is 0 at `start` and 1 at `end`; neutral when the range is empty.
void Ramp(f32 start, f32 end, f32 out[2]) {
    if (end > start) {
        out[0] = 1.0f / (end - start);
        out[1] = -start / (end - start);
    } else {
        out[0] = 1;
        out[1] = 0;
    }
}

bool InUse(const CShaderParameterBlock* block, s32 n) {
    return block->IsValidIndex(n) && (block->m_boundMask & CShaderParameterBlock::Bit(n)) != 0;
}

// Swaps a counted texture: the new reference first, then the old one goes.
void Swap(CTexture** held, CTexture* texture) {
    if (texture != nullptr)
        texture->AddReference();
    if (*held != nullptr)
        (*held)->Release();
    *held = texture;
}

} // namespace

f32 HeightFogStartDepth(f32 start, f32 nearDistance, f32 farDistance, const S_MATRIX& projection,
                        bool reversedDepth, s32 projectionConvention) {
    const bool flipped = projectionConvention == 4;
    f32 before, beyond;
    if (reversedDepth) {
        before = flipped ? 0.0f : 1.0f;
        beyond = flipped ? -1.0f : 0.0f;
    } else {
        before = flipped ? -1.0f : 0.0f;
        beyond = flipped ? 0.0f : 1.0f;
    }
    if (start < nearDistance)
        return before;
    if (start >= farDistance)
        return beyond;
    const f32 z = projection[3].z - start * projection[2].z;
    const f32 w = projection[3].w - start * projection[2].w;
    return z / w;
}

const S_SHADER_PARAMETER_TABLE* CHeightFogShader::ParameterList() {
    return &kTable;
}

CHeightFogShader::~CHeightFogShader() {
    ReleaseTextures();
}

void CHeightFogShader::ReleaseTextures() {
    Swap(&m_secondTexture, nullptr);
    Swap(&m_firstTexture, nullptr);
    m_secondView = m_firstView = nullptr;
}

void CHeightFogShader::DeleteThis() {
    ReleaseTextures();
    CShader::DeleteThis();
}

bool CHeightFogShader::Activate() {
    if (!CShader::Activate())
        return false;
    // Only the textures set after activation are bound.
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

bool CHeightFogShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    ReleaseTextures();
    m_fogStart = 0;
    m_viewToWorld = MatrixIdentity();
    m_fadeIn[0] = 1;
    m_fadeIn[1] = 0;
    for (u32 i = 0; i < kLayerCount; ++i) {
        m_layerRamps[i][0] = 1;
        m_layerRamps[i][1] = 0;
        std::fill(std::begin(m_layerColours[i]), std::end(m_layerColours[i]), 0.0f);
    }
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalData(kParamViewToWorld, &m_viewToWorld, sizeof(m_viewToWorld));
        m_mainParameters->BindExternalArray(kParamLayerRamps, m_layerRamps, sizeof(m_layerRamps));
        m_mainParameters->BindExternalArray(kParamLayerColours, m_layerColours, sizeof(m_layerColours));
    }
    return true;
}

bool CHeightFogShader::IsSameCreateParameters(const void* a, const void* b) {
    return std::memcmp(a, b, kCreateParameterBytes) == 0;
}

bool CHeightFogShader::AcceptsVariation(const void* candidate, const void* requested) {
    // Rows shorter than the creation record are compared over the row only: never read past it.
    const u32 rowSize = m_shaderBinary != nullptr ? m_shaderBinary->Header().switchRowSize : 0;
    if (rowSize >= kCreateParameterBytes)
        return IsSameCreateParameters(candidate, requested);
    return std::memcmp(candidate, requested, rowSize) == 0;
}

s32 CHeightFogShader::SwitchWord(u32 index) const {
    s32 v = 0;
    if (m_requestedVariation != nullptr && m_shaderBinary != nullptr &&
        4 * index + 4 <= m_shaderBinary->Header().switchRowSize)
        std::memcpy(&v, m_requestedVariation + 4 * index, 4);
    return v;
}

void CHeightFogShader::SetSwitchWord(u32 index, s32 value) {
    // A binary whose rows are shorter than the word has no such switch: nothing to request.
    if (m_requestedVariation == nullptr || m_shaderBinary == nullptr ||
        4 * index + 4 > m_shaderBinary->Header().switchRowSize || SwitchWord(index) == value)
        return;
    std::memcpy(m_requestedVariation + 4 * index, &value, 4);
    m_flags |= kShaderFlagVariationPending;
}

bool CHeightFogShader::SetFogStart(bool enabled, f32 start, f32 end) {
    const bool previous = IsFogStartEnabled();
    if (enabled) {
        m_fogStart = start;
        Ramp(start, end, m_fadeIn);
    } else {
        m_fadeIn[0] = 1;
        m_fadeIn[1] = 0;
        m_fogStart = 0;
    }
    SetSwitchWord(5, enabled ? 1 : 0);
    return previous;
}

void CHeightFogShader::SetFogLayer(u32 layer, s32 enable, f32 start, f32 end, const f32 colour[4]) {
    if (layer >= kLayerCount)
        return;
    if (enable != 0) {
        Ramp(start, end, m_layerRamps[layer]);
        std::copy(colour, colour + 4, m_layerColours[layer]);
    } else {
        std::fill(std::begin(m_layerColours[layer]), std::end(m_layerColours[layer]), 0.0f);
    }
    if (m_mainParameters != nullptr) {
        // The arrays are the parameters' storage: writing them back marks the element dirty.
        const f32 ramp[2] = {m_layerRamps[layer][0], m_layerRamps[layer][1]};
        const f32 rgba[4] = {m_layerColours[layer][0], m_layerColours[layer][1], m_layerColours[layer][2],
                             m_layerColours[layer][3]};
        m_mainParameters->SetFloat2Range(kParamLayerRamps, layer, 1, ramp);
        m_mainParameters->SetFloat4Range(kParamLayerColours, layer, 1, rgba);
    }
    SetSwitchWord(layer, enable);
}

void CHeightFogShader::SetFirstTexture(CTexture* texture) {
    Swap(&m_firstTexture, texture);
    m_firstView = texture != nullptr ? &texture->m_record : nullptr;
}

void CHeightFogShader::SetFirstTextureView(const S_TEXTURE* view, CTexture* texture) {
    m_firstView = view;
    Swap(&m_firstTexture, texture);
}

bool CHeightFogShader::SetTextures(CTexture* second, CTexture* first) {
    Swap(&m_secondTexture, second);
    m_secondView = second != nullptr ? &second->m_record : nullptr;
    SetFirstTexture(first);
    SetSwitchWord(6, second != nullptr ? 1 : 0);
    return second != nullptr;
}

void CHeightFogShader::SetTextureViews(const S_TEXTURE* secondView, CTexture* second,
                                       const S_TEXTURE* firstView, CTexture* first) {
    m_secondView = secondView;
    Swap(&m_secondTexture, second);
    SetFirstTextureView(firstView, first);
}

void CHeightFogShader::CommitCameraParameters() {
    CShaderParameterBlock* block = m_mainParameters;
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (camera != nullptr) {
        u32 cameraFlags = 0;
        std::memcpy(&cameraFlags, &camera->extra[2], 4);
        const bool reversed = (cameraFlags & 2) != 0;
        if (InUse(block, kParamFogStart))
            block->SetFloat(kParamFogStart,
                            HeightFogStartDepth(m_fogStart, camera->nearDistance, camera->farDistance,
                                                camera->projection, reversed, GetProjectionConvention()));
        if (InUse(block, kParamProjectionToView)) {
            const f32 h = std::tan(camera->fieldOfView / 2);
            const f32 a = reversed ? camera->nearDistance : camera->farDistance;
            const f32 b = reversed ? camera->farDistance : camera->nearDistance;
            const f32 value[4] = {a / (b - a), a * b / (a - b), h * camera->aspect, h};
            block->SetVector4(kParamProjectionToView, value);
        }
        if (InUse(block, kParamViewToWorld)) {
            m_viewToWorld = MatrixInverse(camera->view);
            block->m_dirtyMask |= CShaderParameterBlock::Bit(kParamViewToWorld);
        }
    }
    if (InUse(block, kParamFadeIn))
        block->SetVector2(kParamFadeIn, m_fadeIn[0], m_fadeIn[1]);
    // This device layer samples texel centres without an offset, whatever the viewport's size.
    if (InUse(block, kParamUvOffset))
        block->SetVector2(kParamUvOffset, 0.0f, 0.0f);
}

s32 CHeightFogShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    for (const auto& [code, view] :
         {std::pair{kFirstTextureCode, m_firstView}, {kSecondTextureCode, m_secondView}}) {
        const S_SAMPLER_DESCRIPTION* entry = FindSamplerDescription(m_samplerDescriptions.t, code);
        if (entry != nullptr && entry->samplerRegister >= 0 &&
            entry->samplerRegister < s32(kShaderSamplerSlots))
            m_samplerTextures[entry->samplerRegister] = view;
    }
    if (m_mainParameters != nullptr)
        CommitCameraParameters();
    return CShader::CommitParameters();
}

} // namespace qhgl
