// Light pass and reflection pass shaders: input textures by binding code, camera-derived parameters,
// mode matrices, static switches and reflector records.
#include "engine/gfx/shader/light_pass_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shadow_map.h"

namespace wexo::impl_qhgl {

using namespace qhgl;

namespace {

constexpr s32 kFirstInputCode = 128;
constexpr u8 P = kParameterStagePixel;
constexpr u8 kF1 = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF3 = E_SHADER_PARAMETER_FLOAT3,
             kF4 = E_SHADER_PARAMETER_FLOAT4, kM = E_SHADER_PARAMETER_MATRIX;

const S_SHADER_PARAMETER_DECL kLightDecls[] = {{"mL2V", P, kM, 0},           {"mV2P", P, kM, 0},
                                               {"mV2W", P, kM, 0},           {"uvOffset", P, kF2, 0},
                                               {"vCamRange", P, kF4, 0},     {"vViewAngle", P, kF2, 0},
                                               {"vDiffuseScale", P, kF3, 0}, {"vSpecularScale", P, kF4, 0},
                                               {"fPtn", P, kF1, 0}};
const S_SHADER_PARAMETER_TABLE kLightTable{nullptr, 0, 9, kLightDecls};

const S_SHADER_PARAMETER_DECL kReflectionDecls[] = {
    {"mL2V", P, kM, 0},           {"mV2P", P, kM, 0},
    {"mV2S", P, kM, 0},           {"uvOffset", P, kF2, 0},
    {"vCamRange", P, kF4, 0},     {"vViewAngle", P, kF2, 0},
    {"mV2W", P, kM, 0},           {"wnCtrlParam1", P, kF3, 0},
    {"wnCtrlParam2", P, kF2, 0},  {"vReflectionScale", P, kF3, 0},
    {"vFallOutParam", P, kF2, 0}, {"vW2H", P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kReflectionTable{nullptr, 0, 12, kReflectionDecls};

u32 SwitchValue(const u8* row, u32 rowSize, u32 index) {
    u32 v = 0;
    if (row != nullptr && 4 * index + 4 <= rowSize)
        std::memcpy(&v, row + 4 * index, 4);
    return v;
}

} // namespace

// ---- Shared ----

CScreenPassShaderBase::~CScreenPassShaderBase() {
    for (CResource*& texture : m_textures) {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
}

void CScreenPassShaderBase::DeleteThis() {
    ResetToDefaults();
    CShader::DeleteThis();
}

bool CScreenPassShaderBase::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

void CScreenPassShaderBase::SetTexture(s32 code, void* view, void* texture) {
    if (code < kFirstInputCode || code >= kFirstInputCode + s32(kInputCount))
        return;
    const u32 i = u32(code - kFirstInputCode);
    auto* counted = static_cast<CResource*>(texture);
    if (counted != nullptr)
        counted->AddReference();
    if (m_textures[i] != nullptr)
        m_textures[i]->Release();
    m_textures[i] = counted;
    m_views[i] = static_cast<const S_TEXTURE*>(view);
}

bool CScreenPassShaderBase::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    ResetToDefaults();
    return true;
}

void CScreenPassShaderBase::ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* descriptions) {
    CShader::ApplySamplerBindings(descriptions);
    if (descriptions == nullptr)
        return;
    for (u32 i = 0; i < 8; ++i) {
        const S_SAMPLER_DESCRIPTION* entry =
            FindSamplerDescription(descriptions->t, kFirstInputCode + s32(i));
        m_bindingTable[i] = entry ? entry->samplerRegister : 16;
    }
}

void CScreenPassShaderBase::ResetToDefaults() {
    for (u32 i = 0; i < kInputCount; ++i) {
        if (m_textures[i] != nullptr)
            m_textures[i]->Release();
        m_textures[i] = nullptr;
        m_views[i] = nullptr;
    }
    std::fill(std::begin(m_bindingTable), std::end(m_bindingTable), 0);
    m_primaryValue = 0;
    m_m0 = MatrixIdentity();
    m_m1 = MatrixIdentity();
    if (m_mainParameters != nullptr) {
        for (s32 n = 0; n < 3; ++n) {
            m_buffers[n].header[0] = sizeof(S_MATRIX);
            m_mainParameters->BindBufferedData(n, &m_buffers[n]);
        }
    }
    m_mode = 0;
    SetSwitch(0, 0);
}

void CScreenPassShaderBase::SetSwitch(u32 index, s32 value) {
    if (m_requestedVariation == nullptr || m_shaderBinary == nullptr)
        return;
    const u32 rowSize = m_shaderBinary->Header().switchRowSize;
    if (4 * index + 4 > rowSize || s32(SwitchValue(m_requestedVariation, rowSize, index)) == value)
        return;
    std::memcpy(m_requestedVariation + 4 * index, &value, 4);
    m_flags |= kShaderFlagVariationPending;
}

void CScreenPassShaderBase::SetPrimaryTexture(CResource* texture, const S_TEXTURE* view, s32 value) {
    SetTexture(kFirstInputCode, const_cast<S_TEXTURE*>(view), texture);
    m_primaryValue = value;
}

void CScreenPassShaderBase::SetInputTexture(CResource* texture, const S_TEXTURE* view, u32 i) {
    if (texture != nullptr)
        SetTexture(kFirstInputCode + 1 + s32(i), const_cast<S_TEXTURE*>(view), texture);
}

const S_SHADER_CAMERA* CScreenPassShaderBase::Camera() const {
    return m_context ? m_context->m_camera : nullptr;
}

void CScreenPassShaderBase::SetLightTransform(const S_MATRIX& transform) {
    if (const S_SHADER_CAMERA* camera = Camera())
        m_m0 = MatrixMultiply(transform, &camera->view);
}

void CScreenPassShaderBase::CaptureCameraMatrix() {
    if (const S_SHADER_CAMERA* camera = Camera())
        m_m1 = camera->projection;
}

void CScreenPassShaderBase::CommitInputs() {
    for (u32 i = 0; i < kInputCount; ++i)
        if (m_views[i] != nullptr)
            BindTextureAtCode(kFirstInputCode + s32(i), m_views[i]);
}

void CScreenPassShaderBase::WriteModeMatrices() {
    if (m_mode != 2 || m_mainParameters == nullptr)
        return;
    m_mainParameters->SetMatrix(0, &m_m0[0].x);
    m_mainParameters->SetMatrix(1, &m_m1[0].x);
}

void CScreenPassShaderBase::CameraRange(f32* g, f32* h) const {
    const S_SHADER_CAMERA* camera = Camera();
    f32 n = camera ? camera->nearDistance : 0, f = camera ? camera->farDistance : 0;
    u32 flags = 0;
    if (camera != nullptr)
        std::memcpy(&flags, &camera->extra[2], 4);
    if (flags & 2)
        std::swap(n, f);
    *g = f / (n - f);
    *h = f * n / (f - n);
}

void CScreenPassShaderBase::ViewAngle() {
    if (const S_SHADER_CAMERA* camera = Camera()) {
        const f32 t = std::tan(camera->fieldOfView / 2);
        m_mainParameters->SetVector2(5, t * camera->aspect, t);
    }
}

void CScreenPassShaderBase::UvOffset(u32 width, u32 height) {
    m_mainParameters->SetVector2(3, width ? 0.5f / f32(width) : 0.0f, height ? 0.5f / f32(height) : 0.0f);
}

namespace {
// The current viewport's size on the device, 0 by 0 without a target set.
void ViewportSize(const CGraphicsDevice* device, u32* width, u32* height) {
    *width = *height = 0;
    const S_RENDER_TARGET_SET* set = device ? device->TopRenderTargetSet() : nullptr;
    if (set != nullptr && set->viewportRects != nullptr && set->viewportCount > 0) {
        *width = u32(std::max(set->viewportRects[0][2], 0));
        *height = u32(std::max(set->viewportRects[0][3], 0));
    }
}
S_MATRIX InverseView(const S_SHADER_CAMERA* camera) {
    return camera ? MatrixInverse(camera->view) : MatrixIdentity();
}
} // namespace

// ---- Light pass ----

const S_SHADER_PARAMETER_TABLE* CLightPassShader::ParameterList() {
    return &kLightTable;
}

void CLightPassShader::ResetToDefaults() {
    CScreenPassShaderBase::ResetToDefaults();
    m_switch3 = 0;
    SetSwitch(1, 0);
    SetSwitch(3, 0);
    m_refreshViewAngle = true;
}

void CLightPassShader::SetMode(s32 mode) {
    SetSwitch(0, mode);
    m_mode = mode;
}

void CLightPassShader::SetSwitch3(s32 value) {
    SetSwitch(3, value);
    m_switch3 = value;
}

bool CLightPassShader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = m_shaderBinary ? m_shaderBinary->Header().switchRowSize : 0;
    const auto* c = static_cast<const u8*>(candidate);
    const auto* r = static_cast<const u8*>(requested);
    for (u32 index : {0u, 1u, 3u})
        if (SwitchValue(c, rowSize, index) != SwitchValue(r, rowSize, index))
            return false;
    return true;
}

s32 CLightPassShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    CommitInputs();
    if (m_mainParameters != nullptr) {
        WriteModeMatrices();
        const S_MATRIX inverse = InverseView(Camera());
        m_mainParameters->SetMatrix(2, &inverse[0].x);
        u32 width, height;
        ViewportSize(m_device, &width, &height);
        UvOffset(width, height);
        if (m_refreshViewAngle) {
            ViewAngle();
            m_refreshViewAngle = false;
        }
        f32 g, h;
        CameraRange(&g, &h);
        const f32 range[4] = {g, h, 0, 0};
        m_mainParameters->SetVector4(4, range);
    }
    return CShader::CommitParameters();
}

