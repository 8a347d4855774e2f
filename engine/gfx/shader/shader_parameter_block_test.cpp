// Parameter blocks: table chains and lookups, compare-first setters and dirty ranges, outside storage,
// active sets, binding from location tables and register layouts, placement, and the recorded uploads.
#include "engine/gfx/shader/shader_parameter_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl {
namespace {

constexpr u8 VS = kParameterStageVertex, PS = kParameterStagePixel, HS = kParameterStageHull;

// A block in aligned local storage.
struct S_LOCAL_BLOCK {
    explicit S_LOCAL_BLOCK(const S_SHADER_PARAMETER_TABLE* table, bool activeSet = false)
        : storage((activeSet ? CShaderParameterBlock::GetActiveSetStorageSize(table)
                             : CShaderParameterBlock::GetStorageSize(table)) /
                      16 +
                  1) {
        block = activeSet ? CShaderParameterBlock::ConstructWithActiveSet(storage.data(), table)
                          : CShaderParameterBlock::Construct(storage.data(), table);
    }
    struct alignas(16) S_CHUNK {
        u8 bytes[16];
    };
    std::vector<S_CHUNK> storage;
    CShaderParameterBlock* block;
    CShaderParameterBlock* operator->() { return block; }
};

// A location table with its entries.
struct S_TABLE {
    S_TABLE(u64 identity, std::vector<S_STAGE_CONSTANT_ENTRY> entries) : words(2 + entries.size() * 3) {
        auto* table = reinterpret_cast<S_STAGE_CONSTANT_TABLE*>(words.data());
        table->identity = identity;
        table->entryCount = u32(entries.size());
        std::memcpy(table->Entries(), entries.data(), entries.size() * sizeof(S_STAGE_CONSTANT_ENTRY));
    }
    const S_STAGE_CONSTANT_TABLE* get() const {
        return reinterpret_cast<const S_STAGE_CONSTANT_TABLE*>(words.data());
    }
    std::vector<u64> words;
};

u32 Location(u32 slot, u32 offset, u32 elements = 1) {
    return offset | (elements | (slot & 15) << 12) << 16;
}

TEST(ShaderParameterBlock, ChainsNumberTheirParametersAcrossTables) {
    static const S_SHADER_PARAMETER_DECL first[] = {{"a", VS, 4, 0}, {"b", PS, 1, 0}, {"c", VS | PS, 7, 0}};
    static const S_SHADER_PARAMETER_DECL third[] = {{"d", PS, 2, 0}, {"e", VS, 5, 4}};
    static const S_SHADER_PARAMETER_TABLE t0{nullptr, 0, 3, first};
    static const S_SHADER_PARAMETER_TABLE t1{&t0, 3, 0, nullptr};
    static const S_SHADER_PARAMETER_TABLE t2{&t1, 3, 2, third};
    EXPECT_EQ(FindNameInTableChain(&t2, "d"), 3);
    EXPECT_EQ(FindNameInTableChain(&t2, "a"), 0);
    EXPECT_EQ(FindNameInTableChain(&t2, "zz"), -1);
    EXPECT_EQ(CShaderParameterBlock::FindParameterHandle(&t2, "e"), 4 | 1 << 8);
    S_LOCAL_BLOCK block(&t2);
    EXPECT_EQ(block->m_paramCount, 5);
    // Stage indices count each stage's parameters in index order.
    EXPECT_EQ(block->Record(2).stageIndex[E_PARAMETER_STAGE_VERTEX], 1);
    EXPECT_EQ(block->Record(2).stageIndex[E_PARAMETER_STAGE_PIXEL], 1);
    EXPECT_EQ(block->Record(4).stageIndex[E_PARAMETER_STAGE_VERTEX], 2);
    EXPECT_EQ(block->Record(3).stageIndex[E_PARAMETER_STAGE_VERTEX], -1);
    EXPECT_EQ(block->m_stageCount[E_PARAMETER_STAGE_VERTEX], 3);
    EXPECT_EQ(block->m_stageCount[E_PARAMETER_STAGE_PIXEL], 3);
    // Hints: the hinted index, then the hinted position in any table, then a full search.
    EXPECT_EQ(block->FindParameterHandleWithHint(4 | 1 << 8, "e"), 4 | 1 << 8);
    EXPECT_EQ(block->FindParameterHandleWithHint(1 | 1 << 8, "e"), 4 | 1 << 8);
    EXPECT_EQ(block->FindParameterHandleWithHint(0, "c"), 2 | 2 << 8);
    EXPECT_EQ(block->FindParameterHandleWithHint(0, "missing"), -1);
}

TEST(ShaderParameterBlock, InlineAndOutsideStorageFollowTypeAndLength) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"i4", VS, 5, 4}, {"i5", VS, 5, 5}, {"f", VS, 1, 0},
                                                    {"fa", VS, 1, 2}, {"m", VS, 7, 0},  {"b1", VS, 6, 0}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 6, decls};
    S_LOCAL_BLOCK block(&table);
    const s16 want[] = {1, 0, 1, 0, 0, 1};
    for (s32 n = 0; n < 6; ++n)
        EXPECT_EQ(block->Record(n).source, want[n]) << decls[n].name;
}

