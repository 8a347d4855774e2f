// Readers of the draw items a view registered for the frame: the item's kind and value, its draw record and
// the bindings of the record's list.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

class CViewFrame;

struct S_DRAW_BINDING {
    void* pointer;
    std::uint32_t first;
    std::uint32_t second;
};
static_assert(sizeof(S_DRAW_BINDING) == 16);

// A draw record: its data, the binding list in use, its own binding list, the binding count, the first
// binding index and a flag word. A record whose list is its own list skips the own list's two leading
// bindings.
struct S_VIEW_DRAW_RECORD {
    void* data;
    const S_DRAW_BINDING* bindings;
    const S_DRAW_BINDING* ownBindings;
    std::uint32_t bindingCount;
    std::uint32_t firstBinding;
    std::uint32_t flags;
};

// A draw item header: bits 28 and up the kind, bits 0-19 a value; then the draw record.
struct S_VIEW_DRAW_ITEM {
    std::uint64_t word;
    const S_VIEW_DRAW_RECORD* record;
};
static_assert(sizeof(S_VIEW_DRAW_ITEM) == 16);

// Items of the view frame: the counter when not negative, else min(capacity, NOT counter).
std::uint32_t GetDrawItemCount(const CViewFrame& frame);
// Item j's record (null beyond the items), its kind and 20-bit value.
const S_VIEW_DRAW_RECORD* GetDrawItemKindAndValue(const CViewFrame& frame, std::uint32_t j,
                                                  std::uint32_t* kind, std::uint32_t* value);
// Bindings of item j's record; null at or beyond the binding count.
const S_DRAW_BINDING* GetDrawItemBindingA(const CViewFrame& frame, std::uint32_t j, std::uint32_t a);
const S_DRAW_BINDING* GetDrawItemBindingB(const CViewFrame& frame, std::uint32_t j, std::uint32_t a);
const S_DRAW_BINDING* GetDrawItemFirstBinding(const CViewFrame& frame, std::uint32_t j);
const S_DRAW_BINDING* GetDrawItemSecondBinding(const CViewFrame& frame, std::uint32_t j);
// The first entry of item j's binding list, or the one after it with `second`.
const S_DRAW_BINDING* GetDrawItemListHead(const CViewFrame& frame, std::uint32_t j, bool second);

} // namespace wexo::impl_qhgl