// ---- Reflection pass ----

const S_SHADER_PARAMETER_TABLE* CReflectionPassShader::ParameterList() {
    return &kReflectionTable;
}

void CReflectionPassShader::ResetToDefaults() {
    CScreenPassShaderBase::ResetToDefaults();
    m_targetWidth = m_targetHeight = 0;
    m_scrollU = m_scrollV = m_scrollStart = 0;
    SetSwitch(1, 0);
    if (m_mainParameters == nullptr)
        return;
    m_buffers[3].header[0] = sizeof(S_MATRIX);
    m_mainParameters->BindBufferedData(6, &m_buffers[3]);
    m_mainParameters->SetVector3(7, 0.01f, 0.0f, 0.5f);
    m_mainParameters->SetVector2(8, 0, 0);
    m_mainParameters->SetVector3(9, 1, 1, 1);
    m_mainParameters->SetVector2(10, 0, 5000);
    const f32 rectangle[4] = {10, 10, 32000, 32000};
    m_mainParameters->SetVector4(11, rectangle);
}

void CReflectionPassShader::SetTexture(s32 code, void* view, void* texture) {
    CScreenPassShaderBase::SetTexture(code, view, texture);
    if (code == 24 || code == 130)
        BindTextureAtCode(code, static_cast<const S_TEXTURE*>(view));
}

