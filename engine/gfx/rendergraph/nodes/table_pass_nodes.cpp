// Table-driven node kinds of the passes that are not in this build.
#include "engine/gfx/rendergraph/nodes/table_pass_nodes.h"

#include <cstring>
#include <vector>

#include "engine/gfx/rendergraph/nodes/deferred_indirect_plan.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t U8(std::uint32_t n = 1) {
    return MakePropertyTypeCode(E_PROPERTY_U8, n);
}
constexpr std::uint32_t U16 = MakePropertyTypeCode(E_PROPERTY_U16, 1);
constexpr std::uint32_t U32(std::uint32_t n = 1) {
    return MakePropertyTypeCode(E_PROPERTY_U32, n);
}

constexpr E_PASS_PROPERTY_ROLE V = E_PASS_VALUE;
constexpr E_PASS_PROPERTY_ROLE ID = E_PASS_VIEW_ID;
constexpr E_PASS_PROPERTY_ROLE O = E_PASS_OBJECT;
constexpr E_PASS_PROPERTY_ROLE REQ = E_PASS_REQUIRED_OBJECT;
constexpr E_PASS_PROPERTY_ROLE RES = E_PASS_RESOLVED_OBJECT;
constexpr E_PASS_PROPERTY_ROLE LAZY = E_PASS_LAZY_OBJECT;

constexpr S_PASS_PROPERTY kViewSetting[] = {
    {U32(), "ViewObjectNameHash", REQ, 0},
    {U8(), "ViewID", ID, 0},
    {U16, "Flag", V, 2},
    {U32(), "ExposureTextureObjectNameHash", O, 0},
    {U32(), "SceneTextureObjectNameHash", O, 0},
    {U32(), "HDRSceneTextureObjectNameHash", LAZY, 0},
    {U32(), "HDRNASceneTextureObjectNameHash", LAZY, 0},
    {U32(), "VoxelizeShaderOffset", V, 17},
    {U32(), "LinearLDRSceneTextureObjectNameHash", LAZY, 0},
    {U32(32), "TCubicShadowmapArrayTextureObjectNameHash", V, 0}, // read and not used
    {U32(4), "ClearStackTextureObjectNameHash", O, 0},
    {U32(), "PolygonalLightLutObjectNameHash", O, 0},
    {U32(11), "KeyLightShadowmapTextureObjectNameHash", LAZY, 0},
    {U32(), "Scattering2FogPrePassShaderObjectNameHash", O, 0},
    {U32(), "Scattering2FogAccelTextureObjectNameHash", O, 0},
};

constexpr S_PASS_PROPERTY kStaticScreenLayout[] = {
    {U32(), "ViewObjectNameHash", REQ, 0},
    {U8(), "ViewID", ID, 0},
    {U8(), "Flag", V, 0},
    {U32(), "OffscreenRenderTargetObjectNameHash", LAZY, 0},
};

constexpr S_PASS_PROPERTY kNatureSky[] = {
    {U8(), "ViewID", ID, 0},
    {U32(2), "VCBayerRenderTargetObjectNameHash", LAZY, 0},
    {U32(2), "VCBayerSplitRGBRenderTargetObjectNameHash", LAZY, 0},
    {U32(2), "VCBayerSplitARenderTargetObjectNameHash", LAZY, 0},
    {U32(2), "VCBayerMotionVectorRenderTargetObjectNameHash", LAZY, 0},
    {U32(4), "VCReprojectionRenderTargetObjectNameHash", LAZY, 0},
    {U32(4), "VCReprojectionSplitRGBRenderTargetObjectNameHash", LAZY, 0},
    {U32(4), "VCReprojectionSplitARenderTargetObjectNameHash", LAZY, 0},
    {U8(), "IsUpdatePhase", V, 0},
    {U32(), "SkyAmbientObjectNameHash", LAZY, 0}, // required in the update phase only
    {U32(), "DepthStencilTextureObjectNameHash", O, 0},
};

