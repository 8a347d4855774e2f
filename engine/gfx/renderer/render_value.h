// Render values: typed element arrays that describe how something is drawn, with the element kinds, their
// sizes, ordering and equality, and the per-frame arena in which passes build values without interning.
#pragma once

#include "engine/gfx/shader_state/render_resource.h"

#include <cstdint>

namespace wexo::impl_qhgl {

struct CDrawCommandBuffer;

// A render value and an interned table entry share this record (`wexo::S_RENDER_RESOURCE`): count, type
// word (bits 0-5 element kind, bit 6 interned copy, bit 7 arena value, bits 8-31 element count), data.
using SRenderValue = wexo::S_RENDER_RESOURCE;
using SRenderValueKey = wexo::S_RENDER_RESOURCE_VALUE;

constexpr std::uint32_t kRenderValueKindMask = 0x3Fu;
constexpr std::uint32_t kRenderValueInternedBit = 0x40u;
constexpr std::uint32_t kRenderValueArenaBit = 0x80u;
// Bits that no comparison looks at.
constexpr std::uint32_t kRenderValueCompareMask = ~(kRenderValueInternedBit | kRenderValueArenaBit);

enum E_RENDER_VALUE_KIND : std::uint32_t {
    E_RENDER_VALUE_EMPTY = 0,
    E_RENDER_VALUE_RASTERIZER_KEY = 10,
    E_RENDER_VALUE_DEPTH_STENCIL_KEY = 11,
    E_RENDER_VALUE_BLEND_KEY = 12,
    E_RENDER_VALUE_INDEX_BUFFER = 13,
    E_RENDER_VALUE_VERTEX_DECLARATION = 14,
    E_RENDER_VALUE_VERTEX_STREAM = 15,
    E_RENDER_VALUE_OPTIONAL_OBJECT = 16,
    E_RENDER_VALUE_SHADER_SWITCH = 17,
    E_RENDER_VALUE_MATERIAL_COLOUR = 18,
    E_RENDER_VALUE_PARAMETER_BLOCK = 19,
    E_RENDER_VALUE_OWNED_OBJECT = 20,
    E_RENDER_VALUE_NESTED = 21,
    E_RENDER_VALUE_DRAW_RECORD = 22,
    E_RENDER_VALUE_VERTEX_SHADER = 23,
    E_RENDER_VALUE_PIXEL_SHADER = 24,
    E_RENDER_VALUE_MRT_WORD = 25,
    E_RENDER_VALUE_COUNTED_OBJECT = 26,
    E_RENDER_VALUE_PIPELINE_STAGE = 27,
    E_RENDER_VALUE_LOOKUP_KEY = 28,
};

constexpr std::uint32_t RenderValueKind(std::uint32_t typeWord) {
    return typeWord & kRenderValueKindMask;
}
constexpr std::uint32_t RenderValueCount(std::uint32_t typeWord) {
    return typeWord >> 8;
}
constexpr std::uint32_t MakeRenderValueType(std::uint32_t kind, std::uint32_t count) {
    return (kind & kRenderValueKindMask) | count << 8;
}

// Element size in bytes of a kind; kinds 29-63 (and 0) have size 0.
std::uint32_t RenderValueElementSize(std::uint32_t kind);
// Element count x element size, in bytes.
std::uint64_t RenderValueSize(std::uint32_t typeWord);

// Ordering of values: null first, then the type word without bits 6 and 7 (so by element count, then
// kind), then the element bytes. Negative, 0 or positive.
int CompareRenderValues(std::uint32_t typeA, const void* dataA, std::uint32_t typeB, const void* dataB);
bool RenderValuesEqual(std::uint32_t typeA, const void* dataA, std::uint32_t typeB, const void* dataB);
// The result words of the two order tests: low byte 1 for true.
std::uint32_t RenderValueLessOrEqual(const SRenderValue* a, const SRenderValue* b);
std::uint32_t RenderValueGreaterOrEqual(const SRenderValue* a, const SRenderValue* b);

// Builds a value in the frame arena: a 16-byte header (count 0, bit 7 set) followed by the elements, the
// element bytes rounded up to 16. Null (and a null *data) when the arena has no room; lock-free.
SRenderValue* AllocateArenaValue(CDrawCommandBuffer* arena, std::uint32_t kind, std::uint32_t count,
                                 void** data);

// The 204-byte parameter-block element: the 192-byte block and its following 8-byte word, then the name
// hash of the source's leading text. The header is {item count, flag, mode, size}; the size word becomes the
// block's size in 8-byte units.
constexpr std::uint32_t kParameterBlockElementSize = 204;
void MakeParameterBlockElement(std::uint8_t* out, const std::uint8_t* source);

// Draw record element (kind 22): its first word and its trailing cached object are not part of the value.
constexpr std::uint32_t kDrawRecordElementSize = 56;

} // namespace wexo::impl_qhgl