bool CReflectionPassShader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = m_shaderBinary ? m_shaderBinary->Header().switchRowSize : 0;
    const auto* c = static_cast<const u8*>(candidate);
    const auto* r = static_cast<const u8*>(requested);
    return SwitchValue(c, rowSize, 0) == SwitchValue(r, rowSize, 0) &&
           SwitchValue(c, rowSize, 1) == SwitchValue(r, rowSize, 1);
}

void CReflectionPassShader::SetMode(s32 mode) {
    SetSwitch(0, mode);
    m_mode = mode;
}

bool CReflectionPassShader::SetDepthRange(bool on, f32 nearDistance, f32 farDistance) {
    SetSwitch(1, on ? 1 : 0);
    m_depthRangeOn = on;
    if (on) {
        m_depthNear = nearDistance;
        m_depthFar = farDistance;
    }
    return on;
}

void CReflectionPassShader::SetTargetSize(u32 width, u32 height) {
    m_targetWidth = width;
    m_targetHeight = height;
}

void CReflectionPassShader::ClearStandardTextures() {
    for (s32 code : {6, 24, 130})
        SetStandardTexture(code, nullptr, nullptr);
}

s32 AnimatedTextureFrame(f32 t, f32 frameRate, u32 frameCount) {
    if (frameCount == 0)
        return -1;
    const f64 frame = std::floor(f64(t) * f64(frameRate));
    if (!(frame >= 0.0))
        return 0;
    return s32(std::fmod(frame, f64(frameCount)));
}