constexpr S_PASS_PROPERTY kStaticNature[] = {
    {U32(), "ViewObjectNameHash", REQ, 0},
    {U8(), "ViewID", ID, 0},
    {U16, "Flag", V, 2},
    {U32(), "MRTObjectNameHash", RES, 0},
    {U32(), "DepthTextureObjectNameHash", O, 0},
    {U32(), "LBufferD1TextureObjectNameHash", O, 0},
    {U32(), "LBufferS1TextureObjectNameHash", O, 0},
    {U32(), "SceneTextureObjectNameHash", O, 0},
    {U32(), "HeightFogShaderObjectNameHash", O, 0},
    {U32(), "GBufferType", V, 0},
    {U32(), "ShadowmapTextureObjectNameHash", O, 0},
    {U32(), "SceneBufferTextureObjectNameHash", O, 0},
    {U32(), "SSFogShaderObjectNameHash", O, 0},
    {U32(), "GBufferNSTextureObjectNameHash", O, 0},
    {U32(), "GBufferRSTextureObjectNameHash", O, 0},
};

constexpr S_PASS_PROPERTY kSkyAmbient[] = {
    {U8(), "ViewID", ID, 0},
    {U32(), "SkyAmbientObjectNameHash", REQ, 0},
};

constexpr S_PASS_PROPERTY kMergeNatureCloud[] = {
    {U32(), "ViewObjectNameHash", REQ, 0},
    {U8(), "ViewID", ID, 0},
};

constexpr S_PASS_PROPERTY kPrepareNatureReflection[] = {
    {U32(), "DstDepthTextureObjectNameHash", O, 0},
    {U32(), "SrcDepthTextureObjectNameHash", O, 0},
    {U32(), "DstSceneTextureObjectNameHash", O, 0},
    {U32(), "ViewObjectNameHash", REQ, 0},
};

constexpr S_PASS_PROPERTY kRainDrop[] = {
    {U8(), "ViewID", ID, 0},
    {U32(), "DepthTextureObjectNameHash", O, 0},
    {U32(), "NormalTextureObjectNameHash", O, 0},
    {U32(), "RainDropObjectNameHash", O, 0},
    {U8(), "QHGLShaderRenderStateOffset", V, 0},
    {U8(), "IsCommitChange", V, 0},
    {U8(), "IsSnowRender", V, 0},
};

constexpr S_PASS_PROPERTY kFluid[] = {
    {U8(), "ViewID", ID, 0},
    {U32(), "PhysSceneObjectNameHash", O, 0},
    {U32(), "FluidBufferTexture0ObjectNameHash", O, 0},
    {U32(), "FluidBufferTexture1ObjectNameHash", O, 0},
    {U32(), "FluidBufferTexture2ObjectNameHash", O, 0},
    {U32(), "NormalTextureObjectNameHash", O, 0},
};

constexpr S_PASS_PROPERTY kRipple[] = {
    {U32(), "ViewObjectNameHash", REQ, 0},
    {U8(), "ViewID", ID, 0},
    {U32(), "GBufferD1TextureObjectNameHash", O, 0},
    {U32(), "GBufferRSTextureObjectNameHash", O, 0},
    {U32(), "GBufferNSTextureObjectNameHash", O, 0},
    {U32(), "GBufferTNTextureObjectNameHash", O, 0},
    {U32(), "GBufferEditRSTextureObjectNameHash", O, 0},
    {U32(), "GBufferEditNSTextureObjectNameHash", O, 0},
    {U32(), "GBufferEditTNTextureObjectNameHash", O, 0},
    {U32(), "RippleShaderObjectNameHash", O, 0},
    {U32(), "PB2RippleShaderObjectNameHash", O, 0},
    {U32(), "RainDropObjectNameHash", O, 0},
    {U32(), "GBufferABTextureObjectNameHash", O, 0},
    {U32(), "GBufferEditABTextureObjectNameHash", O, 0},
};

// Hashes resolved at build (B) or on first use (L), as the kinds' tables say.
#define QH_HASH(name)                                                                                        \
    { U32(), name, O, 0 }
#define QH_LAZY(name)                                                                                        \
    { U32(), name, LAZY, 0 }
#define QH_VIEW_OBJECT                                                                                       \
    { U32(), "ViewObjectNameHash", REQ, 0 }
#define QH_VIEW_ID                                                                                           \
    { U8(), "ViewID", ID, 0 }

constexpr S_PASS_PROPERTY kApply[] = {
    QH_VIEW_OBJECT,
    QH_HASH("PostEffectObjectNameHash"),
    QH_HASH("PostEffectParamObjectNameHash"),
    QH_HASH("SceneTextureObjectNameHash"),
    QH_HASH("DepthTextureObjectNameHash"),
    QH_HASH("NormalTextureObjectNameHash"),
    QH_VIEW_ID,
    QH_LAZY("LightSceneTextureObjectNameHash"),
    QH_HASH("StencilSurfaceForLightSceneObjectNameHash"),
    QH_HASH("PostEffect3ObjectNameHash"),
    QH_HASH("VelocityTextureObjectNameHash"),
    QH_HASH("PostEffect2_5ObjectNameHash"),
};

