// Destruction of the engine-side GPU objects: each drops its Direct3D references.
#include "engine/gfx/device/gpu_objects.h"

#include "engine/gfx/device/device_memory.h"

namespace qhgl {

CVertexBuffer::~CVertexBuffer() {
    SafeRelease(m_buffer);
}
CIndexBuffer::~CIndexBuffer() {
    SafeRelease(m_buffer);
}
CConstantBuffer::~CConstantBuffer() {
    SafeRelease(m_buffer);
}
CGPUBuffer::~CGPUBuffer() {
    SafeRelease(m_uav);
    SafeRelease(m_view);
    SafeRelease(m_buffer);
}
CTexture::~CTexture() {
    SafeRelease(m_view);
    SafeRelease(m_resource);
}
CRenderTarget::~CRenderTarget() {
    SafeRelease(m_shaderView);
    SafeRelease(m_depthView);
    SafeRelease(m_targetView);
    SafeRelease(m_texture);
}

} // namespace qhgl
