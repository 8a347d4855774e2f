// Shadow maps: targets and their surfaces, bias and sampling words, the per-kind fitting steps and caster
// callbacks, the caster pass's device state, the receiver parameters and the dummy and jitter textures.
#include "engine/gfx/shader/shadow_map.h"
#include "engine/gfx/shader/shadow_device_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/core/system.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/box_volume.h"
#include "engine/gfx/shader/cascade_shadow_map.h"
#include "engine/gfx/shader/cube_shadow_map.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/warped_shadow_map.h"

namespace qhgl {

namespace {

const S_SHADER_PARAMETER_DECL kShadowDecl{"sbias", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT4, 0};
const S_SHADER_PARAMETER_TABLE kShadowTable{nullptr, 0, 1, &kShadowDecl};
const S_SHADER_PARAMETER_DECL kCubeDecls[] = {
    {"vLit", kParameterStageVertex, E_SHADER_PARAMETER_FLOAT4, 0},
    {"mMfW2P", kParameterStageVertex | kParameterStageGeometry, E_SHADER_PARAMETER_MATRIX, 6},
    {"nMfFlg", kParameterStageVertex | kParameterStageGeometry, E_SHADER_PARAMETER_INT, 0}};

// Parameters of the context's global block that receivers read.
enum : s32 {
    kReceiverFilterOption = 23,
    kReceiverJitter = 24,
    kReceiverTexelSize = 27,
    kReceiverTexelOffsets = 28,
    kReceiverRows = 29,
    kReceiverDepthParams = 37,
    kReceiverFilterRadius = 38,
};

constexpr u32 kPopDepthTarget = 1u << 30;
constexpr u32 kPixelSlotCount = 16;
// The device layer has no default depth format of its own; the dummy texture takes the first depth code.
constexpr s32 kDefaultDepthFormat = 5;

// The map of a family (one per shadow-map class) whose pass is being recorded; written and read by the
// rendering thread only.
template <class T> CShadowMap** FamilyCell() {
    static CShadowMap* cell = nullptr;
    return &cell;
}

template <class T>
T* CreateShadowMapObject(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr || table == nullptr)
        return nullptr;
    constexpr u64 objectBytes = (sizeof(T) + 15) & ~u64(15);
    static constexpr AllocationTag kTag(kTagShader);
    void* memory = allocator->AllocateAlignedCleared(
        objectBytes + CShaderParameterBlock::GetStorageSize(table), 16, &kTag);
    if (memory == nullptr)
        return nullptr;
    CShaderParameterBlock* block =
        CShaderParameterBlock::Construct(static_cast<u8*>(memory) + objectBytes, table);
    T* object = new (memory) T(allocator, block);
    object->m_currentCell = FamilyCell<T>();
    return object;
}

template <class T> void Replace(T*& slot, T* value) {
    if (value != nullptr)
        value->AddReference();
    if (slot != nullptr)
        slot->Release();
    slot = value;
}

S_VECTOR4 ReadVector(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v{};
    if (block != nullptr && block->IsValidIndex(n))
        std::memcpy(&v, block->Record(n).value, sizeof v);
    return v;
}

u64 SamplerWord0(u64 key, u32 word) {
    return (key & ~u64(0xFFFFFFFFu)) | word;
}

// The sampler word of a target after SetTarget: filter bits 4 to 9 kept, comparison on for shadow reads.
void WriteTargetSamplerWord(CTexture* target, bool shadowSampling, u32 keep) {
    const u32 word = u32(target->m_record.samplerKey) & keep;
    target->m_record.samplerKey =
        SamplerWord0(target->m_record.samplerKey, word | (shadowSampling ? 0x1400 : 0));
}

void SetScissorEnable(CGraphicsDevice* device, u8 on) {
    if (device->m_scissorEnable != on) {
        device->WriteCommand(dl::SetScissorEnable, on, nullptr, 0);
        device->m_scissorEnable = on;
    }
}

// Light-space corners of an oriented box.
void LightSpaceCorners(S_VECTOR4 out[8], const S_MATRIX& box, const S_MATRIX& lightView) {
    GetOrientedBoxCorners(out, box);
    for (u32 i = 0; i < 8; ++i) {
        S_VECTOR4 p = out[i];
        p.w = 1.0f;
        out[i] = Vector4Transform(p, &lightView);
    }
}

bool DirectionalBounds(CShadowMap* map, const S_MATRIX* box, S_SHADOW_AABB* bounds) {
    S_MATRIX columns;
    MatrixTranspose4x4(&columns, &map->m_lightView);
    GetOrientedBoxAabbInSpace(bounds, *box, map->m_lightView, columns);
    const S_SHADOW_AABB& focus = map->m_directionalFit.focus;
    if (!(bounds->min.z < focus.max.z))
        return false;
    return bounds->min.x < focus.max.x && bounds->max.x > focus.min.x && bounds->min.y < focus.max.y &&
           bounds->max.y > focus.min.y;
}

u32 DirectionalTest(CShadowMap* map, const S_MATRIX* box) {
    S_SHADOW_AABB bounds;
    return DirectionalBounds(map, box, &bounds) ? 1 : 0;
}

u32 DirectionalRegister(CShadowMap* map, const S_MATRIX* box) {
    S_SHADOW_AABB bounds;
    if (!DirectionalBounds(map, box, &bounds))
        return 0;
    S_SHADOW_AABB& caster = map->m_directionalFit.caster;
    caster.min = {std::min(caster.min.x, bounds.min.x), std::min(caster.min.y, bounds.min.y),
                  std::min(caster.min.z, bounds.min.z), caster.min.w};
    caster.max = {std::max(caster.max.x, bounds.max.x), std::max(caster.max.y, bounds.max.y),
                  std::max(caster.max.z, bounds.max.z), caster.max.w};
    map->m_casterDepth = bounds.min.z;
    map->m_directionalFit.casterFilled = 1;
    return 1;
}

bool CornersReachFar(const S_VECTOR4 corners[8], f32 far) {
    for (u32 i = 0; i < 8; ++i)
        if (corners[i].z <= far)
            return true;
    return false;
}

// Grows perspective extents (tanX, tanY, near, far) by the corners; the caster depth is the nearest z,
// not above the focus far extent.
bool RegisterPerspective(CShadowMap* map, const S_MATRIX* box, S_VECTOR4* caster, s32* filled, f32 far) {
    S_VECTOR4 corners[8];
    LightSpaceCorners(corners, *box, map->m_lightView);
    if (!CornersReachFar(corners, far))
        return false;
    f32 nearest = far;
    for (const S_VECTOR4& c : corners) {
        nearest = std::min(nearest, c.z);
        if (std::fabs(c.z) > 1.1920929e-05f) {
            caster->x = std::max(caster->x, std::fabs(c.x / c.z));
            caster->y = std::max(caster->y, std::fabs(c.y / c.z));
        }
        caster->z = std::min(caster->z, c.z);
        caster->w = std::max(caster->w, c.z);
    }
    map->m_casterDepth = nearest;
    *filled = 1;
    return true;
}

u32 PointTest(CShadowMap* map, const S_MATRIX* box) {
    S_VECTOR4 corners[8];
    LightSpaceCorners(corners, *box, map->m_lightView);
    return CornersReachFar(corners, map->m_pointFit.focus.w) ? 1 : 0;
}

u32 PointRegister(CShadowMap* map, const S_MATRIX* box) {
    S_POINT_SHADOW_FIT& fit = map->m_pointFit;
    return RegisterPerspective(map, box, &fit.caster, &fit.casterFilled, fit.focus.w) ? 1 : 0;
}

bool SpotCone(CShadowMap* map, const S_MATRIX* box) {
    // The box's bounding sphere in light space against the spot cone.
    const S_VECTOR4& c = box->r[3];
    S_VECTOR4 centre = Vector4Transform(S_VECTOR4{c.x, c.y, c.z, 1.0f}, &map->m_lightView);
    f32 radius = 0.0f;
    for (u32 i = 0; i < 3; ++i)
        radius +=
            std::sqrt(box->r[i].x * box->r[i].x + box->r[i].y * box->r[i].y + box->r[i].z * box->r[i].z);
    centre.w = radius;
    return TestSphereAgainstCone(centre, map->m_spotFit.coneTangent,
                                 std::sqrt(std::max(map->m_shadowView.spotRangeSquared, 0.0f)));
}

u32 SpotTest(CShadowMap* map, const S_MATRIX* box) {
    if (!SpotCone(map, box))
        return 0;
    S_VECTOR4 corners[8];
    LightSpaceCorners(corners, *box, map->m_lightView);
    return CornersReachFar(corners, map->m_spotFit.focus.w) ? 1 : 0;
}

u32 SpotRegister(CShadowMap* map, const S_MATRIX* box) {
    if (!SpotCone(map, box))
        return 0;
    S_SPOT_SHADOW_FIT& fit = map->m_spotFit;
    return RegisterPerspective(map, box, &fit.caster, &fit.casterFilled, fit.focus.w) ? 1 : 0;
}

} // namespace