// Eight stencil values of one each.
#define QH_STENCIL_MASK                                                                                      \
    { U32(8), "ParallelStencilLightGroupMask", V, 1, true }

constexpr S_PASS_PROPERTY kClusteredShading[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    QH_HASH("DeferredShadingPassShaderObjectHash"),
    {U32(), "LightGroupID", V, 0},
    QH_HASH("ShadowmapTextureObjectNameHash"),
    QH_STENCIL_MASK,
    QH_HASH("GBufferRSTextureObjectNameHash"),
    QH_HASH("GBufferTNTextureObjectNameHash"),
    QH_HASH("GBufferABTextureObjectNameHash"),
    QH_HASH("LBufferD1TextureObjectNameHash"),
    QH_HASH("LBufferS1TextureObjectNameHash"),
    {U32(), "StencilRef", V, 0},
    {U32(), "StencilMask", V, 0},
    {U32(), "StencilFunc", V, 0},
    {U8(), "IgnoreEnvironmentMap", V, 0},
    QH_HASH("GBufferIDTextureObjectNameHash"),
    {U32(8), "ParallelStencilLightGroupMaskForMS", V, 0},
    QH_HASH("S4TransmitTextureObjectNameHash"),
    QH_HASH("GBufferIRTextureObjectNameHash"),
    QH_HASH("GBufferRRTextureObjectNameHash"),
    QH_HASH("RefrDepthTextureObjectNameHash"),
    QH_HASH("ReflSceneTextureObjectNameHash"),
    QH_HASH("GBufferSMTextureObjectNameHash"),
    {U32(4), "SubShadowMapObjectNameHash", O, 0},
    {U32(32), "TCubicShadowmapArrayTextureObjectNameHash", V, 0},
    {U32(32), "TPlanarShadowmapArrayTextureObjectNameHash", V, 0},
    QH_HASH("LayeredBRDFLayersObjectNameHash"),
    {U8(), "ClearRefractionStencilMask", V, 0},
};

constexpr S_PASS_PROPERTY kTiledShading[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    QH_HASH("DeferredShadingPassShaderObjectHash"),
    {U32(), "LightGroupID", V, 0},
    QH_HASH("ShadowmapTextureObjectNameHash"),
    QH_STENCIL_MASK,
    QH_HASH("GBufferRSTextureObjectNameHash"),
    QH_HASH("GBufferTNTextureObjectNameHash"),
    QH_HASH("GBufferABTextureObjectNameHash"),
    QH_HASH("LBufferD1TextureObjectNameHash"),
    QH_HASH("LBufferS1TextureObjectNameHash"),
    {U32(), "StencilRef", V, 0},
    {U32(), "StencilMask", V, 0},
    {U32(), "StencilFunc", V, 0},
    {U8(), "IgnoreEnvironmentMap", V, 0},
    QH_HASH("GBufferIDTextureObjectNameHash"),
    {U32(8), "ParallelStencilLightGroupMaskForMS", V, 0},
    QH_HASH("S4TransmitTextureObjectNameHash"),
};

constexpr S_PASS_PROPERTY kDeferredIndirect[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("DeferredIndirectPassShaderObjectHash"),
    {U32(), "LightGroupID", V, 0},
    QH_HASH("ShadowmapTextureObjectNameHash"),
    {U32(4), "ReflectiveShadowmapTexturesObjectNameHash", V, 0},
    QH_HASH("GBufferNSTextureObjectNameHash"),
    {U32(8), "ParallelStencilLightGroupMask", V, 0},
    QH_HASH("LPVInjectionShaderObjectNameHash"),
    QH_HASH("LPVPropagationShaderObjectNameHash"),
    {U32(32), "ReflectiveShadowmapTexturesEXObjectNameHash", LAZY, 0},
    QH_HASH("GBufferABTextureObjectNameHash"),
    {U32(4), "SubShadowMapObjectNameHash", O, 0},
    {U8(), "AdditionalLightGroupMask", V, 0},
    {U32(5), "ExponentialShadowmapTextureObjectNameHash", LAZY, 0},
    QH_HASH("ESMShaderObjectHash"),
    QH_HASH("NoBiasShadowmapObjectNameHash"),
    {U32(16), "CubicReflectiveShadowmapArrayTexturesObjectNameHash", LAZY, 0},
    {U32(16), "PlanarReflectiveShadowmapArrayTexturesObjectNameHash", LAZY, 0},
    QH_LAZY("DeferredNoSubShadowDOPassShaderObjectHash"),
};

