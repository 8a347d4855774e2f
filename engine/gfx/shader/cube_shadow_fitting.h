// Fitting a cube shadow map of a point or spot light: the faces the visible focus region needs, per-face
// depth ranges from registered casters, the six face view-projections and the distance scale with which a
// shader stores the distance to the light.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/gfx/shader/shadow_fitting.h"

namespace qhgl {

inline constexpr u32 kCubeFaceCount = 6;

struct S_CUBE_SHADOW_FIT {
    // World bounds of the focus region; after the face set-up relative to the light, clamped to the range.
    S_SHADOW_AABB focus;
    f32 faceDepths[kCubeFaceCount][2]; // (near, far) per face
    S_VECTOR4 lightPosition;
    f32 minimumNear;
    f32 farReach;
    u32 candidateFaces;
    u32 activeFaces;
};

// (look direction, up) of face n.
void GetCubeFaceAxes(u32 face, S_VECTOR4* look, S_VECTOR4* up);
// Empty focus box, face depths (infinity, -infinity), no faces.
void ResetCubeShadowFit(S_CUBE_SHADOW_FIT* fit, f32 minimumNear);

// Only for point and spot lights; other kinds leave the record alone.
void FitCubeShadowBounds(S_CUBE_SHADOW_FIT* fit, const S_SHADOW_VIEW& view, const S_MATRIX* focusBoxes);
void SetupCubeFaces(S_CUBE_SHADOW_FIT* fit, f32 range);
// The faces that took the caster (an oriented box); nearOut[n] is written for each of them.
u32 RegisterCubeCaster(S_CUBE_SHADOW_FIT* fit, const S_MATRIX& casterBox, f32 nearOut[kCubeFaceCount]);
// The candidate faces a box (relative to the light) reaches; nothing is updated.
u32 CubeFaceTouchMask(const S_CUBE_SHADOW_FIT& fit, const S_SHADOW_AABB& box);
// The steps of the two above for a box relative to the light: whether the focus box does not separate it,
// whether face n's pyramid holds it, and the caster test and depth update of one face (nearOut written when
// the face takes it).
bool TestCubeFocusOverlap(const S_CUBE_SHADOW_FIT& fit, const S_SHADOW_AABB& box);
bool TestCubeFacePyramid(const S_CUBE_SHADOW_FIT& fit, const S_SHADOW_AABB& box, u32 face);
bool RegisterCubeCasterFace(S_CUBE_SHADOW_FIT* fit, const S_SHADOW_AABB& box, f32* nearOut, u32 face);
// Face matrices of the active faces (the others are left as they are), the distance matrix and the
// distance parameters (-light position, e, -e a): a stored depth is e (|p - light| - a).
void FitCubeShadowFaces(S_CUBE_SHADOW_FIT* fit, S_MATRIX faceMatrices[kCubeFaceCount],
                        S_MATRIX* distanceMatrix, f32 distanceParams[5]);

} // namespace qhgl
