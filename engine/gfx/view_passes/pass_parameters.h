// Shader-parameter setters the view passes share (each leaves the dirty bit alone when nothing changes),
// and the small queries and walkers over draw items, entry octrees, lookup buffers and node blocks.
#pragma once

#include <cstdint>

namespace qhgl {
class CResource;
class CShaderParameterBlock;
} // namespace qhgl
namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;

// The two integer parameters of a shader context's parameter block.
inline constexpr std::int32_t kShaderIntParameterA = 41;
inline constexpr std::int32_t kShaderIntParameterB = 23;
void SetShaderIntParameterA(qhgl::CShaderParameterBlock* block, std::int32_t value);
void SetShaderIntParameterB(qhgl::CShaderParameterBlock* block, std::int32_t value);
// Parameter n = (t - period floor(t / period), floor(t / period), period, 0); a zero period keeps t whole.
void SetTimeWrapParameter(qhgl::CShaderParameterBlock* block, std::int32_t n, float t, float period);
// Replaces the fourth component of vector parameter n, keeping the three held inline (0 when none is held).
void SetVectorParameterW(qhgl::CShaderParameterBlock* block, std::int32_t n, float w);

// Sets an effect shader's view rectangle parameter n unless the rectangle is (1, 1, 1, 1); true when set.
bool SetViewRectangleParameter(qhgl::CShaderParameterBlock* block, std::int32_t n, const float rectangle[4]);

// An object's value and its active count.
struct S_ACTIVE_VALUE {
    std::uint32_t activeCount;
    void* value;
};
void* GetValueIfActive(const S_ACTIVE_VALUE* object);

// A draw item's material block with its two pass-mask words; both zero means no pass takes the item.
struct S_DRAW_ITEM_MATERIAL {
    std::uint32_t masks[2];
    const void* material;
};
const void* GetDrawItemMaterial(const S_DRAW_ITEM_MATERIAL* item);

// A lookup buffer made on first use: count + 1 four-byte entries, entry 0 zero, then the source entries.
struct S_LOOKUP_BUFFER {
    std::uint32_t* entries = nullptr;
    std::uint32_t count = 0;
};
const std::uint32_t* GetLookupBuffer(S_LOOKUP_BUFFER& holder, CEngine* engine, const std::uint32_t* source,
                                     std::uint32_t count);
void ReleaseLookupBuffer(S_LOOKUP_BUFFER& holder, CEngine* engine);

// A draw walker: walks at most `budget` entries from where it stopped (budget 0: no bound) and answers how
// many it walked.
using DrawEntryWalker = std::uint32_t (*)(void* user, std::uint32_t budget);
// Calls the walker until `requested` entries are walked or it walks none; a bounded walk starts with the
// whole request as budget and shrinks it by a factor of 8 each step (never below 1). Answers the entries
// walked.
std::uint32_t WalkDrawEntryBatches(DrawEntryWalker walker, void* user, std::uint32_t requested, bool bounded);

// Visits the cells along an octree cell code, 3 bits per level from the top (bits 21-23 at level 1, bits
// 0-2 at level 8: 8, 64, ... 2^24 cells), each cell half the size of its parent; octant bit 0 is x, bit 1 y,
// bit 2 z. Stops when the visitor answers false; answers the number of cells visited.
using OctreeCellVisitor = bool (*)(void* user, std::uint32_t level, std::uint32_t cellIndex,
                                   const float origin[3], float size);
std::uint32_t WalkDrawEntryOctree(std::uint32_t cellCode, std::uint32_t levels, const float rootOrigin[3],
                                  float rootSize, OctreeCellVisitor visit, void* user);

// The first draw item of kind 0 or 1 whose 20-bit value shares no bit with `hiddenMask`; -1 when none.
std::int32_t FindFirstVisibleEntry(const CViewFrame* frame, std::uint32_t hiddenMask);
std::int32_t FindFirstVisibleEntry(const CRenderGraphContext* context, std::uint32_t viewIndex,
                                   std::uint32_t hiddenMask);

// A render-graph node's four allocated blocks and its resource reference.
struct S_NODE_BLOCK {
    void* data;
    std::uint64_t size;
};
struct S_RENDER_NODE_BLOCKS {
    S_NODE_BLOCK blocks[4];
    qhgl::CResource* resource;
    void* resourceBlock;
};
// Returns the four blocks to the engine allocator and clears their sizes.
void ReleaseNodeBlocks(S_RENDER_NODE_BLOCKS& node, CEngine* engine);
// Drops the resource reference and returns the resource's block.
void ReleaseNodeResource(S_RENDER_NODE_BLOCKS& node, CEngine* engine);

} // namespace wexo::impl_qhgl
