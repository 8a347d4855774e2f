// The "Reference" camera: a framework object that stands for another camera, holding it for its whole life
// and passing every camera operation on to it.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/scene/camera/camera_interface.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kReferenceCameraTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Camera::Reference");
static_assert(kReferenceCameraTypeHash == 0x7BC602DDu);

class CReferenceCameraObject final : public ICameraObject {
public:
    explicit CReferenceCameraObject(CObject* target) : m_target(target) {}

    // The held target object (never null after a successful creation).
    CObject* GetTarget() const { return m_target; }
    // The target's camera interface.
    ICameraObject& Target() const;

    // Placement: attaching a Reference camera does not attach its target, and its scale is its own (1, 1, 1);
    // the local forms act through its own world forms on the target.
    void AddWorldPosition(const float delta[3]) override { Target().AddWorldPosition(delta); }
    void AddWorldRotation(const float delta[4]) override { Target().AddWorldRotation(delta); }
    void SetWorldPosition(const float position[4]) override { Target().SetWorldPosition(position); }
    void SetWorldQuaternion(const float rotation[4]) override { Target().SetWorldQuaternion(rotation); }
    void GetWorldPosition(float out[4]) const override { Target().GetWorldPosition(out); }
    void GetWorldQuaternion(float out[4]) const override { Target().GetWorldQuaternion(out); }
    bool GetLocalBounds(float minimum[3], float maximum[3]) const override {
        return Target().GetLocalBounds(minimum, maximum);
    }

    void CommitFieldOfView(const CEngine* engine, float fieldOfView) override {
        Target().CommitFieldOfView(engine, fieldOfView);
    }
    void CommitChanges(const CEngine* engine) override { Target().CommitChanges(engine); }
    void GetLastCommitCamera(CWEXOCamera& out) override { Target().GetLastCommitCamera(out); }
    void GetLastCommitCameraRecord(qhgl::S_CAMERA& out) override { Target().GetLastCommitCameraRecord(out); }
    void GetTimeOfDay(float* timeOfDay, float* weather) const override {
        Target().GetTimeOfDay(timeOfDay, weather);
    }
    void CopyLastCommitCamera(ICameraObject& source) override { Target().CopyLastCommitCamera(source); }
    void Reset() override { Target().Reset(); }
    void SetUpView(const CEngine* engine, CWEXOCamera& view, float elapsed) override {
        Target().SetUpView(engine, view, elapsed);
    }
    qhgl::u32 DisableSceneFeatures(qhgl::u32 mask) override { return Target().DisableSceneFeatures(mask); }
    bool GetStateFlagBit0() const override { return Target().GetStateFlagBit0(); }
    CRadialBlurRequestSlot* GetRadialBlurRequestSlot() override {
        return Target().GetRadialBlurRequestSlot();
    }
    CLightGroupFadeQueue* GetLightGroupFadeQueue() override { return Target().GetLightGroupFadeQueue(); }
    CLensFocusQueue* GetLensFocusQueue() override { return Target().GetLensFocusQueue(); }
    CIllusionGroupRegistry* GetIllusionGroups() override { return Target().GetIllusionGroups(); }
    CPropertyAnimationGroupRegistry* GetPropertyAnimationGroups() override {
        return Target().GetPropertyAnimationGroups();
    }
    void SetLensFieldOfViewOption(bool value) override { Target().SetLensFieldOfViewOption(value); }
    bool GetLensFieldOfViewOption() const override { return Target().GetLensFieldOfViewOption(); }
    bool SetFromCameraRecord(const qhgl::S_CAMERA& record, bool withAspect) override {
        return Target().SetFromCameraRecord(record, withAspect);
    }
    void SetProjection(bool orthographic, const float fieldOfViewAndAspect[2],
                       const float widthHeightScale[3]) override {
        Target().SetProjection(orthographic, fieldOfViewAndAspect, widthHeightScale);
    }
    void SetStateFlagBit0(bool value) override { Target().SetStateFlagBit0(value); }
    void ClearStateFlags() override { Target().ClearStateFlags(); }
    bool GetStateFlagBit1() const override { return Target().GetStateFlagBit1(); }

    CObject* m_target;
    // Always null: creation moves the former target (none) here; released after the target when set.
    CObject* m_previousTarget = nullptr;
};

class CReferenceCameraObjectTypeInfo final : public IObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "Reference"; }
    std::uint32_t GetTypeHash() const override { return kReferenceCameraTypeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t*, bool*) override {
        return MakeResult(true);
    }
    bool GetPropertyValue(CWorkerContext*, CObject*, std::uint32_t, CParameterList*) const override {
        return false;
    }
};

// The camera interface of a framework object of one of the camera kinds, or null.
ICameraObject* GetCameraInterface(const CObject* object, const CEngine* engine);

} // namespace wexo::impl_qhgl
