// Installs the shader-set rows whose classes live in this library, so that model shader sets naming them
// create real shaders.
#pragma once

namespace qhgl {

// Idempotent; run at start-up before the first shader set is read.
void RegisterShaderSetClasses();

} // namespace qhgl