constexpr S_PASS_PROPERTY kClusteredShading2[] = {
    QH_VIEW_ID,
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    QH_HASH("DeferredShadingPassShaderObjectHash"),
    {U32(), "LightGroupID", V, 0},
    QH_HASH("GBufferRSTextureObjectNameHash"),
    QH_HASH("GBufferTNTextureObjectNameHash"),
    QH_HASH("GBufferABTextureObjectNameHash"),
    QH_HASH("GBufferIDTextureObjectNameHash"),
    QH_HASH("GBufferIRTextureObjectNameHash"),
    QH_HASH("GBufferRRTextureObjectNameHash"),
    QH_HASH("RefrDepthTextureObjectNameHash"),
    {U32(), "ReflSceneTextureObjectNameHash", V, 0}, // read and dropped
    {U32(32), "TCubicShadowmapArrayTextureObjectNameHash", V, 0},
    {U32(32), "TPlanarShadowmapArrayTextureObjectNameHash", V, 0},
    QH_HASH("TranslucentSpecularTextureObjectNameHash"),
    QH_HASH("FullSizeTranslucentSpecularTextureObjectNameHash"),
    QH_HASH("BlurredDepthTextureObjectNameHash"),
    {U8(), "IsOceanRender", V, 0},
    QH_HASH("GBufferMaterialIDTableObjectNameHash"),
};

constexpr S_PASS_PROPERTY kSsao[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    QH_HASH("SSAOShaderObjectHash"),
    {U32(8), "ParallelStencilLightGroupMask", V, 0x80},
    {U8(), "Flag", V, 0},
    QH_HASH("SVAOShaderObjectHash"),
};

constexpr S_PASS_PROPERTY kApplySsao[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    {U32(), "LightGroupID", V, 0},
    QH_HASH("SceneTextureObjectNameHash"),
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferABTextureObjectNameHash"),
    QH_HASH("ApplySSAOShaderObjectHash"),
    QH_HASH("SceneBufferTextureObjectNameHash"),
};

constexpr S_PASS_PROPERTY kSsss[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_LAZY("GBufferAlbedoTextureObjectNameHash"),
    QH_LAZY("GBufferSpecularTextureObjectNameHash"),
    QH_HASH("SSSSShaderObjectHash"),
    QH_LAZY("TemporaryTextureObjectNameHash"),
    {U32(), "LightGroupID", V, 0},
};

constexpr S_PASS_PROPERTY kRealtimeLocalReflection[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    QH_LAZY("SceneTextureObjectNameHash"),
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    QH_HASH("RealtimeLocalReflectionShaderObjectHash"),
    QH_LAZY("RLRRenderTargetObjectNameHash"),
    QH_LAZY("DownSampledDepthRenderTargetObjectNameHash"),
    QH_HASH("GBufferEditNSTextureObjectNameHash"),
    QH_LAZY("RLRFullSizeRenderTargetObjectNameHash"),
    QH_LAZY("RLRExternalTextureObjectNameHash"),
    QH_LAZY("RLRFullSizeExternalTextureObjectNameHash"),
    QH_HASH("GBufferExternalD1TextureObjectNameHash"),
    QH_LAZY("DownSampledExternalDepthRenderTargetObjectNameHash"),
    QH_LAZY("RLRIntermediateRenderTargetObjectNameHash"),
    QH_LAZY("RLRFullSizeIntermediateRenderTargetObjectNameHash"),
    QH_HASH("GenerateFilteredMipMapShaderObjectHash"),
    QH_LAZY("FullSizeDepthRenderTargetObjectNameHash"),
    QH_LAZY("RLRDistanceRenderTargetObjectNameHash"),
    QH_LAZY("RLRFullSizeDistanceRenderTargetObjectNameHash"),
    QH_LAZY("RLRExternalDistanceTextureObjectNameHash"),
    QH_LAZY("RLRFullSizeExternalDistanceTextureObjectNameHash"),
    QH_HASH("GBufferRSTextureObjectNameHash"),
    QH_HASH("GBufferEditRSTextureObjectNameHash"),
};

