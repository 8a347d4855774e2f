// Warped and unwarped fitting of a directional shadow map, and the cascades built from them.
#include "engine/gfx/shader/warped_shadow_fitting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#include "engine/core/math/matrix.h"

namespace qhgl {

namespace {

// tan(0.03141593): the widest vertical opening of the warp.
const f32 kMaxWarpTanY = std::tan(0.03141593f);

S_VECTOR4 V(f32 x, f32 y, f32 z, f32 w) {
    return S_VECTOR4{x, y, z, w};
}

S_VECTOR4 Normalize3(const S_VECTOR4& v) {
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return V(v.x / length, v.y / length, v.z / length, 0);
}

S_VECTOR4 Transform4(const S_VECTOR4& p, const S_MATRIX& m) {
    S_VECTOR4 out{};
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + p.w * m[3][c];
    return out;
}

S_MATRIX Translation(f32 x, f32 y, f32 z) {
    S_MATRIX t = MatrixIdentity();
    t[3] = V(x, y, z, 1);
    return t;
}

S_MATRIX Product(const S_MATRIX& a, const S_MATRIX& b) {
    S_MATRIX out;
    MatrixMultiply(&out, &a, &b);
    return out;
}

S_MATRIX Perspective(const S_VECTOR4& rect) {
    S_MATRIX p{};
    BuildShadowPerspectiveProjection(&p, rect, 1);
    return p;
}

S_MATRIX CameraViewFallback(const S_SHADOW_VIEW& view) {
    S_MATRIX out = view.camera.view;
    out[3].w = 2 * view.camera.farDistance;
    return out;
}

S_VECTOR4 CameraRect(const S_SHADER_CAMERA& camera) {
    const f32 tanY = std::tan(camera.fieldOfView * 0.5f);
    return V(tanY * camera.aspect, tanY, camera.nearDistance, camera.farDistance);
}

void BuildFrustumFromFrame(S_BOX_VOLUME* volume, const S_MATRIX& frame, const S_VECTOR4& rect) {
    BuildBoxVolumeFromViewFrustum(volume, frame[3], frame[2], frame[1], frame[0], rect.z, rect.w, rect.x,
                                  rect.y);
    volume->planeMask = 63;
    volume->edgeMask = 4095;
    volume->cornerMask = 255;
}

void CameraFrustum(const S_WARPED_SHADOW_FIT& fit, S_BOX_VOLUME* volume) {
    BuildFrustumFromFrame(volume, fit.settings->cameraFrame, CameraRect(fit.view->camera));
}

s32 FocusBoxCount(const S_WARPED_SHADOW_FIT& fit, const S_MATRIX* boxes) {
    return boxes != nullptr ? std::max(fit.view->focusBoxCount, 0) : 0;
}

void Grow(S_SHADOW_AABB* box, const S_SHADOW_AABB& by) {
    for (int i = 0; i < 3; ++i) {
        box->min[i] = std::min(box->min[i], by.min[i]);
        box->max[i] = std::max(box->max[i], by.max[i]);
    }
}

// 1/z^2-weighted means of x and y; false without weight.
bool WeightedMeans(const S_VECTOR4* points, u32 count, f32* mx, f32* my) {
    f32 sx = 0, sy = 0, sw = 0;
    for (u32 i = 0; i < count; ++i) {
        const f32 w = 1.0f / (points[i].z * points[i].z);
        sx += points[i].x * w;
        sy += points[i].y * w;
        sw += w;
    }
    if (!(sw > 0))
        return false;
    *mx = sx / sw;
    *my = sy / sw;
    return true;
}

S_SHADOW_AABB ProjectedBox(const S_VECTOR4* points, u32 count, const S_MATRIX& m) {
    S_SHADOW_AABB box = EmptyShadowAabb();
    ExpandAabbByProjectedPoints(&box, points, count, m);
    return box;
}

} // namespace

void DecideWarp(S_WARP_SETTINGS* settings, f32 cosGamma) {
    const f32 d = std::fabs(cosGamma);
    settings->warpOn = settings->warpThreshold > d ? 1 : 0;
    settings->useSquareRoot = settings->squareRootThreshold > d ? 1 : 0;
    if (settings->warpOn)
        settings->sinGamma = std::sqrt(1 - cosGamma * cosGamma);
}

S_MATRIX WarpAxisRemap() {
    S_MATRIX c{};
    c[0] = V(-1, 0, 0, 0);
    c[1] = V(0, 0, -1, 0);
    c[2] = V(0, 1, 0, 0);
    c[3] = V(0, -0.5f, 1, 1);
    return c;
}

f32 WarpedBoxMeasure(const S_SHADOW_AABB& box, const S_MATRIX& p) {
    const f32 s = (box.max.y + 0.5f) / p[3][2] - p[2][2] / (p[3][2] * p[2][3]);
    const f32 a = (box.max.z - box.min.z) / (p[1][1] * s);
    const f32 b = (box.min.x - box.max.x) / (p[0][0] * s);
    return a * a + b * b;
}

void ResetWarpedShadowFit(S_WARPED_SHADOW_FIT* fit) {
    fit->focus = fit->focusLight = fit->caster = EmptyShadowAabb();
    fit->casterPointCount = 0;
    std::fill(std::begin(fit->weightedSums), std::end(fit->weightedSums), 0.0f);
    fit->focusFilled = fit->casterFilled = 0;
}

void InitWarpedShadowFit(S_WARPED_SHADOW_FIT* fit, S_SHADOW_VIEW* view, S_WARP_SETTINGS* settings,
                         S_VECTOR4* casterPoints, u32 casterPointCapacity) {
    *fit = S_WARPED_SHADOW_FIT{};
    fit->lightView = fit->warpProjection = fit->lightFrame = MatrixIdentity();
    fit->view = view;
    fit->settings = settings;
    fit->casterPoints = casterPoints;
    fit->casterPointCapacity = casterPoints != nullptr ? casterPointCapacity : 0;
    fit->warpOffsetScale = 0;
    fit->nearestCasterDepth = FLT_MAX;
    ResetWarpedShadowFit(fit);
}

// ---- Set-up ----

void SetupWarpedShadowView(S_WARPED_SHADOW_FIT* fit, const S_VECTOR4& viewDirection, f32 cosGamma) {
    S_SHADER_CAMERA& camera = fit->view->camera;
    BuildLookFrameAndView(&fit->settings->cameraFrame, &camera.view, viewDirection, camera.up, camera.eye);
    const S_VECTOR4& light = fit->view->lightVector;
    const S_VECTOR4 v =
        Normalize3(V(viewDirection.x - light.x * cosGamma, viewDirection.y - light.y * cosGamma,
                     viewDirection.z - light.z * cosGamma, 0));
    BuildLookViewMatrix(&fit->lightView, v, V(-light.x, -light.y, -light.z, 0), camera.eye);
    MatrixInverseRigid(&fit->lightFrame, &fit->lightView);
    const S_VECTOR4& forward = fit->lightFrame[2];
    const S_VECTOR4& position = fit->lightFrame[3];
    fit->nearPlane = V(forward.x, forward.y, forward.z,
                       -(forward.x * position.x + forward.y * position.y + forward.z * position.z));
}

void SetupUnwarpedShadowView(S_WARPED_SHADOW_FIT* fit, const S_VECTOR4& viewDirection) {
    S_SHADER_CAMERA& camera = fit->view->camera;
    BuildLookFrame(&fit->settings->cameraFrame, viewDirection, camera.up, camera.eye);
    BuildLookViewMatrix(&camera.view, viewDirection, camera.up, camera.eye);
    const S_VECTOR4& light = fit->view->lightVector;
    BuildLookViewMatrix(&fit->lightView, light, ShadowUpHint(light), camera.eye);
    MatrixInverseRigid(&fit->lightFrame, &fit->lightView);
}

// ---- Bounds ----

bool FitUnwarpedShadowBounds(S_WARPED_SHADOW_FIT* fit, const S_MATRIX* focusBoxes) {
    fit->focus = EmptyShadowAabb();
    S_BOX_VOLUME frustum;
    CameraFrustum(*fit, &frustum);
    bool any = false;
    if (fit->settings->stabilise != 0) {
        ExpandAabbByPoints(&fit->focus, frustum.corners, 8, fit->lightView);
        any = true;
    } else {
        const s32 count = FocusBoxCount(*fit, focusBoxes);
        for (s32 i = 0; i < count; ++i) {
            S_BOX_VOLUME volume;
            BuildClosedBoxVolume(&volume, focusBoxes[i]);
            S_BOX_VOLUME_POINTS points;
            points.count = 0;
            IntersectBoxVolumesUnmasked(&points, volume, frustum);
            ExpandAabbByPoints(&fit->focus, points.points, points.count, fit->lightView);
            any = any || points.count != 0;
        }
    }
    if (any)
        fit->focusFilled = 1;
    return any;
}

void PlaceWarp(S_WARPED_SHADOW_FIT* fit, S_VECTOR4* offset, const S_VECTOR4& rect, bool clampToCasters) {
    const S_WARP_SETTINGS& settings = *fit->settings;
    S_MATRIX f = Product(settings.cameraFrame, fit->lightView);
    S_VECTOR4 corners[8];
    GetViewFrustumCorners(corners, rect);
    S_SHADOW_AABB box = EmptyShadowAabb();
    ExpandAabbByPoints(&box, corners, 8, f);
    f32 zmin = box.min.z;
    if (clampToCasters && fit->caster.min.z < zmin)
        zmin = fit->caster.min.z;
    if (settings.computeWarpDistance != 0)
        fit->warpDistance = settings.useSquareRoot != 0
                                ? (std::sqrt(rect.z * rect.w) + rect.z) / settings.sinGamma
                                : (box.max.z - zmin) * settings.sinGamma + rect.z;
    f32 z = std::max(fit->minimumWarpDistance, fit->warpDistance) - zmin;
    const S_VECTOR4 t = V(-offset->x, -offset->y, z, 0);
    MatrixMultiplyTranslation(&fit->lightView, &fit->lightView, &t);
    MatrixMultiplyTranslation(&f, &f, &t);
    *offset = t;
    fit->warpExtents = EmptyPerspectiveExtents();
    AccumulatePerspectiveExtentsTransformed(&fit->warpExtents, corners, 8, f);
    if (clampToCasters) {
        const f32 nearDistance = std::min(fit->warpExtents.z, z + fit->caster.min.z);
        z += nearDistance - fit->warpExtents.z;
        fit->warpExtents.z = nearDistance;
    }
    fit->nearPlane.w -= z;
}

void BuildWarpedFocusVolume(S_WARPED_SHADOW_FIT* fit, const S_MATRIX& p) {
    S_MATRIX inverse{};
    inverse[0].x = 1 / p[0][0];
    inverse[1].y = 1 / p[1][1];
    inverse[2].w = 1 / p[3][2];
    inverse[3].z = 1 / p[2][3];
    inverse[3].w = -p[2][2] / (p[2][3] * p[3][2]);
    S_MATRIX transposed;
    MatrixTranspose4x4(&transposed, &p);
    BuildBoxVolumeFromAabbMapped(&fit->focusVolume, fit->focus.min, fit->focus.max, inverse, transposed);
    // The y-maximum plane is dropped: the region is open towards the warp eye.
    SetBoxVolumePlaneMask(&fit->focusVolume, 55);
    S_MATRIX remapped;
    BuildOrientedBoxFromLocalAabb(&remapped, fit->focus.min, fit->focus.max, WarpAxisRemap());
    GetOrientedBoxAabb(&fit->focus, remapped);
    fit->focus.min.x = std::max(fit->focus.min.x, -1.0f);
    fit->focus.min.y = std::max(fit->focus.min.y, -0.5f);
    fit->focus.max.x = std::min(fit->focus.max.x, 1.0f);
    fit->focus.max.y = std::min(fit->focus.max.y, 0.5f);
    fit->focus.min.w = fit->focus.max.w = 1;
}

bool FitWarpedShadowBounds(S_WARPED_SHADOW_FIT* fit, const S_MATRIX* focusBoxes) {
    const u8 mode = fit->settings->mode;
    S_VECTOR4 offset = Transform4(fit->settings->cameraFrame[2], fit->lightView);
    offset = V(offset.x * fit->warpOffsetScale, offset.y * fit->warpOffsetScale,
               offset.z * fit->warpOffsetScale, offset.w * fit->warpOffsetScale);
    S_BOX_VOLUME frustum;
    CameraFrustum(*fit, &frustum);
    S_VECTOR4 rect = CameraRect(fit->view->camera);
    const s32 count = FocusBoxCount(*fit, focusBoxes);
    bool any = false;
    S_BOX_VOLUME_POINTS points;
    if (mode == 1) {
        rect = EmptyPerspectiveExtents();
        for (s32 i = 0; i < count; ++i) {
            S_BOX_VOLUME volume;
            BuildClosedBoxVolume(&volume, focusBoxes[i]);
            points.count = 0;
            IntersectBoxVolumes(&points, volume, frustum);
            AccumulatePerspectiveExtentsTransformed(&rect, points.points, points.count,
                                                    fit->view->camera.view);
            any = any || points.count != 0;
        }
    }
    PlaceWarp(fit, &offset, rect, false);
    fit->warpExtents.y = std::min(fit->warpExtents.y, kMaxWarpTanY);
    const S_MATRIX p = Perspective(fit->warpExtents);
    fit->warpProjection = Product(p, WarpAxisRemap());
    const S_MATRIX a = Product(fit->lightView, p);
    fit->focus = EmptyShadowAabb();
    if (mode >= 2)
        fit->focusLight = EmptyShadowAabb();
    for (s32 i = 0; i < count; ++i) {
        S_BOX_VOLUME volume;
        BuildClosedBoxVolume(&volume, focusBoxes[i]);
        points.count = 0;
        if (mode >= 2)
            IntersectBoxVolumes(&points, volume, frustum);
        else
            IntersectBoxVolumesUnmasked(&points, volume, frustum);
        ExpandAabbByProjectedPoints(&fit->focus, points.points, points.count, a);
        if (mode >= 2)
            ExpandAabbByPoints(&fit->focusLight, points.points, points.count, fit->lightView);
        any = any || points.count != 0;
    }
    if (any)
        fit->focusFilled = 1;
    BuildWarpedFocusVolume(fit, p);
    return any;
}

// ---- Casters ----

bool ClipCasterToWarpedFocus(S_WARPED_SHADOW_FIT* fit, S_BOX_VOLUME_POINTS* pointsOut, S_SHADOW_AABB* boxOut,
                             const S_MATRIX& casterBox) {
    S_BOX_VOLUME volume;
    BuildClosedBoxVolume(&volume, Product(casterBox, fit->lightView));
    pointsOut->count = 0;
    IntersectBoxVolumes(pointsOut, volume, fit->focusVolume);
    if (pointsOut->count == 0)
        return false;
    *boxOut = ProjectedBox(pointsOut->points, pointsOut->count, fit->warpProjection);
    const S_SHADOW_AABB& f = fit->focus;
    if (boxOut->min.z >= f.max.z)
        return false;
    if (std::max(boxOut->min.x, f.min.x) >= std::min(boxOut->max.x, f.max.x))
        return false;
    return std::max(boxOut->min.y, f.min.y) < std::min(boxOut->max.y, f.max.y);
}

namespace {

bool RegisterClipped(S_WARPED_SHADOW_FIT* fit, const S_MATRIX& casterBox, f32* nearestOut, bool weighted) {
    S_BOX_VOLUME_POINTS points;
    S_SHADOW_AABB box;
    if (!ClipCasterToWarpedFocus(fit, &points, &box, casterBox))
        return false;
    // The owner reserves the points of the casters it announced; any beyond that storage are not kept.
    const u32 room = fit->casterPointCapacity - std::min(fit->casterPointCount, fit->casterPointCapacity);
    const u32 kept = std::min(points.count, room);
    for (u32 i = 0; i < kept; ++i) {
        const S_VECTOR4& p = points.points[i];
        fit->casterPoints[fit->casterPointCount++] = p;
        if (weighted) {
            const f32 w = 1.0f / (p.z * p.z);
            fit->weightedSums[0] += p.x * w;
            fit->weightedSums[1] += p.y * w;
            fit->weightedSums[3] += w;
            fit->weightedSums[4] += w;
        }
    }
    Grow(&fit->caster, box);
    if (nearestOut != nullptr)
        *nearestOut = box.min.z;
    fit->casterFilled = 1;
    return true;
}

} // namespace

bool RegisterWarpedCaster(S_WARPED_SHADOW_FIT* fit, const S_MATRIX& casterBox, f32* nearestOut) {
    return RegisterClipped(fit, casterBox, nearestOut, false);
}

bool RegisterWarpedCasterWeighted(S_WARPED_SHADOW_FIT* fit, const S_MATRIX& casterBox, f32* nearestOut) {
    return RegisterClipped(fit, casterBox, nearestOut, true);
}

bool TestCasterAgainstUnwarpedFocus(S_WARPED_SHADOW_FIT* fit, S_SHADOW_AABB* boxOut,
                                    const S_MATRIX& casterBox) {
    GetOrientedBoxAabbInSpace(boxOut, casterBox, fit->lightView, fit->lightFrame);
    const S_SHADOW_AABB& f = fit->focus;
    return boxOut->min.z < f.max.z && std::min(boxOut->max.x, f.max.x) > std::max(boxOut->min.x, f.min.x) &&
           std::min(boxOut->max.y, f.max.y) > std::max(boxOut->min.y, f.min.y);
}

// ---- Projections ----

void FitUnwarpedShadowProjection(S_WARPED_SHADOW_FIT* fit, S_MATRIX* out, const s32* mapSize) {
    if (fit->casterFilled == 0) {
        *out = CameraViewFallback(*fit->view);
        return;
    }
    S_VECTOR4 mn, mx;
    f32 nearDistance;
    if (fit->settings->stabilise != 0) {
        mn = fit->focus.min;
        mx = fit->focus.max;
        nearDistance = fit->nearestCasterDepth;
    } else {
        mn = V(std::max(fit->focus.min.x, fit->caster.min.x), std::max(fit->focus.min.y, fit->caster.min.y),
               0, 1);
        mx = V(std::min(fit->focus.max.x, fit->caster.max.x), std::min(fit->focus.max.y, fit->caster.max.y),
               std::min(fit->focus.max.z, fit->caster.max.z), 1);
        nearDistance = fit->caster.min.z;
    }
    mx.x = std::max(mx.x, mn.x);
    mx.y = std::max(mx.y, mn.y);
    mx.z = std::max(mx.z, nearDistance);
    const f32 width = mx.x - mn.x, height = mx.y - mn.y;
    const S_VECTOR4 shift = V(-(mn.x + mx.x) * 0.5f, -(mn.y + mx.y) * 0.5f, 0, 0);
    MatrixMultiplyTranslation(&fit->lightView, &fit->lightView, &shift);
    if (fit->settings->stabilise != 0 && mapSize != nullptr && mapSize[0] > 0 && mapSize[1] > 0) {
        const double stepX = double(width) / (mapSize[0] + 2), stepY = double(height) / (mapSize[1] + 2);
        const double tx = fit->lightView[3].x, ty = fit->lightView[3].y;
        fit->lightView[3].x = f32(tx - std::fmod(tx, stepX));
        fit->lightView[3].y = f32(ty - std::fmod(ty, stepY));
    }
    if (width * 0.5f > 0 && height * 0.5f > 0 && nearDistance < mx.z) {
        S_MATRIX projection{};
        BuildShadowOrthoProjection(&projection, width * 0.5f, height * 0.5f, nearDistance, mx.z);
        MatrixMultiply(out, &fit->lightView, &projection);
    }
    fit->nearestCasterDepth = FLT_MAX;
}

namespace {

void FitMode01(S_WARPED_SHADOW_FIT* fit, S_MATRIX* out) {
    f32* sums = fit->weightedSums;
    if (sums[3] > 0) {
        const f32 weight = sums[3];
        for (int i = 0; i < 4; ++i)
            sums[i] /= weight;
        const S_MATRIX q = Product(Translation(-sums[0], -sums[1], 0), fit->warpProjection);
        const S_SHADOW_AABB b2 = ProjectedBox(fit->casterPoints, fit->casterPointCount, q);
        const S_MATRIX p0 = Perspective(fit->warpExtents);
        if (WarpedBoxMeasure(b2, p0) < WarpedBoxMeasure(fit->caster, p0)) {
            fit->caster = b2;
            const S_VECTOR4 shift = V(-sums[0], -sums[1], 0, 0);
            MatrixMultiplyTranslation(&fit->lightView, &fit->lightView, &shift);
        }
    }
    FitOrthoProjectionToAabb(out, fit->caster, Product(fit->lightView, fit->warpProjection));
}

void FitMode23(S_WARPED_SHADOW_FIT* fit, S_MATRIX* out) {
    const S_MATRIX keptView = fit->lightView;
    const S_MATRIX keptWarp = fit->warpProjection;
    const S_SHADOW_AABB keptCaster = fit->caster;
    const f32 m0 = WarpedBoxMeasure(fit->caster, Perspective(fit->warpExtents));
    S_SHADOW_AABB b = fit->caster;
    if (fit->settings->mode == 2) {
        const S_SHADOW_AABB& l = fit->focusLight;
        b.min.x = std::max(l.min.x, b.min.x);
        b.min.z = std::max(l.min.z, b.min.z);
        b.max.x = std::min(l.max.x, b.max.x);
        b.max.y = std::min(l.max.y, b.max.y);
        b.max.z = std::min(l.max.z, b.max.z);
        b.min.y = l.min.y;
    }
    const S_SHADER_CAMERA& camera = fit->view->camera;
    const S_MATRIX g = Product(fit->lightFrame, camera.view);
    S_VECTOR4 corners[8];
    GetTransformedAabbCorners(corners, b.min, b.max, g);
    S_VECTOR4 e = EmptyPerspectiveExtents();
    AccumulatePerspectiveExtents(&e, corners, 8);
    const S_VECTOR4 cameraRect = CameraRect(camera);
    const S_VECTOR4 rect = V(std::min(cameraRect.x, e.x), std::min(cameraRect.y, e.y),
                             std::max(cameraRect.z, e.z), std::min(cameraRect.w, e.w));
    S_VECTOR4 offset = Transform4(fit->settings->cameraFrame[2], fit->lightView);
    offset = V(offset.x * fit->warpOffsetScale, offset.y * fit->warpOffsetScale,
               offset.z * fit->warpOffsetScale, offset.w * fit->warpOffsetScale);
    PlaceWarp(fit, &offset, rect, fit->settings->mode == 3);
    fit->warpExtents.y = std::min(fit->warpExtents.y, kMaxWarpTanY);
    const S_MATRIX p1 = Perspective(fit->warpExtents);
    const S_MATRIX p1c = Product(p1, WarpAxisRemap());
    // The caster points follow the warp eye's move.
    for (u32 i = 0; i < fit->casterPointCount; ++i) {
        fit->casterPoints[i].x += offset.x;
        fit->casterPoints[i].y += offset.y;
        fit->casterPoints[i].z += offset.z;
    }
    f32 meanX = 0, meanY = 0;
    WeightedMeans(fit->casterPoints, fit->casterPointCount, &meanX, &meanY);
    const S_MATRIX centre = Translation(-meanX, -meanY, 0);
    const S_SHADOW_AABB b2 = ProjectedBox(fit->casterPoints, fit->casterPointCount, Product(centre, p1c));
    const f32 m1 = WarpedBoxMeasure(b2, p1);
    S_MATRIX view;
    S_SHADOW_AABB box;
    if (m0 <= m1) {
        fit->lightView = keptView;
        view = Product(fit->lightView, keptWarp);
        box = keptCaster;
    } else {
        view = Product(Product(fit->lightView, centre), p1c);
        box = b2;
    }
    FitOrthoProjectionToAabb(out, box, view);
    fit->caster = keptCaster;
}

} // namespace

void FitWarpedShadowProjection(S_WARPED_SHADOW_FIT* fit, S_MATRIX* out) {
    if (fit->settings->warpOn == 0) {
        FitUnwarpedShadowProjection(fit, out, nullptr);
        return;
    }
    if (fit->casterFilled == 0) {
        *out = CameraViewFallback(*fit->view);
        return;
    }
    if (fit->settings->mode >= 2)
        FitMode23(fit, out);
    else
        FitMode01(fit, out);
}

// ---- Cascades ----

void InitCascadeShadowFit(S_CASCADE_SHADOW_FIT* fit, S_SHADOW_VIEW* view, S_VECTOR4* casterPoints,
                          u32 pointsPerCascade) {
    fit->settings = S_WARP_SETTINGS{};
    for (u32 i = 0; i < kMaxShadowCascades; ++i)
        InitWarpedShadowFit(&fit->cascades[i], view, &fit->settings,
                            casterPoints != nullptr ? casterPoints + u64(i) * pointsPerCascade : nullptr,
                            pointsPerCascade);
    std::fill(std::begin(fit->splitDistances), std::end(fit->splitDistances), 0.0f);
    fit->cascadeCount = 2;
    fit->filledMask = 0;
    fit->view = view;
}

void FitCascadeBounds(S_CASCADE_SHADOW_FIT* fit, const S_MATRIX* focusBoxes) {
    S_SHADER_CAMERA& camera = fit->view->camera;
    const S_VECTOR4 viewDirection = Normalize3(
        V(camera.axis.x - camera.eye.x, camera.axis.y - camera.eye.y, camera.axis.z - camera.eye.z, 0));
    const S_VECTOR4& light = fit->view->lightVector;
    const f32 d = viewDirection.x * light.x + viewDirection.y * light.y + viewDirection.z * light.z;
    DecideWarp(&fit->settings, d);
    const f32 keptNear = camera.nearDistance, keptFar = camera.farDistance;
    f32 nearDistance = camera.nearDistance;
    const s32 count = std::clamp(fit->cascadeCount, 0, s32(kMaxShadowCascades));
    for (s32 i = 0; i < count; ++i) {
        camera.nearDistance = nearDistance;
        camera.farDistance = fit->splitDistances[i];
        S_WARPED_SHADOW_FIT* cascade = &fit->cascades[i];
        if (fit->settings.warpOn != 0) {
            SetupWarpedShadowView(cascade, viewDirection, d);
            if (camera.farDistance > camera.nearDistance && FitWarpedShadowBounds(cascade, focusBoxes))
                fit->filledMask |= 1u << i;
        } else {
            SetupUnwarpedShadowView(cascade, viewDirection);
            if (FitUnwarpedShadowBounds(cascade, focusBoxes))
                fit->filledMask |= 1u << i;
        }
        nearDistance = fit->splitDistances[i];
    }
    camera.nearDistance = keptNear;
    camera.farDistance = keptFar;
}

void FitCascadeProjection(S_CASCADE_SHADOW_FIT* fit, S_MATRIX* out, s32 index) {
    if (index < 0 || index >= s32(kMaxShadowCascades))
        return;
    if (fit->settings.warpOn != 0)
        FitWarpedShadowProjection(&fit->cascades[index], out);
    else
        FitUnwarpedShadowProjection(&fit->cascades[index], out, nullptr);
}

void ComputeCascadeSelection(const S_CASCADE_SHADOW_FIT* fit, f32 selection[8], const S_MATRIX& firstMatrix) {
    S_MATRIX t0 = firstMatrix;
    for (S_VECTOR4& row : t0.r) {
        row.x *= 0.5f;
        row.y *= -0.5f;
    }
    const S_VECTOR4 half = V(0.5f, 0.5f, 0, 0);
    MatrixMultiplyTranslation(&t0, &t0, &half);
    const S_MATRIX inverse = MatrixInverse(t0);
    const S_MATRIX& view = fit->view->camera.view;
    const f32 split0 = fit->splitDistances[0];
    const S_VECTOR4 c = V(view[0].z, view[1].z, view[2].z, view[3].z - split0);
    for (int k = 0; k < 4; ++k)
        selection[k] = inverse[k].x * c.x + inverse[k].y * c.y + inverse[k].z * c.z + inverse[k].w * c.w;
    selection[4] = fit->splitDistances[1] - split0;
    selection[5] = fit->splitDistances[2] - split0;
    selection[6] = fit->splitDistances[3] - split0;
    selection[7] = 0;
}

void FitCascadeProjections(S_CASCADE_SHADOW_FIT* fit, S_MATRIX matrices[kMaxShadowCascades],
                           f32 selection[8]) {
    const s32 count = std::clamp(fit->cascadeCount, 0, s32(kMaxShadowCascades));
    for (s32 i = 0; i < count; ++i)
        FitCascadeProjection(fit, &matrices[i], i);
    ComputeCascadeSelection(fit, selection, matrices[0]);
}

} // namespace qhgl
