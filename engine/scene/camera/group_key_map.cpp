// Group key map: insertion, removal and the radix-sorted rebuild of its parallel arrays.
#include "engine/scene/camera/group_key_map.h"

#include <cstring>
#include <utility>

#include "engine/core/allocator.h"

namespace wexo::impl_qhgl {
namespace {

constexpr qhgl::AllocationTag kGroupTag{0x3069};
constexpr std::uint32_t kStackScratchBytes = 16384;

struct S_SORT_RECORD {
    std::uint32_t position;
    std::uint32_t key;
    ModelGroup group;
};
static_assert(sizeof(S_SORT_RECORD) == 24);

void SortRecords(S_SORT_RECORD* first, S_SORT_RECORD* second, std::uint32_t n) {
    S_SORT_RECORD* from = first;
    S_SORT_RECORD* to = second;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        std::uint32_t starts[256] = {};
        for (std::uint32_t i = 0; i < n; ++i) {
            ++starts[(from[i].key >> shift) & 0xFFu];
        }
        std::uint32_t sum = 0;
        for (std::uint32_t& s : starts) {
            const std::uint32_t c = s;
            s = sum;
            sum += c;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            to[starts[(from[i].key >> shift) & 0xFFu]++] = from[i];
        }
        std::swap(from, to);
    }
}

} // namespace

ModelGroup* CSortedKeyTable::FindGroup(std::uint32_t key) const {
    std::uint32_t first = 0;
    std::uint32_t n = count;
    while (n >= 5) {
        const std::uint32_t middle = first + n / 2;
        if (keys[middle] == key) {
            return &values[middle];
        }
        if (keys[middle] > key) {
            n = n / 2;
        } else {
            const std::uint32_t after = n - n / 2 - 1;
            first = middle + 1;
            n = after;
        }
    }
    for (std::uint32_t i = first; i < first + n; ++i) {
        if (keys[i] == key) {
            return &values[i];
        }
    }
    return nullptr;
}

bool CGroupKeyMap::Insert(qhgl::IMemoryAllocator& allocator, std::uint32_t key, const ModelGroup& group) {
    if (m_capacity == 0) {
        auto* keys =
            static_cast<std::uint32_t*>(allocator.AllocateCleared(4 * sizeof(std::uint32_t), &kGroupTag));
        auto* values =
            static_cast<ModelGroup*>(allocator.AllocateCleared(4 * sizeof(ModelGroup), &kGroupTag));
        if (keys == nullptr || values == nullptr) {
            allocator.Free(keys);
            allocator.Free(values);
            return false;
        }
        keys[0] = key;
        values[0] = group;
        m_table = CSortedKeyTable{values, keys, 1};
        m_capacity = 4;
        return true;
    }
    const std::uint32_t n = m_table.count;
    if (n == m_capacity) {
        const std::uint32_t grown = m_capacity + 4;
        // Both arrays grow or neither: a failed second growth keeps the first, larger block, which is
        // harmless since the capacity stays.
        auto* keys = static_cast<std::uint32_t*>(
            allocator.Reallocate(m_table.keys, grown * sizeof(std::uint32_t), &kGroupTag));
        if (keys == nullptr) {
            return false;
        }
        m_table.keys = keys;
        auto* values = static_cast<ModelGroup*>(
            allocator.Reallocate(m_table.values, grown * sizeof(ModelGroup), &kGroupTag));
        if (values == nullptr) {
            return false;
        }
        m_table.values = values;
        m_capacity = grown;
    }
    m_table.keys[n] = key;
    m_table.values[n] = group;
    Rebuild(allocator, n + 1);
    return true;
}

void CGroupKeyMap::Remove(qhgl::IMemoryAllocator& allocator, std::uint32_t key) {
    if (m_table.FindGroup(key) == nullptr) {
        return;
    }
    std::uint32_t i = 0;
    while (m_table.keys[i] != key) {
        ++i;
    }
    const std::uint32_t n = m_table.count;
    std::memmove(&m_table.keys[i], &m_table.keys[i + 1], (n - i - 1) * sizeof(std::uint32_t));
    std::memmove(&m_table.values[i], &m_table.values[i + 1], (n - i - 1) * sizeof(ModelGroup));
    if (n - 1 == 0) {
        m_table.count = 0;
        return;
    }
    Rebuild(allocator, n - 1);
}

void CGroupKeyMap::Reset(qhgl::IMemoryAllocator& allocator) {
    if (m_table.values != nullptr) {
        allocator.Free(m_table.values);
        allocator.Free(m_table.keys);
        m_table = CSortedKeyTable{};
    }
    m_capacity = 0;
}

void CGroupKeyMap::Rebuild(qhgl::IMemoryAllocator& allocator, std::uint32_t n) {
    const std::uint32_t m = (n + 3u) & ~3u;
    const std::uint64_t bytes = 48ull * m;
    alignas(16) unsigned char stack[kStackScratchBytes];
    void* heap = nullptr;
    S_SORT_RECORD* scratch = reinterpret_cast<S_SORT_RECORD*>(stack);
    if (bytes > kStackScratchBytes) {
        heap = allocator.Allocate(bytes, &kGroupTag);
        scratch = static_cast<S_SORT_RECORD*>(heap);
    }
    if (scratch == nullptr) {
        // Without scratch memory the table is kept sorted by inserting the keys in place: the callers rely on
        // the order, and at most one key is out of place.
        for (std::uint32_t i = 1; i < n; ++i) {
            for (std::uint32_t j = i; j > 0 && m_table.keys[j - 1] > m_table.keys[j]; --j) {
                std::swap(m_table.keys[j - 1], m_table.keys[j]);
                std::swap(m_table.values[j - 1], m_table.values[j]);
            }
        }
        m_table.count = n;
        return;
    }
    S_SORT_RECORD* first = scratch;
    S_SORT_RECORD* second = scratch + m;
    for (std::uint32_t i = 0; i < n; ++i) {
        first[i] = S_SORT_RECORD{i, m_table.keys[i], m_table.values[i]};
    }
    SortRecords(first, second, n);
    for (std::uint32_t i = 0; i < n; ++i) {
        m_table.keys[i] = first[i].key;
        m_table.values[i] = first[i].group;
    }
    m_table.count = n;
    if (heap != nullptr) {
        allocator.Free(heap);
    }
}

} // namespace wexo::impl_qhgl
