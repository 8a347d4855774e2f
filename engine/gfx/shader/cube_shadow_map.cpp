// The cube shadow map: cube targets and their faces, the face fitting and caster callbacks, the one-face
// and all-faces passes and the receiver's distance parameters.
#include "engine/gfx/shader/cube_shadow_map.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shadow_device_state.h"
#include "engine/gfx/shader/shadow_projection.h"

namespace qhgl {

namespace {

constexpr u32 kAllFaces = 63;
constexpr u32 kPopDepthTarget = 1u << 30;
constexpr u32 kDepthClearBits = 0x30; // the depth and stencil bits of the device's clear-flag word

CCubeShadowMap* Cube(CShadowMap* map) {
    return static_cast<CCubeShadowMap*>(map);
}

u32 RegisterCaster(CShadowMap* map, const S_MATRIX* box) {
    CCubeShadowMap* cube = Cube(map);
    return RegisterCubeCaster(&cube->m_cubeFit, *box, cube->m_faceCasterDepths);
}

u32 TestCaster(CShadowMap* map, const S_MATRIX* box) {
    const S_CUBE_SHADOW_FIT& fit = Cube(map)->m_cubeFit;
    S_SHADOW_AABB b;
    GetOrientedBoxAabb(&b, *box);
    for (int i = 0; i < 3; ++i) {
        b.min[i] -= fit.lightPosition[i];
        b.max[i] -= fit.lightPosition[i];
    }
    return CubeFaceTouchMask(fit, b);
}

void WriteSbiasZ(CShaderParameterBlock* block, f32 z) {
    S_VECTOR4 v;
    std::memcpy(&v, block->Record(0).value, sizeof v);
    if (v.z != z) {
        v.z = z;
        block->SetVector4(0, &v.x);
    }
}

} // namespace

void SetEngineViewProjection(const S_MATRIX& matrix) {
    CShaderContext* context = CShaderContext::Get();
    CShaderParameterBlock* transform = context ? context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM) : nullptr;
    if (transform != nullptr && transform->IsValidIndex(kTransformW2P))
        transform->SetMatrix(kTransformW2P, &matrix.r[0].x); // records nothing when the value stands
}

CCubeShadowMap::CCubeShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters)
    : CShadowMap(allocator, parameters) {
    m_sliceCount = 6;
    m_clearMask = kAllFaces | kWholeCubeDepthBit;
    m_activeMask = 0;
    ResetCubeShadowFit(&m_cubeFit, 1e-04f);
    m_cubeFit.candidateFaces = m_cubeFit.activeFaces = 0;
}

CCubeShadowMap::~CCubeShadowMap() {
    if (m_cube != nullptr)
        m_cube->Release();
}

bool CCubeShadowMap::SetTarget(CTexture* /*target*/, CRenderTarget* /*aux*/) {
    return false;
}

bool CCubeShadowMap::SetTargetSlice(CTexture* /*target*/, s32 /*slice*/, CRenderTarget* /*aux*/,
                                    bool /*flag*/) {
    return false;
}

s32 CCubeShadowMap::GetCubeFormatClass(const CCubeTexture* cube) {
    if (cube == nullptr)
        return kShadowFormatClassNone;
    switch (cube->m_record.Format()) {
    case 0:
    case 1:
    case 9:
    case 10:
        return 0;
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
    case 13:
    case 22:
    case 23:
        return 3;
    case 5:
    case 19:
    case 20:
    case 21:
    case 31:
    case 32:
    case 78:
    case 79:
        return kShadowFormatClassDepth;
    default:
        return kShadowFormatClassNone;
    }
}

bool CCubeShadowMap::SetCubeTarget(CCubeTexture* cube, CRenderTarget* aux) {
    if (cube != nullptr) {
        m_formatClass = GetCubeFormatClass(cube);
        m_depthTarget = m_formatClass == kShadowFormatClassDepth;
        const u32 word = (u32(cube->m_record.samplerKey) & 0x3FF) |
                         ((m_depthTarget || m_forceShadowSampling) ? 0x1400 : 0);
        cube->m_record.samplerKey = (cube->m_record.samplerKey & ~u64(0xFFFFFFFFu)) | word;
        cube->AddReference();
    }
    if (m_cube != nullptr)
        m_cube->Release();
    m_cube = cube;
    if (aux != nullptr)
        aux->AddReference();
    if (m_paired[0] != nullptr)
        m_paired[0]->Release();
    m_paired[0] = aux;
    m_shadowTextures[0] = cube != nullptr ? &cube->m_record : nullptr;
    m_clearMask = kAllFaces | kWholeCubeDepthBit;
    m_activeMask = 0;
    m_sliceIndex = -1;
    return true;
}