TEST(ShaderParameterBlock, SettersMarkOnlyWhatChanged) {
    std::vector<S_SHADER_PARAMETER_DECL> decls;
    std::vector<std::string> names;
    for (int i = 0; i < 72; ++i)
        names.push_back("p" + std::to_string(i));
    for (int i = 0; i < 72; ++i)
        decls.push_back({names[size_t(i)].c_str(), VS,
                         u8(i == 1   ? 5
                            : i == 2 ? 5
                                     : 1),
                         u16(i == 2 ? 16 : 0)});
    const S_SHADER_PARAMETER_TABLE table{nullptr, 0, u32(decls.size()), decls.data()};
    S_LOCAL_BLOCK block(&table);

    block->SetFloat(0, 0.0f); // equals the cleared inline value
    EXPECT_EQ(block->m_dirtyMask, 0u);
    block->SetFloat(0, 1.5f);
    EXPECT_EQ(block->m_dirtyMask, 1u);
    block->m_dirtyMask = 0;
    block->SetFloat(0, 1.5f);
    EXPECT_EQ(block->m_dirtyMask, 0u);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    block->SetFloat(0, nan);
    block->m_dirtyMask = 0;
    block->SetFloat(0, nan); // NaN never equals
    EXPECT_EQ(block->m_dirtyMask, 1u);

    block->m_dirtyMask = 0;
    const s32 words[2] = {0, 0};
    block->SetValues(1, 0, 2, words); // inline, unchanged
    EXPECT_EQ(block->m_dirtyMask, 0u);
    std::vector<s32> storage(16);
    ASSERT_TRUE(block->BindExternalArray(2, storage.data(), 64));
    block->SetValues(2, 3, 2, words); // outside storage: always marked
    EXPECT_EQ(block->m_dirtyMask, 4u);
    EXPECT_EQ(block->Record(2).dirtyFirst, 0); // a cleared range starts at 0
    EXPECT_EQ(block->Record(2).dirtyCount, 5);

    block->m_dirtyMask = 0;
    block->SetFloat(70, 2.0f); // shares bit 6 with parameter 6
    EXPECT_EQ(block->m_dirtyMask, u64(1) << 6);
    block->SetFloat(999, 2.0f); // no such parameter: nothing
    block->SetFloat(-1, 2.0f);
    EXPECT_EQ(block->m_dirtyMask, u64(1) << 6);
}

