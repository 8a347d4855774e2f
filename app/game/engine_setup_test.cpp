// The engine set-up over a small memory block: region placement, the allocator table, the graphics
// settings, the log writer, and a tear-down that leaves no system object behind.
#include "app/game/engine_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/application/zevra_renderer.h"
#include "engine/core/clock.h"
#include "engine/core/debug_log.h"
#include "engine/framework/engine.h"
#include "engine/gfx/device/graphics_device.h"

namespace {

constexpr uint32_t kSystemRegion = 1u << 20;
constexpr uint32_t kMainRegion = 4u << 20;
constexpr uint32_t kSecondRegion = 1u << 20;

// A slot allocator that refuses every request (it outlives the engine, which frees through the slots).
struct S_REFUSING_HEAP final : qhgl::IMemoryAllocator {
    void* Allocate(uint64_t, const qhgl::AllocationTag*) override { return nullptr; }
    void* AllocateAligned(uint64_t, uint64_t, const qhgl::AllocationTag*) override { return nullptr; }
    void Free(void*) override {}
    uint64_t GetBlockSize(const void*) override { return 0; }
};
S_REFUSING_HEAP g_refusingHeap;

class EngineSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qhgl::GetSystem(), nullptr);
        m_block.resize(kSystemRegion + kMainRegion + kSecondRegion + (1u << 20));
        m_record.memoryBlock = m_block.data();
        m_record.systemRegionSize = kSystemRegion;
        m_record.mainRegionSize = kMainRegion;
        m_record.secondRegionSize = kSecondRegion;
        m_record.graphicsSettings = &m_settings;
    }
    void TearDown() override {
        ShutdownEngine(m_engine, &m_out);
        EXPECT_EQ(qhgl::GetSystem(), nullptr);
        EXPECT_EQ(qhgl::GetGraphicsDevice(), nullptr);
        EXPECT_EQ(qhgl::GetDebugLogWriter(), nullptr);
    }

    std::vector<unsigned char> m_block;
    qhgl::S_DEVICE_DESC m_settings;
    S_ENGINE_SETUP_RECORD m_record;
    S_ENGINE_SETUP_OUT m_out;
    wexo::CEngine* m_engine = nullptr;
};

TEST_F(EngineSetupTest, RegionsFollowTheSystemRegionAndTheTableFillsTheMainBlock) {
    m_record.allocatorTable = [](wexo::S_SHARED_ALLOCATOR_PARAMETERS* main,
                                 wexo::S_SHARED_ALLOCATOR_PARAMETERS*, uintptr_t userData) {
        main->slots[userData] = &g_refusingHeap;
        return true;
    };
    m_record.allocatorTableUserData = 3;
    m_engine = SetupEngine(m_record, &m_out);
    ASSERT_NE(m_engine, nullptr);
    EXPECT_EQ(GetLastEngineSetupFailure(), E_ENGINE_SETUP_FAILURE::kNone);

    qhgl::IMemoryAllocator* mainLocked = m_out.mainAllocator->GetSlot(wexo::kSharedAllocatorDefaultSlot);
    qhgl::IMemoryAllocator* secondLocked = m_out.secondAllocator->GetSlot(wexo::kSharedAllocatorDefaultSlot);
    ASSERT_NE(mainLocked, nullptr);
    ASSERT_NE(secondLocked, nullptr);
    EXPECT_TRUE(mainLocked->Contains(m_block.data() + kSystemRegion + kMainRegion / 2));
    EXPECT_FALSE(mainLocked->Contains(m_block.data() + kSystemRegion + kMainRegion));
    EXPECT_TRUE(secondLocked->Contains(m_block.data() + kSystemRegion + kMainRegion + kSecondRegion / 2));
    EXPECT_EQ(m_out.mainAllocator->GetSlot(3), &g_refusingHeap);
    EXPECT_EQ(m_out.thirdAllocator, nullptr);
    EXPECT_NE(m_out.scriptMachine, nullptr);
    // The settings had no allocator: the second shared allocator is stored there.
    EXPECT_EQ(m_settings.loadAllocator, m_out.secondAllocator);
    EXPECT_NE(qhgl::GetGraphicsDevice(), nullptr);
    EXPECT_EQ(m_engine->GetObjectAllocator(), m_out.mainAllocator);

    // Requests above the pooled sizes follow the current slot; a block goes back to the slot that holds it.
    void* fromMain = m_out.mainAllocator->Allocate(256, nullptr);
    ASSERT_TRUE(m_out.mainAllocator->SetCurrentSlot(3));
    EXPECT_EQ(m_out.mainAllocator->Allocate(256, nullptr), nullptr); // the test heap refuses
    EXPECT_FALSE(m_out.mainAllocator->SetCurrentSlot(16));
    ASSERT_TRUE(m_out.mainAllocator->SetCurrentSlot(4)); // empty slot: slot 15 serves
    void* fromDefault = m_out.mainAllocator->Allocate(256, nullptr);
    EXPECT_TRUE(mainLocked->Contains(fromDefault));
    m_out.mainAllocator->Free(fromMain);
    m_out.mainAllocator->Free(fromDefault);
    m_out.mainAllocator->SetCurrentSlot(15);
}

