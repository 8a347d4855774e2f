// The camera object: the scene-side body of an "Ortho" or "Perspective" camera, with its working parameter
// block, the committed framework camera that views copy, the saved copy taken at creation, its placement
// (free or under a fixed parent transform) and its request members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/math/math_types.h"
#include "engine/scene/camera/camera_gizmo.h"
#include "engine/scene/camera/camera_interface.h"
#include "engine/scene/camera/camera_parameter_block.h"
#include "engine/scene/camera/camera_requests.h"
#include "engine/scene/camera/framework_camera.h"
#include "engine/scene/camera/lens.h"
#include "engine/scene/camera/model_group_registry.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace wexo {
class CEngine;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

// A fixed parent transform the camera is attached to (attach type -1; no other type is stored).
struct CSecondaryAttachment {
    s32 attachType;
    s32 index;
    qhgl::S_VECTOR4 scale;
    qhgl::S_QUATERNION rotation;
    qhgl::S_VECTOR4 translation;
};

// The objects a camera holds, one row per creation property that names another object, in the order
// creation resolves and the build visits them.
enum E_CAMERA_ROW : std::uint32_t {
    CAMERA_ROW_ListContainerObjectNameHash,
    CAMERA_ROW_LocalizedSkylightObjectNameHash,
    CAMERA_ROW_LocalizedPostEffect3ParamsObjectNameHash,
    CAMERA_ROW_SkylightDependingParamsObjectNameHash,
    CAMERA_ROW_IllusionParamsObjectNameHash,
    CAMERA_ROW_CloudDecalMap,
    CAMERA_ROW_CloudDensityMap,
    CAMERA_ROW_CloudDensityNoiseMap,
    CAMERA_ROW_CloudHeightNoiseMap,
    CAMERA_ROW_CloudCircleNoiseMap,
    CAMERA_ROW_CloudCircleNormalMap,
    CAMERA_ROW_CloudParticleNormalMap,
    CAMERA_ROW_VolumetricCloudNoiseMap,
    CAMERA_ROW_VolumetricCloudCirrusMap,
    CAMERA_ROW_Sky2PlaneSTATableMap,
    CAMERA_ROW_SkylightSTATableMap,
    CAMERA_ROW_Sky2Controller,
    CAMERA_ROW_Sky2EarthSurfaceMap,
    CAMERA_ROW_Sky2MoonSurfaceMap,
    CAMERA_ROW_Sky2MilkyWayMap,
    CAMERA_ROW_Sky2StarMap,
    CAMERA_ROW_StatisticalOceanSurfaceMap,
    CAMERA_ROW_StatisticalOceanReflectMap,
    CAMERA_ROW_StatisticalOceanWaveMap,
    CAMERA_ROW_StatisticalOceanBubbleMap,
    CAMERA_ROW_StatisticalOceanBubbleReflectanceMap,
    CAMERA_ROW_StatisticalOceanHeightMap,
    CAMERA_ROW_StatisticalOceanWaveAndBubbleMaskMap,
    CAMERA_ROW_StatisticalOceanRippleTexture,
    CAMERA_ROW_CausticsMap,
    CAMERA_ROW_StarsMap0,
    CAMERA_ROW_StarsMap1,
    CAMERA_ROW_StarsMap2,
    CAMERA_ROW_StarsMap3,
    CAMERA_ROW_LightShaftNoiseMap,
    CAMERA_ROW_SkyDomeDisplaysetFactory,
    CAMERA_ROW_SnowNormalMap,
    CAMERA_ROW_SnowMaskMap,
    CAMERA_ROW_RippleNormalMap,
    CAMERA_ROW_RippleHeightMaskMap,
    CAMERA_ROW_RippleFadeInSpotMaskMap,
    CAMERA_ROW_RippleFadeOutSpotMaskMap,
    CAMERA_ROW_RainDropMap,
    CAMERA_ROW_RainDropSplashMap,
    CAMERA_ROW_RainDropHeightMaskMap,
    CAMERA_ROW_SnowDropFragmentMap,
    CAMERA_ROW_EffectDecalAlbedoMap,
    CAMERA_ROW_EffectDecalNormalMap,
    CAMERA_ROW_EffectDecalReflectanceMap,
    CAMERA_ROW_EffectDecalGlossinessMap,
    CAMERA_ROW_EffectDecalEmissiveMap,
    CAMERA_ROW_EffectCustomRefractionMap,
    CAMERA_ROW_ShIrradianceVolume,
    CAMERA_ROW_MultiProjectionMap,
    CAMERA_ROW_MultiProjectionNormalMap,
    CAMERA_ROW_MultiProjectionReflectanceMap,
    CAMERA_ROW_MultiProjectionGlossinessMap,
    CAMERA_ROW_MultiProjectionEmissiveMap,
    CAMERA_ROW_DecalAlbedoMap,
    CAMERA_ROW_DecalNormalMap,
    CAMERA_ROW_DecalReflectanceMap,
    CAMERA_ROW_DecalGlossinessMap,
    CAMERA_ROW_DecalEmissiveMap,
    CAMERA_ROW_GrassPigmentMap,
    CAMERA_ROW_LocalAmbientSpecularMap,
    CAMERA_ROW_PostEffect3LensPreset,
    CAMERA_ROW_PostEffect3HdrLut,
    CAMERA_ROW_PostEffect3LdrLut,
    CAMERA_ROW_PostEffect3ExternalDiaphragmImage,
    CAMERA_ROW_PostEffect3ExternalStarBurstImage,
    CAMERA_ROW_PostEffect2ColorCorrectionTexture,
    CAMERA_ROW_IESLightProfilesMap,
    CAMERA_ROW_CubicArrayShadowMap,
    CAMERA_ROW_PlanarArrayShadowMap,
    CAMERA_ROW_CubicArrayExponentialShadowMap,
    CAMERA_ROW_PlanarArrayExponentialShadowMap,
    CAMERA_ROW_MergedPatternMap,
    CAMERA_ROW_OfflinePatternMap,
    CAMERA_ROW_VideoStreamset,
    CAMERA_ROW_SDFTerrainHeightMap,
    CAMERA_ROW_PlaceableLocationManagerObjectNameHash,
    CAMERA_ROW_COUNT,
    CAMERA_ROW_NONE = CAMERA_ROW_COUNT,
};
static_assert(CAMERA_ROW_COUNT == 81);

