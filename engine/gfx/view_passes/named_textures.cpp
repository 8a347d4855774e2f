// Named texture slots.
#include "engine/gfx/view_passes/named_textures.h"

#include <limits>

#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_set.h"

namespace wexo::impl_qhgl {

std::uint32_t HashTextureSlotName(const char* name) {
    return qhgl::HashShaderSetName(name, std::numeric_limits<std::uint32_t>::max());
}

qhgl::CResource* ReplaceNamedTexture(S_NAMED_TEXTURE_TABLE* table, const char* name,
                                     qhgl::CResource* texture) {
    if (table == nullptr || table->slots == nullptr) {
        return nullptr;
    }
    const std::uint32_t hash = HashTextureSlotName(name);
    for (std::uint32_t i = 0; i < table->count; ++i) {
        S_NAMED_TEXTURE_SLOT& slot = table->slots[i];
        if (slot.nameHash != hash) {
            continue;
        }
        qhgl::CResource* previous = slot.texture;
        if (texture != nullptr) {
            texture->AddReference();
        }
        if (previous != nullptr) {
            previous->Release();
        }
        slot.texture = texture;
        return previous;
    }
    return nullptr;
}

void* ClearLookupTextureSlot(S_NAMED_TEXTURE_TABLE* table, std::uint32_t on) {
    if (table == nullptr || on != 1) {
        return table;
    }
    return ReplaceNamedTexture(table, "texLookupForWEXO", nullptr);
}

} // namespace wexo::impl_qhgl