CShadowMap::CShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters)
    : m_allocator(allocator), m_parameters(parameters) {
    m_referenceCount = 1;
    m_clearMask = (1u << m_sliceCount) - 1;
    InitShadowFit(&m_directionalFit);
    m_directionalFit.depthRange = 3.4028235e38f;
    InitShadowFit(&m_spotFit);
    InitShadowFit(&m_pointFit);
    const f32 bias[4] = {0.5f, 0.0f, 1.0f, 0.8f};
    if (m_parameters != nullptr)
        m_parameters->SetVector4(0, bias);
}

CShadowMap::~CShadowMap() {
    if (m_currentCell != nullptr && *m_currentCell == this)
        *m_currentCell = nullptr;
    if (m_jitterVolume != nullptr)
        m_jitterVolume->Release();
    for (CTexture*& t : m_colourTargets)
        Replace<CTexture>(t, nullptr);
    ReleaseTargets();
    Replace<CTexture>(m_dummyTexture, nullptr);
}

void CShadowMap::ReleaseTargets() {
    for (u32 i = 0; i < 4; ++i) {
        Replace<CTexture>(m_targets[i], nullptr);
        Replace<CRenderTarget>(m_paired[i], nullptr);
        Replace<CTexture>(m_readTextures[i], nullptr);
        m_shadowTextures[i] = nullptr;
    }
}

