// Tests of pass batch records: capacities per form, cursor reset and reservation, the scratch buffer.
#include "engine/gfx/drawlist/pass_batch_record.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/gfx/device/gpu_buffer.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

qhgl::CGPUBuffer MakeBuffer(std::uint64_t bytes) {
    return qhgl::CGPUBuffer(bytes, 3, nullptr, nullptr, nullptr, true, nullptr);
}

TEST(PassBatchRecord, BufferSizedFormsReadTheBuffersPresent) {
    qhgl::CGPUBuffer b0 = MakeBuffer(160), b1 = MakeBuffer(480), b3 = MakeBuffer(64);
    qhgl::CGPUBuffer* buffers[4] = {&b0, &b1, nullptr, &b3};
    std::uint8_t a0[160], a1[480], a2[8], a3[64];
    void* arrays[4] = {a0, a1, a2, a3};
    alignas(CPassBatchRecord) std::uint8_t memory[sizeof(CPassBatchRecord)];
    CPassBatchRecord* record = CPassBatchRecord::Construct(memory, E_BATCH_FORM::FourStream, nullptr, nullptr,
                                                           buffers, 4, arrays, 4, nullptr, 0);
    EXPECT_EQ(record->Capacity(0), 160u);
    EXPECT_EQ(record->Capacity(1), 480u);
    EXPECT_EQ(record->Capacity(2), 0u); // the missing third buffer
    EXPECT_EQ(record->Capacity(3), 64u);
    EXPECT_EQ(record->CursorCount(), 4u);
    record->ResetCursors();
    EXPECT_EQ(record->Cursor(2).base, a2);
    EXPECT_EQ(record->Cursor(2).capacity, 0u);
    EXPECT_EQ(record->Reserve(2, 1), nullptr);
    EXPECT_EQ(record->Reserve(0, 100), a0);
    EXPECT_EQ(record->Reserve(0, 60), a0 + 100);
    EXPECT_EQ(record->Reserve(0, 1), nullptr);
    EXPECT_EQ(record->Reserve(4, 1), nullptr);
}

TEST(PassBatchRecord, CallerValuesAndModeByte) {
    std::uint8_t a0[48], a1[3], a2[12];
    void* arrays[3] = {a0, a1, a2};
    const std::uint32_t values[3] = {48, 3, 12};
    alignas(CPassBatchRecord) std::uint8_t memory[sizeof(CPassBatchRecord)];
    int owner = 0;
    CPassBatchRecord* older = reinterpret_cast<CPassBatchRecord*>(&owner);
    CPassBatchRecord* record = CPassBatchRecord::Construct(memory, E_BATCH_FORM::ThreePlainArrays, &owner,
                                                           older, nullptr, 0, arrays, 3, values, 3, 9);
    EXPECT_EQ(record->Owner(), &owner);
    EXPECT_EQ(record->Next(), older);
    EXPECT_EQ(record->Mode(), 0); // only the four-stream form with a mode keeps it
    record->ResetCursors();
    EXPECT_EQ(record->Cursor(1).capacity, 3u);
    qhgl::CGPUBuffer buffers[7] = {MakeBuffer(16), MakeBuffer(1),  MakeBuffer(1), MakeBuffer(32),
                                   MakeBuffer(48), MakeBuffer(64), MakeBuffer(1)};
    qhgl::CGPUBuffer* pointers[7];
    for (int i = 0; i < 7; ++i) {
        pointers[i] = &buffers[i];
    }
    record = CPassBatchRecord::Construct(memory, E_BATCH_FORM::FourStreamMode, nullptr, nullptr, pointers, 7,
                                         nullptr, 0, nullptr, 0, 9);
    EXPECT_EQ(record->Mode(), 9);
    EXPECT_EQ(record->Capacity(0), 16u);
    EXPECT_EQ(record->Capacity(1), 32u);
    EXPECT_EQ(record->Capacity(2), 48u);
    EXPECT_EQ(record->Capacity(3), 64u);
    record->ResetCursors();
    EXPECT_EQ(record->Cursor(0).capacity, 0u); // no CPU array, no room
}

TEST(PassBatchRecord, LockedCursorsTakeConcurrentWriters) {
    std::vector<std::uint8_t> a0(16 * 4000), a1(28 * 4000);
    void* arrays[2] = {a0.data(), a1.data()};
    const std::uint32_t values[4] = {16 * 4000, 28 * 4000, 16, 28};
    alignas(CPassBatchRecord) std::uint8_t memory[sizeof(CPassBatchRecord)];
    CPassBatchRecord* record = CPassBatchRecord::Construct(memory, E_BATCH_FORM::TwoLockedCursors, nullptr,
                                                           nullptr, nullptr, 0, arrays, 2, values, 4);
    record->ResetCursors();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                EXPECT_NE(record->Reserve(t & 1, (t & 1) != 0 ? 28 : 16), nullptr);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(record->Cursor(0).used, 16u * 2000);
    EXPECT_EQ(record->Cursor(1).used, 28u * 2000);
}

TEST(PassBatchRecord, ScratchBufferOwnsOnlyWhatItAllocated) {
    qhgl::test::CTestAllocator allocator;
    std::uint8_t borrowed[8];
    {
        CPassScratchBuffer held(8, borrowed, &allocator);
        EXPECT_EQ(held.Data(), borrowed);
        EXPECT_EQ(held.Allocator(), nullptr);
        CPassScratchBuffer owned(100, nullptr, &allocator);
        ASSERT_NE(owned.Data(), nullptr);
        EXPECT_EQ(owned.Allocator(), &allocator);
        EXPECT_EQ(allocator.GetBlockTag(owned.Data()), 0x3069u);
        EXPECT_EQ(allocator.GetBlockSize(owned.Data()), 100u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    CPassBatchPool pool;
    EXPECT_EQ(pool.capacity, 0u);
    EXPECT_EQ(pool.head, nullptr);
    EXPECT_EQ(pool.free, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
