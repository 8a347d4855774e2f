// The warped shadow map: the warp decision, the warped or orthographic fitting and its caster callbacks.
#include "engine/gfx/shader/warped_shadow_map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/vector.h"

namespace qhgl {

namespace {

constexpr u32 kCasterPointsPerCaster = 48;

CWarpedShadowMap* Warped(CShadowMap* map) {
    return static_cast<CWarpedShadowMap*>(map);
}

u32 RegisterPlain(CShadowMap* map, const S_MATRIX* box) {
    return RegisterWarpedCaster(&Warped(map)->m_warpedFit, *box, &map->m_casterDepth) ? 1 : 0;
}

u32 RegisterWeighted(CShadowMap* map, const S_MATRIX* box) {
    return RegisterWarpedCasterWeighted(&Warped(map)->m_warpedFit, *box, &map->m_casterDepth) ? 1 : 0;
}

u32 RegisterUnwarped(CShadowMap* map, const S_MATRIX* box) {
    S_WARPED_SHADOW_FIT& fit = Warped(map)->m_warpedFit;
    S_SHADOW_AABB bounds;
    if (!TestCasterAgainstUnwarpedFocus(&fit, &bounds, *box))
        return 0;
    fit.caster.min = {std::min(fit.caster.min.x, bounds.min.x), std::min(fit.caster.min.y, bounds.min.y),
                      std::min(fit.caster.min.z, bounds.min.z), fit.caster.min.w};
    fit.caster.max = {std::max(fit.caster.max.x, bounds.max.x), std::max(fit.caster.max.y, bounds.max.y),
                      std::max(fit.caster.max.z, bounds.max.z), fit.caster.max.w};
    map->m_casterDepth = bounds.min.z;
    fit.casterFilled = 1;
    if (fit.settings->stabilise != 0)
        fit.nearestCasterDepth = std::min(fit.nearestCasterDepth, bounds.min.z);
    return 1;
}

u32 TestWarped(CShadowMap* map, const S_MATRIX* box) {
    S_BOX_VOLUME_POINTS points;
    S_SHADOW_AABB bounds;
    return ClipCasterToWarpedFocus(&Warped(map)->m_warpedFit, &points, &bounds, *box) ? 1 : 0;
}

u32 TestUnwarped(CShadowMap* map, const S_MATRIX* box) {
    S_SHADOW_AABB bounds;
    return TestCasterAgainstUnwarpedFocus(&Warped(map)->m_warpedFit, &bounds, *box) ? 1 : 0;
}

} // namespace

CWarpedShadowMap::CWarpedShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters)
    : CShadowMap(allocator, parameters) {
    InitWarpedShadowFit(&m_warpedFit, &m_shadowView, &m_warpSettings, nullptr, 0);
}

bool CWarpedShadowMap::ResetBounds() {
    if (m_shadowView.lightKind != E_SHADOW_LIGHT_DIRECTIONAL || m_warpedFit.view == nullptr ||
        m_warpedFit.settings == nullptr)
        return false;
    ResetWarpedShadowFit(&m_warpedFit);
    return true;
}

void CWarpedShadowMap::UpdateFocusBounds() {
    const S_SHADER_CAMERA& camera = m_shadowView.camera;
    S_VECTOR4 v{camera.axis.x - camera.eye.x, camera.axis.y - camera.eye.y, camera.axis.z - camera.eye.z, 0};
    NormalizeVector3KeepW(&v, &v);
    const S_VECTOR4& light = m_shadowView.lightVector;
    const f32 d = v.x * light.x + v.y * light.y + v.z * light.z;
    DecideWarp(&m_warpSettings, d);
    if (m_warpSettings.warpOn != 0) {
        SetupWarpedShadowView(&m_warpedFit, v, d);
        FitWarpedShadowBounds(&m_warpedFit, m_focusBoxes);
    } else {
        SetupUnwarpedShadowView(&m_warpedFit, v);
        FitUnwarpedShadowBounds(&m_warpedFit, m_focusBoxes);
    }
    m_focusBoxes = nullptr;
}

void CWarpedShadowMap::UpdateProjection() {
    FitWarpedShadowProjection(&m_warpedFit, &m_projection);
    m_activeMask = m_warpedFit.casterFilled != 0 ? 1 : 0;
    m_focusBoxes = nullptr;
    m_depthParamsPending = true;
}

ShadowCasterCallback CWarpedShadowMap::GetCasterCallback(s32 kind, S_SHADOW_FRAME_STREAM* stream, u32 count) {
    if (kind != E_SHADOW_LIGHT_DIRECTIONAL || count == 0)
        return nullptr;
    if (m_warpedFit.focusFilled == 0) {
        UpdateProjection();
        return nullptr;
    }
    if (m_warpSettings.warpOn == 0)
        return &RegisterUnwarped;
    const u64 points = u64(count) * kCasterPointsPerCaster;
    auto* storage = static_cast<S_VECTOR4*>(ReserveShadowFrameStream(stream, points * sizeof(S_VECTOR4)));
    m_warpedFit.casterPoints = storage;
    m_warpedFit.casterPointCount = 0;
    m_warpedFit.casterPointCapacity = storage != nullptr ? u32(std::min<u64>(points, 0xFFFFFFFFu)) : 0;
    if (storage == nullptr)
        return nullptr;
    return m_warpSettings.mode >= 2 ? &RegisterPlain : &RegisterWeighted;
}

ShadowCasterCallback CWarpedShadowMap::GetCasterTestCallback(s32 kind) const {
    if (kind != E_SHADOW_LIGHT_DIRECTIONAL)
        return nullptr;
    return m_warpSettings.warpOn != 0 ? &TestWarped : &TestUnwarped;
}

} // namespace qhgl