void CShadowMap::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CShadowMap();
    if (allocator != nullptr)
        allocator->Free(this);
}

void CShadowMap::OnShadowShaderActivated(CShader* /*shader*/) {
    // Receivers are given their parameters through SetReceiverParameters by the draw that reads the map.
}

// ---------------------------------------------------------------- targets

s32 CShadowMap::GetFormatClass(const CTexture* texture) {
    if (texture == nullptr)
        return kShadowFormatClassNone;
    switch (texture->m_record.Format()) {
    case 0:
    case 1:
    case 9:
    case 10:
    case 33:
    case 34:
        return 0;
    case 25:
    case 28:
    case 52:
    case 59:
        return 1;
    case 26:
    case 29:
    case 53:
    case 60:
        return 2;
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
    case 13:
    case 14:
    case 22:
    case 23:
    case 35:
    case 36:
    case 42:
    case 70:
    case 76:
    case 77:
        return 3;
    case 5:
    case 19:
    case 20:
    case 21:
    case 31:
    case 32:
    case 74:
    case 75:
    case 78:
    case 79:
    case 108:
    case 109:
    case 110:
        return kShadowFormatClassDepth;
    default:
        return kShadowFormatClassNone;
    }
}

void CShadowMap::ApplyPendingBias() {
    if (!m_biasPending || m_parameters == nullptr)
        return;
    m_biasPending = false;
    S_VECTOR4 sbias = ReadVector(m_parameters, 0);
    sbias.x = m_depthBias * 0.5f;
    sbias.y = m_slopeBias;
    m_parameters->SetVector4(0, &sbias.x);
}

void CShadowMap::SetBias(f32 depthBias, f32 slopeBias, f32 viewUnitSlopeBias) {
    m_depthBias = depthBias;
    m_slopeBias = slopeBias;
    m_viewUnitSlopeBias = viewUnitSlopeBias;
    m_biasPending = true;
}

bool CShadowMap::SetTarget(CTexture* target, CRenderTarget* aux) {
    if (target != nullptr) {
        m_formatClass = GetFormatClass(target);
        m_depthTarget = m_formatClass == kShadowFormatClassDepth;
        ApplyPendingBias();
        const u32 word = (u32(target->m_record.samplerKey) & 0x3F0) | 5;
        target->m_record.samplerKey = SamplerWord0(
            target->m_record.samplerKey, word | ((m_depthTarget || m_forceShadowSampling) ? 0x1400 : 0));
    }
    Replace<CRenderTarget>(m_paired[0], aux);
    Replace<CTexture>(m_targets[0], target);
    m_activeMask = 0;
    m_clearMask = (1u << m_sliceCount) - 1;
    if (target != nullptr) {
        m_defaultWidth = target->m_record.width;
        m_defaultHeight = target->m_record.height;
    }
    m_sliceIndex = -1;
    Replace<CTexture>(m_readTextures[0], target);
    m_shadowTextures[0] = target != nullptr ? &target->m_record : nullptr;
    return true;
}

bool CShadowMap::SetTargetKeepClearState(CTexture* target, CRenderTarget* aux) {
    const u32 clear = m_clearMask, active = m_activeMask;
    const bool ok = CShadowMap::SetTarget(target, aux);
    m_clearMask = clear;
    m_activeMask = active;
    return ok;
}

bool CShadowMap::SetTargetSlice(CTexture* target, s32 slice, CRenderTarget* aux, bool /*flag*/) {
    if (!SetTarget(target, aux))
        return false;
    if (target != nullptr)
        m_sliceIndex = slice;
    return true;
}

bool CShadowMap::SetTargetSliceKeepClearState(CTexture* target, s32 slice, CRenderTarget* aux, bool flag) {
    const u32 clear = m_clearMask, active = m_activeMask;
    const bool ok = SetTargetSlice(target, slice, aux, flag);
    m_clearMask = clear;
    m_activeMask = active;
    return ok;
}