constexpr S_PASS_PROPERTY kPrepareThinSurface[] = {
    QH_VIEW_ID,
    QH_HASH("GenerateFilteredMipMapShaderObjectHash"),
    QH_HASH("GenerateDepthFilteredMipMapShaderObjectHash"),
    QH_LAZY("TranslucentSpecularRenderTargetObjectNameHash"),
    QH_LAZY("FullSizeTranslucentSpecularRenderTargetObjectNameHash"),
    QH_LAZY("IntermediateRenderTargetObjectNameHash"),
    QH_LAZY("FullSizeIntermediateRenderTargetObjectNameHash"),
    QH_HASH("DepthTextureObjectNameHash"),
    QH_LAZY("BlurredDepthRenderTargetObjectNameHash"),
    QH_LAZY("DepthIntermediateRenderTargetObjectNameHash"),
};

constexpr S_PASS_PROPERTY kMergeRlr[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    {U32(), "LightGroupID", V, 0},
    QH_HASH("SceneTextureObjectNameHash"),
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferABTextureObjectNameHash"),
    QH_HASH("GBufferRSTextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    QH_LAZY("RLRTextureObjectNameHash"),
    QH_HASH("MergeRLRShaderObjectHash"),
    {U32(8), "ParallelStencilLightGroupMask", V, 0x80},
    QH_HASH("GBufferTNTextureObjectNameHash"),
    QH_HASH("GBufferEditRSTextureObjectNameHash"),
    QH_HASH("GBufferEditNSTextureObjectNameHash"),
    QH_HASH("GBufferEditTNTextureObjectNameHash"),
    QH_LAZY("RLRFullSizeTextureObjectNameHash"),
    QH_HASH("LayeredBRDFLayersObjectNameHash"),
    QH_LAZY("RLRDistanceTextureObjectNameHash"),
    QH_LAZY("RLRFullSizeDistanceTextureObjectNameHash"),
};

constexpr S_PASS_PROPERTY kMergeRlr2[] = {
    QH_VIEW_ID,
    {U32(), "LightGroupID", V, 0},
    QH_LAZY("SceneTextureObjectNameHash"),
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferABTextureObjectNameHash"),
    QH_HASH("GBufferRSTextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    QH_LAZY("RLRTextureObjectNameHash"),
    QH_LAZY("MergeRLRShaderObjectHash"),
    QH_HASH("GBufferTNTextureObjectNameHash"),
    QH_HASH("GBufferEditRSTextureObjectNameHash"),
    QH_HASH("GBufferEditNSTextureObjectNameHash"),
    QH_HASH("GBufferEditTNTextureObjectNameHash"),
    QH_LAZY("RLRFullSizeTextureObjectNameHash"),
    QH_LAZY("RLRDistanceTextureObjectNameHash"),
    QH_LAZY("RLRFullSizeDistanceTextureObjectNameHash"),
    {U8(), "MergeType", V, 0},
};

constexpr S_PASS_PROPERTY kReflectionPass[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    QH_HASH("ReflectionPassShaderObjectHash"),
    {U32(), "LightGroupID", V, 0},
};

constexpr S_PASS_PROPERTY kVolumetricFog[] = {
    QH_VIEW_OBJECT,
    QH_VIEW_ID,
    QH_HASH("VolumetricFogScatterShaderObjectHash"),
    {U32(5), "ShadowmapTextureObjectNameHash", LAZY, 0},
    {U32(5), "ExponentialShadowmapTextureObjectNameHash", LAZY, 0},
    {U32(32), "TCubicShadowmapArrayTextureObjectNameHash", V, 0},
    {U32(32), "TCubicExponentialShadowmapArrayTextureObjectNameHash", V, 0},
    {U32(32), "TPlanarShadowmapArrayTextureObjectNameHash", V, 0},
    {U32(32), "TPlanarExponentialShadowmapArrayTextureObjectNameHash", V, 0},
};

constexpr S_PASS_PROPERTY kSignedDistanceField[] = {
    QH_VIEW_ID,
    {U32(), "ViewSDFObjectNameHash", REQ, 0},
    {U8(), "ProcessType", V, 0},
    QH_HASH("GBufferOCTextureObjectNameHash"),
    QH_HASH("GBufferD1TextureObjectNameHash"),
    QH_HASH("GBufferNSTextureObjectNameHash"),
    {U8(), "IsRefractionRender", V, 0},
};

#undef QH_HASH
#undef QH_LAZY
#undef QH_VIEW_OBJECT
#undef QH_VIEW_ID
#undef QH_STENCIL_MASK

template <std::size_t N> constexpr std::uint32_t Count(const S_PASS_PROPERTY (&)[N]) {
    return static_cast<std::uint32_t>(N);
}

constexpr S_PASS_NODE_KIND kPassKinds[] = {
    {E_RENDER_NODE_VIEWSETTING, kViewSetting, Count(kViewSetting), false},
    {E_RENDER_NODE_STATICSCREENLAYOUT, kStaticScreenLayout, Count(kStaticScreenLayout), true},
    {E_RENDER_NODE_NATURESKY, kNatureSky, Count(kNatureSky), true},
    {E_RENDER_NODE_STATICNATURE, kStaticNature, Count(kStaticNature), true},
    {E_RENDER_NODE_SKYAMBIENT, kSkyAmbient, Count(kSkyAmbient), true},
    {E_RENDER_NODE_MERGENATURECLOUDANDPATTERNMAP, kMergeNatureCloud, Count(kMergeNatureCloud), true},
    {E_RENDER_NODE_PREPARESTATICNATUREREFLACTION, kPrepareNatureReflection, Count(kPrepareNatureReflection),
     true},
    {E_RENDER_NODE_RAINDROP, kRainDrop, Count(kRainDrop), true},
    {E_RENDER_NODE_FLUID, kFluid, Count(kFluid), true},
    {E_RENDER_NODE_RIPPLE, kRipple, Count(kRipple), true},
    {E_RENDER_NODE_APPLY, kApply, Count(kApply), true},
    {E_RENDER_NODE_CLUSTEREDDEFERREDSHADINGPASS, kClusteredShading, Count(kClusteredShading), true},
    {E_RENDER_NODE_TILEDDEFERREDSHADINGPASS, kTiledShading, Count(kTiledShading), true},
    {E_RENDER_NODE_DEFERREDINDIRECTPASS, kDeferredIndirect, Count(kDeferredIndirect), true},
    {E_RENDER_NODE_CLUSTEREDDEFERREDSHADING2PASS, kClusteredShading2, Count(kClusteredShading2), true},
    {E_RENDER_NODE_SSAO, kSsao, Count(kSsao), true},
    {E_RENDER_NODE_APPLYSSAOPASS, kApplySsao, Count(kApplySsao), true},
    {E_RENDER_NODE_SSSS, kSsss, Count(kSsss), true},
    {E_RENDER_NODE_REALTIMELOCALREFLECTIONPASS, kRealtimeLocalReflection, Count(kRealtimeLocalReflection),
     true},
    {E_RENDER_NODE_PREPARETHINSURFACEBSDF, kPrepareThinSurface, Count(kPrepareThinSurface), true},
    {E_RENDER_NODE_MERGERLRPASS, kMergeRlr, Count(kMergeRlr), true},
    {E_RENDER_NODE_MERGERLR2PASS, kMergeRlr2, Count(kMergeRlr2), true},
    {E_RENDER_NODE_REFLECTIONPASS, kReflectionPass, Count(kReflectionPass), true},
    {E_RENDER_NODE_VOLUMETRICFOGSCATTER, kVolumetricFog, Count(kVolumetricFog), true},
    {E_RENDER_NODE_SIGNEDDISTANCEFIELD, kSignedDistanceField, Count(kSignedDistanceField), true},
};

std::uint32_t ValueBytes(std::uint32_t typeCode) {
    return static_cast<std::uint32_t>(GetPropertyValueSize(typeCode));
}

bool IsObjectRole(E_PASS_PROPERTY_ROLE role) {
    return role == E_PASS_OBJECT || role == E_PASS_REQUIRED_OBJECT || role == E_PASS_RESOLVED_OBJECT;
}

} // namespace

const S_PASS_NODE_KIND* FindPassNodeKind(E_RENDER_NODE_KIND kind) {
    for (const S_PASS_NODE_KIND& pass : kPassKinds) {
        if (pass.kind == kind) {
            return &pass;
        }
    }
    return nullptr;
}

CPassNode::CPassNode(const S_PASS_NODE_KIND* kind, std::uint32_t valueBytes, std::uint32_t objectCount)
    : m_kind(kind), m_valueBytes(valueBytes), m_objectCount(objectCount) {}

ResultWord CPassNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    return MakeResult(PrepareNodeObjects(engine, Objects(), m_objectCount));
}

