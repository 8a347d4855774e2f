// The process-wide allocator override for texture data loaded from texture containers.
#pragma once

#include "engine/core/allocator.h"

namespace qhgl {

// The override allocator when the override is enabled and set, else `defaultAllocator`.
IMemoryAllocator* SelectTextureAllocator(IMemoryAllocator* defaultAllocator);
// Stores the enabled flag; returns true.
bool SetTextureAllocatorOverrideEnabled(bool enabled);
// Sets (or, with null, clears) the override allocator; the main game object does this at start-up.
void SetTextureAllocatorOverride(IMemoryAllocator* allocator);

} // namespace qhgl
