// Radix sort by one 64-bit key and the 34 sort passes of the view passes' dispatch tables.
#include "engine/gfx/drawlist/sort_pass.h"

#include <array>
#include <cstring>
#include <utility>

#include "engine/core/allocator.h"
#include "engine/core/system.h"

namespace wexo::impl_qhgl {
namespace {

constexpr qhgl::AllocationTag kSortTag{0x3069};

std::uint64_t KeyOf(void* element, std::uint32_t keyOffset, int form) {
    const auto* record =
        static_cast<const std::uint8_t*>(form == 2 ? *static_cast<void**>(element) : element);
    std::uint64_t key;
    std::memcpy(&key, record + keyOffset, sizeof(key));
    return key;
}

template <std::uint32_t K, int Form>
void SortPass(const S_SORT_FRAME_CONTEXT* frame, std::uint32_t n, void** array) {
    constexpr std::uint32_t kOffset = 8 * K;
    if (frame == nullptr) {
        qhgl::IMemoryAllocator* allocator = qhgl::GetSystemAllocator();
        void* scratch = allocator != nullptr ? allocator->Allocate(8ull * n, &kSortTag) : nullptr;
        RadixSortByKey(array, static_cast<void**>(scratch), n, kOffset, Form);
        if (scratch != nullptr) {
            allocator->Free(scratch);
        }
        return;
    }
    if (n <= kSortStackElements) {
        alignas(16) void* stack[kSortStackElements];
        RadixSortByKey(array, stack, n, kOffset, Form);
        return;
    }
    qhgl::IMemoryAllocator* allocator = frame->allocator;
    void* scratch = allocator != nullptr ? allocator->Allocate(8ull * n, &kSortTag) : nullptr;
    RadixSortByKey(array, static_cast<void**>(scratch), n, kOffset, Form);
    if (scratch != nullptr) {
        allocator->Free(scratch);
    }
}

template <int Form, std::uint32_t... K>
constexpr std::array<SortDrawListPass, sizeof...(K)> MakeTable(std::integer_sequence<std::uint32_t, K...>) {
    return {&SortPass<K, Form>...};
}

constexpr auto kForm1Passes = MakeTable<1>(std::make_integer_sequence<std::uint32_t, kSortKeyPositions>{});
constexpr auto kForm2Passes = MakeTable<2>(std::make_integer_sequence<std::uint32_t, kSortKeyPositions>{});

} // namespace

bool RadixSortByKey(void** array, void** scratch, std::uint32_t n, std::uint32_t keyOffset, int form) {
    if (scratch == nullptr) {
        return false;
    }
    void** from = array;
    void** to = scratch;
    for (std::uint32_t shift = 0; shift < 64; shift += 8) {
        std::uint32_t counts[256] = {};
        for (std::uint32_t i = 0; i < n; ++i) {
            ++counts[(KeyOf(from[i], keyOffset, form) >> shift) & 0xFFu];
        }
        std::uint32_t sum = 0;
        for (std::uint32_t& count : counts) {
            const std::uint32_t c = count;
            count = sum;
            sum += c;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            to[counts[(KeyOf(from[i], keyOffset, form) >> shift) & 0xFFu]++] = from[i];
        }
        std::swap(from, to);
    }
    // Eight passes: the sorted elements are back in the array.
    return true;
}

SortDrawListPass GetSortDrawListPass(int form, std::uint32_t k) {
    if (k >= kSortKeyPositions || (form != 1 && form != 2)) {
        return nullptr;
    }
    return form == 1 ? kForm1Passes[k] : kForm2Passes[k];
}

} // namespace wexo::impl_qhgl