bool CPassNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || context == nullptr || (m_kind->testsSkip && renderer->IsSkipping())) {
        return false;
    }
    std::uint32_t slot = CRenderGraphFrameContext::kViewSlotCount;
    if (m_hasView) {
        slot = GetViewSlot(renderer, m_viewWord);
        if (context->GetView(slot) == nullptr) {
            return false;
        }
    }
    const S_NODE_PASS_WORK work{
        RenderNodeHash(m_kind->kind), context, engine, slot, Values(), Offsets(), Objects(), m_objectCount};
    if (m_kind->kind == E_RENDER_NODE_DEFERREDINDIRECTPASS) {
        return ExecuteDeferredIndirect(renderer, work);
    }
    return renderer->RunNodePass(work);
}

const std::uint8_t* CPassNode::FindValue(const char* name) {
    for (std::uint32_t i = 0; i < m_kind->propertyCount; ++i) {
        if (std::strcmp(m_kind->properties[i].name, name) == 0) {
            return Values() + Offsets()[i];
        }
    }
    return nullptr;
}

CObject* CPassNode::FindObject(const char* name, std::uint32_t element) {
    std::uint32_t object = 0;
    for (std::uint32_t i = 0; i < m_kind->propertyCount; ++i) {
        const S_PASS_PROPERTY& property = m_kind->properties[i];
        if (!IsObjectRole(property.role)) {
            continue;
        }
        const std::uint32_t count = GetPropertyCount(property.typeCode);
        if (std::strcmp(property.name, name) == 0) {
            return element < count && object + element < m_objectCount ? Objects()[object + element]
                                                                       : nullptr;
        }
        object += count;
    }
    return nullptr;
}