TEST(ShaderParameterBlock, OutsideStorageBindingAndRanges) {
    static const S_SHADER_PARAMETER_DECL decls[] = {
        {"v", VS, 4, 0}, {"va", VS, 4, 8}, {"m", VS, 7, 0}, {"i3", VS, 5, 3}, {"ma", VS, 7, 2}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 5, decls};
    S_LOCAL_BLOCK block(&table);
    alignas(16) f32 data[32] = {};
    EXPECT_FALSE(block->BindExternalData(0, data, 16)); // a single vector stays inline
    EXPECT_FALSE(block->BindExternalData(3, data, 16)); // so does a short integer array
    ASSERT_TRUE(block->BindExternalData(1, data, 64));
    EXPECT_EQ(block->Record(1).arrayLength, 4);
    EXPECT_EQ(block->Record(1).source, E_SHADER_PARAMETER_SOURCE_EXTERNAL);
    const f32 two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    block->SetFloat4Range(1, 5, 2, two); // past the four bound elements: nothing is written
    EXPECT_EQ(block->m_dirtyMask, 0u);
    block->SetFloat4Range(1, 2, 2, two);
    EXPECT_EQ(block->Record(1).dirtyFirst, 0);
    EXPECT_EQ(block->Record(1).dirtyCount, 4);
    EXPECT_EQ(data[8], 1.0f);
    ASSERT_TRUE(block->BindExternalData(1, nullptr, 0));
    EXPECT_EQ(block->Record(1).arrayLength, 8);
    EXPECT_EQ(block->m_dirtyMask & 2, 0u);
    EXPECT_EQ(block->Record(1).source, E_SHADER_PARAMETER_SOURCE_NONE);

    // A matrix compares with what its storage holds.
    const f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    block->SetMatrix(2, identity); // no storage yet: nothing
    EXPECT_EQ(block->m_dirtyMask, 0u);
    ASSERT_TRUE(block->BindExternalData(2, data, 64));
    EXPECT_EQ(block->Record(2).arrayLength, 0);
    block->SetMatrix(2, identity);
    EXPECT_EQ(block->m_dirtyMask, 4u);
    block->m_dirtyMask = 0;
    block->SetMatrix(2, identity);
    EXPECT_EQ(block->m_dirtyMask, 0u);
    // The floats are compared: a zero of the other sign is the same value, a NaN never is.
    f32 changed[16];
    std::memcpy(changed, identity, sizeof changed);
    changed[1] = -0.0f;
    block->SetMatrix(2, changed);
    EXPECT_EQ(block->m_dirtyMask, 0u);
    changed[1] = std::numeric_limits<f32>::quiet_NaN();
    block->SetMatrix(2, changed);
    EXPECT_EQ(block->m_dirtyMask, 4u);
    block->m_dirtyMask = 0;
    block->SetMatrix(2, changed);
    EXPECT_EQ(block->m_dirtyMask, 4u);
    block->m_dirtyMask = 0;
    block->SetMatrix(2, identity);
    block->m_dirtyMask = 0;

    // Multi-buffered data: the current buffer is bound, its size gives the length.
    alignas(16) u8 buffered[16 + 2 * 128] = {};
    const u32 header[4] = {128, 0, 1, 0};
    std::memcpy(buffered, header, 16);
    ASSERT_TRUE(block->BindBufferedData(4, buffered));
    EXPECT_EQ(block->Record(4).arrayLength, 2);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(block->Record(4)), buffered + 16 + 128);
    EXPECT_EQ(CShaderParameterBlock::StorageBytes(block->Record(4)), 128u);
    block->SetMatrixRange(4, 1, 1, identity);
    EXPECT_EQ(std::memcmp(buffered + 16 + 128 + 64, identity, 64), 0);
}

TEST(ShaderParameterBlock, CountedBlocksFreeThemselvesThroughTheirOwner) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"v", VS, 4, 0}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 1, decls};
    test::CTestAllocator allocator;
    CShaderParameterBlock* block = CShaderParameterBlock::Create(&allocator, &table, 32);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocator.LastTag(), kTagShader);
    EXPECT_EQ(block->m_owner, &allocator);
    EXPECT_EQ(block->AddReference(), 2);
    EXPECT_EQ(block->Release(), 1);
    EXPECT_EQ(block->Release(), 0);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    allocator.FailAfter(0);
    EXPECT_EQ(CShaderParameterBlock::Create(&allocator, &table, 0), nullptr);
}

