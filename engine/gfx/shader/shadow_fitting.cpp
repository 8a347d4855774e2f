// Single shadow map fitting for directional, point and spot lights.
#include "engine/gfx/shader/shadow_fitting.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix.h"

namespace qhgl {

namespace {

S_VECTOR4 V(f32 x, f32 y, f32 z, f32 w) {
    return S_VECTOR4{x, y, z, w};
}

S_VECTOR4 Normalize3(const S_VECTOR4& v) {
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return V(v.x / length, v.y / length, v.z / length, 0);
}

f32 Distance3(const S_VECTOR4& a, const S_VECTOR4& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

S_MATRIX OnlyW() {
    S_MATRIX m{};
    m[3].w = 1;
    return m;
}

void CloseVolume(S_BOX_VOLUME* volume) {
    volume->planeMask = 63;
    volume->edgeMask = 4095;
    volume->cornerMask = 255;
}

// The points where a focus box and the view frustum overlap.
void FocusPoints(S_BOX_VOLUME_POINTS* points, const S_MATRIX& box, const S_BOX_VOLUME& frustum, bool masked) {
    S_BOX_VOLUME volume;
    BuildClosedBoxVolume(&volume, box);
    points->count = 0;
    if (masked)
        IntersectBoxVolumes(points, volume, frustum);
    else
        IntersectBoxVolumesUnmasked(points, volume, frustum);
}

} // namespace

void ResetShadowFit(S_DIRECTIONAL_SHADOW_FIT* fit) {
    fit->focus = EmptyShadowAabb();
    fit->caster = EmptyShadowAabb();
    fit->focusFilled = fit->casterFilled = 0;
}
void ResetShadowFit(S_POINT_SHADOW_FIT* fit) {
    fit->focus = fit->caster = EmptyPerspectiveExtents();
    fit->focusFilled = fit->casterFilled = 0;
}
void ResetShadowFit(S_SPOT_SHADOW_FIT* fit) {
    fit->focus = fit->caster = EmptyPerspectiveExtents();
    fit->focusFilled = fit->casterFilled = 0;
}

void InitShadowFit(S_DIRECTIONAL_SHADOW_FIT* fit) {
    *fit = S_DIRECTIONAL_SHADOW_FIT{};
    fit->lightFrame = MatrixIdentity();
    ResetShadowFit(fit);
}
void InitShadowFit(S_POINT_SHADOW_FIT* fit) {
    *fit = S_POINT_SHADOW_FIT{};
    fit->minimumNear = 1e-05f;
    ResetShadowFit(fit);
}
void InitShadowFit(S_SPOT_SHADOW_FIT* fit) {
    *fit = S_SPOT_SHADOW_FIT{};
    fit->minimumNear = 1e-05f;
    ResetShadowFit(fit);
}

void BuildCameraFrustumVolume(S_BOX_VOLUME* volume, const S_SHADER_CAMERA& camera) {
    const S_VECTOR4 forward = Normalize3(
        V(camera.axis.x - camera.eye.x, camera.axis.y - camera.eye.y, camera.axis.z - camera.eye.z, 0));
    S_MATRIX frame;
    BuildLookFrame(&frame, forward, camera.up, camera.eye);
    const f32 tanY = std::tan(camera.fieldOfView * 0.5f);
    BuildBoxVolumeFromViewFrustum(volume, camera.eye, frame[2], frame[1], frame[0], camera.nearDistance,
                                  camera.farDistance, tanY * camera.aspect, tanY);
    CloseVolume(volume);
}

void BuildClosedBoxVolume(S_BOX_VOLUME* volume, const S_MATRIX& orientedBox) {
    BuildBoxVolumeFromOrientedBox(volume, orientedBox);
    CloseVolume(volume);
}

S_SHADOW_DEPTH_PARAMS OrthographicShadowDepthParams(f32 n, f32 f) {
    return {V(0, 0, n - f, -n), V(0, 0, 0, 1)};
}

S_SHADOW_DEPTH_PARAMS PerspectiveShadowDepthParams(f32 n, f32 f) {
    return {V(0, 0, 0, -1), V(0, 0, (n - f) / (n * f), 1 / n)};
}

// ---- Directional ----

bool FitDirectionalShadowBounds(S_DIRECTIONAL_SHADOW_FIT* fit, S_MATRIX* lightView, const S_SHADOW_VIEW& view,
                                const S_MATRIX* focusBoxes) {
    fit->focus = EmptyShadowAabb();
    const s32 count = focusBoxes != nullptr ? std::max(view.focusBoxCount, 0) : 0;
    if (count == 0 && fit->stabilise == 0)
        return false;
    BuildLookViewMatrix(lightView, view.lightVector, ShadowUpHint(view.lightVector), view.camera.eye);
    MatrixInverseRigid(&fit->lightFrame, lightView);
    S_BOX_VOLUME frustum;
    BuildCameraFrustumVolume(&frustum, view.camera);
    bool any = false;
    for (s32 i = 0; i < count; ++i) {
        S_BOX_VOLUME_POINTS points;
        FocusPoints(&points, focusBoxes[i], frustum, false);
        ExpandAabbByPoints(&fit->focus, points.points, points.count, *lightView);
        any = any || points.count != 0;
    }
    if (any)
        fit->focusFilled = 1;
    S_VECTOR4& mn = fit->focus.min;
    S_VECTOR4& mx = fit->focus.max;
    mx.x = std::max(mx.x, mn.x);
    mx.y = std::max(mx.y, mn.y);
    mx.z = std::max(mx.z, mn.z);
    return any;
}

void FitDirectionalShadowProjection(S_DIRECTIONAL_SHADOW_FIT* fit, S_MATRIX* viewProjection,
                                    S_MATRIX* lightView, S_SHADOW_DEPTH_PARAMS* depth,
                                    const S_SHADOW_VIEW* view) {
    if (fit->casterFilled == 0) {
        if (view == nullptr) {
            *viewProjection = OnlyW();
            return;
        }
        if (fit->focusFilled == 0) {
            *viewProjection = view->camera.view;
            (*viewProjection)[3].w = 2 * view->camera.farDistance;
            return;
        }
    }
    S_VECTOR4 mn = fit->focus.min, mx = fit->focus.max;
    if (fit->casterFilled != 0) {
        mn.x = std::max(mn.x, fit->caster.min.x);
        mn.y = std::max(mn.y, fit->caster.min.y);
        mx.x = std::max(std::min(mx.x, fit->caster.max.x), mn.x);
        mx.y = std::max(std::min(mx.y, fit->caster.max.y), mn.y);
        mn.z = fit->caster.min.z;
        mx.z = std::max(std::min(fit->focus.max.z, fit->caster.max.z), mn.z);
    }
    f32 width = mx.x - mn.x, height = mx.y - mn.y, extent = mx.z - mn.z;
    const f32 nearDistance = mn.z;
    if (fit->stabilise != 0 && view != nullptr && fit->casterFilled != 0) {
        S_BOX_VOLUME frustum;
        BuildCameraFrustumVolume(&frustum, view->camera);
        S_SHADOW_AABB bounds = EmptyShadowAabb();
        ExpandAabbByPoints(&bounds, frustum.corners, 8, *lightView);
        extent = std::max(bounds.max.z, fit->caster.min.z) - fit->caster.min.z;
        const S_VECTOR4* c = frustum.corners;
        const f32 d = std::max({Distance3(c[5], c[2]), Distance3(c[3], c[4]), Distance3(c[5], c[3])});
        // The size is a power-of-two fraction of the frustum's largest length, so it changes in steps only.
        width = d;
        while (width > 2 * (mx.x - mn.x))
            width *= 0.5f;
        height = d;
        while (height > 2 * (mx.y - mn.y))
            height *= 0.5f;
    }
    const S_VECTOR4 shift = V(-(mn.x + mx.x) * 0.5f, -(mn.y + mx.y) * 0.5f, 0, 0);
    MatrixMultiplyTranslation(lightView, lightView, &shift);
    if (fit->stabilise != 0 && fit->mapWidth > 0 && fit->mapHeight > 0) {
        // Whole texels only: the map does not shimmer as the camera moves.
        const double stepX = double(width) / fit->mapWidth, stepY = double(height) / fit->mapHeight;
        const double tx = (*lightView)[3].x, ty = (*lightView)[3].y;
        (*lightView)[3].x = f32(tx - std::fmod(tx, stepX));
        (*lightView)[3].y = f32(ty - std::fmod(ty, stepY));
    }
    if (width * 0.5f > 0 && height * 0.5f > 0 && nearDistance < nearDistance + extent) {
        S_MATRIX projection{};
        BuildShadowOrthoProjection(&projection, width * 0.5f, height * 0.5f, nearDistance,
                                   nearDistance + extent);
        MatrixMultiply(viewProjection, lightView, &projection);
        fit->depthRange = extent;
        *depth = OrthographicShadowDepthParams(nearDistance, nearDistance + extent);
    }
}

// ---- Point ----

bool FitPointShadowBounds(S_POINT_SHADOW_FIT* fit, S_MATRIX* lightView, const S_SHADOW_VIEW& view,
                          const S_MATRIX* focusBoxes) {
    const s32 count = focusBoxes != nullptr ? std::max(view.focusBoxCount, 0) : 0;
    S_BOX_VOLUME frustum;
    BuildCameraFrustumVolume(&frustum, view.camera);
    S_VECTOR4 sphere = V(0, 0, 0, 0);
    S_BOX_VOLUME_POINTS points;
    for (s32 i = 0; i < count; ++i) {
        FocusPoints(&points, focusBoxes[i], frustum, true);
        GrowBoundingSphere(&sphere, points.points, points.count);
    }
    const S_VECTOR4& light = view.lightVector;
    const S_VECTOR4 direction = Normalize3(V(sphere.x - light.x, sphere.y - light.y, sphere.z - light.z, 0));
    S_MATRIX frame;
    BuildLookFrameAndView(&frame, lightView, direction, ShadowUpHint(direction), light);
    const f32 range = std::sqrt(view.pointRangeSquared);
    fit->lightPosition = light;
    fit->focus = EmptyPerspectiveExtents();
    for (s32 i = 0; i < count; ++i) {
        FocusPoints(&points, focusBoxes[i], frustum, true);
        S_VECTOR4 e = EmptyPerspectiveExtents();
        AccumulatePerspectiveExtentsTransformed(&e, points.points, points.count, *lightView);
        if (range > e.z) {
            fit->focus.x = std::max(fit->focus.x, e.x);
            fit->focus.y = std::max(fit->focus.y, e.y);
            fit->focus.z = std::min(fit->focus.z, e.z);
            fit->focus.w = std::max(fit->focus.w, e.w);
            fit->focusFilled = 1;
        }
    }
    fit->focus.z = std::max(fit->minimumNear, fit->focus.z);
    fit->focus.w = std::min(range, fit->focus.w);
    return fit->focusFilled != 0;
}

// ---- Spot ----

bool FitSpotShadowBounds(S_SPOT_SHADOW_FIT* fit, S_MATRIX* lightView, const S_SHADOW_VIEW& view,
                         const S_MATRIX* focusBoxes) {
    const s32 count = focusBoxes != nullptr ? std::max(view.focusBoxCount, 0) : 0;
    const S_VECTOR4& light = view.lightVector;
    S_MATRIX frame;
    BuildLookFrameAndView(&frame, lightView, view.spotDirection, ShadowUpHint(view.spotDirection), light);
    const f32 range = std::sqrt(view.spotRangeSquared);
    fit->coneTangent = std::tan(view.spotConeAngle * 0.5f);
    fit->focus = EmptyPerspectiveExtents();
    S_SHADOW_AABB world = EmptyShadowAabb();
    for (s32 i = 0; i < count; ++i) {
        S_MATRIX box;
        MatrixMultiply(&box, &focusBoxes[i], lightView);
        const S_VECTOR4 diagonal = V(box[0].x + box[1].x + box[2].x, box[0].y + box[1].y + box[2].y,
                                     box[0].z + box[1].z + box[2].z, 0);
        const S_VECTOR4 sphere =
            V(box[3].x, box[3].y, box[3].z,
              std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y + diagonal.z * diagonal.z));
        if (!TestSphereAgainstCone(sphere, fit->coneTangent, range))
            continue;
        S_VECTOR4 corners[8];
        GetOrientedBoxCorners(corners, box);
        AccumulatePerspectiveExtents(&fit->focus, corners, 8);
        S_SHADOW_AABB bounds;
        GetOrientedBoxAabb(&bounds, focusBoxes[i]);
        world.min.x = std::min(world.min.x, bounds.min.x);
        world.min.y = std::min(world.min.y, bounds.min.y);
        world.min.z = std::min(world.min.z, bounds.min.z);
        world.max.x = std::max(world.max.x, bounds.max.x);
        world.max.y = std::max(world.max.y, bounds.max.y);
        world.max.z = std::max(world.max.z, bounds.max.z);
    }
    const f32 farDistance = std::min(fit->focus.w, range);
    const f32 tanX = std::min(fit->focus.x, fit->coneTangent);
    const f32 tanY = std::min(fit->focus.y, fit->coneTangent);
    const f32 nearDistance = std::min(std::max(fit->focus.z, fit->minimumNear), farDistance);
    S_BOX_VOLUME lightFrustum, worldVolume;
    BuildBoxVolumeFromViewFrustum(&lightFrustum, light, frame[2], frame[1], frame[0], nearDistance,
                                  farDistance, tanX, tanY);
    CloseVolume(&lightFrustum);
    BuildBoxVolumeFromAabb(&worldVolume, world.min, world.max);
    CloseVolume(&worldVolume);
    S_BOX_VOLUME_POINTS points;
    points.count = 0;
    IntersectBoxVolumes(&points, lightFrustum, worldVolume);
    S_VECTOR4 e = EmptyPerspectiveExtents();
    AccumulatePerspectiveExtentsTransformed(&e, points.points, points.count, *lightView);
    fit->focus.x = std::min(tanX, e.x);
    fit->focus.y = std::min(tanY, e.y);
    fit->focus.z = std::max(nearDistance, e.z);
    fit->focus.w = std::min(farDistance, e.w);
    fit->focusFilled = fit->focus.z < fit->focus.w && fit->focus.x > 0 && fit->focus.y > 0 ? 1 : 0;
    fit->coneTangent = std::tan(std::min(2 * std::atan(fit->focus.y), view.spotConeAngle));
    return fit->focusFilled != 0;
}

// ---- Perspective projections ----

namespace {

void FitPerspective(const S_VECTOR4& focus, S_VECTOR4* caster, f32 nearDistance, S_MATRIX* viewProjection,
                    const S_MATRIX& lightView, S_SHADOW_DEPTH_PARAMS* depth, f32* depthRange) {
    caster->z = nearDistance;
    const S_VECTOR4 rect = V(std::min(focus.x, caster->x), std::min(focus.y, caster->y), nearDistance,
                             std::min(focus.w, caster->w));
    S_MATRIX projection{};
    BuildShadowPerspectiveProjection(&projection, rect, 1);
    MatrixMultiply(viewProjection, &lightView, &projection);
    *depthRange = rect.w - rect.z;
    *depth = PerspectiveShadowDepthParams(rect.z, rect.w);
}

} // namespace

void FitPointShadowProjection(S_POINT_SHADOW_FIT* fit, S_MATRIX* viewProjection, const S_MATRIX& lightView,
                              S_SHADOW_DEPTH_PARAMS* depth) {
    if (fit->casterFilled == 0) {
        *viewProjection = OnlyW();
        return;
    }
    FitPerspective(fit->focus, &fit->caster, std::max(fit->minimumNear, fit->focus.z), viewProjection,
                   lightView, depth, &fit->depthRange);
}

void FitSpotShadowProjection(S_SPOT_SHADOW_FIT* fit, S_MATRIX* viewProjection, const S_MATRIX& lightView,
                             S_SHADOW_DEPTH_PARAMS* depth) {
    if (fit->casterFilled == 0) {
        *viewProjection = OnlyW();
        return;
    }
    FitPerspective(fit->focus, &fit->caster, std::max(fit->minimumNear, fit->caster.z), viewProjection,
                   lightView, depth, &fit->depthRange);
}

} // namespace qhgl
