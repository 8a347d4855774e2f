// The registration of every render-resource kind built so far, in one ordered pass after the categories
// ("Render", "State", "Texture", "RenderTarget", "Video", "Streamset") are registered.
#pragma once

#include "engine/framework/result.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

// Render states, byte-code shaders, sampled textures and device targets, render-target textures and the
// streamset resource; stops at the first refusal and answers it.
ResultWord RegisterRenderResourceKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
