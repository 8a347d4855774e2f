// Tests of effect module and exclusive group building: sizes from the mapped bus positions, the tasks
// placed per position with their child and bus indices, the refusals, and groups built through the system.
#include "engine/sound/output/module_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/core/system.h"
#include "engine/sound/output/bus_map_instance.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A one-bus map chunk with a ramp type at 16 and two target words behind a 32-byte head.
Bytes MapChunk(std::uint32_t type) {
    Bytes chunk(40, 0);
    const std::uint32_t head[7] = {0x6d8c8f46, 40, 0x51, 0, type, 32, 8};
    std::memcpy(chunk.data(), head, sizeof head);
    return chunk;
}

TEST(SoundModuleBuilder, ModulesGetOneTaskPerSelectedPosition) {
    Bytes chunk = MapChunk(kQHSLRampDetector);
    std::uint8_t slots[3] = {2, 0xff, 5};
    QHSLBusMapEntry entry;
    entry.chunk = chunk.data();
    entry.slots = slots;
    entry.slotCount = 3;
    const std::int32_t task = CQHSLBusRamp::QuerySize(chunk.data(), 40);
    ASSERT_GT(task, 0);
    EXPECT_EQ(CQHSLModuleBuilder::ModuleSize(entry, -1), 2 * task + 136);
    EXPECT_EQ(CQHSLModuleBuilder::ModuleSize(entry, 5), task + 136);
    EXPECT_EQ(CQHSLModuleBuilder::ModuleSize(entry, 7), kQHSLNoMapping);

    alignas(16) std::uint8_t block[1024];
    CQHSLBusMapInstanceBase* built = nullptr;
    EXPECT_EQ(CQHSLModuleBuilder::BuildModule(entry, 0.5f, 48000, block, -1, nullptr), kQHSLWrongState);
    // The size holds 8 bytes of alignment slack per task; the build uses only what the placement needs.
    const std::int32_t used = CQHSLModuleBuilder::BuildModule(entry, 0.5f, 48000, block, -1, &built);
    EXPECT_GT(used, 2 * (task - 8) + 135);
    EXPECT_LE(used, 2 * task + 136);
    auto* module = static_cast<CQHSLBusMapInstance*>(built);
    ASSERT_NE(module->FirstTask(), nullptr);
    EXPECT_EQ(module->FirstTask()->ChildIndex(), 0u);
    ASSERT_NE(module->FirstTask()->m_nextTask, nullptr);
    EXPECT_EQ(module->FirstTask()->m_nextTask->ChildIndex(), 2u);
    EXPECT_EQ(module->FirstTask()->m_nextTask->m_nextTask, nullptr);
    std::destroy_at(module);

    // A type no task knows, and a map that reaches no bus, are refused.
    Bytes unknown = MapChunk(0x12345678);
    entry.chunk = unknown.data();
    EXPECT_LT(CQHSLModuleBuilder::ModuleSize(entry, -1), 0);
    std::uint8_t none[1] = {0xff};
    entry.chunk = chunk.data();
    entry.slots = none;
    entry.slotCount = 1;
    EXPECT_EQ(CQHSLModuleBuilder::ModuleSize(entry, -1), kQHSLNoMapping);
}

TEST(SoundModuleBuilder, GroupsBuildTheirMappedModulesThroughTheSystem) {
    test::CTestSoundHeap heap;
    test::CTestSoundHeap objects;
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.objectHeap = &objects;
    Bytes systemBlock(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, systemBlock.data(), static_cast<std::uint32_t>(systemBlock.size()), &system),
              kQHSLOk);
    system->SetOutputSampleRate(48000);
    CQHSLModuleBuilder builder;
    system->SetModuleBuilder(&builder);

    // Modules 0x51 (mapped) and 0x52 (no bus); group 0x61 lists both and 0x62 lists a missing one.
    test::CQHSRBankWriter writer(kQHSRMixingBank);
    for (std::uint32_t id : {0x51u, 0x52u}) {
        test::CQHSRChunk chunk(0x6d8c8f46, 40);
        chunk.Word(8, id).Word(16, kQHSLRampDetector).Word(20, 32).Word(24, 8);
        writer.Add(chunk);
    }
    writer.Add(test::CQHSRChunk(kQHSRChunkCategoryLinkA, 44).Word(12, 0x61).Array(20, 24, {0x51, 0x52}));
    writer.Add(test::CQHSRChunk(kQHSRChunkCategoryLinkA, 44).Word(12, 0x62).Array(20, 24, {0x99}));
    const Bytes image = writer.Build();
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(system->LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), &bank, nullptr),
              kQHSLOk);
    system->FindBusMapEntry(0x51)->slots[0] = 3;

    std::uint32_t handle = 0;
    ASSERT_EQ(system->CreateGroup(0x61, 0.0f, &handle), kQHSLOk);
    CQHSLCategoryLinkInstance* group = system->FindCategoryLinkInstance(handle);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->links.Count(), 1u); // the unmapped module is left out
    auto* member = static_cast<CQHSLBusMapInstance*>(group->links.Head());
    EXPECT_EQ(member->Definition(), system->FindBusMapEntry(0x51));
    ASSERT_NE(member->FirstTask(), nullptr);
    EXPECT_EQ(system->CreateGroup(0x62, 0.0f, &handle), kQHSLInvalidBank);

    std::uint32_t module = 0;
    EXPECT_EQ(system->CreateModule(0x52, 0.0f, &module), kQHSLNoMapping);
    EXPECT_EQ(system->CreateModule(0x51, 0.0f, &module), kQHSLOk);
    EXPECT_EQ(system->ModuleExists(module), kQHSLOk);
    EXPECT_EQ(system->UnloadBank(bank), kQHSLOk);
    EXPECT_EQ(objects.LiveBlocks(), 0u);
    DestroySystem(system, nullptr);
}

} // namespace
} // namespace qhgl
