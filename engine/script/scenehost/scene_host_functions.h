// The registration list of the scene host functions built so far.
#pragma once

#include <cstddef>

#include "engine/script/host/host_function_registration.h"

namespace wexo::impl_qhgl::script {

// Static entries in registration order, each under the name hash of its type path.
const S_HOST_FUNCTION_ENTRY* GetSceneHostFunctions(std::size_t* count);

} // namespace wexo::impl_qhgl::script