bool CShadowMap::SetTargets(CTexture* const* targets, CRenderTarget* const* auxes, u32 count) {
    count = std::min<u32>(count, 4);
    s32 formatClass = kShadowFormatClassNone;
    bool any = false;
    for (u32 i = 0; i < count; ++i) {
        if (targets[i] == nullptr)
            continue;
        const s32 c = GetFormatClass(targets[i]);
        if (any && c != formatClass)
            return false;
        formatClass = c;
        any = true;
    }
    for (u32 i = 0; i < count; ++i) {
        CTexture* target = targets[i];
        if (i == 0) {
            SetTarget(target, auxes != nullptr ? auxes[0] : nullptr);
            continue;
        }
        if (target != nullptr) {
            const u32 word = (u32(target->m_record.samplerKey) & 0x3F0) | 5;
            target->m_record.samplerKey = SamplerWord0(
                target->m_record.samplerKey, word | ((m_depthTarget || m_forceShadowSampling) ? 0x1400 : 0));
        }
        Replace<CRenderTarget>(m_paired[i], auxes != nullptr ? auxes[i] : nullptr);
        Replace<CTexture>(m_targets[i], target);
        Replace<CTexture>(m_readTextures[i], target);
        m_shadowTextures[i] = target != nullptr ? &target->m_record : nullptr;
    }
    return true;
}

bool CShadowMap::SetColourTargets(CTexture* const* targets, u32 count, s32 slice) {
    if (count > 7)
        return false;
    for (u32 i = 0; i < 8; ++i)
        Replace<CTexture>(m_colourTargets[i], i < count ? targets[i] : nullptr);
    m_colourTargetCount = count;
    m_sliceIndex = slice;
    return true;
}

void CShadowMap::SetReadTexture(CTexture* texture) {
    Replace<CTexture>(m_readTextures[0], texture);
    m_shadowTextures[0] = texture != nullptr ? &texture->m_record : nullptr;
}

void CShadowMap::SetReadTextures(CTexture* const* textures, u32 count) {
    for (u32 i = 0; i < std::min<u32>(count, 4); ++i) {
        Replace<CTexture>(m_readTextures[i], textures[i]);
        m_shadowTextures[i] = textures[i] != nullptr ? &textures[i]->m_record : nullptr;
    }
}

CRenderTarget* CShadowMap::TargetSurface(CTexture* target, s32 slice) {
    if (target == nullptr || target->m_renderTargets == nullptr)
        return nullptr;
    if (slice < 0)
        return target->m_renderTargetCount > 0 ? &target->m_renderTargets[0] : nullptr;
    const u32 kind = target->m_record.Kind();
    if (kind != TEXTURE_KIND_2D_ARRAY && kind != TEXTURE_KIND_CUBE_ARRAY)
        return nullptr;
    const u32 index = (u32(slice) + 1) * target->m_record.MipCount();
    return index < target->m_renderTargetCount ? &target->m_renderTargets[index] : nullptr;
}

// ---------------------------------------------------------------- sampling

void CShadowMap::SetShadowSampling(bool on) {
    m_forceShadowSampling = on;
    const bool s = m_depthTarget || on;
    for (CTexture* target : m_targets)
        if (target != nullptr)
            WriteTargetSamplerWord(target, s, 0x3FF);
}

void CShadowMap::EnableShadowSampling() {
    const bool on = m_depthTarget || m_forceShadowSampling;
    for (CTexture* target : m_targets) {
        if (target == nullptr)
            continue;
        u64& key = target->m_record.samplerKey;
        key = on ? key | (u64(8) << 32) : key & ~(u64(8) << 32);
    }
}

void CShadowMap::DisableShadowSampling() {
    for (CTexture* target : m_targets)
        if (target != nullptr)
            target->m_record.samplerKey &= ~(u64(8) << 32);
}

// ---------------------------------------------------------------- fitting

bool CShadowMap::ResetBounds() {
    switch (m_shadowView.lightKind) {
    case E_SHADOW_LIGHT_DIRECTIONAL:
        ResetShadowFit(&m_directionalFit);
        m_directionalFit.depthRange = 3.4028235e38f;
        return true;
    case E_SHADOW_LIGHT_POINT:
        ResetShadowFit(&m_pointFit);
        return true;
    case E_SHADOW_LIGHT_SPOT:
        ResetShadowFit(&m_spotFit);
        return true;
    default:
        return false;
    }
}

void CShadowMap::UpdateFocusBounds() {
    switch (m_shadowView.lightKind) {
    case E_SHADOW_LIGHT_DIRECTIONAL:
        FitDirectionalShadowBounds(&m_directionalFit, &m_lightView, m_shadowView, m_focusBoxes);
        break;
    case E_SHADOW_LIGHT_POINT:
        FitPointShadowBounds(&m_pointFit, &m_lightView, m_shadowView, m_focusBoxes);
        break;
    case E_SHADOW_LIGHT_SPOT:
        FitSpotShadowBounds(&m_spotFit, &m_lightView, m_shadowView, m_focusBoxes);
        break;
    default:
        break;
    }
    m_focusBoxes = nullptr;
}

