// Blending of two cameras' parameter blocks for camera transitions and location blends: every parameter
// is mixed, switched, rounded or taken by the rule of its kind, and the gated texture sets follow whichever
// source carries them.
#pragma once

#include "engine/scene/camera/camera_object.h"
#include "engine/scene/camera/camera_parameter_block.h"

namespace wexo {
class CListContainer;
}

namespace wexo::impl_qhgl {

// One source of a blend: its block, world scale and held object references (CAMERA_ROW_COUNT rows).
struct S_CAMERA_BLEND_SOURCE {
    const CameraParameterBlock* block;
    float worldScale[3];
    CObject* const* references;
};

// Writes d from a and b at weight x (not clamped); fields no rule writes keep d's values. `references`
// (CAMERA_ROW_COUNT rows, or null) receives the blended references as plain pointers: the rows the blend
// does not write keep their values. No allocation, no lookup by name after the first call.
void BlendParameters(CameraParameterBlock& d, CObject** references, const S_CAMERA_BLEND_SOURCE& a,
                     const S_CAMERA_BLEND_SOURCE& b, float x);

// The same for camera objects: d's working block, and the references into `references` (borrowed).
void BlendParameters(CCameraObject& d, CObject** references, const CCameraObject& a, const CCameraObject& b,
                     float x);

// The blend of entries i and j of a camera list at weight x into `scratch`, finished by `camera` (its
// placement, lens and view set-up) and returned. An index below 1 stands for `fallback`; an index at or past
// the list's count, or an entry without a built camera, answers `fallback` without blending. The blended
// references go to `references` (CAMERA_ROW_COUNT rows, or null) as plain pointers.
CCameraObject* BlendListedCameras(const CCameraObject& camera, const CEngine* engine, CCameraObject* fallback,
                                  CCameraObject& scratch, CListContainer* list, s32 i, s32 j, float x,
                                  CObject** references = nullptr);

} // namespace wexo::impl_qhgl