TEST(ShaderParameterBlock, ActiveSetsRenumberTheStages) {
    static const S_SHADER_PARAMETER_DECL decls[] = {
        {"a", VS, 4, 0}, {"b", VS | PS, 4, 0}, {"c", PS, 4, 0}, {"d", VS, 4, 0}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 4, decls};
    S_LOCAL_BLOCK block(&table, true);
    block->SetActiveMask(0b1010);
    const S_SHADER_ACTIVE_SET* set = block->ActiveSet();
    EXPECT_EQ(set->activeCount, 2u);
    EXPECT_EQ(set->activeOrder[0], 1);
    EXPECT_EQ(set->activeOrder[1], 3);
    EXPECT_EQ(block->Record(1).stageIndex[E_PARAMETER_STAGE_VERTEX], 0);
    EXPECT_EQ(block->Record(3).stageIndex[E_PARAMETER_STAGE_VERTEX], 1);
    EXPECT_EQ(block->m_stageCount[E_PARAMETER_STAGE_VERTEX], 2);
    EXPECT_EQ(block->m_stageCount[E_PARAMETER_STAGE_PIXEL], 1);
    block->Record(1).dirtyCount = 3;
    block->Record(3).dirtyCount = 3;
    EXPECT_EQ(block->DiscardPendingActive(0b0010), 1u); // stops once no bits are left
    EXPECT_EQ(block->Record(1).dirtyCount, 0);
    EXPECT_EQ(block->Record(3).dirtyCount, 3);
}

TEST(ShaderParameterBlock, RebindingSchedulesOnlyWhatTheNewBindingMakesStale) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"arr", VS, 4, 8}, {"one", VS, 1, 0}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 2, decls};
    S_LOCAL_BLOCK block(&table);
    alignas(16) f32 data[32] = {};
    ASSERT_TRUE(block->BindExternalArray(0, data, sizeof(data)));
    S_TABLE four(0x11,
                 {{Location(1, 0, 4), Location(1, 0), 4, 0}, {Location(1, 128), Location(1, 128), 1, 0}});
    block->BindVertexLocations(four.get(), 0, false);
    EXPECT_EQ(block->m_tableIdentity[E_PARAMETER_STAGE_VERTEX], 0x11u);
    EXPECT_EQ(block->Record(0).boundCount[E_PARAMETER_STAGE_VERTEX], 4);
    EXPECT_EQ(block->m_boundMask, 3u);
    EXPECT_EQ(block->m_dirtyMask, 3u); // both hold a value (a single float starts inline at 0)
    block->Record(0).dirtyFirst = block->Record(0).dirtyCount = 0;
    block->m_dirtyMask = 0;
    S_TABLE six(0x12, {{Location(1, 0, 6), Location(1, 0), 6, 0}, {0, 0, 0, 0}});
    block->BindVertexLocations(six.get(), 0, false);
    EXPECT_EQ(block->Record(0).dirtyFirst, 4);
    EXPECT_EQ(block->Record(0).dirtyCount, 2);
    EXPECT_EQ(block->m_boundMask, 1u); // "one" lost its place
    S_TABLE moved(0x13, {{Location(1, 256, 6), Location(1, 256), 6, 0}, {0, 0, 0, 0}});
    block->BindVertexLocations(moved.get(), 0, false);
    EXPECT_EQ(block->Record(0).dirtyFirst, 0);
    EXPECT_EQ(block->Record(0).dirtyCount, 6);
    block->BindVertexLocations(nullptr, 0, false);
    EXPECT_EQ(block->m_boundMask, 0u);
    EXPECT_EQ(block->Record(0).location[E_PARAMETER_STAGE_VERTEX], 0u);
}

TEST(ShaderParameterBlock, ExtendedStagesWithoutParametersOnlyTakeTheIdentity) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"a", VS, 4, 0}, {"b", VS, 4, 0}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 2, decls};
    S_LOCAL_BLOCK block(&table, true);
    block->SetActiveMask(0b01);
    S_TABLE vertex(0x21, {{Location(0, 0), Location(0, 0), 1, 0}});
    block->BindVertexLocations(vertex.get(), 0, false);
    block->m_boundMask |= 2; // as if bound before it left the active set
    S_TABLE compute(0x22, {{Location(0, 16), Location(0, 16), 1, 0}});
    block->BindComputeLocations(compute.get(), 0, false);
    EXPECT_EQ(block->m_tableIdentity[E_PARAMETER_STAGE_COMPUTE], 0x22u);
    EXPECT_EQ(block->Record(0).location[E_PARAMETER_STAGE_COMPUTE], 0u);
    EXPECT_EQ(block->m_boundMask, 1u);
}

