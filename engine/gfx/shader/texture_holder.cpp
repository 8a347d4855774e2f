// The texture holder: one allocation, freed through the allocator it came from.
#include "engine/gfx/shader/texture_holder.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/system.h"

namespace qhgl {

CTextureHolder* CTextureHolder::Create(IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr)
        return nullptr;
    static constexpr AllocationTag kTag(kTagShader);
    void* memory = allocator->Allocate(sizeof(CTextureHolder), &kTag);
    if (memory == nullptr)
        return nullptr;
    auto* holder = new (memory) CTextureHolder();
    holder->m_allocator = allocator;
    holder->SetReferenceCount(1);
    return holder;
}

void CTextureHolder::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    m_allocator = nullptr;
    this->~CTextureHolder();
    if (allocator != nullptr)
        allocator->Free(this);
}

} // namespace qhgl
