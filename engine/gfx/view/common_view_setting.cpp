// The "CommonViewSetting" kind: creation writes the registered settings record; the settings copy applies
// a View's override record.
#include "engine/gfx/view/common_view_setting.h"

#include <cstddef>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/view/view_kind_support.h"

namespace wexo::impl_qhgl {

static_assert(TypeHash("TypeInfo::Object::3D::View::CommonViewSetting") == kCommonViewSettingTypeHash);
static_assert(TypeHash("TypeInfo::Object::3D::View") == kViewTypeHash);

namespace {

// Creation works on the settings plus the parameters that are converted before they are stored or that
// are accepted and dropped.
struct S_CREATION_BLOCK {
    S_COMMON_VIEW_SETTING s;
    std::int32_t Grid[2] = {0, 5};
    std::int32_t SkyDownsampleSizeN = 1;
    std::int32_t CheckLocationType = 0;
    std::int32_t MainLightGroup = 0;
    std::int32_t UniformShadowmapBiasType = 0;
    std::int32_t ForceSpecialAlphaLightGroup = -1;
    std::int32_t ZStorageType = 0;
    float PreviewDateTime = 0.0f;
    float PreviewMonthDay = 1.0f;
    float PreviewMoonAge = 0.5f;
    float PreviewExposureDial = 0.0f;
};

constexpr std::uint32_t kS = kS32x1;
constexpr std::uint32_t kU = kU32x1;
constexpr std::uint32_t kF = kF32x1;

struct S_PARAMETER_SLOT {
    std::uint32_t typeCode;
    const char* name;
    std::size_t offset; // in S_CREATION_BLOCK
};

#define QH_FIELD(code, field)                                                                                \
    S_PARAMETER_SLOT {                                                                                       \
        code, #field, offsetof(S_CREATION_BLOCK, s.field)                                                    \
    }
#define QH_TEMP(code, field)                                                                                 \
    S_PARAMETER_SLOT {                                                                                       \
        code, #field, offsetof(S_CREATION_BLOCK, field)                                                      \
    }

constexpr S_PARAMETER_SLOT kSlots[kCommonViewSettingParameterCount] = {
    QH_FIELD(kS, VisiblityFlag),
    QH_FIELD(kU, SelectedObjectsVisiblityFlag),
    QH_FIELD(kS, ShowParallelLightGroupID),
    QH_FIELD(kS, ShowViewObjectNameHash),
    QH_FIELD(kS, ClipPlaneFlag),
    QH_FIELD(0x8000006u, ClipPlanes),
    QH_FIELD(kF, EditPlane),
    QH_FIELD(kS, DisplayEmulateType),
    QH_FIELD(kS, SceneToneCurve),
    QH_TEMP(0x4000002u, Grid),
    QH_FIELD(kS, AntiAliasingType),
    QH_FIELD(kS, ShowLightProbeLightGroupID),
    QH_FIELD(kS, LightDiffuseOcclusion),
    QH_FIELD(kS, GrassNormal),
    QH_FIELD(kS, PixelNANCheckTarget),
    QH_FIELD(kS, ClusterInfoZIndex),
    QH_FIELD(kS, MaxLightNumPerCluster),
    QH_FIELD(kS, MaxLightNumPerTile),
    QH_FIELD(kS, ClusterDecalInfoZIndex),
    QH_FIELD(kS, MaxDecalNumPerCluster),
    QH_FIELD(kS, ClusterLasmapInfoZIndex),
    QH_FIELD(kS, MaxLasmapNumPerCluster),
    QH_TEMP(kS, SkyDownsampleSizeN),
    QH_TEMP(kS, CheckLocationType),
    QH_FIELD(kS, CheckLocationForcesetID),
    QH_TEMP(kS, MainLightGroup),
    QH_TEMP(kS, UniformShadowmapBiasType),
    QH_FIELD(kS, LPVFlag),
    QH_FIELD(0x8000003u, RSMClipVolumeSize),
    QH_TEMP(kS, ZStorageType),
    QH_FIELD(kS, AlphaStorageType),
    QH_FIELD(kS, PostEffectModule),
    QH_FIELD(kS, RLRMipmapType),
    QH_FIELD(kS, IndexedRampType),
    QH_FIELD(kS, PrePEEffectShaderType),
    QH_TEMP(kS, ForceSpecialAlphaLightGroup),
    QH_FIELD(kU, CaptureSceneToonEdgeRTHash),
    QH_FIELD(kS, HeightFogType),
    QH_FIELD(kF, CollisionPointSize),
    QH_FIELD(kS, DecalShowType),
    QH_FIELD(kU, EffectDisplaylistDepthResolution),
    QH_FIELD(kU, EffectDisplaylistMaxPrimNum),
    QH_FIELD(kU, EffectLightGroupID),
    QH_FIELD(kU, EffectShaderType),
    QH_FIELD(kU, FlagEX),
    QH_FIELD(kS, LocalAmbSpecShowType),
    QH_FIELD(0x1000004u, ClearSceneColor),
    QH_FIELD(kU, EffectUpdateType),
    QH_FIELD(kS, TerrainParallaxShowType),
    QH_FIELD(kS, ParallaxShowType),
    QH_FIELD(kS, RainDropBoundaryShowType),
    QH_FIELD(kS, RiverShowType),
    QH_FIELD(kS, RoadShowType),
    QH_FIELD(kF, PointLightMarkerSize),
    QH_FIELD(kF, SpotLightMarkerSize),
    QH_FIELD(kF, DummyEffectMarkerSize),
    QH_FIELD(kF, MinimumDeltaShaderTime),
    QH_FIELD(kF, PQModelPeculiarInfoMarkerSize),
    QH_FIELD(kU, DisplayListLengthMin),
    QH_FIELD(kU, PhysicallyBasedVersion),
    QH_FIELD(kU, ThinSurfaceBSDFResolution),
    QH_FIELD(kU, ThinSurfaceBSDFFilterType),
    QH_FIELD(kU, ThinSurfaceBSDFFilterSize),
    QH_FIELD(kF, ThinSurfaceBSDFDispersion),
    QH_FIELD(kU, CaptureDepthStencilRTHash),
    QH_FIELD(kF, LODLevel),
    QH_FIELD(kS, MaxSDFNum),
    QH_FIELD(kS, ClusterMaxSDFInstanceNum),
    QH_FIELD(kS, ClusterMaxPolyLightNum),
    QH_FIELD(kS, ThinSurfaceBSDFDepthFilterType),
    QH_TEMP(kF, PreviewDateTime),
    QH_TEMP(kF, PreviewMonthDay),
    QH_TEMP(kF, PreviewMoonAge),
    QH_TEMP(kF, PreviewExposureDial),
    QH_FIELD(kS, TerrainSplineShowType),
    QH_FIELD(kS, FieldViewGridType),
    QH_FIELD(kU, GPULightListTargetViewMask),
    QH_FIELD(kU, EffectLowResoRenderLevel),
    QH_FIELD(0x5000004u, EffectRenderLevelTable),
    QH_FIELD(kF, RenderResolutionRatio),
    QH_FIELD(kF, AdhocGlossiness),
    QH_FIELD(kF, AdhocReflectance),
    QH_FIELD(kU, EffectLowResoCustomFlags1),
    QH_FIELD(kU, EffectLowResoCustomFlags2),
    QH_FIELD(kU, EffectLowResoCustomFlags3),
    QH_FIELD(kU, FrustumViewCullingType),
    QH_FIELD(kU, ScreenLayoutDLVertexBufferSize),
    QH_FIELD(kU, ScreenLayoutDLIndexBufferSize),
    QH_FIELD(kU, ScreenLayoutDLMaxRegisterObjectNum),
    QH_FIELD(kU, ScreenLayoutDLDataCopyBufferSize),
    QH_FIELD(kS, PlaceableLocationShowType),
    QH_FIELD(kU, AdditionalViewMask),
    QH_FIELD(kU, DisplayOutputType),
    QH_FIELD(kU, VolumetricFogType),
    QH_FIELD(kU, FlagEX2),
    QH_FIELD(kU, BloomColorFixType),
    QH_FIELD(kU, PB2HairHighlightType),
    QH_FIELD(kU, StatisticalOceanResolution),
    QH_FIELD(kU, StatisticalRiverResolution),
};

#undef QH_FIELD
#undef QH_TEMP

struct S_DESCRIPTOR_TABLE {
    S_PROPERTY_DESCRIPTOR entries[kCommonViewSettingParameterCount];
    constexpr S_DESCRIPTOR_TABLE() : entries{} {
        for (std::uint32_t i = 0; i < kCommonViewSettingParameterCount; ++i) {
            entries[i] = ViewProperty(kSlots[i].typeCode, kSlots[i].name);
        }
    }
};
constexpr S_DESCRIPTOR_TABLE kDescriptors;

// The values a creation stores for the parameters it is not given.
S_CREATION_BLOCK MakeCreationDefaults() {
    S_CREATION_BLOCK block;
    S_COMMON_VIEW_SETTING& s = block.s;
    s.VisiblityFlag = 0x7FFFFFFF;
    s.SelectedObjectsVisiblityFlag = 0x7FFFFFFFu;
    s.FlagEX = 0;
    s.FlagEX2 = 0;
    s.GPULightListTargetViewMask = 1;
    s.EffectLowResoRenderLevel = 0xFFFFFFFFu;
    s.EffectRenderLevelTable[0] = 0;
    s.EffectRenderLevelTable[1] = 1;
    s.EffectRenderLevelTable[2] = 1;
    s.EffectRenderLevelTable[3] = 1;
    s.RenderResolutionRatio = 1.0f;
    s.AdhocGlossiness = 0.85f;
    s.AdhocReflectance = 0.05f;
    s.MaxLightNumPerCluster = 4;
    s.MaxLightNumPerTile = 4;
    s.MaxDecalNumPerCluster = 4;
    s.MaxLasmapNumPerCluster = 4;
    s.CheckLocationForcesetID = 0;
    s.CollisionPointSize = 100.0f;
    s.TerrainParallaxShowType = 3;
    s.DecalShowType = 1;
    s.LocalAmbSpecShowType = 1;
    s.RainDropBoundaryShowType = 1;
    s.PlaceableLocationShowType = 1;
    s.RiverShowType = 1;
    s.RoadShowType = 1;
    s.TerrainSplineShowType = 1;
    return block;
}

std::int32_t NegativeAsMinusOne(std::int32_t value) {
    return value < 0 ? -1 : value;
}

void MapBit(std::uint32_t source, std::uint32_t sourceBit, std::uint32_t* target, std::uint32_t targetBit) {
    if ((source >> sourceBit) & 1u) {
        *target |= 1u << targetBit;
    } else {
        *target &= ~(1u << targetBit);
    }
}

} // namespace

S_VIEW_OVERRIDE_RECORD MakeInitialOverrideRecord() {
    S_VIEW_OVERRIDE_RECORD record{};
    record.Flags = 0x01FFFFFFu;
    record.OverrideWords[0] = record.OverrideWords[1] = record.OverrideWords[2] = record.OverrideWords[3] =
        -1;
    record.AlphaStorageType = -1;
    record.SelectedBit29 = -1;
    record.FrustumViewCullingType = -1;
    record.Value = 1.0f / 60.0f;
    record.AdditionalViewMask = 0;
    return record;
}

void CopyCommonViewSettings(S_COMMON_VIEW_SETTING* destination, CWorkerContext* /*context*/,
                            CEngine* /*engine*/, const S_COMMON_VIEW_SETTING* source,
                            const S_VIEW_OVERRIDE_RECORD* overrides) {
    if (destination == nullptr || source == nullptr) {
        return;
    }
    *destination = *source;
    if (overrides == nullptr) {
        return;
    }
    S_COMMON_VIEW_SETTING& d = *destination;
    auto visibility = static_cast<std::uint32_t>(d.VisiblityFlag);
    const std::uint32_t f = overrides->Flags;
    // First flag word: source bit -> target bit.
    static constexpr std::uint8_t kVisibility[][2] = {{0, 0}, {1, 1},   {2, 11}, {3, 2},   {8, 3},
                                                      {9, 4}, {10, 10}, {12, 5}, {16, 17}, {17, 9}};
    for (const auto& m : kVisibility) {
        MapBit(f, m[0], &visibility, m[1]);
    }
    static constexpr std::uint8_t kSelected[][2] = {{4, 18}, {5, 19}, {6, 22}, {7, 20},
                                                    {11, 9}, {18, 2}, {20, 6}};
    for (const auto& m : kSelected) {
        MapBit(f, m[0], &d.SelectedObjectsVisiblityFlag, m[1]);
    }
    MapBit(f, 15, &d.FlagEX, 22);
    // Bit 13 set means the feature stays off.
    MapBit(~f, 13, &d.FlagEX, 16);
    MapBit(f, 19, &d.FlagEX2, 0);
    MapBit(f, 21, &d.FlagEX2, 1);
    MapBit(f, 22, &d.FlagEX2, 2);
    d.LocalAmbSpecShowType = static_cast<std::int32_t>((f >> 23) & 1u);
    d.DecalShowType = static_cast<std::int32_t>((f >> 24) & 1u);
    if (((f >> 14) & 1u) == 0) {
        if (d.HeightFogType == 3) {
            d.HeightFogType = 2;
        } else if (d.HeightFogType == 5) {
            d.HeightFogType = 4;
        }
    }
    const std::uint32_t g = overrides->Flags2;
    MapBit(g, 0, &visibility, 25);
    MapBit(g, 1, &visibility, 26);
    MapBit(g, 5, &visibility, 12);
    MapBit(g, 6, &visibility, 13);
    MapBit(g, 2, &d.SelectedObjectsVisiblityFlag, 1);
    MapBit(g, 4, &d.FlagEX, 0);
    MapBit(g, 3, &d.FlagEX, 24);
    d.VisiblityFlag = static_cast<std::int32_t>(visibility);

    d.OverrideWord = overrides->OverrideWord;
    MapBit(overrides->FlagEX2Bit4 != 0 ? 1u : 0u, 0, &d.FlagEX2, 4);
    MapBit(overrides->FlagEX2Bit5 != 0 ? 1u : 0u, 0, &d.FlagEX2, 5);
    d.StatisticalOceanResolution = overrides->StatisticalOceanResolution;
    for (int i = 0; i < 4; ++i) {
        d.OverrideWords[i] = overrides->OverrideWords[i];
    }
    if (overrides->AlphaStorageType >= 0 && overrides->AlphaStorageType <= 2) {
        d.AlphaStorageType = overrides->AlphaStorageType;
    }
    if (overrides->SelectedBit29 == 0) {
        d.SelectedObjectsVisiblityFlag &= ~(1u << 29);
    } else if (overrides->SelectedBit29 == 1) {
        d.SelectedObjectsVisiblityFlag |= 1u << 29;
    }
    if (overrides->FrustumViewCullingType != -1) {
        d.FrustumViewCullingType = static_cast<std::uint32_t>(overrides->FrustumViewCullingType);
    }
    d.AdditionalViewMask |= overrides->AdditionalViewMask;
}

ResultWord CCommonViewSettingObjectTypeInfo::Register(CEngine* engine,
                                                      IViewSettingApplication* const* application) {
    static CCommonViewSettingObjectTypeInfo info(application != nullptr ? *application : nullptr);
    return engine->RegisterTypeInfo(kCommonViewSettingTypeHash, &info);
}

std::uint32_t CCommonViewSettingObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out,
                                                                    std::uint32_t count,
                                                                    std::uint32_t first) const {
    return CopyDescriptors(kDescriptors.entries, kCommonViewSettingParameterCount, out, count, first);
}

