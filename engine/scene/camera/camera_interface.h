// The camera interface: the placeable-object operations followed by the camera operations. Code outside
// the camera objects addresses cameras only through it; a "Reference" camera implements it by passing every
// operation on to its target.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/scene/camera/placeable_object.h"

namespace qhgl {
class IMemoryAllocator;
struct S_CAMERA;
} // namespace qhgl

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

struct CWEXOCamera;
class CRadialBlurRequestSlot;
class CLightGroupFadeQueue;
class CLensFocusQueue;
class CIllusionGroupRegistry;
class CPropertyAnimationGroupRegistry;

class ICameraObject : public CPlaceableObject {
public:
    ~ICameraObject() override = default;
    ICameraObject(const ICameraObject&) = delete;
    ICameraObject& operator=(const ICameraObject&) = delete;

    // ---- placement; the defaults are those of a placeable object without a parent ----
    virtual bool Attach(qhgl::IMemoryAllocator& /*objectAllocator*/, qhgl::s32 /*attachIndex*/,
                        qhgl::s32 /*index*/, const qhgl::S_VECTOR4 /*transform*/[3]) {
        return false;
    }
    virtual bool Detach(qhgl::IMemoryAllocator& /*objectAllocator*/) { return false; }
    virtual void AddWorldPosition(const float delta[3]) = 0;
    virtual void AddWorldRotation(const float delta[4]) = 0;
    virtual void SetWorldPosition(const float position[4]) = 0;
    virtual void SetWorldQuaternion(const float rotation[4]) = 0;
    virtual void GetWorldPosition(float out[4]) const = 0;
    virtual void GetWorldQuaternion(float out[4]) const = 0;
    virtual void GetWorldScale(float out[3]) const { out[0] = out[1] = out[2] = 1.0f; }
    virtual void SetLocalPosition(const float position[3]) {
        const float p[4] = {position[0], position[1], position[2], 1.0f};
        SetWorldPosition(p);
    }
    virtual void SetLocalQuaternion(const float rotation[4]) { SetWorldQuaternion(rotation); }
    virtual void GetLocalPosition(float out[4]) const { GetWorldPosition(out); }
    virtual void GetLocalQuaternion(float out[4]) const { GetWorldQuaternion(out); }
    virtual void GetLocalScale(float out[3]) const { GetWorldScale(out); }
    virtual bool GetLocalBounds(float minimum[3], float maximum[3]) const = 0;

    // ---- camera operations ----
    virtual void CommitFieldOfView(const CEngine* engine, float fieldOfView) = 0;
    virtual void CommitChanges(const CEngine* engine) = 0;
    virtual void GetLastCommitCamera(CWEXOCamera& out) = 0;
    virtual void GetLastCommitCameraRecord(qhgl::S_CAMERA& out) = 0;
    virtual void GetTimeOfDay(float* timeOfDay, float* weather) const = 0;
    virtual void CopyLastCommitCamera(ICameraObject& source) = 0;
    virtual void Reset() = 0;
    virtual void SetUpView(const CEngine* engine, CWEXOCamera& view, float elapsed) = 0;
    virtual qhgl::u32 DisableSceneFeatures(qhgl::u32 mask) = 0;
    virtual bool GetStateFlagBit0() const = 0;
    virtual CRadialBlurRequestSlot* GetRadialBlurRequestSlot() = 0;
    virtual CLightGroupFadeQueue* GetLightGroupFadeQueue() = 0;
    virtual CLensFocusQueue* GetLensFocusQueue() = 0;
    virtual CIllusionGroupRegistry* GetIllusionGroups() = 0;
    virtual CPropertyAnimationGroupRegistry* GetPropertyAnimationGroups() = 0;
    virtual void SetLensFieldOfViewOption(bool value) = 0;
    virtual bool GetLensFieldOfViewOption() const = 0;
    virtual bool SetFromCameraRecord(const qhgl::S_CAMERA& record, bool withAspect) = 0;
    virtual void SetProjection(bool orthographic, const float fieldOfViewAndAspect[2],
                               const float widthHeightScale[3]) = 0;
    virtual void SetStateFlagBit0(bool value) = 0;
    virtual void ClearStateFlags() = 0;
    virtual bool GetStateFlagBit1() const = 0;

protected:
    ICameraObject() = default;
};

} // namespace wexo::impl_qhgl
