// The camera object: the scene-side body of an "Ortho" or "Perspective" camera, with its working parameter
// block, the committed framework camera that views copy, the saved copy taken at creation, its placement
// (free or under a fixed parent transform) and its request members.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/scene/camera/camera_parameter_block.h"
#include "engine/scene/camera/camera_requests.h"
#include "engine/scene/camera/framework_camera.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

// A fixed parent transform the camera is attached to (attach type -1; no other type is stored).
struct CSecondaryAttachment {
    s32 attachType;
    s32 index;
    qhgl::S_VECTOR4 scale;
    qhgl::S_QUATERNION rotation;
    qhgl::S_VECTOR4 translation;
};

constexpr u32 kCameraLockBit = 0x80000000u;
constexpr u32 kStateFlagBit0 = 1u << 0;
constexpr u32 kStateFlagFieldOfViewMoved = 1u << 1;
constexpr u32 kOptionLensFieldOfView = 1u << 0;

// The start of every camera object: the lock word, then the working block. The published parameter layout
// addresses the block's fields by their byte offset from the start of the object, so the head stays first.
struct S_CAMERA_OBJECT_HEAD {
    u32 m_lockWord = 0;
    CameraParameterBlock m_working;
};
// Byte offset of the working block from the start of a camera object.
constexpr std::size_t kCameraWorkingBlockOffset = offsetof(S_CAMERA_OBJECT_HEAD, m_working);

class CCameraObject : private S_CAMERA_OBJECT_HEAD {
public:
    explicit CCameraObject(bool orthographic);
    ~CCameraObject() = default;
    CCameraObject(const CCameraObject&) = delete;
    CCameraObject& operator=(const CCameraObject&) = delete;

    // ---- placement; no lock ----
    // Only attach index -1 (a fixed parent transform) is accepted. The stored fields do not move, so the
    // world placement jumps by the parent transform.
    bool Attach(qhgl::IMemoryAllocator& objectAllocator, s32 attachIndex, s32 index,
                const qhgl::S_VECTOR4 transform[3]);
    bool Detach(qhgl::IMemoryAllocator& objectAllocator);
    void AddWorldPosition(const float delta[3]);
    void AddWorldRotation(const float delta[4]);
    void SetWorldPosition(const float position[4]);
    void SetWorldQuaternion(const float rotation[4]);
    void GetWorldPosition(float out[4]) const;
    void GetWorldQuaternion(float out[4]) const;
    void GetWorldScale(float out[3]) const;
    void SetLocalPosition(const float position[3]);
    void SetLocalQuaternion(const float rotation[4]);
    void GetLocalPosition(float out[4]) const;
    void GetLocalQuaternion(float out[4]) const;
    void GetLocalScale(float out[3]) const;
    // Box of the view volume in camera space.
    bool GetLocalBounds(float minimum[3], float maximum[3]) const;

    // ---- commit and committed state ----
    void CommitChanges(const CEngine* engine);
    void CommitFieldOfView(const CEngine* engine, float fieldOfView);
    void GetLastCommitCamera(CWEXOCamera& out);
    void GetLastCommitCameraRecord(qhgl::S_CAMERA& out);
    // Shows the source's committed camera until this camera's next commit; the working block is untouched.
    void CopyLastCommitCamera(CCameraObject& source);
    // Prepares a blended camera like a commit (its caller owns it; no lock).
    void FinishBlendedCamera(const CEngine* engine, CCameraObject& blended) const;
    // Per-view set-up on the view's copy: colour-grading cross-fades, then the lasting results written back.
    void SetUpView(const CEngine* engine, CWEXOCamera& view, float elapsed);

    // ---- working block ----
    void GetTimeOfDay(float* timeOfDay, float* weather) const;
    void SaveParameters();
    void Reset();
    u32 DisableSceneFeatures(u32 mask);
    void SetProjection(bool orthographic, const float fieldOfViewAndAspect[2],
                       const float widthHeightScale[3]);
    bool SetFromCameraRecord(const qhgl::S_CAMERA& record, bool withAspect);
    void SetStateFlagBit0(bool value);
    void ClearStateFlags();
    bool GetStateFlagBit0() const;
    bool GetStateFlagBit1() const;
    void SetLensFieldOfViewOption(bool value);
    bool GetLensFieldOfViewOption() const;

    // Writes the source's held references into this camera's framework camera as plain pointers.
    void PublishReferences(const CCameraObject& source);

    CRadialBlurRequestSlot* GetRadialBlurRequestSlot() { return &m_radialBlurSlot; }
    CLightGroupFadeQueue* GetLightGroupFadeQueue() { return &m_lightGroupFades; }
    CLensFocusQueue* GetLensFocusQueue() { return &m_lensFocusRequests; }

    CameraParameterBlock& Working() { return m_working; }
    const CameraParameterBlock& Working() const { return m_working; }
    const CameraParameterBlock& Saved() const { return m_saved; }
    // The committed camera itself; readers on other threads use GetLastCommitCamera.
    const CWEXOCamera& Committed() const { return m_frameworkCamera; }
    bool IsOrthographic() const { return (m_frameworkCamera.CameraFlags & qhgl::kCameraOrthographic) != 0; }

    // Objects the camera holds, in the framework camera's reference order (the cross-fade slots unused).
    CObject* m_held[CAMERA_REF_COUNT] = {};

private:
    void Lock();
    void Unlock();
    // Both need the lock held by the caller (or a camera no other thread sees).
    void UpdateFrameworkCamera(const CEngine* engine);
    void UpdateLens(const CEngine* engine, const float scale[3], float focalLength);

    CWEXOCamera m_frameworkCamera;
    CRadialBlurRequestSlot m_radialBlurSlot;
    CLightGroupFadeQueue m_lightGroupFades;
    CLensFocusQueue m_lensFocusRequests;
    CSecondaryAttachment* m_attachment = nullptr;
    CameraParameterBlock m_saved;
};

// Bit 29 of the render settings' option word selects reversed depth. The engine keeps no render settings
// record yet, so this answers 0 (forward depth).
u32 GetRenderSettingsOptionWord(const CEngine* engine);
constexpr u32 kRenderOptionReversedDepth = 1u << 29;

} // namespace wexo::impl_qhgl