bool CPassNode::ExecuteDeferredIndirect(CRenderGraphRenderer* renderer, const S_NODE_PASS_WORK& work) {
    if ((renderer->SwitchWord & (1u << 31)) != 0) {
        return false;
    }
    const IRenderGraphView* view = work.context->GetView(work.viewSlot);
    S_DEFERRED_INDIRECT_WORK indirect{};
    indirect.node = &work;
    indirect.rendererMode = renderer->ModeWord & 3u;
    indirect.shader = FindObject("DeferredIndirectPassShaderObjectHash");
    indirect.depth = FindObject("GBufferD1TextureObjectNameHash");
    const bool modeOne = indirect.rendererMode == 1;
    // Outside mode 1 the pass cannot shade without its shader and the depth it reconstructs positions from.
    if (view == nullptr || (!modeOne && (indirect.shader == nullptr || indirect.depth == nullptr))) {
        return false;
    }
    const std::uint8_t* additional = FindValue("AdditionalLightGroupMask");
    indirect.additionalMask = additional != nullptr ? *additional : 0u;
    indirect.volumeAvailable = FindObject("GBufferNSTextureObjectNameHash") != nullptr &&
                               FindObject("LPVInjectionShaderObjectNameHash") != nullptr &&
                               FindObject("LPVPropagationShaderObjectNameHash") != nullptr;
    // The view's shadow-view list is not reachable from the render graph: only the switch word asks.
    indirect.volumeNeedsUpdate =
        IndirectVolumeNeedsUpdate(indirect.rendererMode, renderer->SwitchWord, false);
    indirect.pass =
        static_cast<std::uint8_t>(SelectIndirectPass(indirect.rendererMode, indirect.volumeAvailable));
    const std::uint32_t viewGroups = view->GetLightMask() & ~(3u << 29);
    if (modeOne) {
        // The ocean's light groups are not reachable from the render graph: none.
        indirect.lightGroups = ModeOneLightGroups(indirect.additionalMask, view->GetLightMask(), 0);
        if (indirect.lightGroups == 0) {
            return false;
        }
    } else {
        indirect.lightGroups = viewGroups;
    }
    return renderer->RunDeferredIndirectPass(indirect);
}

void CPassNode::ReleaseNodeReferences(CEngine* engine) {
    for (std::uint32_t i = 0; i < m_objectCount; ++i) {
        ReleaseNodeObject(engine, Objects()[i]);
        Objects()[i] = nullptr;
    }
}

