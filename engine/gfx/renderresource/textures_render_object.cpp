// The "Textures" render object's resource: acquired from and given back to the renderer's shared table.
#include "engine/gfx/renderresource/textures_render_object.h"

#include <cstring>

#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

bool CTexturesRenderObject::Setup(CEngine* engine, CWorkerContext* context,
                                  const S_RENDER_RESOURCE_VALUE& descriptor, CObject** sources,
                                  std::uint32_t sourceCount) {
    CRenderer* renderer = GetEngineRenderer(engine);
    m_resource = renderer != nullptr ? renderer->AcquireRenderResource(engine, context, descriptor) : nullptr;
    if (m_resource == nullptr) {
        return false;
    }
    m_sources = sources;
    m_sourceCount = sourceCount;
    return true;
}

qhgl::CTextureSet* CTexturesRenderObject::GetTextureSet() const {
    if (m_resource == nullptr || RenderValueKind(m_resource->m_typeWord) != E_RENDER_VALUE_OWNED_OBJECT ||
        RenderValueCount(m_resource->m_typeWord) == 0 || m_resource->m_elements == nullptr) {
        return nullptr;
    }
    qhgl::CTextureSet* set = nullptr;
    std::memcpy(&set, m_resource->m_elements, sizeof set);
    return set;
}

void CTexturesRenderObject::ReleaseResource(CEngine* engine, CWorkerContext* context) {
    if (m_resource != nullptr && GetTextureSet() != nullptr) {
        if (CRenderer* renderer = GetEngineRenderer(engine)) {
            renderer->ReleaseRenderResource(engine, context, m_resource);
        }
    }
    m_resource = nullptr;
}

} // namespace wexo::impl_qhgl
