// Deferred-shading pass shaders of the render passes: deferred shading with a screen-space occlusion
// texture, and a pass that draws geometry with up to nine inputs and the camera's inverse matrices to write
// a shadow term (and its form that keeps the shadow-map slot).
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shaders/physically_based_shader.h"

namespace wexo::impl_qhgl {

class CApplySSAOShader : public qhgl::CPhysicallyBasedDeferredShadingShader {
public:
    static constexpr qhgl::s32 kRowStrength = 8;
    static constexpr qhgl::s32 kOcclusionCode = 17;
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CApplySSAOShader() override;
    qhgl::s32 CommitParameters() override;
    // Binding code 17 is the occlusion texture (counted); other codes go to the deferred shading.
    void SetTexture(qhgl::s32 code, void* view, void* texture) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    qhgl::CResource* m_occlusion = nullptr;
    const qhgl::S_TEXTURE* m_occlusionView = nullptr;
};

class CWritefShadowPassShader : public qhgl::CPhysicallyBasedStandardShader {
public:
    static constexpr qhgl::s32 kRowProjectionToWorld = 6, kRowViewToWorld = 7;
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CWritefShadowPassShader() override;
    // The physically based activation; then nothing is sent for a slot the commit does not write.
    bool Activate() override;
    qhgl::s32 CommitParameters() override;
    // Binding code 8 and codes 128 to 135 (counted); other codes go to the base.
    void SetTexture(qhgl::s32 code, void* view, void* texture) override;
    bool InitializeParameters() override;
    // The first switch bytes (at most 8) equal; false without switches.
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    qhgl::CResource* m_textures[9] = {};
    const qhgl::S_TEXTURE* m_views[9] = {};
    qhgl::S_MATRIX m_projectionToWorld{};
    qhgl::S_MATRIX m_viewToWorld{};

protected:
    // Whether the commit clears the shadow-map slot when the view has no shadows.
    virtual bool ClearsShadowSlot() const { return true; }
};

} // namespace wexo::impl_qhgl

namespace qhgl {

// The shadow pass that keeps the shadow-map slot and compares variations as the base does.
class CShadowPassVariantShader : public wexo::impl_qhgl::CWritefShadowPassShader {
public:
    bool AcceptsVariation(const void* candidate, const void* requested) override {
        return CPhysicallyBasedStandardShader::AcceptsVariation(candidate, requested);
    }

protected:
    bool ClearsShadowSlot() const override { return false; }
};

} // namespace qhgl