// The creation property of a row, and the row of a property name (CAMERA_ROW_NONE when it names none).
const char* GetCameraRowName(E_CAMERA_ROW row);
E_CAMERA_ROW FindCameraRow(std::string_view name);

// The row a framework camera reference is published from (CAMERA_ROW_NONE for the cross-fade slots).
E_CAMERA_ROW GetPublishedRow(E_CAMERA_REFERENCE reference);

constexpr u32 kCameraLockBit = 0x80000000u;
constexpr u32 kStateFlagBit0 = 1u << 0;
constexpr u32 kStateFlagFieldOfViewMoved = 1u << 1;
constexpr u32 kOptionLensFieldOfView = 1u << 0;

// The start of every camera object: the lock word, then the working block. The published parameter layout
// addresses the block's fields by their byte offset from the start of the object, so the head stays first.
struct S_CAMERA_OBJECT_HEAD {
    u32 LockWord = 0;
    CameraParameterBlock m_working;
};
// Byte offset of the working block from the start of a camera object: the operation table pointer, the lock
// word, then the block (the tests check it against a real object).
constexpr std::size_t kCameraWorkingBlockOffset = sizeof(void*) + offsetof(S_CAMERA_OBJECT_HEAD, m_working);

// The record the application hands to the location check each frame.
struct LocationCheckSettings {
    s32 lowResoRenderLevel;
    u32 renderLevelTables[4];
    u32 lowResoCustomFlags[3];
    float radialBlur[5]; // amount, centre x, centre y, distance exponent, weight decay
    s32 radialBlurSampleNum;
    std::uint8_t keepSkyTables; // bit 0
    float resolutionRatio;
    u32 auxWord;
    float auxRectangle[4]; // x, y, width, height
    s32 selector;
    s32 secondIndex;
    float pairWeight;
    std::uint8_t auxFlag;
};

// Flags of the location check.
enum CheckLocationFlags : u32 {
    UseOwnTimeOfDay = 0x01,
    UseOwnWeather = 0x02,
    KeepLensExtensionFlag = 0x04,
    RaiseEventCustomFlag = 0x08,
    ClearVariantState = 0x10,
};

// Name hash of the scene's main camera object.
inline constexpr u32 kMainCameraNameHash = 0xE17F5C21u;

