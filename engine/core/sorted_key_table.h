// Look-up in a table of 8-byte value slots addressed by a parallel array of ascending 32-bit keys.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

struct S_SORTED_KEY_TABLE {
    void* values;    // count slots of 8 bytes each (pointers or 64-bit words)
    const u32* keys; // count keys, ascending
    u32 count;
};

// Address of the value slot whose key equals `key`, or null (also for a null table or arrays). A linear
// scan below 5 keys, a halving search from 5 keys on.
void* FindInSortedKeyTable(const S_SORTED_KEY_TABLE* table, u32 key);

// Typed form over arrays of 8-byte slots.
template <typename T> T* FindInSortedKeyTable(T* values, const u32* keys, u32 count, u32 key) {
    static_assert(sizeof(T) == 8, "value slots are 8 bytes");
    const S_SORTED_KEY_TABLE table{const_cast<void*>(static_cast<const void*>(values)), keys, count};
    return static_cast<T*>(FindInSortedKeyTable(&table, key));
}

} // namespace qhgl