TEST(ShaderParameterBlock, PlacementReportsTheFirstParameterThatOverlaps) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"m", VS, 7, 0}, {"v", VS, 4, 0}, {"w", VS, 4, 0}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 3, decls};
    S_LOCAL_BLOCK block(&table);
    u64 occupancy[kOccupancyWords] = {};
    // The matrix takes registers 0 to 3; the vector at register 2 overlaps it.
    S_TABLE overlapping(1, {{Location(0, 0), Location(0, 0), 1, 0},
                            {Location(0, 32), Location(0, 32), 1, 0},
                            {Location(0, 64), Location(0, 64), 1, 0}});
    EXPECT_EQ(block->PlaceRegisters(E_PARAMETER_STAGE_VERTEX, overlapping.get(), 0, occupancy, false), 1);
    EXPECT_EQ(occupancy[0], 0xFu);
    S_LOCAL_BLOCK fresh(&table);
    u64 clean[kOccupancyWords] = {};
    S_TABLE fitting(1, {{Location(0, 0), Location(0, 0), 1, 0},
                        {Location(0, 64), Location(0, 64), 1, 0},
                        {Location(0, 80), Location(0, 80), 1, 0}});
    EXPECT_EQ(fresh->PlaceRegisters(E_PARAMETER_STAGE_VERTEX, fitting.get(), 0, clean, false), -1);
    EXPECT_EQ(clean[0], 0x3Fu);
    EXPECT_TRUE(TestOccupancyBits(clean, Location(0, 80), 1));
    EXPECT_FALSE(TestOccupancyBits(clean, Location(0, 96), 1));
    // A run crossing into the next word.
    SetOccupancyBits(clean, Location(0, 63 * 16), 2);
    EXPECT_EQ(clean[1], 1u);
}

// Uploads record constant commands into the device's display list.
class ShaderParameterUploadTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    // The words recorded by f.
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
};

u32 Bits(f32 x) {
    u32 w;
    std::memcpy(&w, &x, 4);
    return w;
}

TEST_F(ShaderParameterUploadTest, AVectorBoundInTwoStagesGoesUpOncePerStage) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"v", VS | PS, 4, 0}, {"t", VS, 3, 0}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 2, decls};
    S_LOCAL_BLOCK block(&table);
    S_TABLE vs(1, {{Location(2, 32), Location(2, 32), 1, 0}, {Location(2, 48), Location(2, 48), 1, 0}});
    S_TABLE ps(2, {{Location(3, 16), Location(3, 16), 1, 0}});
    block->BindVertexLocations(vs.get(), 0, false);
    block->BindPixelLocations(ps.get(), 0, false);
    const f32 v[4] = {1, 2, 3, 4};
    block->SetVector4(0, v);
    block->SetVector3(1, 5, 6, 7);
    const std::vector<u32> words =
        Record([&] { block->UploadAll(m_device, block->m_dirtyMask & block->m_boundMask); });
    const std::vector<u32> want = {
        MakeToken(dl::SetVertexConstants, 4), Location(2, 32), Bits(1), Bits(2), Bits(3), Bits(4),
        MakeToken(dl::SetPixelConstants, 4),  Location(3, 16), Bits(1), Bits(2), Bits(3), Bits(4),
        MakeToken(dl::SetVertexConstants, 3), Location(2, 48), Bits(5), Bits(6), Bits(7)};
    EXPECT_EQ(words, want);
    block->m_dirtyMask = 0;
    block->SetVector4(0, v); // unchanged: nothing more goes up
    EXPECT_TRUE(Record([&] { block->UploadAll(m_device, block->m_dirtyMask & block->m_boundMask); }).empty());
}