void CShadowMap::UpdateProjection() {
    switch (m_shadowView.lightKind) {
    case E_SHADOW_LIGHT_DIRECTIONAL:
        FitDirectionalShadowProjection(&m_directionalFit, &m_projection, &m_lightView, &m_depthParams,
                                       &m_shadowView);
        break;
    case E_SHADOW_LIGHT_POINT:
        FitPointShadowProjection(&m_pointFit, &m_projection, m_lightView, &m_depthParams);
        break;
    case E_SHADOW_LIGHT_SPOT:
        FitSpotShadowProjection(&m_spotFit, &m_projection, m_lightView, &m_depthParams);
        break;
    default:
        return;
    }
    m_depthParamsPending = true;
    m_activeMask = (1u << m_sliceCount) - 1;
}

ShadowCasterCallback CShadowMap::GetCasterCallback(s32 kind, S_SHADOW_FRAME_STREAM* /*stream*/,
                                                   u32 /*count*/) {
    switch (kind) {
    case E_SHADOW_LIGHT_DIRECTIONAL:
        return m_directionalFit.focusFilled ? &DirectionalRegister : nullptr;
    case E_SHADOW_LIGHT_POINT:
        return m_pointFit.focusFilled ? &PointRegister : nullptr;
    case E_SHADOW_LIGHT_SPOT:
        return m_spotFit.focusFilled ? &SpotRegister : nullptr;
    default:
        return nullptr;
    }
}

ShadowCasterCallback CShadowMap::GetCasterTestCallback(s32 kind) const {
    switch (kind) {
    case E_SHADOW_LIGHT_DIRECTIONAL:
        return &DirectionalTest;
    case E_SHADOW_LIGHT_POINT:
        return &PointTest;
    case E_SHADOW_LIGHT_SPOT:
        return &SpotTest;
    default:
        return nullptr;
    }
}

void CShadowMap::SetFilterRadius(f32 radius) {
    m_filterRadius = radius;
    switch (m_shadowView.lightKind) {
    case E_SHADOW_LIGHT_DIRECTIONAL:
        m_lightAxis = m_shadowView.lightVector;
        break;
    case E_SHADOW_LIGHT_SPOT:
        m_lightAxis = m_shadowView.spotDirection;
        break;
    case E_SHADOW_LIGHT_POINT:
        m_lightAxis = {0, -1, 0, 0};
        break;
    default:
        break;
    }
    S_VECTOR4 p1, p2;
    MakePerpendicularBasis(&p1, &p2, &m_lightAxis);
    m_filterBasis[0] = {p1.x * radius, p1.y * radius, p1.z * radius, p1.w * radius};
    m_filterBasis[1] = {p2.x * radius, p2.y * radius, p2.z * radius, p2.w * radius};
}

void CShadowMap::ComputeTopDownDepthParameters(S_SHADOW_DEPTH_PARAMS* out,
                                               const S_MATRIX& textureMatrix) const {
    const S_VECTOR4& eyeBase = m_shadowView.camera.eye;
    const S_VECTOR4 eye{eyeBase.x, eyeBase.y + 1000.0f, eyeBase.z, 1.0f};
    const S_VECTOR4& light = m_shadowView.lightVector;
    const f32 ay = std::fabs(light.y);
    const S_VECTOR4 up =
        (ay >= 0.9988079f && ay <= 1.0011921f) ? S_VECTOR4{0, 0, 1, 0} : S_VECTOR4{0, 1, 0, 0};
    const S_VECTOR4 direction{-light.x, -light.y, -light.z, 0.0f};
    const S_MATRIX view = MatrixLookAt(&eye, &direction, &up);
    const S_MATRIX inverse = MatrixInverse(textureMatrix);
    S_MATRIX r;
    MatrixMultiply(&r, &inverse, &view);
    out->a = {r.r[0].z, r.r[1].z, r.r[2].z, r.r[3].z};
    out->b = {r.r[0].w, r.r[1].w, r.r[2].w, r.r[3].w};
}

// ---------------------------------------------------------------- rendering

u32 CShadowMap::BuildColourList(CRenderTarget* list[8], CRenderTarget* surface) const {
    u32 count = 0;
    if (m_depthTarget) {
        if (m_paired[0] != nullptr)
            list[count++] = m_paired[0];
    } else {
        list[count++] = surface;
    }
    for (u32 i = 0; i < m_colourTargetCount && count < 8; ++i) {
        CRenderTarget* s = TargetSurface(m_colourTargets[i], m_sliceIndex);
        if (s != nullptr)
            list[count++] = s;
    }
    return count;
}

void CShadowMap::SaveAndOpenWriteMasks(CGraphicsDevice* device, CRenderTarget* const* /*list*/, u32 count) {
    if (count > 0) {
        m_savedColourMask = 0;
        m_savedAlphaMask = 0;
        for (u32 j = 0; j < count; ++j) {
            if (device->m_colorWriteRGB[j] != 0)
                m_savedColourMask |= u8(1u << j);
            if (device->m_colorWriteAlpha[j] != 0)
                m_savedAlphaMask |= u8(1u << j);
            device->SetRenderTargetWriteMask(j, 1, 0xF);
        }
    } else {
        m_savedColourMask = device->m_colorWriteRGB[0] != 0 ? 1 : 0;
        m_savedAlphaMask = device->m_colorWriteAlpha[0] != 0 ? 1 : 0;
        device->SetRenderTargetWriteMask(0, 0, 0);
    }
}