bool CCubeShadowMap::SetCubeTargetKeepClearState(CCubeTexture* cube, CRenderTarget* aux) {
    const u32 clear = m_clearMask, active = m_activeMask;
    SetCubeTarget(cube, aux);
    m_clearMask = clear;
    m_activeMask = active;
    return true;
}

bool CCubeShadowMap::SetCubeTargetSlice(CCubeTexture* cube, s32 slice, CRenderTarget* aux) {
    SetCubeTarget(cube, aux);
    if (cube != nullptr)
        m_sliceIndex = slice;
    return true;
}

bool CCubeShadowMap::SetCubeTargetSliceKeepClearState(CCubeTexture* cube, s32 slice, CRenderTarget* aux) {
    const u32 clear = m_clearMask, active = m_activeMask;
    SetCubeTargetSlice(cube, slice, aux);
    m_clearMask = clear;
    m_activeMask = active;
    return true;
}

void CCubeShadowMap::SetShadowSampling(bool on) {
    m_forceShadowSampling = on;
    if (m_cube == nullptr)
        return;
    const u32 word = (u32(m_cube->m_record.samplerKey) & 0x3FF) | ((m_depthTarget || on) ? 0x1400 : 0);
    m_cube->m_record.samplerKey = (m_cube->m_record.samplerKey & ~u64(0xFFFFFFFFu)) | word;
}

void CCubeShadowMap::EnableShadowSampling() {
    if (m_cube == nullptr)
        return;
    u64& key = m_cube->m_record.samplerKey;
    key = (m_depthTarget || m_forceShadowSampling) ? key | (u64(8) << 32) : key & ~(u64(8) << 32);
}

void CCubeShadowMap::DisableShadowSampling() {
    if (m_cube != nullptr)
        m_cube->m_record.samplerKey &= ~(u64(8) << 32);
}

bool CCubeShadowMap::ResetBounds() {
    m_cubeFit.focus = EmptyShadowAabb();
    for (auto& depths : m_cubeFit.faceDepths) {
        depths[0] = 3.4028235e38f;
        depths[1] = 1.17549435e-38f;
    }
    m_cubeFit.farReach = 0;
    m_cubeFit.candidateFaces = 0;
    m_cubeFit.activeFaces = 0;
    return m_shadowView.lightKind == E_SHADOW_LIGHT_POINT || m_shadowView.lightKind == E_SHADOW_LIGHT_SPOT;
}

void CCubeShadowMap::UpdateFocusBounds() {
    FitCubeShadowBounds(&m_cubeFit, m_shadowView, m_focusBoxes);
    m_focusBoxes = nullptr;
}

void CCubeShadowMap::UpdateProjection() {
    f32 distance[5] = {};
    FitCubeShadowFaces(&m_cubeFit, m_faceMatrices, &m_projection, distance);
    m_distanceParams[0] = {distance[0], distance[1], distance[2], distance[3]};
    m_distanceParams[1] = {distance[4], 0, 0, 0};
    m_activeMask = m_cubeFit.activeFaces;
}

ShadowCasterCallback CCubeShadowMap::GetCasterCallback(s32 /*kind*/, S_SHADOW_FRAME_STREAM* /*stream*/,
                                                       u32 /*count*/) {
    if (m_cubeFit.candidateFaces != 0)
        return &RegisterCaster;
    UpdateProjection();
    return nullptr;
}

ShadowCasterCallback CCubeShadowMap::GetCasterTestCallback(s32 /*kind*/) const {
    return m_cubeFit.candidateFaces != 0 ? &TestCaster : nullptr;
}

CRenderTarget* CCubeShadowMap::CubeSurface(s32 face) const {
    if (m_cube == nullptr || m_cube->m_renderTargets == nullptr)
        return nullptr;
    const u32 slice = m_sliceIndex >= 0 ? u32(m_sliceIndex) : 0;
    u32 index = face >= 0 ? u32(face) + 6 * slice : 6 * m_cube->CubeCount() + slice;
    index *= std::max<u32>(m_cube->m_record.MipCount(), 1);
    return index < m_cube->m_renderTargetCount ? &m_cube->m_renderTargets[index] : nullptr;
}