TEST_F(ShaderParameterUploadTest, ArraysGoUpAsRowsToTheEndOfTheDirtyRange) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"fa", VS, 1, 10}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 1, decls};
    S_LOCAL_BLOCK block(&table);
    f32 data[10];
    for (int i = 0; i < 10; ++i)
        data[i] = f32(i);
    ASSERT_TRUE(block->BindExternalArray(0, data, sizeof(data)));
    S_TABLE vs(1, {{Location(0, 0, 6), Location(0, 0), 6, 0}});
    block->BindVertexLocations(vs.get(), 0, false);
    block->SetFloatRange(0, 0, 10, data);
    const std::vector<u32> words = Record([&] { block->UploadAll(m_device, 1); });
    ASSERT_EQ(words.size(), 3u + 6u);
    EXPECT_EQ(words[0], MakeToken(dl::SetVertexConstantRows, 4));
    EXPECT_EQ(words[2], 6u << 16);
    EXPECT_EQ(words[8], Bits(5));
    EXPECT_EQ(block->Record(0).dirtyCount, 0);
}

TEST_F(ShaderParameterUploadTest, RegisterLayoutsWidenValuesToWholeRegisters) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"t", VS, 3, 0}, {"h", HS, 4, 0}, {"fa", VS, 2, 3}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 3, decls};
    S_LOCAL_BLOCK block(&table);
    f32 pairs[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(block->BindExternalArray(2, pairs, sizeof(pairs)));
    const S_REGISTER_LAYOUT_ENTRY entries[] = {
        {Location(0, 0), 0, 0}, {Location(0, 16), 3, 0}, {Location(1, 32), 0, 0}};
    const S_REGISTER_LAYOUT layout{1, {2, 0x8000, 1, 0x8000, 0x8000, 0x8000}, entries};
    const u32 starts[6] = {};
    const bool force[6] = {};
    block->BindRegisterLayout(&layout, starts, force, false);
    EXPECT_EQ(block->Record(1).extendedStageMask, 1u);
    block->SetVector3(0, 7, 8, 9);
    const f32 h[4] = {1, 1, 1, 1};
    block->SetVector4(1, h);
    block->SetFloat2Range(2, 1, 2, pairs + 2);
    const std::vector<u32> words =
        Record([&] { block->UploadAll(m_device, block->m_dirtyMask & block->m_boundMask); });
    const std::vector<u32> want = {
        MakeToken(dl::SetVertexConstants, 4), Location(0, 0), Bits(7), Bits(8), Bits(9), 0,
        MakeToken(dl::SetHullConstants, 4), Location(1, 32), Bits(1), Bits(1), Bits(1), Bits(1),
        // Elements 0 to 2 (the binding made the whole range stale), one register each.
        MakeToken(dl::SetVertexConstants, 4), Location(0, 16), Bits(1), Bits(2), 0, 0,
        MakeToken(dl::SetVertexConstants, 4), Location(0, 32), Bits(3), Bits(4), 0, 0,
        MakeToken(dl::SetVertexConstants, 4), Location(0, 48), Bits(5), Bits(6), 0, 0};
    EXPECT_EQ(words, want);
}

TEST_F(ShaderParameterUploadTest, InvalidateAllSchedulesEverythingWithAValue) {
    static const S_SHADER_PARAMETER_DECL decls[] = {{"v", VS, 4, 0}, {"none", VS, 4, 4}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 2, decls};
    S_LOCAL_BLOCK block(&table);
    S_TABLE vs(1, {{Location(0, 0), Location(0, 0), 1, 0}, {Location(0, 16, 4), Location(0, 16), 4, 0}});
    block->BindVertexLocations(vs.get(), 0, false);
    block->m_dirtyMask = 0;
    block->InvalidateAll();
    EXPECT_EQ(block->m_dirtyMask, 1u); // the array has no storage, so no value
    const std::vector<u32> words =
        Record([&] { block->UploadStage(E_PARAMETER_STAGE_VERTEX, m_device, 1, false); });
    EXPECT_EQ(words.size(), 6u);
    EXPECT_TRUE(Record([&] { block->UploadStage(E_PARAMETER_STAGE_COMPUTE, m_device, 1, false); }).empty());
}

} // namespace
} // namespace qhgl
