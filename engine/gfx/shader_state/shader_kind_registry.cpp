// Registration of the shader kinds: every kind by name under the "Shader" category, in one fixed order.
#include "engine/gfx/shader_state/shader_kind_registry.h"

#include "engine/gfx/shader/pane_shaders.h"
#include "engine/gfx/shader/standard_shader.h"
#include "engine/gfx/shader_state/shader_kinds.h"
#include "engine/gfx/shaders/animated_water_shaders.h"
#include "engine/gfx/shaders/blend_map_shaders.h"
#include "engine/gfx/shaders/depth_state_shaders.h"
#include "engine/gfx/shaders/fluid_ss_shader.h"
#include "engine/gfx/shaders/hair_strand_shaders.h"
#include "engine/gfx/shaders/landscape_shaders.h"
#include "engine/gfx/shaders/physically_based_shader.h"
#include "engine/gfx/shaders/shader_set_classes.h"
#include "engine/gfx/shaders/shell_shaders.h"
#include "engine/gfx/shaders/small_material_shaders.h"

// Shader classes the kinds name that are not built yet. Each answers null when a build asks for its shader,
// so objects of its kinds end their build without contents; building a class means deleting its line
// below and including its header here.
namespace qhgl {
class CAnisotropicStandardShader;
class CCurvatureSkinShader;
class CESMShader;
class CGenerateFilteredMipMapShader;
class CGrassVertexDisplacementShader;
class CNoiseShader;
class COutlineShader;
class CPhysicallyBased2FurShader;
class CPhysicallyBased2GrassShader;
class CPhysicallyBased2StandardShader;
class CPhysicallyBased2StreamWaterShader;
class CPhysicallyBased2TRShader;
class CPhysicallyBased2Tree2Shader;
class CPhysicallyBasedAnisotropicShader;
class CPhysicallyBasedFurShader;
class CPhysicallyBasedGrassShader;
class CPhysicallyBasedReflectiveShadowmapShader;
class CPhysicallyBasedTree2Shader;
class CPhysicallyBasedTreeShader;
class CReflectiveShadowmapShader;
class CSnowDeformShader;
class CStaticIlluminationShader;
class CTree2ShadowmapShader;
class CTree2WindShader;
class CTreeShader;
class CTreeShadowmapShader;
class CWriteDepthShader;
} // namespace qhgl
namespace wexo::impl_qhgl {
// The pane classes, under the name the render-state side gives them.
using qhgl::CBlurPaneShader;
using qhgl::CEffDistPaneShader;
using qhgl::CPicturePaneShader;
using qhgl::CRadialBlurPaneShader;
} // namespace wexo::impl_qhgl

