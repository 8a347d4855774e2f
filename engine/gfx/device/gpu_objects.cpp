// Destruction of the engine-side GPU objects: each drops its Direct3D references.
#include "engine/gfx/device/gpu_objects.h"

#include "engine/gfx/device/device_memory.h"

namespace qhgl {

CRenderTarget::~CRenderTarget() {
    SafeRelease(m_shaderView);
    SafeRelease(m_depthView);
    SafeRelease(m_targetView);
    SafeRelease(m_texture);
}

} // namespace qhgl
