// The 49 framework 3D shader kinds: the class each builds (plain or asynchronous-compute decorator) and the
// initializer that prepares it, in registration order.
#include "engine/gfx/shader_state/shader_object_kind_registry.h"

#include "engine/gfx/shader/edge_pass_shader.h"
#include "engine/gfx/shader/light_pass_shader.h"
#include "engine/gfx/shader/ray_trace_shaders.h"
#include "engine/gfx/shader/ssss_shader.h"
#include "engine/gfx/shader/standard_shader.h"
#include "engine/gfx/shader/voxelize_shader.h"
#include "engine/gfx/shader_state/shader_kinds.h"
#include "engine/gfx/shaders/ambient_bake_shader.h"
#include "engine/gfx/shaders/cluster_box_culling_shader.h"
#include "engine/gfx/shaders/cluster_light_culling_shader.h"
#include "engine/gfx/shaders/decal_shaders.h"
#include "engine/gfx/shaders/deferred_pass_shaders.h"
#include "engine/gfx/shaders/drop_shaders.h"
#include "engine/gfx/shaders/grass_shader.h"
#include "engine/gfx/shaders/hbao_shader.h"
#include "engine/gfx/shaders/height_fog_shader.h"
#include "engine/gfx/shaders/lpv_shaders.h"
#include "engine/gfx/shaders/merge_rlr_shader.h"
#include "engine/gfx/shaders/object_occlusion.h"
#include "engine/gfx/shaders/outline_addition_shader.h"
#include "engine/gfx/shaders/physically_based2_shader.h"
#include "engine/gfx/shaders/physically_based_shader.h"
#include "engine/gfx/shaders/ripple_shader.h"
#include "engine/gfx/shaders/rlr_shader.h"
#include "engine/gfx/shaders/scattering_fog_prepass_shader.h"
#include "engine/gfx/shaders/screen_space_fog_shader.h"
#include "engine/gfx/shaders/sdf_occlusion_shader.h"
#include "engine/gfx/shaders/sdf_utility_shader.h"
#include "engine/gfx/shaders/snow_cover_shader.h"
#include "engine/gfx/shaders/volume_ao_shader.h"
#include "engine/gfx/shaders/volumetric_fog_shader.h"

namespace qhgl {
class CQHGLEffectDepthShader;
class CQHGLEffectOutlineShader;
class CQHGLPhysicallyBased2EffectShader;
class CQHGLPhysicallyBasedEffectShader;
namespace scl {
class CLayoutShader;
}
} // namespace qhgl

