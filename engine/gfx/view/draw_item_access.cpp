// Draw item readers of a view frame.
#include "engine/gfx/view/draw_item_access.h"

#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {

namespace {

const S_VIEW_DRAW_ITEM* Item(const CViewFrame& frame, std::uint32_t j) {
    if (frame.m_drawItems == nullptr || j >= GetDrawItemCount(frame)) {
        return nullptr;
    }
    return static_cast<const S_VIEW_DRAW_ITEM*>(frame.m_drawItems[j]);
}

const S_VIEW_DRAW_RECORD* Record(const CViewFrame& frame, std::uint32_t j) {
    const S_VIEW_DRAW_ITEM* item = Item(frame, j);
    return item != nullptr ? item->record : nullptr;
}

bool OwnList(const S_VIEW_DRAW_RECORD& record) {
    return record.bindings != nullptr && record.bindings == record.ownBindings;
}

const S_DRAW_BINDING* Binding(const S_VIEW_DRAW_RECORD* record, std::uint64_t index) {
    if (record == nullptr || record->bindings == nullptr || index >= record->bindingCount) {
        return nullptr;
    }
    return &record->bindings[index];
}

} // namespace

std::uint32_t GetDrawItemCount(const CViewFrame& frame) {
    const std::int32_t counter = frame.m_drawItemCounter;
    if (counter >= 0) {
        return static_cast<std::uint32_t>(counter);
    }
    const auto open = static_cast<std::uint32_t>(~counter);
    return open < frame.m_drawItemCapacity ? open : frame.m_drawItemCapacity;
}

const S_VIEW_DRAW_RECORD* GetDrawItemKindAndValue(const CViewFrame& frame, std::uint32_t j,
                                                  std::uint32_t* kind, std::uint32_t* value) {
    const S_VIEW_DRAW_ITEM* item = Item(frame, j);
    if (item == nullptr) {
        return nullptr;
    }
    *kind = static_cast<std::uint32_t>(item->word >> 28);
    *value = static_cast<std::uint32_t>(item->word & 0xFFFFFu);
    return item->record;
}

const S_DRAW_BINDING* GetDrawItemBindingA(const CViewFrame& frame, std::uint32_t j, std::uint32_t a) {
    const S_VIEW_DRAW_RECORD* record = Record(frame, j);
    if (record == nullptr) {
        return nullptr;
    }
    return Binding(record, std::uint64_t{record->firstBinding} + (OwnList(*record) ? 2u : 0u) + 2ull * a);
}

const S_DRAW_BINDING* GetDrawItemBindingB(const CViewFrame& frame, std::uint32_t j, std::uint32_t a) {
    const S_VIEW_DRAW_RECORD* record = Record(frame, j);
    if (record == nullptr) {
        return nullptr;
    }
    return Binding(record,
                   std::uint64_t{record->firstBinding} + (OwnList(*record) ? 2u : 0u) + 2ull * a + 1u);
}

const S_DRAW_BINDING* GetDrawItemFirstBinding(const CViewFrame& frame, std::uint32_t j) {
    const S_VIEW_DRAW_RECORD* record = Record(frame, j);
    return record != nullptr ? Binding(record, OwnList(*record) ? 2u : 0u) : nullptr;
}

const S_DRAW_BINDING* GetDrawItemSecondBinding(const CViewFrame& frame, std::uint32_t j) {
    const S_VIEW_DRAW_RECORD* record = Record(frame, j);
    return record != nullptr ? Binding(record, OwnList(*record) ? 3u : 1u) : nullptr;
}

const S_DRAW_BINDING* GetDrawItemListHead(const CViewFrame& frame, std::uint32_t j, bool second) {
    const S_VIEW_DRAW_RECORD* record = Record(frame, j);
    if (record == nullptr || record->bindings == nullptr) {
        return nullptr;
    }
    return &record->bindings[second ? 1 : 0];
}

} // namespace wexo::impl_qhgl
