// The pieces a shader kind is made of: how its shader class is created (plain or with a shadow-map object)
// and its initializer, which prepares the linked shader and undoes that at release.
#pragma once

#include <cstdint>

#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader_state/shader_render_state.h"

namespace wexo::impl_qhgl {

// Requested static switch `index` := value; a changed value makes the shader's variation pending. False when
// the shader has no such switch.
bool RequestStaticSwitch(qhgl::CShader* shader, std::uint32_t index, std::int32_t value);

// The primary form: a built shader class through the factory's decorator (one binary reference consumed);
// with a shadow-map object, the object's block is the shader's extra block and the shader keeps the object.
template <class X> struct CShaderKindClass {
    static constexpr EShadowMapForm kShadowMapForm = EShadowMapForm::None;
    static qhgl::CShader* Create(const S_SHADER_CREATION& c) {
        return qhgl::CShaderDecorator<X>::Create(c.m_device, c.m_binary, 0, nullptr, c.m_allocator, true,
                                                 false, c.m_context);
    }
    // Adds and consumes its own binary reference.
    static qhgl::CShader* CreateWithShadowMap(const S_SHADER_CREATION& c) {
        return qhgl::CShaderDecorator<X>::CreateWithShadowmap(c.m_device, c.m_binary, c.m_shadowMap, 0,
                                                              nullptr, c.m_allocator, true, c.m_context);
    }
};

// A shader class that is not built yet: its kinds register and create objects, and every build ends
// without a shader (the object then counts as built without contents).
struct CShaderClassNotBuilt {
    static constexpr EShadowMapForm kShadowMapForm = EShadowMapForm::None;
    // Consumes the binary reference like every creator.
    static qhgl::CShader* Create(const S_SHADER_CREATION& c) {
        if (c.m_binary != nullptr)
            c.m_binary->Release();
        return nullptr;
    }
    // Adds no reference, so it drops none.
    static qhgl::CShader* CreateWithShadowMap(const S_SHADER_CREATION&) { return nullptr; }
};

// The `Shader` argument of a shadow-map kind: the shader class X and the shadow-map object's form.
template <class X, EShadowMapForm Form> struct CShadowMapShaderKind;

template <class X, EShadowMapForm Form> struct CShaderKindClass<CShadowMapShaderKind<X, Form>> {
    static constexpr EShadowMapForm kShadowMapForm = Form;
    static qhgl::CShader* Create(const S_SHADER_CREATION& c) {
        return CShaderKindClass<X>::CreateWithShadowMap(c);
    }
};

// What an initializer does after the build, and what its release undoes.
enum class EShaderInitializerForm : std::uint8_t {
    None,
    MaterialDefaults,
    PhysicallyBased,   // material defaults; static switch 1 := value; ambient parameters
    AmbientParameters, // material defaults; ambient parameters
    TreePart,          // static switch 0 := value; material defaults
    TreePartShadow,    // static switch 3 := value
    TreeWindShadow,    // the tree wind parameters
    StreamWater,       // static switches 1 and 0 := 0
    KindHook,          // the kind's own hook
    CurvatureSkin,     // material defaults; the curvature texture
    BlurPane,
    RadialBlurPane,
    PicturePane,
    Effect,               // the "PatternMap" parameters; the ambient material record
    Effect2,              // "bSatFade"; a control block naming "vSatFade"; material defaults
    Grass,                // material defaults; the grass options 1, 0, 1
    DeferredShading2Pass, // an empty control block; material defaults
};

// What a release undoes on the linked shader, in order.
enum class EShaderReleaseForm : std::uint8_t {
    None,
    Ramp,
    RampThenUsageRecord,
    UsageRecordThenRamp,
    UsageRecord,
    Curvature,
    BlurPane,
    RadialBlurPane,
    PicturePane,
};

void RunShaderInitializer(EShaderInitializerForm form, std::int32_t value, CEngine* engine,
                          const S_SHADER_RENDER_STATE_SERVICES& services, qhgl::CShader* shader);
void RunShaderRelease(EShaderReleaseForm form, CEngine* engine, qhgl::CShader* shader);
// The blur-pane kind's release: both class-wide work textures, then the shader's texture set.
void ReleaseBlurPaneResources(qhgl::CShader* shader);

template <EShaderInitializerForm Form, EShaderReleaseForm ReleaseForm, std::int32_t Value = 0>
struct CShaderInitializer {
    static constexpr EShaderInitializerForm kForm = Form;
    static constexpr EShaderReleaseForm kReleaseForm = ReleaseForm;
    static constexpr std::int32_t kValue = Value;
    static void Initialize(CEngine* engine, const S_SHADER_RENDER_STATE_SERVICES& services,
                           qhgl::CShader* shader) {
        RunShaderInitializer(Form, Value, engine, services, shader);
    }
    static void Release(CEngine* engine, qhgl::CShader* shader) {
        RunShaderRelease(ReleaseForm, engine, shader);
    }
};

// What a kind's own hook does: the usage record (first word < 0: none), the material defaults, up to two
// requested static switches (index < 0: none), the ambient parameters, the grass field inputs and tree wind,
// and the write-depth flags taken from the binary.
struct S_KIND_HOOK {
    std::int32_t m_usageFirstWord;
    std::uint32_t m_usageFlags;
    std::int8_t m_switchIndex[2];
    std::int32_t m_switchValue[2];
    bool m_ambientParameters;
    bool m_grassFieldInputs;
    bool m_treeWind;
    std::uint8_t m_writeDepth; // 0 none, 1 WriteDepth, 2 WriteDepthSsss
};

void RunKindHook(const S_KIND_HOOK& hook, CEngine* engine, const S_SHADER_RENDER_STATE_SERVICES& services,
                 qhgl::CShader* shader);

template <const S_KIND_HOOK& Hook, EShaderReleaseForm ReleaseForm> struct CKindHookShaderInitializer {
    static constexpr EShaderInitializerForm kForm = EShaderInitializerForm::KindHook;
    static constexpr EShaderReleaseForm kReleaseForm = ReleaseForm;
    static void Initialize(CEngine* engine, const S_SHADER_RENDER_STATE_SERVICES& services,
                           qhgl::CShader* shader) {
        RunKindHook(Hook, engine, services, shader);
    }
    static void Release(CEngine* engine, qhgl::CShader* shader) {
        RunShaderRelease(ReleaseForm, engine, shader);
    }
};

using E_INIT = EShaderInitializerForm;
using E_RELEASE = EShaderReleaseForm;

struct CNullShaderInitializer : CShaderInitializer<E_INIT::None, E_RELEASE::None> {};
struct CMaterialDefaultsShaderInitializer : CShaderInitializer<E_INIT::MaterialDefaults, E_RELEASE::Ramp> {};
struct CCurvatureSkinShaderInitializer : CShaderInitializer<E_INIT::CurvatureSkin, E_RELEASE::Curvature> {
    // Binds the engine's curvature texture object (a static texture) under texture usage 128 and keeps one
    // strong reference on it; nothing when it is missing, of another kind or without contents.
    static void BindCurvatureTexture(CEngine* engine, qhgl::CShader* shader);
    static void ReleaseCurvatureTexture(CEngine* engine, qhgl::CShader* shader);
};
struct CPhysicallyBasedStandardShaderInitializer
    : CShaderInitializer<E_INIT::PhysicallyBased, E_RELEASE::Ramp, 0> {};
struct CPhysicallyBasedMetalShaderInitializer
    : CShaderInitializer<E_INIT::PhysicallyBased, E_RELEASE::Ramp, 1> {};
struct CPhysicallyBasedBothShaderInitializer
    : CShaderInitializer<E_INIT::PhysicallyBased, E_RELEASE::Ramp, 2> {};
struct CDeferredShadingPassShaderInitializer
    : CShaderInitializer<E_INIT::AmbientParameters, E_RELEASE::Ramp> {};
// The tree parts request BR 0, FR 1, LC 2 and CP 3.
struct CTRBRShaderInitializer : CShaderInitializer<E_INIT::TreePart, E_RELEASE::Ramp, 0> {};
struct CTRFRShaderInitializer : CShaderInitializer<E_INIT::TreePart, E_RELEASE::Ramp, 1> {};
struct CTRLCShaderInitializer : CShaderInitializer<E_INIT::TreePart, E_RELEASE::Ramp, 2> {};
struct CTRCPShaderInitializer : CShaderInitializer<E_INIT::TreePart, E_RELEASE::Ramp, 3> {};
struct CTRBRShadowmapShaderInitializer : CShaderInitializer<E_INIT::TreePartShadow, E_RELEASE::None, 0> {};
struct CTRFRShadowmapShaderInitializer : CShaderInitializer<E_INIT::TreePartShadow, E_RELEASE::None, 1> {};
struct CTRLCShadowmapShaderInitializer : CShaderInitializer<E_INIT::TreePartShadow, E_RELEASE::None, 2> {};
struct CTRCPShadowmapShaderInitializer : CShaderInitializer<E_INIT::TreePartShadow, E_RELEASE::None, 3> {};
struct CTree2ShadowmapShaderInitializer : CShaderInitializer<E_INIT::TreeWindShadow, E_RELEASE::None> {};
struct CStreamWaterShaderInitializer : CShaderInitializer<E_INIT::StreamWater, E_RELEASE::None> {};
struct CBlurPaneShaderInitializer : CShaderInitializer<E_INIT::BlurPane, E_RELEASE::BlurPane> {};
struct CRadialBlurPaneShaderInitializer
    : CShaderInitializer<E_INIT::RadialBlurPane, E_RELEASE::RadialBlurPane> {};
struct CPicturePaneShaderInitializer : CShaderInitializer<E_INIT::PicturePane, E_RELEASE::PicturePane> {};
// The initializers of the framework's own 3D shader kinds. The control block of the last two is the shader's
// usage record (16 bytes: first word 0, flag word 0, a parameter index, an unset word).
struct CQHGLEffectShaderInitializer : CShaderInitializer<E_INIT::Effect, E_RELEASE::None> {};
struct CQHGLEffect2ShaderInitializer : CShaderInitializer<E_INIT::Effect2, E_RELEASE::UsageRecord> {};
struct CGrassShaderInitializer : CShaderInitializer<E_INIT::Grass, E_RELEASE::None> {};
struct CDeferredShading2PassShaderInitializer
    : CShaderInitializer<E_INIT::DeferredShading2Pass, E_RELEASE::RampThenUsageRecord> {};

} // namespace wexo::impl_qhgl