bool CShadowMap::BeginRender(CGraphicsDevice* device, s32 index) {
    if (device == nullptr || index < 0 || index >= m_sliceCount || m_targets[0] == nullptr ||
        CShaderContext::Get() == nullptr)
        return false;
    CRenderTarget* surface = TargetSurface(m_targets[0], m_sliceIndex);
    if (surface == nullptr)
        return false;
    const u32 bit = 1u << index;
    const bool needClear = (m_clearMask & bit) != 0;
    const bool active = (m_activeMask & bit) != 0;
    m_clearMask = (m_clearMask & ~bit) | (m_activeMask & bit);
    if (!needClear && !active)
        return false;
    for (u32 slot = 0; slot < kPixelSlotCount; ++slot)
        CmdSetTextureAndSampler(device, E_STAGE_PIXEL, slot, nullptr);

    CRenderTarget* list[8];
    const u32 count = BuildColourList(list, surface);

    S_VECTOR4 sbias = ReadVector(m_parameters, 0);
    if (m_viewUnitSlopeBias > 0.0f && std::fabs(m_depthParams.a.z) > 1.1920929e-05f &&
        m_parameters != nullptr) {
        const f32 slope = std::max(-(m_viewUnitSlopeBias / m_depthParams.a.z), m_slopeBias);
        if (slope != sbias.y) {
            sbias.y = slope;
            m_parameters->SetVector4(0, &sbias.x);
        }
    }
    const f32 clearDepth = device->GetCurrentViewport().maxDepth;
    u32 flags = needClear ? m_clearFlags : 0;
    if (m_depthTarget) {
        bool pushed;
        if (count > 0)
            pushed = device->PushRenderTargetsWithDepth(list, surface, count, true, flags, 0, clearDepth, 0);
        else
            pushed = device->PushDepthTarget(surface, true, flags & ~0xFu, clearDepth, 0);
        if (!pushed)
            return false;
        if (!active) {
            device->PopRenderTargets(((1u << count) - 1) | m_extraPopFlags | kPopDepthTarget);
            return false;
        }
        m_savedDepthBias = device->m_depthBias;
        m_savedSlopeBias = device->m_slopeScaledDepthBias;
        m_savedAlphaFunc = device->m_alphaTestFunc;
        m_savedAlphaRef = device->m_alphaTestRef;
        m_savedDepthBiasEnable = device->m_depthBiasEnable;
        SetDepthBiasEnable(device, 1);
        SetDepthBias(device, sbias.x * 2.0f, sbias.y);
        SetAlphaFunc(device, 4, s32(sbias.w * 255.0f));
        SaveAndOpenWriteMasks(device, list, count);
    } else {
        if (count > 1 && needClear && (flags & 0xF) != 0) {
            for (u32 j = 0; j < count; ++j) {
                if (device->PushRenderTargets(&list[j], 1, true, 0xF, j == 0 ? 0xffffffu : 0u))
                    device->PopRenderTargets(1);
            }
            flags &= ~0xFu;
        }
        if (!device->PushRenderTargetsWithDepth(list, m_paired[0], count, true, flags, 0xffffff, clearDepth,
                                                0))
            return false;
        SaveAndOpenWriteMasks(device, list, count);
        if (!active) {
            device->PopRenderTargets(((1u << count) - 1) | m_extraPopFlags);
            return false;
        }
    }
    const s32 rect[4] = {1, 1, surface->m_width - 2, surface->m_height - 2};
    SetScissorEnable(device, 1);
    device->SetScissorRect(rect);
    SetEngineViewProjection(m_projection);
    if (m_currentCell != nullptr)
        *m_currentCell = this;
    return true;
}

void CShadowMap::EndRender(CGraphicsDevice* device) {
    if (device == nullptr)
        return;
    if (m_currentCell != nullptr && *m_currentCell == this)
        *m_currentCell = nullptr;
    SetEngineViewProjection(m_shadowView.camera.viewProjection);
    const u32 bound = device->GetCurrentRenderTargetCount();
    if (m_colourTargetCount > 0 || !m_depthTarget) {
        for (u32 j = 0; j < std::min<u32>(bound, 8); ++j)
            device->SetRenderTargetWriteMask(j, (m_savedColourMask >> j) & 1,
                                             ((m_savedAlphaMask >> j) & 1) ? 0xF : 0);
    } else {
        device->SetRenderTargetWriteMask(0, m_savedColourMask & 1, (m_savedAlphaMask & 1) ? 0xF : 0);
    }
    u32 base = 1;
    if (m_depthTarget) {
        SetDepthBias(device, m_savedDepthBias, m_savedSlopeBias);
        SetDepthBiasEnable(device, m_savedDepthBiasEnable);
        SetAlphaFunc(device, m_savedAlphaFunc, m_savedAlphaRef);
        base = kPopDepthTarget;
    }
    u32 flags = base;
    if (m_colourTargetCount > 0)
        flags = base | ((1u << std::min<u32>(m_colourTargetCount + (m_depthTarget ? 0 : 1), 8)) - 1);
    SetScissorEnable(device, 0);
    device->PopRenderTargets(flags | m_extraPopFlags);
}

