// The contents of a "Textures" render object: the renderer's shared resource holding a texture set, and
// the objects whose textures fill the set's slots.
#pragma once

#include <cstdint>

#include "engine/gfx/shader_state/render_resource.h"

namespace qhgl {
class CTextureSet;
}

namespace wexo {
class CObject;
}

namespace wexo::impl_qhgl {

// The type word of a texture-set resource: one owned object (the set).
inline constexpr std::uint32_t kTextureSetResourceType = 276;

// The element of a texture-set resource: the set and a word that stays 0.
struct S_TEXTURE_SET_ELEMENT {
    qhgl::CTextureSet* set;
    std::uint64_t reserved;
};

class CTexturesRenderObject : public CRenderResourceHolder {
public:
    // Acquires the resource described by `descriptor` from the renderer's shared table and keeps `sources`
    // (count + 1 entries, the last null; owned by the caller's kind until ReleaseResource). The table takes
    // the set's reference with the resource. False, holding nothing, without a renderer or an entry.
    bool Setup(CEngine* engine, CWorkerContext* context, const S_RENDER_RESOURCE_VALUE& descriptor,
               CObject** sources, std::uint32_t sourceCount);
    // The set the resource holds; null before Setup or after ReleaseResource.
    qhgl::CTextureSet* GetTextureSet() const;
    // Gives the resource back to the renderer's table (its set goes to deferred release at the last one).
    void ReleaseResource(CEngine* engine, CWorkerContext* context);

    CObject** m_sources = nullptr;
    std::uint32_t m_sourceCount = 0;
};

} // namespace wexo::impl_qhgl