class ISkylightGroundTable;
// The scene layers install these: the ground table of a localized skylight object, and whether the render
// size equals the display size. Without them there is no ground table and the sizes count as different.
using SkylightGroundTableReader = const ISkylightGroundTable* (*)(const CObject* skylight);
using RenderSizeMatchesDisplay = bool (*)(const CEngine* engine);
void SetLocationCheckServices(SkylightGroundTableReader groundTables, RenderSizeMatchesDisplay sizes);

class CCameraObject final : public ICameraObject, private S_CAMERA_OBJECT_HEAD {
public:
    explicit CCameraObject(bool orthographic);
    ~CCameraObject() override = default;
    CCameraObject(const CCameraObject&) = delete;
    CCameraObject& operator=(const CCameraObject&) = delete;

    // ---- placement; no lock ----
    // Only attach index -1 (a fixed parent transform) is accepted. The stored fields do not move, so the
    // world placement jumps by the parent transform.
    bool Attach(qhgl::IMemoryAllocator& objectAllocator, s32 attachIndex, s32 index,
                const qhgl::S_VECTOR4 transform[3]) override;
    bool Detach(qhgl::IMemoryAllocator& objectAllocator) override;
    void AddWorldPosition(const float delta[3]) override;
    void AddWorldRotation(const float delta[4]) override;
    void SetWorldPosition(const float position[4]) override;
    void SetWorldQuaternion(const float rotation[4]) override;
    void GetWorldPosition(float out[4]) const override;
    void GetWorldQuaternion(float out[4]) const override;
    void GetWorldScale(float out[3]) const override;
    void SetLocalPosition(const float position[3]) override;
    void SetLocalQuaternion(const float rotation[4]) override;
    void GetLocalPosition(float out[4]) const override;
    void GetLocalQuaternion(float out[4]) const override;
    void GetLocalScale(float out[3]) const override;
    // Box of the view volume in camera space.
    bool GetLocalBounds(float minimum[3], float maximum[3]) const override;

    // ---- commit and committed state ----
    void CommitChanges(const CEngine* engine) override;
    void CommitFieldOfView(const CEngine* engine, float fieldOfView) override;
    void GetLastCommitCamera(CWEXOCamera& out) override;
    void GetLastCommitCameraRecord(qhgl::S_CAMERA& out) override;
    // Shows the source's committed camera until this camera's next commit; the working block is untouched.
    void CopyLastCommitCamera(ICameraObject& source) override;
    // Prepares a blended camera like a commit (its caller owns it; no lock).
    void FinishBlendedCamera(const CEngine* engine, CCameraObject& blended) const;
    // Per-view set-up on the view's copy: colour-grading cross-fades, then the lasting results written back.
    void SetUpView(const CEngine* engine, CWEXOCamera& view, float elapsed) override;

    // ---- working block ----
    void GetTimeOfDay(float* timeOfDay, float* weather) const override;
    void SaveParameters();
    void Reset() override;
    u32 DisableSceneFeatures(u32 mask) override;
    void SetProjection(bool orthographic, const float fieldOfViewAndAspect[2],
                       const float widthHeightScale[3]) override;
    bool SetFromCameraRecord(const qhgl::S_CAMERA& record, bool withAspect) override;
    void SetStateFlagBit0(bool value) override;
    void ClearStateFlags() override;
    bool GetStateFlagBit0() const override;
    bool GetStateFlagBit1() const override;
    void SetLensFieldOfViewOption(bool value) override;
    bool GetLensFieldOfViewOption() const override;

    // The field of view the lens simulation gives (or the block's own when the lens does not decide it);
    // nothing for an orthographic camera or a null output. Bit 0 of *override (or of the block's lens
    // extension flag) keeps the block's value.
    void ComputeLensFieldOfView(const CEngine* engine, float* out, const u32* flagOverride) const;
    CObject* GetHDRIObject() const { return HDRIObject; }
    // Zeroes the four effect render-level tables of the working block; no lock. Answers 0.
    u32 ClearEffectRenderLevelTables();
    CObject* GetLocationManagerObject() const {
        return m_held[CAMERA_ROW_PlaceableLocationManagerObjectNameHash];
    }

    // The last steps of creation after the first commit: the sky parameter object lent to the framework
    // camera, the key light to be decided, idle cross-fades and (for "Perspective") no variant yet.
    void FinishCreation(bool perspective);
    // Replaces one reference of the committed camera, under the lock.
    void SetCommittedReference(E_CAMERA_REFERENCE reference, CObject* object);

