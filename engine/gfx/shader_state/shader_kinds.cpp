// The initializer and release steps of the shader kinds.
#include "engine/gfx/shader_state/shader_kinds.h"

#include <cstring>

#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"

namespace wexo::impl_qhgl {

bool RequestStaticSwitch(qhgl::CShader* shader, std::uint32_t index, std::int32_t value) {
    if (shader == nullptr || shader->m_requestedVariation == nullptr || shader->m_shaderBinary == nullptr) {
        return false;
    }
    const std::uint32_t rowSize = shader->m_shaderBinary->Header().switchRowSize;
    if (std::uint64_t(index) * 4 + 4 > rowSize) {
        return false;
    }
    std::uint8_t* at = shader->m_requestedVariation + std::size_t(index) * 4;
    if (std::memcmp(at, &value, 4) != 0) {
        std::memcpy(at, &value, 4);
        shader->m_flags |= qhgl::kShaderFlagVariationPending;
    }
    return true;
}

// The material defaults, the ambient parameter object of the physically based layers, the tree wind
// parameters, the kinds' own hooks, the curvature texture and the pane set-ups belong to shader classes and
// material features that are not built yet; their steps do nothing here, and neither do their releases.
void RunShaderInitializer(EShaderInitializerForm form, std::int32_t value, CEngine*,
                          const S_SHADER_RENDER_STATE_SERVICES&, qhgl::CShader* shader) {
    switch (form) {
    case EShaderInitializerForm::PhysicallyBased:
        RequestStaticSwitch(shader, 1, value);
        break;
    case EShaderInitializerForm::TreePart:
        RequestStaticSwitch(shader, 0, value);
        break;
    case EShaderInitializerForm::TreePartShadow:
        RequestStaticSwitch(shader, 3, value);
        break;
    case EShaderInitializerForm::StreamWater:
        RequestStaticSwitch(shader, 1, 0);
        RequestStaticSwitch(shader, 0, 0);
        break;
    case EShaderInitializerForm::None:
    case EShaderInitializerForm::MaterialDefaults:
    case EShaderInitializerForm::AmbientParameters:
    case EShaderInitializerForm::TreeWindShadow:
    case EShaderInitializerForm::KindHook:
    case EShaderInitializerForm::CurvatureSkin:
    case EShaderInitializerForm::BlurPane:
    case EShaderInitializerForm::RadialBlurPane:
    case EShaderInitializerForm::PicturePane:
        break;
    }
}

void RunShaderRelease(EShaderReleaseForm, CEngine*, qhgl::CShader*) {}

} // namespace wexo::impl_qhgl
