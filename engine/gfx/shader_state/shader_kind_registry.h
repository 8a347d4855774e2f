// The shader kinds: their registration entries in registration order, and the driver that registers them.
#pragma once

#include <cstddef>

#include "engine/framework/type_registration.h"

namespace wexo::impl_qhgl {

constexpr std::size_t kShaderKindCount = 127;

// The kinds' steps in registration order (each a named entry with its kind name).
const S_TYPE_REGISTRATION_STEP* GetShaderKindRegistrationSteps(std::size_t* count);
// Registers every kind in order; false at the first refusal (earlier kinds stay registered). The category
// chain down to "Shader" is registered before it.
bool Register3DShaderRenderStateTypes(CEngine* engine);

} // namespace wexo::impl_qhgl