bool CCubeShadowMap::BeginRender(CGraphicsDevice* device, s32 face) {
    if (device == nullptr || face < -1 || face >= 6 || m_cube == nullptr || CShaderContext::Get() == nullptr)
        return false;
    CRenderTarget* surface = CubeSurface(face);
    if (surface == nullptr)
        return false;
    const u32 bit = face < 0 ? kAllFaces : 1u << face;
    bool needClear = (m_clearMask & bit) != 0;
    const bool active = (m_activeMask & bit) != 0;
    // A colour cube drawn face by face clears its shared depth buffer with the first face that is visited.
    bool clearDepth = false;
    if (!m_depthTarget && face >= 0 && (m_clearMask & kWholeCubeDepthBit) != 0) {
        clearDepth = true;
        needClear = true;
    }
    m_clearMask = (m_clearMask & ~bit) | (m_activeMask & bit);
    if (clearDepth)
        m_clearMask = active ? m_clearMask | kWholeCubeDepthBit : m_clearMask & ~kWholeCubeDepthBit;
    if (!needClear && !active)
        return false;
    for (u32 slot = 0; slot < 16; ++slot)
        CmdSetTextureAndSampler(device, E_STAGE_PIXEL, slot, nullptr);
    bool pushed;
    if (m_depthTarget) {
        pushed = device->PushDepthTarget(surface, true, needClear ? m_clearFlags & ~0xFu : 0, 1.0f, 0);
    } else {
        u32 flags = needClear ? m_clearFlags : 0;
        if (clearDepth)
            flags |= kDepthClearBits;
        CRenderTarget* list[1] = {surface};
        pushed = device->PushRenderTargetsWithDepth(list, m_paired[0], 1, true, flags, 0xffffffffu, 1.0f, 0);
    }
    if (!pushed)
        return false;
    if (!active) {
        device->PopRenderTargets((m_depthTarget ? kPopDepthTarget : 1u) | m_extraPopFlags);
        return false;
    }
    S_VECTOR4 sbias;
    std::memcpy(&sbias, m_parameters->Record(0).value, sizeof sbias);
    if (m_depthTarget) {
        m_savedDepthBias = device->m_depthBias;
        m_savedSlopeBias = device->m_slopeScaledDepthBias;
        m_savedDepthBiasEnable = device->m_depthBiasEnable;
        SetDepthBiasEnable(device, 1);
        SetDepthBias(device, sbias.x * 2.0f, sbias.y);
    }
    WriteSbiasZ(m_parameters, m_distanceParams[1].x);
    m_parameters->SetVector4(kLightParameter, &m_distanceParams[0].x);
    if (face < 0) {
        m_parameters->BindExternalArray(kFaceMatricesParameter, m_faceMatrices, sizeof m_faceMatrices);
        CShaderContext::MarkParameterRangeDirty(m_parameters, kFaceMatricesParameter, 0, kCubeFaceCount);
        m_parameters->SetInt(kFaceMaskParameter, s32(m_activeMask & kAllFaces));
    } else {
        SetEngineViewProjection(m_faceMatrices[face]);
    }
    return true;
}

void CCubeShadowMap::EndRender(CGraphicsDevice* device) {
    if (device == nullptr)
        return;
    SetEngineViewProjection(m_shadowView.camera.viewProjection);
    if (!m_depthTarget) {
        device->PopRenderTargets(1u | m_extraPopFlags);
        return;
    }
    device->PopRenderTargets(kPopDepthTarget | m_extraPopFlags);
    SetDepthBias(device, m_savedDepthBias, m_savedSlopeBias);
    SetDepthBiasEnable(device, m_savedDepthBiasEnable);
}

void CCubeShadowMap::SetReceiverParameters(CShaderContext* context, const S_SHADOW_RECEIVER_PASS* pass) {
    CShaderParameterBlock* global = context ? context->GetBlock(E_CONTEXT_BLOCK_GLOBAL) : nullptr;
    if (global == nullptr)
        return;
    if (m_cube != nullptr && m_cube->m_record.width > 0) {
        const f32 w = m_cube->m_record.width;
        const f32 size[4] = {1.0f / w, 1.0f / w, w, w};
        const f32 offsets[4] = {-1.5f / w, -1.5f / w, 2.0f / w, 2.0f / w};
        global->SetVector4(27, size);
        global->SetVector4(28, offsets);
    }
    context->SetShadowMatrices(&m_projection, 1); // the distance matrix
    constexpr s32 kDistanceParameter = 34;
    global->BindExternalArray(kDistanceParameter, m_distanceParams, sizeof m_distanceParams);
    CShaderContext::MarkParameterRangeDirty(global, kDistanceParameter, 0, 2);
    if (pass != nullptr && pass->kind == 8) {
        const f32 e = m_distanceParams[0].w;
        m_receiverRows[2] = {0, 0, e != 0.0f ? m_filterRadius / e : 0.0f, 0};
        global->BindExternalArray(29, m_receiverRows, sizeof m_receiverRows);
        CShaderContext::MarkParameterRangeDirty(global, 29, 2, 1);
        SetFilterOption(context, m_filterOption);
        if (pass->wantDummyTexture)
            BindDummyTexture(context->m_device);
    }
    if (pass != nullptr && (pass->flags & 0x400) != 0)
        context->UpdateShadowDepthPlane();
}

} // namespace qhgl
