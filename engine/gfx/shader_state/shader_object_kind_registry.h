// The framework's own 3D shader render-state kinds (screen layout, effects, passes, compute and fog
// shaders): their registration entries in registration order, and the driver that registers them.
#pragma once

#include <cstddef>

#include "engine/framework/type_registration.h"

namespace wexo::impl_qhgl {

constexpr std::size_t kShaderObjectKindCount = 49;

// The kinds' steps in registration order (each a named entry with its kind name).
const S_TYPE_REGISTRATION_STEP* GetShaderObjectKindRegistrationSteps(std::size_t* count);
// Registers every kind in order; false at the first refusal. The category chain down to "Shader" is
// registered before it.
bool Register3DShaderRenderStateObjectTypes(CEngine* engine);

} // namespace wexo::impl_qhgl
