// Screen-space subsurface scattering: the kernel, the camera-derived parameters and the viewport ratio.
#include "engine/gfx/shader/ssss_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"

namespace wexo::impl_qhgl {

using namespace qhgl;

namespace {

constexpr s32 kFirstCode = 128;
constexpr u8 P = kParameterStagePixel;
const S_SHADER_PARAMETER_DECL kDecls[] = {
    {"mV2W", P, E_SHADER_PARAMETER_MATRIX, 0},
    {"uvOffset", P, E_SHADER_PARAMETER_FLOAT2, 0},
    {"kernel", P, E_SHADER_PARAMETER_FLOAT4, CSSSSShader::kKernelEntries},
    {"samplenum", P, E_SHADER_PARAMETER_INT, 0},
    {"sssWidth", P, E_SHADER_PARAMETER_FLOAT, 0},
    {"scnInvScl", P, E_SHADER_PARAMETER_FLOAT, 0},
    {"vCamRange", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"viewPort", P, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 8, kDecls};

f32 Gaussian(f32 variance, f32 r, f32 falloff) {
    const f32 rr = r / (0.001f + falloff);
    return std::exp(-(rr * rr) / (2.0f * variance)) / (6.2831855f * variance);
}

f32 Profile(f32 r, f32 falloff) {
    return 0.100f * Gaussian(0.0484f, r, falloff) + 0.118f * Gaussian(0.187f, r, falloff) +
           0.113f * Gaussian(0.567f, r, falloff) + 0.358f * Gaussian(1.99f, r, falloff) +
           0.078f * Gaussian(7.41f, r, falloff);
}

u32 SwitchValue(const u8* row, u32 rowSize, u32 index) {
    u32 v = 0;
    if (row != nullptr && 4 * index + 4 <= rowSize)
        std::memcpy(&v, row + 4 * index, 4);
    return v;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CSSSSShader::ParameterList() {
    return &kTable;
}

CSSSSShader::~CSSSSShader() {
    for (CResource*& texture : m_textures) {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
}

void CSSSSShader::DeleteThis() {
    ResetToDefaults();
    CShader::DeleteThis();
}

bool CSSSSShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

void CSSSSShader::SetTexture(s32 code, void* view, void* texture) {
    if (code < kFirstCode || code > kFirstCode + 2)
        return;
    const u32 i = u32(code - kFirstCode);
    auto* counted = static_cast<CResource*>(texture);
    if (counted != nullptr)
        counted->AddReference();
    if (m_textures[i] != nullptr)
        m_textures[i]->Release();
    m_textures[i] = counted;
    m_views[i] = static_cast<const S_TEXTURE*>(view);
}

bool CSSSSShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    ResetToDefaults();
    return true;
}

void CSSSSShader::ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* descriptions) {
    CShader::ApplySamplerBindings(descriptions);
    if (descriptions == nullptr)
        return;
    for (u32 i = 0; i < 8; ++i) {
        const S_SAMPLER_DESCRIPTION* entry = FindSamplerDescription(descriptions->t, kFirstCode + s32(i));
        m_bindingTable[i] = entry ? entry->samplerRegister : 16;
    }
}

bool CSSSSShader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = m_shaderBinary ? m_shaderBinary->Header().switchRowSize : 0;
    for (u32 index = 0; index < 3; ++index)
        if (SwitchValue(static_cast<const u8*>(candidate), rowSize, index) !=
            SwitchValue(static_cast<const u8*>(requested), rowSize, index))
            return false;
    return true;
}

void CSSSSShader::SetSwitch(u32 index, s32 value) {
    if (m_requestedVariation == nullptr || m_shaderBinary == nullptr)
        return;
    const u32 rowSize = m_shaderBinary->Header().switchRowSize;
    if (4 * index + 4 > rowSize || s32(SwitchValue(m_requestedVariation, rowSize, index)) == value)
        return;
    std::memcpy(m_requestedVariation + 4 * index, &value, 4);
    m_flags |= kShaderFlagVariationPending;
}

void CSSSSShader::SetSwitch0(s32 v) {
    SetSwitch(0, v);
    m_switch0 = v;
}
void CSSSSShader::SetSwitch1(s32 v) {
    SetSwitch(1, v);
    m_switch1 = v;
}
void CSSSSShader::SetSwitch2(s32 v) {
    SetSwitch(2, v);
}

void CSSSSShader::ResetToDefaults() {
    for (u32 i = 0; i < 3; ++i) {
        if (m_textures[i] != nullptr)
            m_textures[i]->Release();
        m_textures[i] = nullptr;
        m_views[i] = nullptr;
    }
    std::fill(std::begin(m_bindingTable), std::end(m_bindingTable), 0);
    m_inverseView = MatrixIdentity();
    SetSwitch(0, 0);
    m_switch0 = 0;
    const f32 falloff[4] = {1.0f, 0.37f, 0.3f, 0}, strength[4] = {0.47f, 0.41f, 0.28f, 0};
    std::memcpy(m_falloff, falloff, sizeof(falloff));
    std::memcpy(m_strength, strength, sizeof(strength));
    std::fill(std::begin(m_kernel), std::end(m_kernel), S_VECTOR4{0, 0, 0, 0});
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalData(0, &m_inverseView, sizeof(m_inverseView));
        m_mainParameters->BindExternalArray(2, m_kernel, sizeof(m_kernel));
    }
    m_quality = 3;
    m_sampleCount = 25;
    ComputeKernel();
    m_width = 0.012f;
    m_distanceScale = 100.0f;
}

void CSSSSShader::SetQuality(s32 quality) {
    if (quality == m_quality)
        return;
    m_quality = quality;
    if (quality == 1)
        m_sampleCount = 11;
    else if (quality == 2)
        m_sampleCount = 17;
    else if (quality == 3)
        m_sampleCount = 25;
    ComputeKernel();
}

void CSSSSShader::SetSampleCount(s32 count) {
    m_sampleCount = count;
    ComputeKernel();
}

void CSSSSShader::SetFalloff(const f32* falloff) {
    std::memcpy(m_falloff, falloff, sizeof(m_falloff));
    ComputeKernel();
}

void CSSSSShader::SetStrength(const f32* strength) {
    std::memcpy(m_strength, strength, sizeof(m_strength));
    ComputeKernel();
}

void CSSSSShader::ComputeKernel() {
    // The offset step needs two samples; the kernel holds at most its 40 entries.
    const s32 n = std::clamp(m_sampleCount, 2, s32(kKernelEntries));
    const f32 range = n < 21 ? 2.0f : 3.0f;
    const f32 step = 2.0f * range / f32(n - 1);
    f32 offsets[kKernelEntries];
    for (s32 i = 0; i < n; ++i) {
        const f32 o = f32(i) * step - range;
        offsets[i] = std::fabs(o * o) * (o < 0 ? -1.0f : 1.0f) * range / (range * range);
    }
    S_VECTOR4 kernel[kKernelEntries];
    for (s32 i = 0; i < n; ++i) {
        f32 area = 0;
        if (i > 0)
            area += std::fabs(offsets[i] - offsets[i - 1]);
        if (i < n - 1)
            area += std::fabs(offsets[i] - offsets[i + 1]);
        area /= 2;
        kernel[i] = {area * Profile(offsets[i], m_falloff[0]), area * Profile(offsets[i], m_falloff[1]),
                     area * Profile(offsets[i], m_falloff[2]), offsets[i]};
    }
    // The zero offset first, then the negative offsets, then the positive ones.
    const S_VECTOR4 centre = kernel[n / 2];
    for (s32 i = n / 2; i > 0; --i)
        kernel[i] = kernel[i - 1];
    kernel[0] = centre;
    f32 sum[3] = {};
    for (s32 i = 0; i < n; ++i) {
        sum[0] += kernel[i].x;
        sum[1] += kernel[i].y;
        sum[2] += kernel[i].z;
    }
    for (s32 i = 0; i < n; ++i) {
        kernel[i].x /= sum[0];
        kernel[i].y /= sum[1];
        kernel[i].z /= sum[2];
    }
    kernel[0].x = m_strength[0] * kernel[0].x + (1 - m_strength[0]);
    kernel[0].y = m_strength[1] * kernel[0].y + (1 - m_strength[1]);
    kernel[0].z = m_strength[2] * kernel[0].z + (1 - m_strength[2]);
    for (s32 i = 1; i < n; ++i) {
        kernel[i].x *= m_strength[0];
        kernel[i].y *= m_strength[1];
        kernel[i].z *= m_strength[2];
    }
    std::copy(kernel, kernel + n, m_kernel);
}

void CSSSSShader::UpdateInverseView() {
    const S_SHADER_CAMERA* camera = m_context ? m_context->m_camera : nullptr;
    m_inverseView = camera ? MatrixInverse(camera->view) : MatrixIdentity();
}

void CSSSSShader::SetTextures(CResource* a, const S_TEXTURE* viewA, CResource* b, const S_TEXTURE* viewB,
                              CResource* c, const S_TEXTURE* viewC) {
    if (b != nullptr)
        SetTexture(kFirstCode, const_cast<S_TEXTURE*>(viewB), b);
    if (a != nullptr)
        SetTexture(kFirstCode + 1, const_cast<S_TEXTURE*>(viewA), a);
    if (c != nullptr)
        SetTexture(kFirstCode + 2, const_cast<S_TEXTURE*>(viewC), c);
}

s32 CSSSSShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    for (u32 i = 0; i < 3; ++i)
        if (m_views[i] != nullptr)
            BindTextureAtCode(kFirstCode + s32(i), m_views[i]);
    CShaderParameterBlock* b = m_mainParameters;
    const S_SHADER_CAMERA* camera = m_context ? m_context->m_camera : nullptr;
    if (b != nullptr) {
        const S_RENDER_TARGET_SET* set = m_device ? m_device->TopRenderTargetSet() : nullptr;
        if (m_switch0 != 1) {
            const CRenderTarget* target = set ? set->referenceTarget : nullptr;
            const s32 w = target ? target->m_width : 0, h = target ? target->m_height : 0;
            b->SetVector2(1, w > 0 ? 0.5f / f32(w) : 0.0f, h > 0 ? 0.5f / f32(h) : 0.0f);
        }
        const s32 n = std::clamp(m_sampleCount, 0, s32(kKernelEntries));
        b->SetInt(3, n);
        S_SHADER_PARAMETER& kernel = b->Record(2);
        if (CShaderParameterBlock::StoragePointer(kernel) != nullptr) {
            b->m_dirtyMask |= CShaderParameterBlock::Bit(2);
            const u32 end = std::max<u32>(u32(kernel.dirtyFirst) + kernel.dirtyCount, u32(n));
            kernel.dirtyFirst = 0;
            kernel.dirtyCount = u16(std::min<u32>(end, kKernelEntries));
        }
        b->SetFloat(4, m_width);
        b->SetFloat(5, 1.0f / m_distanceScale);
        if (camera != nullptr) {
            f32 nearDistance = camera->nearDistance, farDistance = camera->farDistance;
            u32 flags;
            std::memcpy(&flags, &camera->extra[2], 4);
            if (flags & 2)
                std::swap(nearDistance, farDistance);
            const f32 t = std::tan(camera->fieldOfView / 2);
            const f32 range[4] = {farDistance / (nearDistance - farDistance),
                                  farDistance * nearDistance / (farDistance - nearDistance),
                                  t * camera->aspect, t};
            b->SetVector4(6, range);
        }
        UpdateInverseView();
        b->m_dirtyMask |= CShaderParameterBlock::Bit(0);
        if (m_views[0] != nullptr && set != nullptr && set->viewportRects != nullptr &&
            set->viewportCount > 0) {
            const f32 w = f32(m_views[0]->width), h = f32(m_views[0]->height);
            const s32* v = set->viewportRects[0];
            const f32 ratio[4] = {f32(v[0]) / w, f32(v[1]) / h, f32(v[2]) / w, f32(v[3]) / h};
            if (std::memcmp(ratio, m_viewportRatio, sizeof(ratio)) != 0) {
                std::memcpy(m_viewportRatio, ratio, sizeof(ratio));
                b->SetVector4(7, ratio);
            }
        }
    }
    return CShader::CommitParameters();
}

} // namespace wexo::impl_qhgl