namespace wexo::impl_qhgl {

template <> struct CShaderKindClass<qhgl::CAnisotropicStandardShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CCurvatureSkinShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CESMShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CGenerateFilteredMipMapShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CGrassVertexDisplacementShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CNoiseShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::COutlineShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBased2FurShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBased2GrassShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBased2StandardShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBased2StreamWaterShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBased2TRShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBased2Tree2Shader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBasedAnisotropicShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBasedFurShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBasedGrassShader> : CShaderClassNotBuilt {};
template <>
struct CShaderKindClass<qhgl::CPhysicallyBasedReflectiveShadowmapShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBasedTree2Shader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CPhysicallyBasedTreeShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CReflectiveShadowmapShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CSnowDeformShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CStaticIlluminationShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CTree2ShadowmapShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CTree2WindShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CTreeShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CTreeShadowmapShader> : CShaderClassNotBuilt {};
template <> struct CShaderKindClass<qhgl::CWriteDepthShader> : CShaderClassNotBuilt {};

// The kinds with a hook of their own.
constexpr S_KIND_HOOK kPhysicallyBasedStandardHighPrioRefractionHook{1,    0x100, {1, -1}, {0, 0},
                                                                     true, false, false,   0};
struct CPhysicallyBasedStandardHighPrioRefractionShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedStandardHighPrioRefractionHook,
                                 E_RELEASE::UsageRecordThenRamp> {};
constexpr S_KIND_HOOK kPhysicallyBasedMetalHighPrioRefractionHook{1,    0x100, {1, -1}, {1, 0},
                                                                  true, false, false,   0};
struct CPhysicallyBasedMetalHighPrioRefractionShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedMetalHighPrioRefractionHook,
                                 E_RELEASE::UsageRecordThenRamp> {};
constexpr S_KIND_HOOK kPhysicallyBasedBothHighPrioRefractionHook{1,    0x100, {1, -1}, {2, 0},
                                                                 true, false, false,   0};
struct CPhysicallyBasedBothHighPrioRefractionShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedBothHighPrioRefractionHook, E_RELEASE::UsageRecordThenRamp> {
};
constexpr S_KIND_HOOK kPhysicallyBasedStandardVtxaHook{-1, 0x0, {1, 3}, {0, 2}, true, false, false, 0};
struct CPhysicallyBasedStandardVtxaShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedStandardVtxaHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedMetalVtxaHook{-1, 0x0, {1, 3}, {1, 2}, true, false, false, 0};
struct CPhysicallyBasedMetalVtxaShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedMetalVtxaHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedBothVtxaHook{-1, 0x0, {1, 3}, {2, 2}, true, false, false, 0};
struct CPhysicallyBasedBothVtxaShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedBothVtxaHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRBRStandardHook{-1, 0x0, {0, 1}, {0, 0}, true, false, false, 0};
struct CPhysicallyBasedTRBRStandardShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRBRStandardHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRBRMetalHook{-1, 0x0, {0, 1}, {0, 1}, true, false, false, 0};
struct CPhysicallyBasedTRBRMetalShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRBRMetalHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRBRBothHook{-1, 0x0, {0, 1}, {0, 2}, true, false, false, 0};
struct CPhysicallyBasedTRBRBothShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRBRBothHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRFRStandardHook{-1, 0x0, {0, 1}, {1, 0}, true, false, false, 0};
struct CPhysicallyBasedTRFRStandardShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRFRStandardHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRFRMetalHook{-1, 0x0, {0, 1}, {1, 1}, true, false, false, 0};
struct CPhysicallyBasedTRFRMetalShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRFRMetalHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRFRBothHook{-1, 0x0, {0, 1}, {1, 2}, true, false, false, 0};
struct CPhysicallyBasedTRFRBothShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRFRBothHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRCPStandardHook{-1, 0x0, {0, 1}, {3, 0}, true, false, false, 0};
struct CPhysicallyBasedTRCPStandardShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRCPStandardHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRCPMetalHook{-1, 0x0, {0, 1}, {3, 1}, true, false, false, 0};
struct CPhysicallyBasedTRCPMetalShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRCPMetalHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRCPBothHook{-1, 0x0, {0, 1}, {3, 2}, true, false, false, 0};
struct CPhysicallyBasedTRCPBothShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRCPBothHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRLCStandardHook{-1, 0x0, {0, 1}, {2, 0}, true, false, false, 0};
struct CPhysicallyBasedTRLCStandardShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRLCStandardHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRLCMetalHook{-1, 0x0, {0, 1}, {2, 1}, true, false, false, 0};
struct CPhysicallyBasedTRLCMetalShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRLCMetalHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTRLCBothHook{-1, 0x0, {0, 1}, {2, 2}, true, false, false, 0};
struct CPhysicallyBasedTRLCBothShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTRLCBothHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTree2StandardHook{-1, 0x0, {10, -1}, {0, 0}, true, false, true, 0};
struct CPhysicallyBasedTree2StandardShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTree2StandardHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTree2MetalHook{-1, 0x0, {10, -1}, {1, 0}, true, false, true, 0};
struct CPhysicallyBasedTree2MetalShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTree2MetalHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedTree2BothHook{-1, 0x0, {10, -1}, {2, 0}, true, false, true, 0};
struct CPhysicallyBasedTree2BothShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedTree2BothHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBased2Tree2Hook{0, 0x0, {-1, -1}, {0, 0}, false, false, true, 0};
struct CPhysicallyBased2Tree2ShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBased2Tree2Hook, E_RELEASE::RampThenUsageRecord> {};
constexpr S_KIND_HOOK kPhysicallyBased2FurHook{0, 0x0, {-1, -1}, {0, 0}, false, false, false, 0};
struct CPhysicallyBased2FurShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBased2FurHook, E_RELEASE::RampThenUsageRecord> {};
constexpr S_KIND_HOOK kPhysicallyBasedGrassStandardHook{-1, 0x0, {9, -1}, {0, 0}, true, true, false, 0};
struct CPhysicallyBasedGrassStandardShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedGrassStandardHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedGrassMetalHook{-1, 0x0, {9, -1}, {1, 0}, true, true, false, 0};
struct CPhysicallyBasedGrassMetalShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedGrassMetalHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBasedGrassBothHook{-1, 0x0, {9, -1}, {2, 0}, true, true, false, 0};
struct CPhysicallyBasedGrassBothShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBasedGrassBothHook, E_RELEASE::Ramp> {};
constexpr S_KIND_HOOK kPhysicallyBased2GrassHook{0, 0x0, {-1, -1}, {0, 0}, false, true, false, 0};
struct CPhysicallyBased2GrassShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBased2GrassHook, E_RELEASE::RampThenUsageRecord> {};
constexpr S_KIND_HOOK kPhysicallyBased2StandardHook{0, 0x0, {-1, -1}, {0, 0}, false, false, false, 0};
struct CPhysicallyBased2StandardShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBased2StandardHook, E_RELEASE::RampThenUsageRecord> {};
constexpr S_KIND_HOOK kPhysicallyBased2StreamWaterHook{0, 0x100, {-1, -1}, {0, 0}, false, false, false, 0};
struct CPhysicallyBased2StreamWaterShaderInitializer
    : CKindHookShaderInitializer<kPhysicallyBased2StreamWaterHook, E_RELEASE::RampThenUsageRecord> {};
constexpr S_KIND_HOOK kWriteDepthHook{2, 0x0, {-1, -1}, {0, 0}, false, false, false, 1};
struct CWriteDepthShaderInitializer
    : CKindHookShaderInitializer<kWriteDepthHook, E_RELEASE::RampThenUsageRecord> {};
constexpr S_KIND_HOOK kWriteDepthSsssHook{2, 0x0, {-1, -1}, {0, 0}, false, false, false, 2};
struct CWriteDepthSsssShaderInitializer
    : CKindHookShaderInitializer<kWriteDepthSsssHook, E_RELEASE::RampThenUsageRecord> {};

namespace {

#define QH_SHADER_KIND(Name, Initializer, ...)                                                               \
    NamedStep(&CTemplate3DShaderRenderStateObjectTypeInfo<                                                   \
                  Initializer, __VA_ARGS__,                                                                  \
                  static_cast<std::int32_t>(                                                                 \
                      TypeHash("TypeInfo::Object::Render::State::3D::Shader::" Name))>::Register,            \
              Name)

const S_TYPE_REGISTRATION_STEP kShaderKinds[] = {
    QH_SHADER_KIND("Standard", CMaterialDefaultsShaderInitializer, qhgl::CStandardShader),
    QH_SHADER_KIND("AnisotropicStandard", CMaterialDefaultsShaderInitializer,
                   qhgl::CAnisotropicStandardShader),
    QH_SHADER_KIND("TwinkleEye", CMaterialDefaultsShaderInitializer, qhgl::CTwinkleEyeShader),
    QH_SHADER_KIND("TwinkleEyeTranslucence", CMaterialDefaultsShaderInitializer,
                   qhgl::CTwinkleEyeTranslucenceShader),
    QH_SHADER_KIND("FurUtil", CMaterialDefaultsShaderInitializer, qhgl::CFurUtilShader),
    QH_SHADER_KIND("StaticIllumination", CMaterialDefaultsShaderInitializer, qhgl::CStaticIlluminationShader),
    QH_SHADER_KIND("NDF", CMaterialDefaultsShaderInitializer, qhgl::CNDFShader),
    QH_SHADER_KIND("Hair", CMaterialDefaultsShaderInitializer, qhgl::CHairShader),
    QH_SHADER_KIND("CurvatureSkin", CCurvatureSkinShaderInitializer, qhgl::CCurvatureSkinShader),
    QH_SHADER_KIND("ConstantColor", CMaterialDefaultsShaderInitializer, qhgl::CConstantColorShader),
    QH_SHADER_KIND("PhysicallyBasedStandard", CPhysicallyBasedStandardShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedMetal", CPhysicallyBasedMetalShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedBoth", CPhysicallyBasedBothShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedStandardHighPrioRefraction",
                   CPhysicallyBasedStandardHighPrioRefractionShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedMetalHighPrioRefraction",
                   CPhysicallyBasedMetalHighPrioRefractionShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedBothHighPrioRefraction",
                   CPhysicallyBasedBothHighPrioRefractionShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedStandardVtxa", CPhysicallyBasedStandardVtxaShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedMetalVtxa", CPhysicallyBasedMetalVtxaShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedBothVtxa", CPhysicallyBasedBothVtxaShaderInitializer,
                   qhgl::CPhysicallyBasedStandardShader),
    QH_SHADER_KIND("PhysicallyBasedAnisotropicStandard", CPhysicallyBasedStandardShaderInitializer,
                   qhgl::CPhysicallyBasedAnisotropicShader),
    QH_SHADER_KIND("PhysicallyBasedAnisotropicMetal", CPhysicallyBasedMetalShaderInitializer,
                   qhgl::CPhysicallyBasedAnisotropicShader),
    QH_SHADER_KIND("PhysicallyBasedAnisotropicBoth", CPhysicallyBasedBothShaderInitializer,
                   qhgl::CPhysicallyBasedAnisotropicShader),
    QH_SHADER_KIND("PhysicallyBasedTreeStandard", CPhysicallyBasedStandardShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTreeMetal", CPhysicallyBasedMetalShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTreeBoth", CPhysicallyBasedBothShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRBRStandard", CPhysicallyBasedTRBRStandardShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRBRMetal", CPhysicallyBasedTRBRMetalShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRBRBoth", CPhysicallyBasedTRBRBothShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRFRStandard", CPhysicallyBasedTRFRStandardShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRFRMetal", CPhysicallyBasedTRFRMetalShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRFRBoth", CPhysicallyBasedTRFRBothShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRCPStandard", CPhysicallyBasedTRCPStandardShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRCPMetal", CPhysicallyBasedTRCPMetalShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRCPBoth", CPhysicallyBasedTRCPBothShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRLCStandard", CPhysicallyBasedTRLCStandardShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRLCMetal", CPhysicallyBasedTRLCMetalShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBasedTRLCBoth", CPhysicallyBasedTRLCBothShaderInitializer,
                   qhgl::CPhysicallyBasedTreeShader),
    QH_SHADER_KIND("PhysicallyBased2TRBR", CTRBRShaderInitializer, qhgl::CPhysicallyBased2TRShader),
    QH_SHADER_KIND("PhysicallyBased2TRFR", CTRFRShaderInitializer, qhgl::CPhysicallyBased2TRShader),
    QH_SHADER_KIND("PhysicallyBased2TRCP", CTRCPShaderInitializer, qhgl::CPhysicallyBased2TRShader),
    QH_SHADER_KIND("PhysicallyBased2TRLC", CTRLCShaderInitializer, qhgl::CPhysicallyBased2TRShader),
    QH_SHADER_KIND("PhysicallyBasedTree2Standard", CPhysicallyBasedTree2StandardShaderInitializer,
                   qhgl::CPhysicallyBasedTree2Shader),
    QH_SHADER_KIND("PhysicallyBasedTree2Metal", CPhysicallyBasedTree2MetalShaderInitializer,
                   qhgl::CPhysicallyBasedTree2Shader),
    QH_SHADER_KIND("PhysicallyBasedTree2Both", CPhysicallyBasedTree2BothShaderInitializer,
                   qhgl::CPhysicallyBasedTree2Shader),
    QH_SHADER_KIND("PhysicallyBased2Tree2", CPhysicallyBased2Tree2ShaderInitializer,
                   qhgl::CPhysicallyBased2Tree2Shader),
    QH_SHADER_KIND("PhysicallyBasedFur", CDeferredShadingPassShaderInitializer,
                   qhgl::CPhysicallyBasedFurShader),
    QH_SHADER_KIND("PhysicallyBased2Fur", CPhysicallyBased2FurShaderInitializer,
                   qhgl::CPhysicallyBased2FurShader),
    QH_SHADER_KIND("PhysicallyBasedGrassStandard", CPhysicallyBasedGrassStandardShaderInitializer,
                   qhgl::CPhysicallyBasedGrassShader),
    QH_SHADER_KIND("PhysicallyBasedGrassMetal", CPhysicallyBasedGrassMetalShaderInitializer,
                   qhgl::CPhysicallyBasedGrassShader),
    QH_SHADER_KIND("PhysicallyBasedGrassBoth", CPhysicallyBasedGrassBothShaderInitializer,
                   qhgl::CPhysicallyBasedGrassShader),
    QH_SHADER_KIND("PhysicallyBased2Grass", CPhysicallyBased2GrassShaderInitializer,
                   qhgl::CPhysicallyBased2GrassShader),
    QH_SHADER_KIND("PhysicallyBased2Standard", CPhysicallyBased2StandardShaderInitializer,
                   qhgl::CPhysicallyBased2StandardShader),
    QH_SHADER_KIND("GenerateFilteredMipMap", CMaterialDefaultsShaderInitializer,
                   qhgl::CGenerateFilteredMipMapShader),
    QH_SHADER_KIND("PicturePane", CPicturePaneShaderInitializer, wexo::impl_qhgl::CPicturePaneShader),
    QH_SHADER_KIND("BlurPane", CBlurPaneShaderInitializer, wexo::impl_qhgl::CBlurPaneShader),
    QH_SHADER_KIND("EffDistPane", CNullShaderInitializer, wexo::impl_qhgl::CEffDistPaneShader),
    QH_SHADER_KIND("RadialBlurPane", CRadialBlurPaneShaderInitializer,
                   wexo::impl_qhgl::CRadialBlurPaneShader),
    QH_SHADER_KIND("NearZ", CNullShaderInitializer, qhgl::CNearZShader),
    QH_SHADER_KIND("ConstantNoWriteZ", CNullShaderInitializer, qhgl::CConstantNoWriteZShader),
    QH_SHADER_KIND("Noise", CNullShaderInitializer, qhgl::CNoiseShader),
    QH_SHADER_KIND("TessellatedHair", CNullShaderInitializer, qhgl::CTessellatedHairShader),
    QH_SHADER_KIND("TessellatedHairShadowmap", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTessellatedHairShadowmapShader, EShadowMapForm::Plain>),
    QH_SHADER_KIND("TessellatedHairShadowmapLSP", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTessellatedHairShadowmapShader, EShadowMapForm::LSP>),
    QH_SHADER_KIND("TessellatedHairShadowmapGeneral", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTessellatedHairShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND("TessellatedHairShadowmapGeneralLSP", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTessellatedHairShadowmapShader, EShadowMapForm::GeneralLSP>),
    QH_SHADER_KIND("TessellatedHairShadowmapCube", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTessellatedHairShadowmapShader, EShadowMapForm::Cube>),
    QH_SHADER_KIND("ESM", CNullShaderInitializer, qhgl::CESMShader),
    QH_SHADER_KIND("CalmWater", CMaterialDefaultsShaderInitializer, qhgl::CCalmWaterShader),
    QH_SHADER_KIND("CalmWater2", CMaterialDefaultsShaderInitializer, qhgl::CCalmWater2Shader),
    QH_SHADER_KIND("StreamWater", CStreamWaterShaderInitializer, qhgl::CStreamWaterShader),
    QH_SHADER_KIND("PhysicallyBased2StreamWater", CPhysicallyBased2StreamWaterShaderInitializer,
                   qhgl::CPhysicallyBased2StreamWaterShader),
    QH_SHADER_KIND("Shadowmap", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CStandardShaderVariant, EShadowMapForm::Plain>),
    QH_SHADER_KIND("ShadowmapLSP", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CStandardShaderVariant, EShadowMapForm::LSP>),
    QH_SHADER_KIND("ShadowmapGeneral", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CStandardShaderVariant, EShadowMapForm::General>),
    QH_SHADER_KIND("ShadowmapGeneralLSP", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CStandardShaderVariant, EShadowMapForm::GeneralLSP>),
    QH_SHADER_KIND("ShadowmapCube", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CStandardShaderVariant, EShadowMapForm::Cube>),
    QH_SHADER_KIND("ReflectiveShadowmap", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CReflectiveShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND(
        "PhysicallyBasedReflectiveShadowmap", CNullShaderInitializer,
        CShadowMapShaderKind<qhgl::CPhysicallyBasedReflectiveShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND("Tree", CMaterialDefaultsShaderInitializer, qhgl::CTreeShader),
    QH_SHADER_KIND("TreeShadowmap", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Plain>),
    QH_SHADER_KIND("TreeShadowmapLSP", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::LSP>),
    QH_SHADER_KIND("TreeShadowmapGeneral", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND("TreeShadowmapGeneralLSP", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::GeneralLSP>),
    QH_SHADER_KIND("TreeShadowmapCube", CNullShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Cube>),
    QH_SHADER_KIND("TRBR", CTRBRShaderInitializer, qhgl::CTreeShader),
    QH_SHADER_KIND("TRBRShadowmap", CTRBRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Plain>),
    QH_SHADER_KIND("TRBRShadowmapLSP", CTRBRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::LSP>),
    QH_SHADER_KIND("TRBRShadowmapGeneral", CTRBRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND("TRBRShadowmapGeneralLSP", CTRBRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::GeneralLSP>),
    QH_SHADER_KIND("TRBRShadowmapCube", CTRBRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Cube>),
    QH_SHADER_KIND("TRFR", CTRFRShaderInitializer, qhgl::CTreeShader),
    QH_SHADER_KIND("TRFRShadowmap", CTRFRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Plain>),
    QH_SHADER_KIND("TRFRShadowmapLSP", CTRFRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::LSP>),
    QH_SHADER_KIND("TRFRShadowmapGeneral", CTRFRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND("TRFRShadowmapGeneralLSP", CTRFRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::GeneralLSP>),
    QH_SHADER_KIND("TRFRShadowmapCube", CTRFRShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Cube>),
    QH_SHADER_KIND("TRCP", CTRCPShaderInitializer, qhgl::CTreeShader),
    QH_SHADER_KIND("TRCPShadowmap", CTRCPShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Plain>),
    QH_SHADER_KIND("TRCPShadowmapLSP", CTRCPShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::LSP>),
    QH_SHADER_KIND("TRCPShadowmapGeneral", CTRCPShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND("TRCPShadowmapGeneralLSP", CTRCPShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::GeneralLSP>),
    QH_SHADER_KIND("TRCPShadowmapCube", CTRCPShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Cube>),
    QH_SHADER_KIND("TRLC", CTRLCShaderInitializer, qhgl::CTreeShader),
    QH_SHADER_KIND("TRLCShadowmap", CTRLCShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Plain>),
    QH_SHADER_KIND("TRLCShadowmapLSP", CTRLCShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::LSP>),
    QH_SHADER_KIND("TRLCShadowmapGeneral", CTRLCShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND("TRLCShadowmapGeneralLSP", CTRLCShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::GeneralLSP>),
    QH_SHADER_KIND("TRLCShadowmapCube", CTRLCShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTreeShadowmapShader, EShadowMapForm::Cube>),
    QH_SHADER_KIND("Tree2Shadowmap", CTree2ShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTree2ShadowmapShader, EShadowMapForm::Plain>),
    QH_SHADER_KIND("Tree2ShadowmapLSP", CTree2ShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTree2ShadowmapShader, EShadowMapForm::LSP>),
    QH_SHADER_KIND("Tree2ShadowmapGeneral", CTree2ShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTree2ShadowmapShader, EShadowMapForm::General>),
    QH_SHADER_KIND("Tree2ShadowmapGeneralLSP", CTree2ShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTree2ShadowmapShader, EShadowMapForm::GeneralLSP>),
    QH_SHADER_KIND("Tree2ShadowmapCube", CTree2ShadowmapShaderInitializer,
                   CShadowMapShaderKind<qhgl::CTree2ShadowmapShader, EShadowMapForm::Cube>),
    QH_SHADER_KIND("BlendMap", CMaterialDefaultsShaderInitializer, qhgl::CBlendMapShader),
    QH_SHADER_KIND("PBBlendMap", CDeferredShadingPassShaderInitializer, qhgl::CPBBlendMapShader),
    QH_SHADER_KIND("PB2BlendMap", CMaterialDefaultsShaderInitializer, qhgl::CPB2BlendMapShader),
    QH_SHADER_KIND("Landscape", CMaterialDefaultsShaderInitializer, qhgl::CLandscapeShader),
    QH_SHADER_KIND("PhysicallyBasedLandscape", CDeferredShadingPassShaderInitializer,
                   qhgl::CPhysicallyBasedLandscapeShader),
    QH_SHADER_KIND("PhysicallyBased2Landscape", CMaterialDefaultsShaderInitializer,
                   qhgl::CPhysicallyBased2LandscapeShader),
    QH_SHADER_KIND("FE4LandConstantColor", CMaterialDefaultsShaderInitializer,
                   qhgl::CFE4LandConstantColorShader),
    QH_SHADER_KIND("GrassVertexDisplacement", CNullShaderInitializer, qhgl::CGrassVertexDisplacementShader),
    QH_SHADER_KIND("Tree2Wind", CNullShaderInitializer, qhgl::CTree2WindShader),
    QH_SHADER_KIND("SnowDeform", CNullShaderInitializer, qhgl::CSnowDeformShader),
    QH_SHADER_KIND("FluidSS", CMaterialDefaultsShaderInitializer, qhgl::CFluidSSShader),
    QH_SHADER_KIND("Outline", CNullShaderInitializer, qhgl::COutlineShader),
    QH_SHADER_KIND("WriteDepth", CWriteDepthShaderInitializer, qhgl::CWriteDepthShader),
    QH_SHADER_KIND("WriteDepthSsss", CWriteDepthSsssShaderInitializer, qhgl::CWriteDepthShader),
};
static_assert(sizeof(kShaderKinds) / sizeof(kShaderKinds[0]) == kShaderKindCount);

#undef QH_SHADER_KIND

} // namespace

const S_TYPE_REGISTRATION_STEP* GetShaderKindRegistrationSteps(std::size_t* count) {
    *count = kShaderKindCount;
    return kShaderKinds;
}

bool Register3DShaderRenderStateTypes(CEngine* engine) {
    // Model shader sets name the same classes by entry name; they create through the same library.
    qhgl::RegisterShaderSetClasses();
    return RunTypeRegistrationSteps(engine, kShaderKinds);
}

} // namespace wexo::impl_qhgl
