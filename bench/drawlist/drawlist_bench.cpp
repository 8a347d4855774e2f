// Draw-list benchmarks: entries appended per second with several workers submitting to two lists at once
// (each submission allocates its entries from the command buffer), and one sort pass over 100,000 entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/gfx/drawlist/draw_list.h"
#include "engine/gfx/drawlist/sort_pass.h"

namespace {

using wexo::impl_qhgl::CDrawCommandBuffer;
using wexo::impl_qhgl::SDrawEntry;
using wexo::impl_qhgl::SDrawList;

constexpr std::uint32_t kEntriesPerSubmission = 4;
constexpr std::uint32_t kSubmissionsPerRound = 1 << 14;

struct S_Frame {
    std::vector<std::uint8_t> memory;
    std::vector<void*> opaqueSlots;
    std::vector<void*> secondSlots;
    CDrawCommandBuffer buffer;
    SDrawList opaque;
    SDrawList second;

    explicit S_Frame(std::uint32_t threads)
        : memory(static_cast<std::size_t>(threads) * kSubmissionsPerRound * kEntriesPerSubmission * 16 + 16),
          opaqueSlots(static_cast<std::size_t>(threads) * kSubmissionsPerRound * kEntriesPerSubmission + 1),
          secondSlots(opaqueSlots.size()) {
        buffer.base = memory.data();
        buffer.capacity = static_cast<std::int32_t>(memory.size() - 16);
        Reset();
    }
    void Reset() {
        buffer.used = 0;
        opaque.Create(opaqueSlots.data(), static_cast<std::uint32_t>(opaqueSlots.size()));
        second.Create(secondSlots.data(), static_cast<std::uint32_t>(secondSlots.size()));
    }
};

std::unique_ptr<S_Frame> g_frame;

void BM_AppendEntries(benchmark::State& state) {
    if (state.thread_index() == 0) {
        g_frame = std::make_unique<S_Frame>(static_cast<std::uint32_t>(state.threads()));
    }
    for (auto _ : state) {
        // Each thread submits its share of one round; the frame is reset between rounds by thread 0 while
        // the timer is paused.
        for (std::uint32_t s = 0; s < kSubmissionsPerRound; ++s) {
            auto* entries = static_cast<SDrawEntry*>(g_frame->buffer.Allocate(kEntriesPerSubmission * 16));
            if (entries == nullptr) {
                break;
            }
            for (std::uint32_t i = 0; i < kEntriesPerSubmission; ++i) {
                entries[i] = SDrawEntry{entries, s * 16u + i};
            }
            benchmark::DoNotOptimize(g_frame->opaque.AppendEntries(entries, kEntriesPerSubmission));
            benchmark::DoNotOptimize(g_frame->second.AppendEntries(entries, kEntriesPerSubmission));
        }
        state.PauseTiming();
        if (state.thread_index() == 0) {
            g_frame->Reset();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSubmissionsPerRound * kEntriesPerSubmission);
}
BENCHMARK(BM_AppendEntries)->Threads(1)->Threads(8)->UseRealTime();

void BM_SortPass100k(benchmark::State& state) {
    constexpr std::uint32_t kCount = 100000;
    std::vector<SDrawEntry> entries(kCount);
    std::mt19937_64 random(7);
    for (SDrawEntry& e : entries) {
        e.sortKey = random();
    }
    std::vector<void*> array(kCount);
    struct S_Heap final : qhgl::IMemoryAllocator {
        void* Allocate(qhgl::u64 size, const qhgl::AllocationTag*) override { return ::operator new(size); }
        void* AllocateAligned(qhgl::u64 size, qhgl::u64, const qhgl::AllocationTag*) override {
            return ::operator new(size);
        }
        void Free(void* block) override { ::operator delete(block); }
        qhgl::u64 GetBlockSize(const void*) override { return 0; }
    } heap;
    const wexo::impl_qhgl::S_SORT_FRAME_CONTEXT frame{&heap};
    const auto pass = wexo::impl_qhgl::GetSortDrawListPass(1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint32_t i = 0; i < kCount; ++i) {
            array[i] = &entries[i];
        }
        state.ResumeTiming();
        pass(&frame, kCount, array.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SortPass100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