ResultWord CCommonViewSettingObjectTypeInfo::Create(CWorkerContext* /*context*/, CEngine* /*engine*/,
                                                    CObject* object, const CParameterList* list) {
    S_CREATION_BLOCK block = MakeCreationDefaults();
    void* destinations[kCommonViewSettingParameterCount];
    std::uint32_t sizes[kCommonViewSettingParameterCount];
    auto* base = reinterpret_cast<std::uint8_t*>(&block);
    for (std::uint32_t i = 0; i < kCommonViewSettingParameterCount; ++i) {
        destinations[i] = base + kSlots[i].offset;
        sizes[i] = static_cast<std::uint32_t>(GetPropertyValueSize(kSlots[i].typeCode));
    }
    CopyPropertyValues(this, destinations, sizes, kCommonViewSettingParameterCount, list);

    S_COMMON_VIEW_SETTING& s = block.s;
    s.FlagEX2 |= 1u;
    s.Grid[0] = static_cast<float>(block.Grid[0]);
    s.Grid[1] = static_cast<float>(block.Grid[1]);
    s.MaxSDFNum = NegativeAsMinusOne(s.MaxSDFNum);
    s.ClusterMaxSDFInstanceNum = NegativeAsMinusOne(s.ClusterMaxSDFInstanceNum);
    s.ClusterMaxPolyLightNum = NegativeAsMinusOne(s.ClusterMaxPolyLightNum);
    s.SkyDownsampleSizeN = static_cast<std::int8_t>(block.SkyDownsampleSizeN & 0xFF);
    s.CheckLocationType = static_cast<std::int8_t>(block.CheckLocationType & 0xFF);
    s.MainLightGroup = static_cast<std::int8_t>(block.MainLightGroup & 0xFF);
    s.UniformShadowmapBiasType = static_cast<std::int8_t>(block.UniformShadowmapBiasType & 0xFF);
    s.ForceSpecialAlphaLightGroup = static_cast<std::int8_t>(block.ForceSpecialAlphaLightGroup & 0xFF);
    s.OverrideWords[0] = s.OverrideWords[1] = s.OverrideWords[2] = s.OverrideWords[3] = -1;
    s.OverrideWord = 0;

    // The fields that are not parameters stay as the registered record holds them.
    s.Application = m_settings.Application;
    for (int i = 0; i < 3; ++i) {
        s.Reserved[i] = m_settings.Reserved[i];
    }
    for (int i = 0; i < 32; ++i) {
        s.PerViewWork[i] = m_settings.PerViewWork[i];
    }
    s.TrailingScale = m_settings.TrailingScale;
    m_settings = s;

    // The object has no contents of its own; a non-null instance marks it as created.
    object->m_instance = reinterpret_cast<void*>(static_cast<std::uintptr_t>(1));
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CCommonViewSettingObjectTypeInfo::ReleaseContents(CWorkerContext* /*context*/, CEngine* engine,
                                                       CObject* object) {
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

} // namespace wexo::impl_qhgl