TEST_F(EngineSetupTest, TheEngineHoldsTheApplicationRendererFromTheChosenRenderAllocator) {
    m_record.renderAllocatorChoice = 1;
    m_engine = SetupEngine(m_record, &m_out);
    ASSERT_NE(m_engine, nullptr);
    auto* renderer = dynamic_cast<wexo::impl_qhgl::CZevraRenderer*>(m_engine->GetRenderer());
    ASSERT_NE(renderer, nullptr);
    // The main loop finds its render-graph side.
    EXPECT_NE(dynamic_cast<wexo::IRenderGraphRenderer*>(m_engine->GetRenderer()), nullptr);
    EXPECT_TRUE(m_out.secondAllocator->GetSlot(wexo::kSharedAllocatorDefaultSlot)->Contains(renderer));
    EXPECT_EQ(renderer->GetStageProfiler().Record(0).rate, qhgl::EngineClockFrequency());
    EXPECT_EQ(renderer->GetStageProfiler().GetOptions(), 0u);
}

TEST_F(EngineSetupTest, RefusedTableLeavesOnlySlotFifteenAndSetAllocatorsAreKept) {
    m_record.allocatorTable = [](wexo::S_SHARED_ALLOCATOR_PARAMETERS* main,
                                 wexo::S_SHARED_ALLOCATOR_PARAMETERS* second, uintptr_t) {
        static qhgl::IMemoryAllocator* const stray = reinterpret_cast<qhgl::IMemoryAllocator*>(16);
        main->slots[0] = stray;
        second->slots[1] = stray;
        return false;
    };
    m_settings.loadAllocator = &g_refusingHeap;
    m_engine = SetupEngine(m_record, &m_out);
    ASSERT_NE(m_engine, nullptr);
    for (uint32_t i = 0; i < wexo::kSharedAllocatorDefaultSlot; ++i) {
        EXPECT_EQ(m_out.mainAllocator->GetSlot(i), nullptr) << i;
        EXPECT_EQ(m_out.secondAllocator->GetSlot(i), nullptr) << i;
    }
    EXPECT_EQ(m_settings.loadAllocator, &g_refusingHeap);
}

TEST_F(EngineSetupTest, ThirdRegionAndTheInstalledWriter) {
    m_record.thirdRegionSize = 1u << 20;
    m_engine = SetupEngine(m_record, &m_out);
    ASSERT_NE(m_engine, nullptr);
    ASSERT_NE(m_out.thirdAllocator, nullptr);
    EXPECT_TRUE(m_out.thirdAllocator->GetSlot(wexo::kSharedAllocatorDefaultSlot)
                    ->Contains(m_block.data() + kSystemRegion + kMainRegion + kSecondRegion + (1u << 19)));
    // The game's writer is installed with its flags and the engine's level mask.
    auto* writer = dynamic_cast<wexo::impl_qhgl::internal::CWEXODebugLogWriter*>(qhgl::GetDebugLogWriter());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->GetFlags(), wexo::impl_qhgl::internal::kDebugLogWriterInstalledFlags);
    EXPECT_EQ(qhgl::GetDebugLogLevelMask(), 0x3e40u);
    const S_FRAME_MEASUREMENT* measurements = GetFrameMeasurements();
    EXPECT_STREQ(measurements[1].name, "RenderGraphCPU");
    EXPECT_EQ(measurements[4].source, 1u);
    EXPECT_EQ(measurements[4].value, -1);
    EXPECT_EQ(measurements[5].name, nullptr);
}

TEST_F(EngineSetupTest, TooSmallASystemRegionFailsAndTheTearDownStillRuns) {
    m_record.systemRegionSize = 200;
    m_engine = SetupEngine(m_record, &m_out);
    EXPECT_EQ(m_engine, nullptr);
    EXPECT_EQ(GetLastEngineSetupFailure(), E_ENGINE_SETUP_FAILURE::kSystem);
    EXPECT_EQ(m_out.mainAllocator, nullptr);
}

} // namespace
