// A minimal counted object that stands for a texture whose view is bound without a counted texture object:
// it holds only the allocator it came from, so it lives exactly as long as a shader keeps it.
#pragma once

#include "engine/core/resource.h"

namespace qhgl {

class IMemoryAllocator;

class CTextureHolder final : public CResource {
public:
    // One reference; null when the allocation fails (allocator null: the engine's default).
    static CTextureHolder* Create(IMemoryAllocator* allocator);
    // Clears the allocator pointer and frees the holder through it.
    void DeleteThis() override;

    IMemoryAllocator* m_allocator = nullptr;
};

} // namespace qhgl
