// Fitting one shadow map per light kind: the records that carry a shadow map's fitting state, the bounds
// step that measures the visible focus region in light space and the projection step that builds the
// light's view-projection and depth-reconstruction rows.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/gfx/shader/box_volume.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shadow_projection.h"

namespace qhgl {

enum E_SHADOW_LIGHT_KIND : s32 {
    E_SHADOW_LIGHT_DIRECTIONAL = 1,
    E_SHADOW_LIGHT_POINT = 2,
    E_SHADOW_LIGHT_SPOT = 3,
};

// The camera that receives the shadows, then the light.
struct S_SHADOW_VIEW {
    S_SHADER_CAMERA camera;
    s32 lightKind;
    s32 focusBoxCount;
    S_VECTOR4 lightVector; // directional: the light's direction; point and spot: its position
    S_VECTOR4 spotDirection;
    f32 pointRangeSquared;
    f32 spotRangeSquared;
    f32 spotConeAngle; // full opening angle, radians
};

// Rows A and B with A . v / B . v = -(light-view depth) for v = (x, y, depth-buffer value, 1).
struct S_SHADOW_DEPTH_PARAMS {
    S_VECTOR4 a;
    S_VECTOR4 b;
};

struct S_DIRECTIONAL_SHADOW_FIT {
    S_SHADOW_AABB focus;
    S_SHADOW_AABB caster;
    s32 focusFilled;
    s32 casterFilled;
    s32 stabilise;
    s32 mapWidth;
    s32 mapHeight;
    S_MATRIX lightFrame;
    f32 depthRange;
};

// Extents are (tanX, tanY, near, far).
struct S_POINT_SHADOW_FIT {
    S_VECTOR4 focus;
    S_VECTOR4 caster;
    S_VECTOR4 lightPosition;
    f32 minimumNear;
    s32 focusFilled;
    s32 casterFilled;
    f32 depthRange;
};

struct S_SPOT_SHADOW_FIT {
    S_VECTOR4 focus;
    S_VECTOR4 caster;
    f32 minimumNear;
    f32 coneTangent;
    s32 focusFilled;
    s32 casterFilled;
    f32 depthRange;
};

// Fresh records (as created) and the per-frame reset: empty boxes and extents, nothing filled.
void InitShadowFit(S_DIRECTIONAL_SHADOW_FIT* fit);
void InitShadowFit(S_POINT_SHADOW_FIT* fit);
void InitShadowFit(S_SPOT_SHADOW_FIT* fit);
void ResetShadowFit(S_DIRECTIONAL_SHADOW_FIT* fit);
void ResetShadowFit(S_POINT_SHADOW_FIT* fit);
void ResetShadowFit(S_SPOT_SHADOW_FIT* fit);

// The receiving camera's view frustum as a closed box volume.
void BuildCameraFrustumVolume(S_BOX_VOLUME* volume, const S_SHADER_CAMERA& camera);
// The volume of an oriented box (rows half-axes, centre), closed.
void BuildClosedBoxVolume(S_BOX_VOLUME* volume, const S_MATRIX& orientedBox);
S_SHADOW_DEPTH_PARAMS OrthographicShadowDepthParams(f32 nearDistance, f32 farDistance);
S_SHADOW_DEPTH_PARAMS PerspectiveShadowDepthParams(f32 nearDistance, f32 farDistance);

// Focus boxes are `view.focusBoxCount` oriented boxes; null for none. Each answers whether some focus box
// reached into the view.
bool FitDirectionalShadowBounds(S_DIRECTIONAL_SHADOW_FIT* fit, S_MATRIX* lightView, const S_SHADOW_VIEW& view,
                                const S_MATRIX* focusBoxes);
// `view` may be null. Centres (and with stabilising snaps) the light view in place.
void FitDirectionalShadowProjection(S_DIRECTIONAL_SHADOW_FIT* fit, S_MATRIX* viewProjection,
                                    S_MATRIX* lightView, S_SHADOW_DEPTH_PARAMS* depth,
                                    const S_SHADOW_VIEW* view);
bool FitPointShadowBounds(S_POINT_SHADOW_FIT* fit, S_MATRIX* lightView, const S_SHADOW_VIEW& view,
                          const S_MATRIX* focusBoxes);
void FitPointShadowProjection(S_POINT_SHADOW_FIT* fit, S_MATRIX* viewProjection, const S_MATRIX& lightView,
                              S_SHADOW_DEPTH_PARAMS* depth);
bool FitSpotShadowBounds(S_SPOT_SHADOW_FIT* fit, S_MATRIX* lightView, const S_SHADOW_VIEW& view,
                         const S_MATRIX* focusBoxes);
void FitSpotShadowProjection(S_SPOT_SHADOW_FIT* fit, S_MATRIX* viewProjection, const S_MATRIX& lightView,
                             S_SHADOW_DEPTH_PARAMS* depth);

} // namespace qhgl
