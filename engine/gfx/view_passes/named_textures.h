// A table of named texture slots (matched by name hash) and the replacement of a slot's texture.
#pragma once

#include <cstdint>

namespace qhgl {
class CResource;
}

namespace wexo::impl_qhgl {

struct S_NAMED_TEXTURE_SLOT {
    std::uint32_t nameHash;
    qhgl::CResource* texture;
};
struct S_NAMED_TEXTURE_TABLE {
    S_NAMED_TEXTURE_SLOT* slots;
    std::uint32_t count;
};

// The slot-name hash: c0 + the sum of c_i x 31^(i + 1) over the signed characters; 0 for no name.
std::uint32_t HashTextureSlotName(const char* name);

// The first slot of that name takes the texture (the new one referenced before the old one is released).
// Answers the slot's previous texture (its reference already dropped: compare, never use), null when no
// slot has that name.
qhgl::CResource* ReplaceNamedTexture(S_NAMED_TEXTURE_TABLE* table, const char* name,
                                     qhgl::CResource* texture);

// With switch 1 empties the "texLookupForWEXO" slot; answers what `ReplaceNamedTexture` answers, else the
// table itself.
void* ClearLookupTextureSlot(S_NAMED_TEXTURE_TABLE* table, std::uint32_t on);

} // namespace wexo::impl_qhgl
