// Warped fitting of a directional light's shadow map: a perspective warp in light space whose eye sits
// behind the camera at the optimal warp distance, so that texels near the camera are denser; without the
// warp the map is fitted orthographically around the camera. Also the cascaded fitting built from it.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/gfx/shader/box_volume.h"
#include "engine/gfx/shader/shadow_fitting.h"

namespace qhgl {

// Shared by every fitting record of one shadow map.
struct S_WARP_SETTINGS {
    f32 warpThreshold = 0.99f;
    f32 squareRootThreshold = 0.99f;
    u8 mode = 0; // 0 to 3
    u8 computeWarpDistance = 1;
    u8 warpOn = 0;
    u8 useSquareRoot = 0;
    f32 sinGamma = 0;
    S_MATRIX cameraFrame{}; // rows right, up, forward, position
    u8 stabilise = 0;
};

// cosGamma: the camera's view direction dotted with the light direction.
void DecideWarp(S_WARP_SETTINGS* settings, f32 cosGamma);

struct S_WARPED_SHADOW_FIT {
    S_MATRIX lightView;
    S_MATRIX warpProjection; // P x C
    S_MATRIX lightFrame;
    S_SHADOW_AABB focus;      // warp space (after C), or light view space unwarped
    S_SHADOW_AABB focusLight; // light view space, modes 2 and 3
    S_SHADOW_AABB caster;
    S_BOX_VOLUME focusVolume;
    S_VECTOR4 warpExtents;
    S_VECTOR4 nearPlane;
    S_SHADOW_VIEW* view;
    S_WARP_SETTINGS* settings;
    S_VECTOR4* casterPoints; // light view space, reserved by the owner
    u32 casterPointCapacity;
    u32 casterPointCount;
    f32 warpOffsetScale;
    f32 warpDistance;
    f32 minimumWarpDistance;
    f32 weightedSums[5]; // sum x/z^2, sum y/z^2, 0, sum 1/z^2, sum 1/z^2
    s32 focusFilled;
    s32 casterFilled;
    f32 nearestCasterDepth;
};

// A record over the owner's view and settings and caster point storage, empty.
void InitWarpedShadowFit(S_WARPED_SHADOW_FIT* fit, S_SHADOW_VIEW* view, S_WARP_SETTINGS* settings,
                         S_VECTOR4* casterPoints, u32 casterPointCapacity);
void ResetWarpedShadowFit(S_WARPED_SHADOW_FIT* fit);

// The constant axis remap of the warp: (x, y, z, w) -> (-x, z - 0.5 w, w - y, w).
S_MATRIX WarpAxisRemap();
// The size of a box under a perspective, used to choose between two fits.
f32 WarpedBoxMeasure(const S_SHADOW_AABB& box, const S_MATRIX& perspective);

void SetupWarpedShadowView(S_WARPED_SHADOW_FIT* fit, const S_VECTOR4& viewDirection, f32 cosGamma);
void SetupUnwarpedShadowView(S_WARPED_SHADOW_FIT* fit, const S_VECTOR4& viewDirection);
// Focus boxes: `view->focusBoxCount` oriented boxes, or null.
bool FitWarpedShadowBounds(S_WARPED_SHADOW_FIT* fit, const S_MATRIX* focusBoxes);
bool FitUnwarpedShadowBounds(S_WARPED_SHADOW_FIT* fit, const S_MATRIX* focusBoxes);
// Moves the warp eye to the warp distance behind the region `rect` (tanX, tanY, near, far) of the camera;
// `offset` comes back as the translation applied.
void PlaceWarp(S_WARPED_SHADOW_FIT* fit, S_VECTOR4* offset, const S_VECTOR4& rect, bool clampToCasters);
void BuildWarpedFocusVolume(S_WARPED_SHADOW_FIT* fit, const S_MATRIX& perspective);

bool ClipCasterToWarpedFocus(S_WARPED_SHADOW_FIT* fit, S_BOX_VOLUME_POINTS* pointsOut, S_SHADOW_AABB* boxOut,
                             const S_MATRIX& casterBox);
bool RegisterWarpedCaster(S_WARPED_SHADOW_FIT* fit, const S_MATRIX& casterBox, f32* nearestOut);
bool RegisterWarpedCasterWeighted(S_WARPED_SHADOW_FIT* fit, const S_MATRIX& casterBox, f32* nearestOut);
bool TestCasterAgainstUnwarpedFocus(S_WARPED_SHADOW_FIT* fit, S_SHADOW_AABB* boxOut,
                                    const S_MATRIX& casterBox);

// Map size (width, height) or null: snapping needs one.
void FitUnwarpedShadowProjection(S_WARPED_SHADOW_FIT* fit, S_MATRIX* out, const s32* mapSize);
void FitWarpedShadowProjection(S_WARPED_SHADOW_FIT* fit, S_MATRIX* out);

// ---- Cascades ----

inline constexpr u32 kMaxShadowCascades = 4;

struct S_CASCADE_SHADOW_FIT {
    S_WARP_SETTINGS settings;
    S_WARPED_SHADOW_FIT cascades[kMaxShadowCascades];
    f32 splitDistances[kMaxShadowCascades];
    s32 cascadeCount;
    u32 filledMask;
    S_SHADOW_VIEW* view;
};

// Caster points: `pointsPerCascade` entries of `casterPoints` per cascade.
void InitCascadeShadowFit(S_CASCADE_SHADOW_FIT* fit, S_SHADOW_VIEW* view, S_VECTOR4* casterPoints,
                          u32 pointsPerCascade);
void FitCascadeBounds(S_CASCADE_SHADOW_FIT* fit, const S_MATRIX* focusBoxes);
// One light view-projection per cascade and the eight cascade-selection constants.
// The two steps of FitCascadeProjections: the light view-projection of one cascade (an index outside the
// cascades writes nothing), and the eight selection floats for a given first cascade matrix.
void FitCascadeProjection(S_CASCADE_SHADOW_FIT* fit, S_MATRIX* out, s32 index);
void ComputeCascadeSelection(const S_CASCADE_SHADOW_FIT* fit, f32 selection[8], const S_MATRIX& firstMatrix);
void FitCascadeProjections(S_CASCADE_SHADOW_FIT* fit, S_MATRIX matrices[kMaxShadowCascades],
                           f32 selection[8]);

} // namespace qhgl
