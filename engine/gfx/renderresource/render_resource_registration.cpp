// One ordered registration pass over the render-resource kinds.
#include "engine/gfx/renderresource/render_resource_registration.h"

#include "engine/gfx/renderresource/bytecode_shader_kinds.h"
#include "engine/gfx/renderresource/forward_rendering_params.h"
#include "engine/gfx/renderresource/parameter_kinds.h"
#include "engine/gfx/renderresource/post_effect_shader_kinds.h"
#include "engine/gfx/renderresource/render_state_kinds.h"
#include "engine/gfx/renderresource/render_target_kinds.h"
#include "engine/gfx/renderresource/streamset_kind.h"
#include "engine/gfx/renderresource/texture_kinds.h"

namespace wexo::impl_qhgl {

ResultWord RegisterRenderResourceKinds(CEngine* engine) {
    for (ResultWord (*step)(CEngine*) :
         {&RegisterRenderStateKinds, &RegisterByteCodeShaderKinds, &RegisterPostEffectShaderKinds,
          &RegisterTextureKinds, &RegisterRenderTargetKinds, &RegisterParameterKinds,
          &RegisterForwardRenderingParamsKind, &RegisterStreamsetResourceKind}) {
        const ResultWord result = step(engine);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
