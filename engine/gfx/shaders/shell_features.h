// What the shell shaders share with the rest of the frame: the "BlendColor" feature module, whose presence
// in a shader's chain tints its shells by the scene's blend colour, and the global shell cut-off the view
// passes set.
#pragma once

#include "engine/core/types.h"
#include "engine/gfx/shader/shader_feature.h"

namespace qhgl {

class CShader;

// No constants and no behaviour: shaders only test whether their chain holds it.
class CBlendColorFeature final : public CShaderFeature {
public:
    CBlendColorFeature() = default;

    u64 m_reserved = 0;
};

// Registers "BlendColor" once (thread-safe first use); unregistered at exit.
void RegisterBlendColorFeature();
bool HasBlendColorFeature(CShader* shader);

// Layers whose colour alpha falls below the cut-off draw without depth writes.
void SetShellCutoff(f32 cutoff);
f32 GetShellCutoff();

} // namespace qhgl
