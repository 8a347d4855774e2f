// Cube shadow face fitting: candidate faces, caster registration per face and the face projections.
#include "engine/gfx/shader/cube_shadow_fitting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/math/matrix.h"

namespace qhgl {

namespace {

const S_VECTOR4 kLook[kCubeFaceCount] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                         {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}};
const S_VECTOR4 kUp[kCubeFaceCount] = {{0, 1, 0, 0},  {0, 1, 0, 0}, {0, 0, 1, 0},
                                       {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};

struct S_FACE_RANGES {
    f32 uMin, uMax, vMin, vMax, dMin, dMax;
};

// A box's ranges on face n's two cross axes and along its look direction.
S_FACE_RANGES FaceRanges(const S_SHADOW_AABB& b, u32 face) {
    switch (face) {
    case 0:
        return {b.min.z, b.max.z, b.min.y, b.max.y, b.min.x, b.max.x};
    case 1:
        return {b.min.z, b.max.z, b.min.y, b.max.y, -b.max.x, -b.min.x};
    case 2:
        return {b.min.x, b.max.x, b.min.z, b.max.z, b.min.y, b.max.y};
    case 3:
        return {b.min.x, b.max.x, b.min.z, b.max.z, -b.max.y, -b.min.y};
    case 4:
        return {b.min.x, b.max.x, b.min.y, b.max.y, -b.max.z, -b.min.z};
    default:
        return {b.min.x, b.max.x, b.min.y, b.max.y, b.min.z, b.max.z};
    }
}

bool Separated(const S_CUBE_SHADOW_FIT& fit, const S_SHADOW_AABB& b) {
    const u32 c = fit.candidateFaces;
    const S_SHADOW_AABB& f = fit.focus;
    return ((c & 2) && b.max.x <= f.min.x) || ((c & 8) && b.max.y <= f.min.y) ||
           ((c & 16) && b.max.z <= f.min.z) || ((c & 1) && b.min.x >= f.max.x) ||
           ((c & 4) && b.min.y >= f.max.y) || ((c & 32) && b.min.z >= f.max.z);
}

bool PyramidHolds(const S_CUBE_SHADOW_FIT& fit, const S_FACE_RANGES& r, u32 face) {
    return (fit.candidateFaces & (1u << face)) && r.dMax > 0 && r.uMin < r.dMax && -r.uMax < r.dMax &&
           r.vMin < r.dMax && -r.vMax < r.dMax;
}

} // namespace

void GetCubeFaceAxes(u32 face, S_VECTOR4* look, S_VECTOR4* up) {
    *look = kLook[face % kCubeFaceCount];
    *up = kUp[face % kCubeFaceCount];
}

void ResetCubeShadowFit(S_CUBE_SHADOW_FIT* fit, f32 minimumNear) {
    fit->focus = EmptyShadowAabb();
    for (auto& depth : fit->faceDepths) {
        depth[0] = kShadowInfinity;
        depth[1] = -kShadowInfinity;
    }
    fit->minimumNear = minimumNear;
    fit->farReach = 0;
    fit->candidateFaces = fit->activeFaces = 0;
}

void FitCubeShadowBounds(S_CUBE_SHADOW_FIT* fit, const S_SHADOW_VIEW& view, const S_MATRIX* focusBoxes) {
    if (view.lightKind != E_SHADOW_LIGHT_POINT && view.lightKind != E_SHADOW_LIGHT_SPOT)
        return;
    fit->lightPosition = view.lightVector;
    const f32 range =
        std::sqrt(view.lightKind == E_SHADOW_LIGHT_POINT ? view.pointRangeSquared : view.spotRangeSquared);
    S_BOX_VOLUME frustum;
    BuildCameraFrustumVolume(&frustum, view.camera);
    const s32 count = focusBoxes != nullptr ? std::max(view.focusBoxCount, 0) : 0;
    for (s32 i = 0; i < count; ++i) {
        S_BOX_VOLUME volume;
        BuildClosedBoxVolume(&volume, focusBoxes[i]);
        S_BOX_VOLUME_POINTS points;
        points.count = 0;
        IntersectBoxVolumes(&points, volume, frustum);
        ExpandAabbByPoints(&fit->focus, points.points, points.count, MatrixIdentity());
    }
    SetupCubeFaces(fit, range);
}

void SetupCubeFaces(S_CUBE_SHADOW_FIT* fit, f32 range) {
    S_VECTOR4& mn = fit->focus.min;
    S_VECTOR4& mx = fit->focus.max;
    for (int i = 0; i < 3; ++i) {
        mn[i] = std::max(mn[i] - fit->lightPosition[i], -range);
        mx[i] = std::min(mx[i] - fit->lightPosition[i], range);
    }
    f32 reach = 0;
    u32 faces = 0;
    if (mn.x < 0) {
        faces = 2;
        reach = -mn.x;
    }
    if (mn.y < 0) {
        faces |= 8;
        reach = std::max(reach, -mn.y);
    }
    if (mn.z < 0) {
        faces |= 16;
        reach = std::max(reach, -mn.z);
    }
    if (mx.x > 0) {
        faces |= 1;
        reach = std::max(reach, mx.x);
    }
    if (mx.y > 0) {
        faces |= 4;
        reach = std::max(reach, mx.y);
    }
    if (mx.z > 0) {
        faces |= 32;
        reach = std::max(reach, mx.z);
    }
    fit->candidateFaces = faces;
    fit->farReach = std::min(reach, range);
}

bool TestCubeFocusOverlap(const S_CUBE_SHADOW_FIT& fit, const S_SHADOW_AABB& box) {
    return !Separated(fit, box);
}

bool TestCubeFacePyramid(const S_CUBE_SHADOW_FIT& fit, const S_SHADOW_AABB& box, u32 face) {
    return face < kCubeFaceCount && PyramidHolds(fit, FaceRanges(box, face), face);
}

u32 CubeFaceTouchMask(const S_CUBE_SHADOW_FIT& fit, const S_SHADOW_AABB& box) {
    if (!TestCubeFocusOverlap(fit, box))
        return 0;
    u32 mask = 0;
    for (u32 n = 0; n < kCubeFaceCount; ++n)
        if (TestCubeFacePyramid(fit, box, n))
            mask |= 1u << n;
    return mask;
}

bool RegisterCubeCasterFace(S_CUBE_SHADOW_FIT* fit, const S_SHADOW_AABB& box, f32* nearOut, u32 face) {
    if (!TestCubeFacePyramid(*fit, box, face))
        return false;
    const S_FACE_RANGES r = FaceRanges(box, face);
    // The caster's nearest distance along the look axis, or to the face's side when it lies off-axis.
    f32 nearDistance = r.dMin;
    if (r.uMin * r.uMax > 0)
        nearDistance = std::max(nearDistance, std::min(std::fabs(r.uMin), std::fabs(r.uMax)));
    if (r.vMin * r.vMax > 0)
        nearDistance = std::max(nearDistance, std::min(std::fabs(r.vMin), std::fabs(r.vMax)));
    nearDistance = std::max(fit->minimumNear, nearDistance);
    *nearOut = nearDistance;
    fit->faceDepths[face][0] = std::min(fit->faceDepths[face][0], nearDistance);
    fit->faceDepths[face][1] = std::max(fit->faceDepths[face][1], r.dMax);
    fit->activeFaces |= 1u << face;
    return true;
}

u32 RegisterCubeCaster(S_CUBE_SHADOW_FIT* fit, const S_MATRIX& casterBox, f32 nearOut[kCubeFaceCount]) {
    S_SHADOW_AABB b;
    GetOrientedBoxAabb(&b, casterBox);
    for (int i = 0; i < 3; ++i) {
        b.min[i] -= fit->lightPosition[i];
        b.max[i] -= fit->lightPosition[i];
    }
    if (!TestCubeFocusOverlap(*fit, b))
        return 0;
    u32 taken = 0;
    for (u32 n : {0u, 1u, 2u, 3u, 5u, 4u})
        if (RegisterCubeCasterFace(fit, b, &nearOut[n], n))
            taken |= 1u << n;
    return taken;
}

void FitCubeShadowFaces(S_CUBE_SHADOW_FIT* fit, S_MATRIX faceMatrices[kCubeFaceCount],
                        S_MATRIX* distanceMatrix, f32 distanceParams[5]) {
    f32 a = FLT_MAX, c = FLT_MIN;
    for (u32 n = 0; n < kCubeFaceCount; ++n) {
        if (!(fit->activeFaces & (1u << n)))
            continue;
        const f32 nearDistance = std::max(fit->minimumNear, fit->faceDepths[n][0]);
        fit->faceDepths[n][0] = nearDistance;
        c = std::max(c, fit->faceDepths[n][1]);
        a = std::min(a, nearDistance);
        const f32 farDistance = std::min(fit->farReach, fit->faceDepths[n][1]);
        S_MATRIX projection{};
        projection[0].x = -1;
        projection[1].y = 1;
        projection[2].z = farDistance / (farDistance - nearDistance);
        projection[2].w = 1;
        projection[3].z = nearDistance * farDistance / (nearDistance - farDistance);
        S_MATRIX view;
        BuildLookViewMatrix(&view, kLook[n], kUp[n], fit->lightPosition);
        MatrixMultiply(&faceMatrices[n], &view, &projection);
    }
    const f32 e = 1.0f / (std::sqrt(3.0f) * std::min(c, fit->farReach) - a);
    const S_VECTOR4& p = fit->lightPosition;
    *distanceMatrix = S_MATRIX{};
    (*distanceMatrix)[0].x = (*distanceMatrix)[1].y = (*distanceMatrix)[2].z = e;
    (*distanceMatrix)[3] = {-e * p.x, -e * p.y, -e * p.z, -e * a};
    distanceParams[0] = -p.x;
    distanceParams[1] = -p.y;
    distanceParams[2] = -p.z;
    distanceParams[3] = e;
    distanceParams[4] = -e * a;
}

} // namespace qhgl