// ---------------------------------------------------------------- receivers

void CShadowMap::SetFilterOption(CShaderContext* context, s32 option) {
    CShaderParameterBlock* global = context ? context->GetBlock(E_CONTEXT_BLOCK_GLOBAL) : nullptr;
    if (global != nullptr && global->IsValidIndex(kReceiverFilterOption))
        global->SetInt(kReceiverFilterOption, option);
}

void CShadowMap::SetReceiverParameters(CShaderContext* context, const S_SHADOW_RECEIVER_PASS* pass) {
    CShaderParameterBlock* global = context ? context->GetBlock(E_CONTEXT_BLOCK_GLOBAL) : nullptr;
    if (global == nullptr)
        return;
    f32 halfX = 0.0f, halfY = 0.0f;
    if (const CTexture* read = m_readTextures[0];
        read != nullptr && read->m_record.width > 0 && read->m_record.height > 0) {
        const f32 w = read->m_record.width, h = read->m_record.height;
        const f32 size[4] = {1.0f / w, 1.0f / h, w, h};
        const f32 offsets[4] = {-1.5f / w, -1.5f / h, 2.0f / w, 2.0f / h};
        global->SetVector4(kReceiverTexelSize, size);
        global->SetVector4(kReceiverTexelOffsets, offsets);
        halfX = 0.5f / w;
        halfY = 0.5f / h;
    }
    S_MATRIX t;
    MakeClipToTextureMatrix(&t, &m_projection, halfX, halfY);
    context->SetShadowMatrices(&t, 1);
    if (pass == nullptr || pass->kind < 4)
        return;
    if (pass->kind == 9) {
        if (m_depthParamsPending) {
            ComputeTopDownDepthParameters(&m_depthParams, t);
            m_depthParamsPending = false;
        }
        global->BindExternalArray(kReceiverDepthParams, &m_depthParams, sizeof m_depthParams);
        CShaderContext::MarkParameterRangeDirty(global, kReceiverDepthParams, 0, 2);
        global->SetFloat(kReceiverFilterRadius, GetFilterRadiusScaled());
    } else {
        global->BindExternalArray(kReceiverRows, m_receiverRows, sizeof m_receiverRows);
        m_receiverRows[0] = Vector4Transform(m_filterBasis[0], &t);
        m_receiverRows[1] = Vector4Transform(m_filterBasis[1], &t);
        CShaderContext::MarkParameterRangeDirty(global, kReceiverRows, 0, 2);
        S_VECTOR4 v = ReadVector(global, kReceiverJitter);
        if ((pass->kind & 4) != 0) {
            v = {m_filterScale / 32.0f, m_filterScale / 32.0f, v.z, 1.0f};
        } else if (pass->kind == 8) {
            if (m_shadowView.lightKind == E_SHADOW_LIGHT_SPOT) {
                m_receiverRows[2] = m_depthParams.b;
            } else {
                S_MATRIX inverse = MatrixInverse(t), inverseTranspose;
                MatrixTranspose4x4(&inverseTranspose, &inverse);
                m_receiverRows[2] = Vector4Transform(m_lightAxis, &inverseTranspose);
                m_receiverRows[2].w = m_farDistance;
            }
            CShaderContext::MarkParameterRangeDirty(global, kReceiverRows, 2, 1);
            SetFilterOption(context, m_filterOption);
            if (pass->wantDummyTexture)
                BindDummyTexture(context->m_device);
            v = Vector4Transform(m_lightAxis, &t);
        }
        global->SetVector4(kReceiverJitter, &v.x);
    }
    if ((pass->flags & 0x400) != 0)
        context->UpdateShadowDepthPlane();
}

void CShadowMap::BindDummyTexture(CGraphicsDevice* device) {
    BindTextureToSlot15(device, m_dummyTexture != nullptr ? &m_dummyTexture->m_record : nullptr);
}

void CShadowMap::BindTextureToSlot15(CGraphicsDevice* device, const S_TEXTURE* texture) {
    CmdSetTextureAndSampler(device, E_STAGE_PIXEL, 15, texture);
}

bool CShadowMap::CreateDummyTexture(CGraphicsDevice* device) {
    if (m_dummyTexture != nullptr)
        return true;
    if (device == nullptr)
        return false;
    for (u32 n = 1; n <= 256 && m_dummyTexture == nullptr; n *= 2)
        m_dummyTexture = device->CreateEmptyTexture2D(n, n, 1, kDefaultDepthFormat, 0);
    if (m_dummyTexture == nullptr)
        return false;
    u64& key = m_dummyTexture->m_record.samplerKey;
    key = SamplerWord0(key, (u32(key) & 0x3F0) | 5);
    return true;
}