void CReflectionPassShader::SetReflector(const S_REFLECTOR& reflector) {
    f32 timer[4] = {};
    if (m_context != nullptr) {
        CShaderParameterBlock* global = m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL);
        std::memcpy(timer, global->Record(global->FindParameter("vTimer")).value, 16);
    }
    const f32 t = timer[2] * timer[1] + timer[0];
    if (reflector.textureA != nullptr)
        SetStandardTexture(6, const_cast<S_TEXTURE*>(reflector.textureA), nullptr);
    if (const S_ANIMATED_TEXTURE_LIST* list = reflector.animatedTextures;
        list != nullptr && list->frameCount > 0 && list->frames != nullptr) {
        const s32 frame = AnimatedTextureFrame(t, reflector.frameRate, list->frameCount);
        SetStandardTexture(24, const_cast<S_TEXTURE*>(list->frames[frame]), nullptr);
    }
    if (reflector.textureB != nullptr)
        SetStandardTexture(130, const_cast<S_TEXTURE*>(reflector.textureB), nullptr);
    if (m_mainParameters == nullptr)
        return;
    m_mainParameters->SetVector3(9, reflector.colourScale[0], reflector.colourScale[1],
                                 reflector.colourScale[2]);
    m_mainParameters->SetVector2(10, reflector.p, reflector.q);
    const f32 rectangle[4] = {1.0f / reflector.width, 1.0f / reflector.height,
                              reflector.centreX - reflector.width / 2,
                              reflector.centreY - reflector.height / 2};
    m_mainParameters->SetVector4(11, rectangle);
    if (t > m_scrollStart) {
        m_scrollU += reflector.scrollU;
        m_scrollV += reflector.scrollV;
    }
    m_mainParameters->SetVector3(7, reflector.s, 0.0f, reflector.r);
    m_mainParameters->SetVector2(8, m_scrollU, m_scrollV);
}

s32 CReflectionPassShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    CommitInputs();
    if (m_mainParameters != nullptr) {
        WriteModeMatrices();
        u32 width, height;
        ViewportSize(m_device, &width, &height);
        UvOffset(width, height);
        // View space to shadow-map texture space, while the view has a directional light and shadows.
        const S_SHADER_VIEW_ENVIRONMENT* environment =
            m_context != nullptr ? m_context->m_environment : nullptr;
        if (environment != nullptr && environment->lightCounts[E_LIGHT_DIRECTIONAL] >= 1 &&
            environment->shadowMapProvider != nullptr) {
            S_MATRIX texture;
            MakeClipToTextureMatrix(&texture, &environment->shadowMapProvider->m_projection,
                                    width != 0 ? 0.5f / f32(width) : 0.0f,
                                    height != 0 ? 0.5f / f32(height) : 0.0f);
            const S_MATRIX viewToShadow = MatrixMultiply(InverseView(Camera()), &texture);
            m_mainParameters->SetMatrix(2, &viewToShadow[0].x);
        }
        if (m_mode == 1)
            ViewAngle();
        f32 g, h;
        CameraRange(&g, &h);
        const f32 range[4] = {g, h, 1.0f / (m_depthFar - m_depthNear),
                              m_depthFar / (m_depthFar - m_depthNear)};
        m_mainParameters->SetVector4(4, range);
        const S_MATRIX inverse = InverseView(Camera());
        m_mainParameters->SetMatrix(6, &inverse[0].x);
    }
    return CShader::CommitParameters();
}

} // namespace wexo::impl_qhgl