    // Assigns the held "VideoStreamset" object (one strong reference; the old one released) and, in the
    // locked form, lends it to the committed camera too.
    void SetVideoStreamset(CWorkerContext* context, CEngine* engine, CObject* object);
    void SetVideoStreamsetUnlocked(CWorkerContext* context, CEngine* engine, CObject* object);

    // Writes the source's held references into this camera's framework camera as plain pointers.
    void PublishReferences(const CCameraObject& source);
    // Chooses the variant of the main camera for this camera's place and moment and takes its scene
    // parameters over; the caller commits afterwards.
    void CheckLocation(CWorkerContext* context, CEngine* engine, u32 flags,
                       const LocationCheckSettings* settings, s32 selector);

    // Inspection drawing of the committed camera (no lock: a call may see a camera between two commits).
    void DrawDebugOverlays(ICameraGizmoDrawer* drawer, const SGizmoViewMasks& masks) const {
        DrawCameraDebugOverlays(m_frameworkCamera, drawer, masks);
    }
    void DrawShape(ICameraGizmoDrawer* drawer, const SGizmoViewMasks& masks) const {
        DrawCameraShape(m_frameworkCamera, drawer, masks);
    }

    CRadialBlurRequestSlot* GetRadialBlurRequestSlot() override { return &RadialBlurSlot; }
    CIllusionGroupRegistry* GetIllusionGroups() override { return &IllusionGroups; }
    CPropertyAnimationGroupRegistry* GetPropertyAnimationGroups() override {
        return &PropertyAnimationGroups;
    }
    CLightGroupFadeQueue* GetLightGroupFadeQueue() override { return &LightGroupFades; }
    CLensFocusQueue* GetLensFocusQueue() override { return &LensFocusRequests; }

    CameraParameterBlock& Working() { return m_working; }
    const CameraParameterBlock& Working() const { return m_working; }
    const CameraParameterBlock& Saved() const { return SavedParameters; }
    // The committed camera itself; readers on other threads use GetLastCommitCamera.
    const CWEXOCamera& Committed() const { return m_frameworkCamera; }
    bool IsOrthographic() const { return (m_frameworkCamera.CameraFlags & qhgl::kCameraOrthographic) != 0; }

    // Objects the camera holds, one strong reference each (creation and release are the type info's), and
    // the "HDRI" light object of SetHDRIObject.
    CObject* m_held[CAMERA_ROW_COUNT] = {};
    CObject* HDRIObject = nullptr;

    // Gives back the attachment record (the camera is then free).
    void FreeAttachment(qhgl::IMemoryAllocator& objectAllocator) { Detach(objectAllocator); }

private:
    void Lock();
    void Unlock();
    // Both need the lock held by the caller (or a camera no other thread sees).
    void UpdateFrameworkCamera(const CEngine* engine);
    void UpdateLens(const CEngine* engine, const float scale[3], float focalLength);

    CWEXOCamera m_frameworkCamera;
    CRadialBlurRequestSlot RadialBlurSlot;
    // Emptied by the kinds' release before the object goes.
    CIllusionGroupRegistry IllusionGroups;
    CPropertyAnimationGroupRegistry PropertyAnimationGroups;
    CLightGroupFadeQueue LightGroupFades;
    CLensFocusQueue LensFocusRequests;
    CSecondaryAttachment* m_attachment = nullptr;
    CameraParameterBlock SavedParameters;
};

// (0, 0, 1) and (0, 1, 0) rotated by q and normalised, fourth component 0.
qhgl::S_VECTOR4 GetQuaternionForwardAxis(const qhgl::S_QUATERNION& q);
qhgl::S_VECTOR4 GetQuaternionUpAxis(const qhgl::S_QUATERNION& q);

// Prepares the camera of `target` to look straight up through a square column of the world (centre x, z
// snapped to a grid of size / 1024 steps) spanning the heights bottom to top, and commits it. Always false.
bool SetUpHeightCapture(const CEngine* engine, CObject* target, const float centre[3], float size,
                        float bottom, float top);

// Bit 29 of the render settings' option word selects reversed depth. The engine keeps no render settings
// record yet, so this answers 0 (forward depth).
u32 GetRenderSettingsOptionWord(const CEngine* engine);
constexpr u32 kRenderOptionReversedDepth = 1u << 29;

} // namespace wexo::impl_qhgl
