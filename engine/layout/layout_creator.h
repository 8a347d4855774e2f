// The layout creator: the record through which layouts are created empty (optionally with a private
// heap for their arrays) and through which whole layouts are copied (textures, panes and their tree,
// groups, animation data and curves).
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/types.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace qhgl::scl {

class CLayout;
class CLayoutManager;

inline constexpr u32 kLayoutHeapArenaSize = 204800;
inline constexpr u32 kLayoutPrivateHeapSize = 102400;

struct CLayoutCreator {
    IMemoryAllocator* allocator = nullptr;
    CGraphicsDevice* device = nullptr;
    s32 mode = 0;
    u8 valid = 0;

    void Init(CGraphicsDevice* graphicsDevice, IMemoryAllocator* memory, s32 layoutMode);
    void Clear();
    // An empty layout holding one reference, or null when the creator is not initialised.
    CLayout* CreateLayout(CLayoutManager* manager, u32 size, u32 constructionFlag);
    // An empty layout whose arrays draw on a private heap of 102,400 bytes the layout keeps; null when
    // either cannot be made.
    CLayout* CreateLayoutWithHeap(CLayoutManager* manager, u32 textureCount, u32 paneCount, u32 groupCount,
                                  u32 animationCount);
    // An independent copy of the source holding one reference, or null; a partial copy never escapes.
    CLayout* DuplicateLayout(const CLayout* source);
};

} // namespace qhgl::scl