namespace wexo::impl_qhgl {

// The `Shader` argument of a kind built by the asynchronous-compute decorator of class X.
template <class X> struct CAsyncComputeShaderKind;

template <class X> struct CShaderKindClass<CAsyncComputeShaderKind<X>> {
    static constexpr EShadowMapForm kShadowMapForm = EShadowMapForm::None;
    static qhgl::CShader* Create(const S_SHADER_CREATION& c) {
        return qhgl::CShaderDecoratorWithAsyncCompute<X>::Create(c.m_device, c.m_binary, 0, nullptr,
                                                                 c.m_allocator, true, false, c.m_context);
    }
};

// Classes not built yet: their kinds create objects that end their build without contents. Building a class
// means deleting its line here.
template <> struct CShaderKindClass<qhgl::CQHGLEffectDepthShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CQHGLEffectOutlineShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CQHGLPhysicallyBased2EffectShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CQHGLPhysicallyBasedEffectShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::scl::CLayoutShader> : CShaderClassNotBuilt {};

namespace {

#define QH_SHADER_OBJECT_KIND(Name, Initializer, ...)                                                        \
    NamedStep(&CTemplate3DShaderRenderStateObjectTypeInfo<                                                   \
                  Initializer, __VA_ARGS__,                                                                  \
                  static_cast<std::int32_t>(                                                                 \
                      TypeHash("TypeInfo::Object::Render::State::3D::Shader::" Name))>::Register,            \
              Name)

const S_TYPE_REGISTRATION_STEP kShaderObjectKinds[] = {
    QH_SHADER_OBJECT_KIND("ScreenLayout", CNullShaderInitializer, qhgl::scl::CLayoutShader),
    QH_SHADER_OBJECT_KIND("Effect", CQHGLEffectShaderInitializer, qhgl::CQHGLPhysicallyBasedEffectShader),
    QH_SHADER_OBJECT_KIND("Effect2", CQHGLEffect2ShaderInitializer, qhgl::CQHGLPhysicallyBased2EffectShader),
    QH_SHADER_OBJECT_KIND("EffectDepth", CNullShaderInitializer, qhgl::CQHGLEffectDepthShader),
    QH_SHADER_OBJECT_KIND("Effect2Outline", CNullShaderInitializer, qhgl::CQHGLEffectOutlineShader),
    QH_SHADER_OBJECT_KIND("Grass", CGrassShaderInitializer, qhgl::CGrassShader),
    QH_SHADER_OBJECT_KIND("ClusterBoxCulling", CNullShaderInitializer,
                          CAsyncComputeShaderKind<qhgl::CClusterBoxCullingShader>),
    QH_SHADER_OBJECT_KIND("HeightFog", CNullShaderInitializer, qhgl::CHeightFogShader),
    QH_SHADER_OBJECT_KIND("SSFog", CNullShaderInitializer, qhgl::CScreenSpaceFogShader),
    QH_SHADER_OBJECT_KIND("SSAO", CNullShaderInitializer, qhgl::CHorizonBasedAmbientOcclusionShader),
    QH_SHADER_OBJECT_KIND("SVAO", CNullShaderInitializer, qhgl::CSimpleVolumeAmbientOcclusionShader),
    QH_SHADER_OBJECT_KIND("LightPass", CNullShaderInitializer, CLightPassShader),
    QH_SHADER_OBJECT_KIND("DeferredShadingPass", CDeferredShadingPassShaderInitializer,
                          qhgl::CPhysicallyBasedDeferredShadingShader),
    QH_SHADER_OBJECT_KIND("DeferredShading2Pass", CDeferredShading2PassShaderInitializer,
                          qhgl::CPhysicallyBased2DeferredShadingShader),
    QH_SHADER_OBJECT_KIND("WritefShadowPass", CDeferredShadingPassShaderInitializer, CWritefShadowPassShader),
    QH_SHADER_OBJECT_KIND("WriteDirectOcclusion", CDeferredShading2PassShaderInitializer,
                          CWriteDirectOcclusionShader),
    QH_SHADER_OBJECT_KIND("ReflectionPass", CNullShaderInitializer, CReflectionPassShader),
    QH_SHADER_OBJECT_KIND("RealtimeLocalReflection", CNullShaderInitializer,
                          qhgl::CPhysicallyBasedRealtimeLocalReflectionShader),
    QH_SHADER_OBJECT_KIND("MergeRLR", CDeferredShadingPassShaderInitializer,
                          qhgl::CPhysicallyBasedMergeRLRShader),
    QH_SHADER_OBJECT_KIND("MergeRLR2", CDeferredShading2PassShaderInitializer,
                          qhgl::CPhysicallyBased2MergeRLRShader),
    QH_SHADER_OBJECT_KIND("SnowCover", CNullShaderInitializer, qhgl::CPhysicallyBasedSnowCoverShader),
    QH_SHADER_OBJECT_KIND("SnowCover2", CNullShaderInitializer, qhgl::CPhysicallyBased2SnowCoverShader),
    QH_SHADER_OBJECT_KIND("Ripple", CNullShaderInitializer, qhgl::CPhysicallyBasedRippleShader),
    QH_SHADER_OBJECT_KIND("Ripple2", CNullShaderInitializer, qhgl::CPhysicallyBased2RippleShader),
    QH_SHADER_OBJECT_KIND("EdgePass", CNullShaderInitializer, CEdgePassShader),
    QH_SHADER_OBJECT_KIND("SSSS", CNullShaderInitializer, CSSSSShader),
    QH_SHADER_OBJECT_KIND("PhysicallyBasedDeferredDecal", CNullShaderInitializer,
                          qhgl::CPhysicallyBasedDeferredDecalShader),
    QH_SHADER_OBJECT_KIND("PhysicallyBased2DeferredDecal", CNullShaderInitializer,
                          qhgl::CPhysicallyBased2DeferredDecalShader),
    QH_SHADER_OBJECT_KIND("PhysicallyBased2ScreenMap", CNullShaderInitializer,
                          qhgl::CPhysicallyBased2ScreenMapShader),
    QH_SHADER_OBJECT_KIND("LPVInjection", CNullShaderInitializer, qhgl::CLPVInjectionShader),
    QH_SHADER_OBJECT_KIND("LPVPropagation", CNullShaderInitializer,
                          CAsyncComputeShaderKind<qhgl::CLPVPropagationShader>),
    QH_SHADER_OBJECT_KIND("Voxelize", CNullShaderInitializer, CVoxelizeShader),
    QH_SHADER_OBJECT_KIND("AORayTrace", CNullShaderInitializer, CAORayTraceShader),
    QH_SHADER_OBJECT_KIND("PBRayTrace", CNullShaderInitializer, CPBRayTraceShader),
    QH_SHADER_OBJECT_KIND("BMRayTrace", CNullShaderInitializer, CBMRayTraceShader),
    QH_SHADER_OBJECT_KIND("RasterUV", CNullShaderInitializer, CRasterUVShader),
    QH_SHADER_OBJECT_KIND("ClusterLightCulling", CNullShaderInitializer,
                          CAsyncComputeShaderKind<qhgl::CClusterLightCullingShader>),
    QH_SHADER_OBJECT_KIND("VolumetricFogScatter", CNullShaderInitializer,
                          CAsyncComputeShaderKind<qhgl::CVolumetricFogScatterShader>),
    QH_SHADER_OBJECT_KIND("RainDrop", CNullShaderInitializer, qhgl::CRainDropShader),
    QH_SHADER_OBJECT_KIND("SnowDrop", CNullShaderInitializer, qhgl::CSnowDropShader),
    QH_SHADER_OBJECT_KIND("ApplySSAO", CDeferredShadingPassShaderInitializer, CApplySSAOShader),
    QH_SHADER_OBJECT_KIND("OutlineAddition", CNullShaderInitializer, qhgl::COutlineAdditionShader),
    QH_SHADER_OBJECT_KIND("MakeSkyAmbient", CNullShaderInitializer, qhgl::CMakeAmbientSpecDiffShader),
    QH_SHADER_OBJECT_KIND("SDFUtility", CNullShaderInitializer,
                          CAsyncComputeShaderKind<qhgl::CSDFUtilityShader>),
    QH_SHADER_OBJECT_KIND("SDFOcclusion", CNullShaderInitializer, qhgl::CSDFOcclusionShader),
    QH_SHADER_OBJECT_KIND("ObjectOcclusion", CNullShaderInitializer, qhgl::CObjectOcclusionShader),
    QH_SHADER_OBJECT_KIND("Scattering2FogPrePass", CNullShaderInitializer,
                          qhgl::CScattering2FogPrePassShader),
    QH_SHADER_OBJECT_KIND("EdgePass2", CNullShaderInitializer, CEdgePass2Shader),
    QH_SHADER_OBJECT_KIND("Resolve4KGeometry", CNullShaderInitializer, qhgl::CStandardShader),
};
static_assert(sizeof(kShaderObjectKinds) / sizeof(kShaderObjectKinds[0]) == kShaderObjectKindCount);

#undef QH_SHADER_OBJECT_KIND

} // namespace

const S_TYPE_REGISTRATION_STEP* GetShaderObjectKindRegistrationSteps(std::size_t* count) {
    *count = kShaderObjectKindCount;
    return kShaderObjectKinds;
}

bool Register3DShaderRenderStateObjectTypes(CEngine* engine) {
    return RunTypeRegistrationSteps(engine, kShaderObjectKinds);
}

} // namespace wexo::impl_qhgl