namespace {

// The descriptors of a table.
struct S_PROPERTY_TABLE {
    std::vector<S_RENDER_NODE_PROPERTY> entries;
};

const S_RENDER_NODE_PROPERTY* PropertiesOf(const S_PASS_NODE_KIND& pass) {
    // One constant list per kind, made once: the node model wants (type code, name) pairs.
    static std::vector<S_PROPERTY_TABLE> tables = [] {
        std::vector<S_PROPERTY_TABLE> all;
        for (const S_PASS_NODE_KIND& kind : kPassKinds) {
            S_PROPERTY_TABLE table;
            for (std::uint32_t i = 0; i < kind.propertyCount; ++i) {
                table.entries.push_back(
                    S_RENDER_NODE_PROPERTY{kind.properties[i].typeCode, kind.properties[i].name});
            }
            all.push_back(std::move(table));
        }
        return all;
    }();
    return tables[static_cast<std::size_t>(&pass - kPassKinds)].entries.data();
}

} // namespace

CPassNodeTypeInfo::CPassNodeTypeInfo(E_RENDER_NODE_KIND kind)
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(kind), PropertiesOf(*FindPassNodeKind(kind)),
                               FindPassNodeKind(kind)->propertyCount),
      m_pass(FindPassNodeKind(kind)) {}

CRenderGraphNode* CPassNodeTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    const S_PASS_NODE_KIND& pass = *m_pass;
    // Value layout: each property at a 4-byte aligned offset.
    std::vector<std::uint32_t> offsets(pass.propertyCount);
    std::uint32_t bytes = 0;
    std::uint32_t objectCount = 0;
    for (std::uint32_t i = 0; i < pass.propertyCount; ++i) {
        offsets[i] = bytes;
        bytes += (ValueBytes(pass.properties[i].typeCode) + 3u) & ~3u;
        if (IsObjectRole(pass.properties[i].role)) {
            objectCount += GetPropertyCount(pass.properties[i].typeCode);
        }
    }
    std::vector<std::uint8_t> values(bytes, 0);
    std::vector<void*> destinations(pass.propertyCount);
    std::vector<std::uint32_t> sizes(pass.propertyCount);
    for (std::uint32_t i = 0; i < pass.propertyCount; ++i) {
        const S_PASS_PROPERTY& property = pass.properties[i];
        const std::uint32_t elementBytes = GetPropertyElementSize(property.typeCode);
        const std::uint32_t elements = property.defaultAll ? GetPropertyCount(property.typeCode) : 1u;
        for (std::uint32_t e = 0; e < elements && elementBytes != 0; ++e) {
            std::memcpy(values.data() + offsets[i] + e * elementBytes, &property.defaultValue,
                        std::min<std::uint32_t>(4, elementBytes));
        }
        destinations[i] = values.data() + offsets[i];
        sizes[i] = ValueBytes(pass.properties[i].typeCode);
    }
    ReadParameters(destinations.data(), sizes.data(), pass.propertyCount, list);

    const std::size_t extra =
        sizeof(CObject*) * objectCount + sizeof(std::uint32_t) * pass.propertyCount + bytes;
    auto* node = AllocateNode<CPassNode>(engine, extra, m_pass, bytes, objectCount);
    if (node == nullptr) {
        return nullptr;
    }
    std::memcpy(node->Offsets(), offsets.data(), sizeof(std::uint32_t) * pass.propertyCount);
    std::memcpy(node->Values(), values.data(), bytes);
    bool complete = true;
    std::uint32_t object = 0;
    for (std::uint32_t i = 0; i < pass.propertyCount && complete; ++i) {
        const S_PASS_PROPERTY& property = pass.properties[i];
        const std::uint8_t* value = values.data() + offsets[i];
        if (property.role == E_PASS_VIEW_ID) {
            node->SetViewWord(PackViewWord(*value, false), true);
            continue;
        }
        if (!IsObjectRole(property.role)) {
            continue;
        }
        for (std::uint32_t e = 0; e < GetPropertyCount(property.typeCode); ++e, ++object) {
            std::uint32_t hash = 0;
            std::memcpy(&hash, value + 4 * e, sizeof hash);
            CObject* resolved = ResolveNodeObject(engine, hash);
            node->Objects()[object] = resolved;
            if (resolved == nullptr && (property.role == E_PASS_REQUIRED_OBJECT ||
                                        (property.role == E_PASS_RESOLVED_OBJECT && hash != 0))) {
                complete = false;
            }
        }
    }
    if (!complete) {
        DestroyNode(engine, node);
        return nullptr;
    }
    return node;
}

} // namespace wexo::impl_qhgl