bool CShadowMap::CreateJitterTexture(CGraphicsDevice* device) {
    if (m_jitterVolume != nullptr)
        return true;
    if (device == nullptr)
        return false;
    constexpr s32 kRgba8 = 1;
    CVolumeTexture* volume = device->CreateVolumeTexture(32, 32, 32, 1, kRgba8, 0);
    if (volume == nullptr)
        return false;
    u32 pitches[2] = {};
    void* bits = nullptr;
    if (!volume->Lock(pitches, &bits, 0, 0, 0, 0, 0) || bits == nullptr) {
        volume->Release();
        return false;
    }
    auto random = [] { return f32(std::rand() % 32768); };
    auto byte = [](f32 c) { return u8(s32((c + 1.0f) * 0.5f * 255.0f)); };
    for (u32 y = 0; y < 32; ++y) {
        for (u32 x = 0; x < 32; ++x) {
            const f32 a = (random() / 32767.0f - 1.0f) * 2.0f * 3.1415925f;
            for (u32 k = 0; k < 32; ++k) {
                const f32 row = f32(7 - s32(k / 4));
                const f32 c = f32(2 * (k % 4));
                auto jitter = [&] { return (2.0f * random() / 32767.0f - 1.0f) / 8.0f; };
                const f32 ua = (c + 0.5f) / 8.0f + jitter();
                const f32 ub = (c + 1.5f) / 8.0f + jitter();
                const f32 va = (row + 0.5f) / 8.0f + jitter();
                const f32 vb = (row + 0.5f) / 8.0f + jitter();
                const f32 ta = ua * 6.283185f + a, tb = ub * 6.283185f + a;
                u8* texel = static_cast<u8*>(bits) + k * pitches[1] + y * pitches[0] + x * 4;
                texel[0] = byte(std::sqrt(std::max(va, 0.0f)) * std::cos(ta));
                texel[1] = byte(std::sqrt(std::max(va, 0.0f)) * std::sin(ta));
                texel[2] = byte(std::sqrt(std::max(vb, 0.0f)) * std::cos(tb));
                texel[3] = byte(std::sqrt(std::max(vb, 0.0f)) * std::sin(tb));
            }
        }
    }
    volume->Unlock(0);
    volume->m_record.samplerKey =
        SamplerWord0(volume->m_record.samplerKey, u32(volume->m_record.samplerKey) & 0x3F0);
    m_jitterVolume = volume;
    m_jitterTexture = &volume->m_record;
    return true;
}

// ---------------------------------------------------------------- tables and creators

void* ReserveShadowFrameStream(S_SHADOW_FRAME_STREAM* stream, u64 bytes) {
    if (stream == nullptr || stream->base == nullptr)
        return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(stream->base) + stream->used + 15) & ~uintptr_t(15);
    const u64 offset = u64(at - reinterpret_cast<uintptr_t>(stream->base));
    if (offset > stream->capacity || bytes > stream->capacity - offset)
        return nullptr;
    stream->used = offset + bytes;
    return stream->base + offset;
}

const S_SHADER_PARAMETER_TABLE* GetShadowMapParameterTable() {
    return &kShadowTable;
}

const S_SHADER_PARAMETER_TABLE* GetShadowMapCubeParameterList() {
    // Built once: builds on several threads ask for it at the same time.
    static const S_SHADER_PARAMETER_TABLE kCubeTable{&kShadowTable, 1, 3, kCubeDecls};
    return &kCubeTable;
}

CShadowMap* CreateShadowMapGeneral(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowMap>(allocator, table);
}
CShadowMapGeneralLSP* CreateShadowMapGeneralLSP(IMemoryAllocator* allocator,
                                                const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowMapGeneralLSP>(allocator, table);
}
CShadowMapCube* CreateShadowMapCube(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowMapCube>(allocator, table);
}
CShadowMapLSP* CreateShadowMapLSP(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowMapLSP>(allocator, table);
}
CShadowmapObject* CreateShadowmapObject(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowmapObject>(allocator, table);
}

CShadowMap* CreateShadowmapObjectGeneralLSP(IMemoryAllocator* allocator,
                                            const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapGeneralLSP(allocator, table);
}
CShadowMap* CreateShadowmapObjectCube(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapCube(allocator, table);
}
CShadowMap* CreateShadowmapObjectLSP(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapLSP(allocator, table);
}

S_MATRIX* MakeClipToTextureMatrix(S_MATRIX* out, const S_MATRIX* matrix, f32 /*halfTexelX*/,
                                  f32 /*halfTexelY*/) {
    const S_MATRIX m = *matrix;
    for (int row = 0; row < 4; ++row) {
        const S_VECTOR4& r = m.r[row];
        out->r[row] = S_VECTOR4{0.5f * r.x + 0.5f * r.w, -0.5f * r.y + 0.5f * r.w, r.z, r.w};
    }
    return out;
}

} // namespace qhgl
