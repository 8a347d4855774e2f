// Sorted-key table look-up.
#include "engine/core/sorted_key_table.h"

namespace qhgl {

void* FindInSortedKeyTable(const S_SORTED_KEY_TABLE* table, u32 key) {
    if (!table || !table->values || !table->keys || table->count == 0) {
        return nullptr;
    }
    auto* slots = static_cast<u8*>(table->values);
    if (table->count < 5) {
        for (u32 i = 0; i < table->count; ++i) {
            if (table->keys[i] == key) {
                return slots + u64{i} * 8;
            }
        }
        return nullptr;
    }
    u32 low = 0;
    u32 high = table->count; // search [low, high)
    while (low < high) {
        const u32 middle = low + (high - low) / 2;
        const u32 candidate = table->keys[middle];
        if (candidate == key) {
            return slots + u64{middle} * 8;
        }
        if (candidate < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

} // namespace qhgl
