// Time per 60 Hz frame of 1,000 node cloth controllers of 32 nodes each: a 4 x 8 sheet hung from its top
// row, with column and row chains, stepped one after another on one thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/physics/cloth/node_cloth.h"
#include "engine/physics/collision/collision_thread_team.h"
#include "testing/core/test_allocator.h"

namespace {

using namespace qhgl;

constexpr int kColumns = 4;
constexpr int kRows = 8;

struct SheetData {
    std::vector<S_VECTOR4> rest;
    std::vector<S_CLOTH_NODE_LINK> links;
    std::vector<s32> starts;
    S_CLOTH_NODE_PARAM param{};

    SheetData() {
        // Node of (column, row); the top row (row 0) comes first and is fixed.
        const auto node = [](int c, int r) { return r * kColumns + c; };
        rest.resize(kColumns * kRows);
        links.resize(kColumns * kRows);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const int i = node(c, r);
                rest[i] = S_VECTOR4{5.0f * c, 0.0f, 5.0f * r, 1.0f}; // laid out flat: it falls and swings
                links[i] = S_CLOTH_NODE_LINK{c > 0 ? node(c - 1, r) : -1,
                                             c + 1 < kColumns ? node(c + 1, r) : -1,
                                             r > 0 ? node(c, r - 1) : -1,
                                             r + 1 < kRows ? node(c, r + 1) : -1,
                                             5.0f,
                                             5.0f};
            }
        }
        for (int c = 0; c < kColumns; ++c) {
            starts.push_back(node(c, 0));
        }
        for (int r = 1; r < kRows; ++r) {
            starts.push_back(node(0, r));
        }
        param.nodeCount = kColumns * kRows;
        param.fixedCount = kColumns;
        param.columnChainCount = kColumns;
        param.rowChainCount = kRows - 1;
        param.gravityScale = 1.0f;
        param.airDrag = 0.2f;
        param.surfaceDrag = 0.1f;
        param.maxStretch = 1.2f;
        param.contactSlide = 0.5f;
        param.rateBase = 60.0f;
        param.rateSteps = 1;
        param.chainStiffness = 1.0f;
        param.restPositions = rest.data();
        param.links = links.data();
        param.chainStarts = starts.data();
    }
};

void BM_ClothFrame(benchmark::State& state) {
    test::CTestAllocator heap;
    SheetData sheet;
    std::vector<CClothNodeController*> cloths;
    for (int i = 0; i < state.range(0); ++i) {
        EClothBuildError error = EClothBuildError::None;
        cloths.push_back(CClothNodeController::Create(sheet.param, &heap, nullptr, false, &error));
        if (cloths.back() == nullptr) {
            state.SkipWithError("build failed");
            return;
        }
    }
    for (auto _ : state) {
        for (CClothNodeController* cloth : cloths) {
            cloth->Update(1.0f / 60.0f, nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (CClothNodeController* cloth : cloths) {
        cloth->Release();
    }
}
BENCHMARK(BM_ClothFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same frame with the controllers handed out one at a time to the collision thread team (the calling
// thread and processor-count minus one helpers), joined at the end of the loop. Locked controllers, as a
// game steps them off the main thread; the frame inputs are published first.
void BM_ClothFrameTeam(benchmark::State& state) {
    test::CTestAllocator heap;
    SheetData sheet;
    std::vector<CClothNodeController*> cloths;
    for (int i = 0; i < state.range(0); ++i) {
        EClothBuildError error = EClothBuildError::None;
        cloths.push_back(CClothNodeController::Create(sheet.param, &heap, nullptr, true, &error));
        if (cloths.back() == nullptr) {
            state.SkipWithError("build failed");
            return;
        }
    }
    CCollisionThreadTeam team;
    for (auto _ : state) {
        for (CClothNodeController* cloth : cloths) {
            cloth->PublishFrameInput();
        }
        team.Run(cloths.size(), GetCollisionProcessorCount(), true, [&](u64 i) {
            CClothNodeController* cloth = cloths[i];
            cloth->Update(1.0f / 60.0f, cloth->AcquireReadRecord());
        });
    }
    team.Stop();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (CClothNodeController* cloth : cloths) {
        cloth->Release();
    }
}
BENCHMARK(BM_ClothFrameTeam)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
