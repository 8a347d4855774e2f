// Draw-list benchmarks: entries appended per second with several workers submitting to two lists at once
// (each submission allocates its entries from the command buffer), one sort pass over 100,000 entries, and
// whole object submissions to two views with a light.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/gfx/drawlist/draw_list.h"
#include "engine/gfx/drawlist/draw_test_support.h"
#include "engine/gfx/drawlist/object_submission.h"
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

// Whole submissions: a sphere culled against two views and appended, with one item, to both views' lists
// and to the caster list of one point light.
class CBenchItems final : public wexo::impl_qhgl::IDrawItemProvider {
public:
    float Depth() const override { return 10.0f; }
    float Extent() const override { return 1.0f; }
    bool GetDrawItems(std::uint32_t list, std::uint32_t, const void** items, std::uint32_t* count) override {
        *items = m_item;
        *count = list == 0 ? 1 : 0;
        return true;
    }

private:
    std::uint8_t m_item[wexo::impl_qhgl::kDrawItemSize] = {};
};

struct S_SubmissionFrame {
    wexo::impl_qhgl::test::CTestFrame memory{64 << 20};
    std::unique_ptr<wexo::impl_qhgl::test::CTestView> views[2];
    wexo::impl_qhgl::SSubmissionFrame frame;
    wexo::impl_qhgl::S_LIGHT_SPHERE sphere{{0, 0, 12, 1}, 50.0f};

    void Reset(std::uint32_t capacity) {
        memory.buffer.used = 0;
        for (int v = 0; v < 2; ++v) {
            views[v] = std::make_unique<wexo::impl_qhgl::test::CTestView>(&memory.buffer, 2, capacity);
            frame.views[v] = views[v]->context;
        }
        std::uint8_t payload[208] = {};
        views[0]->context->RegisterLightRecord(&memory.buffer, payload, sizeof payload,
                                               wexo::impl_qhgl::kLightRecordPoint, capacity, 0, &sphere,
                                               nullptr, 0, 0, 0, 0, 0, 0, 0);
        frame.buffer = &memory.buffer;
        frame.enabledViews = 3;
    }
};
std::unique_ptr<S_SubmissionFrame> g_submission;

constexpr std::uint32_t kSubmitRounds = 20;

void BM_SubmitToTwoViews(benchmark::State& state) {
    // The frame holds every round: other threads may still submit while one finishes its round, so nothing
    // is reset inside the timed loop.
    constexpr std::uint32_t kPerRound = 1024;
    if (state.thread_index() == 0) {
        g_submission = std::make_unique<S_SubmissionFrame>();
        g_submission->Reset(std::uint32_t(state.threads()) * kPerRound * kSubmitRounds + 1);
    }
    CBenchItems items;
    wexo::impl_qhgl::SDrawToViewsArgs args;
    args.mainMask = 3;
    const qhgl::S_SPHERE figure{{0, 0, 10, 1}, 1.0f};
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kPerRound; ++i) {
            wexo::impl_qhgl::SSubmissionRecord record;
            benchmark::DoNotOptimize(wexo::impl_qhgl::DrawToViewsSphereFigureCulled(g_submission->frame, args,
                                                                                    figure, &record, &items));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPerRound);
}
BENCHMARK(BM_SubmitToTwoViews)->Iterations(kSubmitRounds)->Threads(1)->Threads(8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
