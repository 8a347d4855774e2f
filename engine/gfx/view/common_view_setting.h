// The "CommonViewSetting" kind and its settings record: the registered type info holds the record that
// every View copies each frame; a View keeps its own copy and every frame context a snapshot of it.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kCommonViewSettingTypeHash = 0xEF3D849Du;
inline constexpr std::uint32_t kViewTypeHash = 0x97AF26FDu;
inline constexpr std::uint32_t kCommonViewSettingParameterCount = 99;

class IViewExchange;

// What the application does for a View each frame before its settings are refreshed: it may hand the View
// an override record through the exchange interface. The application object implements it.
class IViewSettingApplication {
public:
    virtual void ApplyViewSetting(CWorkerContext* context, CEngine* engine, IViewExchange* exchange) = 0;

protected:
    ~IViewSettingApplication() = default;
};

// The settings record. Field order follows the record's own order; the creation parameters of the same
// names fill it.
struct S_COMMON_VIEW_SETTING {
    std::int32_t VisiblityFlag = static_cast<std::int32_t>(0xF1FBFFFFu);
    std::uint32_t SelectedObjectsVisiblityFlag = 0x005C0205u;
    std::uint32_t FlagEX = 0x00000102u;
    std::uint32_t FlagEX2 = 0x0000000Fu;
    std::int32_t ShowParallelLightGroupID = 0;
    std::int32_t ShowLightProbeLightGroupID = 0;
    std::int32_t ShowViewObjectNameHash = 0;
    std::int32_t LPVFlag = 0;
    std::int32_t FieldViewGridType = 0;
    std::uint32_t EffectDisplaylistDepthResolution = 0;
    std::uint32_t EffectDisplaylistMaxPrimNum = 0;
    std::uint32_t EffectLightGroupID = 0;
    std::uint32_t EffectShaderType = 0;
    std::uint32_t EffectUpdateType = 0;
    std::uint32_t ScreenLayoutDLVertexBufferSize = 0;
    std::uint32_t ScreenLayoutDLIndexBufferSize = 0;
    std::uint32_t ScreenLayoutDLMaxRegisterObjectNum = 0;
    std::uint32_t ScreenLayoutDLDataCopyBufferSize = 0;
    std::uint32_t DisplayListLengthMin = 0;
    std::uint32_t PhysicallyBasedVersion = 0;
    std::int32_t MaxSDFNum = -1;
    std::int32_t ClusterMaxSDFInstanceNum = -1;
    std::int32_t ClusterMaxPolyLightNum = -1;
    std::uint32_t FrustumViewCullingType = 0;
    float RSMClipVolumeSize[3] = {0.0f, 0.0f, 0.0f};
    float PointLightMarkerSize = 75.0f;
    float SpotLightMarkerSize = 150.0f;
    float DummyEffectMarkerSize = 100.0f;
    float PQModelPeculiarInfoMarkerSize = 5.0f;
    std::uint32_t StatisticalOceanResolution = 0;
    std::uint32_t StatisticalRiverResolution = 0;
    std::uint32_t ThinSurfaceBSDFResolution = 0;
    std::uint32_t ThinSurfaceBSDFFilterType = 1;
    std::uint32_t ThinSurfaceBSDFFilterSize = 2;
    std::int32_t ThinSurfaceBSDFDepthFilterType = 1;
    float ThinSurfaceBSDFDispersion = 25.0f;
    float LODLevel = 0.0f;
    std::uint32_t GPULightListTargetViewMask = 0;
    std::uint32_t EffectLowResoRenderLevel = 0;
    std::uint32_t EffectRenderLevelTable[4] = {0, 0, 0, 0};
    float RenderResolutionRatio = 0.0f;
    float AdhocGlossiness = 0.0f;
    float AdhocReflectance = 0.0f;
    std::int32_t OverrideWords[4] = {0, 0, 0, 0};
    std::uint32_t EffectLowResoCustomFlags1 = 0;
    std::uint32_t EffectLowResoCustomFlags2 = 0;
    std::uint32_t EffectLowResoCustomFlags3 = 0;
    std::uint32_t AdditionalViewMask = 0;
    IViewSettingApplication* Application = nullptr;
    // Kept zero; nothing reads them yet.
    void* Reserved[3] = {nullptr, nullptr, nullptr};
    std::uint32_t PerViewWork[32] = {};
    std::int32_t ClipPlaneFlag = 0;
    float ClipPlanes[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float EditPlane = 0.0f;
    std::int32_t DisplayEmulateType = 0;
    std::int32_t SceneToneCurve = 0;
    std::int32_t AntiAliasingType = 0;
    std::int32_t LightDiffuseOcclusion = 0;
    float Grid[2] = {0.0f, 5.0f};
    std::int32_t GrassNormal = 0;
    std::int32_t AlphaStorageType = 1;
    std::int32_t PostEffectModule = 0;
    std::int32_t RLRMipmapType = 0;
    std::int32_t PixelNANCheckTarget = 0;
    std::int32_t ClusterInfoZIndex = 0;
    std::int32_t MaxLightNumPerCluster = 0;
    std::int32_t MaxLightNumPerTile = 0;
    std::int32_t ClusterDecalInfoZIndex = 0;
    std::int32_t MaxDecalNumPerCluster = 0;
    std::int32_t ClusterLasmapInfoZIndex = 0;
    std::int32_t MaxLasmapNumPerCluster = 0;
    std::uint32_t CaptureSceneToonEdgeRTHash = 0;
    std::uint32_t CaptureDepthStencilRTHash = 0;
    std::int8_t SkyDownsampleSizeN = 1;
    std::int8_t CheckLocationType = 0;
    std::int8_t MainLightGroup = 0;
    std::int8_t UniformShadowmapBiasType = 0;
    std::int32_t CheckLocationForcesetID = -1;
    std::int32_t IndexedRampType = 0;
    std::int32_t PrePEEffectShaderType = 0;
    std::int8_t ForceSpecialAlphaLightGroup = 0;
    std::int32_t OverrideWord = 0;
    std::int32_t HeightFogType = 0;
    float CollisionPointSize = 0.0f;
    std::int32_t TerrainParallaxShowType = 0;
    std::int32_t ParallaxShowType = 0;
    std::int32_t DecalShowType = 0;
    std::int32_t LocalAmbSpecShowType = 0;
    std::int32_t RainDropBoundaryShowType = 0;
    std::int32_t PlaceableLocationShowType = 0;
    std::int32_t RiverShowType = 0;
    std::int32_t RoadShowType = 0;
    std::int32_t TerrainSplineShowType = 0;
    std::uint8_t ClearSceneColor[4] = {0, 0, 0, 0};
    float MinimumDeltaShaderTime = 0.0f;
    float TrailingScale = 1.0f;
    std::uint32_t DisplayOutputType = 0;
    std::uint32_t VolumetricFogType = 0;
    std::uint32_t BloomColorFixType = 0;
    std::uint32_t PB2HairHighlightType = 0;
};

// The View's override record: fifteen 32-bit words the application may hand over each frame.
struct S_VIEW_OVERRIDE_RECORD {
    std::uint32_t Flags;
    std::uint32_t Flags2;
    std::int32_t OverrideWord;
    std::uint32_t FlagEX2Bit4;
    std::uint32_t FlagEX2Bit5;
    std::uint32_t StatisticalOceanResolution;
    std::int32_t OverrideWords[4];
    std::int32_t AlphaStorageType;
    std::int32_t SelectedBit29;
    std::int32_t FrustumViewCullingType;
    float Value;
    std::uint32_t AdditionalViewMask;
};
static_assert(sizeof(S_VIEW_OVERRIDE_RECORD) == 60);

// The record a View constructs: 0x01FFFFFF, five zeros, seven times -1, 1/60, 0.
S_VIEW_OVERRIDE_RECORD MakeInitialOverrideRecord();

// Copies every field of `source` after the operations into `destination`, then maps `overrides` onto it.
void CopyCommonViewSettings(S_COMMON_VIEW_SETTING* destination, CWorkerContext* context, CEngine* engine,
                            const S_COMMON_VIEW_SETTING* source, const S_VIEW_OVERRIDE_RECORD* overrides);

// The registered type info: it is itself the registered settings record.
struct CWEXOCamera;
class CViewObject;

// A location query: the view camera's position (w 1), the near and far distances ("CheckLocationType"
// non-zero: the view camera's; else -1 and -1) and "CheckLocationForcesetID".
struct S_LOCATION_QUERY {
    float position[4];
    float nearDistance;
    float farDistance;
    std::int32_t forcesetId;
};
// The location camera object: the camera object of the location a query falls in, and a camera object's
// field of view. The camera kind implements it.
class ILocationCameraObject {
public:
    virtual void* SelectCamera(const S_LOCATION_QUERY& query, void* output) = 0;
    virtual void ReportFieldOfView(void* cameraObject, float* fieldOfView) = 0;

protected:
    ~ILocationCameraObject() = default;
};
// A parallel light that can derive a copy of itself for a location. The light kind implements it.
class ILocationLight {
public:
    virtual ILocationLight* DeriveForLocation(const S_LOCATION_QUERY& query, const CWEXOCamera& camera,
                                              void* output) = 0;

protected:
    ~ILocationLight() = default;
};

class CCommonViewSettingObjectTypeInfo final : public IObjectTypeInfo {
public:
    // The camera object to use for the view camera: `location` itself unless the settings ask for location
    // checks ("VisiblityFlag" bit 26 or a "CheckLocationForcesetID" of 0 or more); then the location's camera
    // object, which reports its field of view into `fieldOfView` when a slot is given.
    static void* SelectLocationCamera(const S_COMMON_VIEW_SETTING& settings, CEngine* engine,
                                      ILocationCameraObject* location, const CWEXOCamera& camera,
                                      void* output, float* fieldOfView);
    // The light to register: `light` itself unless view 0 of the View's current frame has a location, or the
    // settings ask for location checks; then the light's copy derived for view 0's camera.
    static ILocationLight* DeriveLocationLight(const S_COMMON_VIEW_SETTING& settings, CEngine* engine,
                                               ILocationLight* light, CViewObject* view, void* output);

    explicit CCommonViewSettingObjectTypeInfo(IViewSettingApplication* application = nullptr) {
        m_settings.Application = application;
    }
    // Registers the kind's static type info; the first call reads the application object through the address
    // it is given (null address: none) and the type info keeps it.
    static ResultWord Register(CEngine* engine, IViewSettingApplication* const* application);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "CommonViewSetting"; }
    std::uint32_t GetTypeHash() const override { return kCommonViewSettingTypeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kViewTypeHash : 0u;
    }
    // Writes the parameters into the registered record; never fails.
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }

    S_COMMON_VIEW_SETTING& Settings() { return m_settings; }
    const S_COMMON_VIEW_SETTING& Settings() const { return m_settings; }

private:
    S_COMMON_VIEW_SETTING m_settings;
};

} // namespace wexo::impl_qhgl
