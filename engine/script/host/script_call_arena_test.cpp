// The call arena: bump allocation, array descriptors and their placement, offsets, the array cursor with
// its stride counts, and result arrays.
#include "engine/script/host/script_call_arena.h"

#include "engine/script/vm/host_call_context.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

#include <cstring>

#include <new>

namespace wexo {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;

class ArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        header = reinterpret_cast<S_SCRIPT_CALL_ARENA*>(block);
        std::memset(static_cast<void*>(header), 0, sizeof(*header));
        arena = new (block + 128) CScriptCallArenaAllocator(nullptr, sizeof(block) - 128, header, 4);
    }
    void TearDown() override { arena->~CScriptCallArenaAllocator(); }

    alignas(16) uint8_t block[4096];
    S_SCRIPT_CALL_ARENA* header = nullptr;
    CScriptCallArenaAllocator* arena = nullptr;
};

TEST_F(ArenaTest, HeaderAndBumpAllocation) {
    EXPECT_EQ(header->m_allocator, arena);
    EXPECT_EQ(header->m_slotCapacity, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(header->m_slots) % 16, 0u);
    EXPECT_EQ(header->m_used, 64u); // the slot buffer came first
    void* odd = arena->AllocateAligned(3, 1, nullptr);
    void* aligned = arena->Allocate(8, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(odd) + 16, aligned); // the next 16-byte boundary
    EXPECT_EQ(arena->Allocate(header->m_capacity, nullptr), nullptr);
    EXPECT_EQ(arena->Reallocate(aligned, 32, nullptr), nullptr);
    arena->Free(aligned); // nothing happens
    EXPECT_EQ(arena->GetLargestFreeBlock(), header->m_capacity - header->m_used);
}

TEST_F(ArenaTest, ArrayPlacementAndTheArrayList) {
    S_SCRIPT_ARRAY* vectors =
        MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 3)}, true);
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vectors->m_data) % 16, 0u);
    EXPECT_EQ(static_cast<uint8_t*>(vectors->m_data) + 48,
              reinterpret_cast<uint8_t*>(vectors)); // data, then descriptor
    S_SCRIPT_ARRAY* decimals =
        MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 3)}, true);
    ASSERT_NE(decimals, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(decimals) + sizeof(S_SCRIPT_ARRAY),
              decimals->m_data);           // descriptor first
    EXPECT_EQ(header->m_arrays, decimals); // newest first
    EXPECT_EQ(decimals->m_next, vectors);

    float engineData[4] = {1, 2, 3, 4};
    S_SCRIPT_ARRAY* wrapped =
        MakeScriptArray(header, {engineData, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 4)}, true);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->m_data, engineData); // not copied, not cleared
    static_cast<float*>(wrapped->m_data)[2] = 9;
    EXPECT_EQ(engineData[2], 9.0f);

    EXPECT_EQ(MakeScriptArray(header, {nullptr, MakeScriptArrayType(0, 1)}, true), nullptr);
    EXPECT_EQ(MakeScriptArray(header, {nullptr, MakeScriptArrayType(6, 1)}, true), nullptr);
    EXPECT_EQ(NewScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 1000)}), 0u); // full
}

TEST_F(ArenaTest, OffsetsResolveOnlyToWholeDescriptors) {
    S_SCRIPT_ARRAY* array =
        MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 1)}, true);
    const uint32_t offset = GetScriptArrayOffset(header, array);
    EXPECT_EQ(ResolveScriptArray(header, static_cast<int32_t>(offset)), array);
    EXPECT_EQ(ResolveScriptArray(header, static_cast<int32_t>(header->m_used)), nullptr);
    EXPECT_EQ(ResolveScriptArray(header, static_cast<int32_t>(offset + 4)), nullptr);
    EXPECT_EQ(ResolveScriptArray(header, -8), nullptr);
    EXPECT_EQ(ResolveScriptArray(header, static_cast<int32_t>(header->m_used - 8)), nullptr);
}

TEST_F(ArenaTest, ForgedDescriptorsInArrayStorageAreNotResolved) {
    // A script can write the bytes of an 8-byte-record array: shape them like a descriptor pointing at
    // memory of its choosing. The offset of those bytes is aligned and inside the used area, yet it is no
    // descriptor the arena made.
    S_SCRIPT_ARRAY* records =
        MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 4)}, true);
    ASSERT_NE(records, nullptr);
    static float target[4];
    S_SCRIPT_ARRAY forged{target, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 4), nullptr};
    std::memcpy(records->m_data, &forged, sizeof(forged));
    const uint32_t forgedOffset =
        static_cast<uint32_t>(static_cast<uint8_t*>(records->m_data) - header->m_base);
    EXPECT_EQ(ResolveScriptArray(header, static_cast<int32_t>(forgedOffset)), nullptr);
    EXPECT_EQ(ResolveScriptArray(header, static_cast<int32_t>(GetScriptArrayOffset(header, records))),
              records);
}

class CursorTest : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        builtins = zop::CBuiltinTable::Create(&allocator);
        CModuleImageWriter writer;
        writer.Code().Anchor().Yield();
        rig = std::make_unique<CScriptRig>(allocator, builtins, writer.Build());
        rig->Machine()->SetCallRecord(header);
        rig->Machine()->Run();
    }
    void TearDown() override {
        rig.reset();
        zop::CBuiltinTable::Destroy(builtins);
        ArenaTest::TearDown();
    }
    CTestAllocator allocator;
    zop::CBuiltinTable* builtins = nullptr;
    std::unique_ptr<CScriptRig> rig;
};

TEST_F(CursorTest, PairsResolveToElementsInsideTheArrays) {
    S_SCRIPT_ARRAY* vectors =
        MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 4)}, true);
    S_SCRIPT_ARRAY* decimals =
        MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 4)}, true);
    zop::S_VALUE slots[8];
    auto set = [&](std::initializer_list<int32_t> values) {
        int i = 0;
        for (int32_t v : values) {
            slots[i++].SetInteger(v);
        }
    };
    const int32_t v = static_cast<int32_t>(GetScriptArrayOffset(header, vectors));
    const int32_t f = static_cast<int32_t>(GetScriptArrayOffset(header, decimals));
    zop::CHostCallContext context(&allocator, rig->Machine(), false);
    header->m_cursorContext = &context;
    S_ARRAY_CURSOR cursor;

    set({2, v, 1, f, 2});
    cursor.Begin(slots);
    void* pointers[2] = {};
    ASSERT_TRUE(cursor.Read(pointers, header, "VF"));
    EXPECT_EQ(pointers[0], static_cast<uint8_t*>(vectors->m_data) + 16);
    EXPECT_EQ(pointers[1], static_cast<uint8_t*>(decimals->m_data) + 8);

    // Two elements from start 3 leave the array: the pair does not resolve.
    set({2, v, 3});
    cursor.Begin(slots);
    EXPECT_EQ(cursor.Next(header, 0), nullptr);
    // A count of 0 touches nothing, so any start inside or at the end is accepted.
    set({0, v, 4});
    cursor.Begin(slots);
    EXPECT_NE(cursor.Next(header, 0), nullptr);
    // Unknown classes and offsets give nothing.
    set({1, v, 0});
    cursor.Begin(slots);
    EXPECT_EQ(cursor.Next(header, 9), nullptr);
    set({1, 12345, 0});
    cursor.Begin(slots);
    EXPECT_EQ(cursor.Next(header, 0), nullptr);
}

TEST_F(CursorTest, ResultArraysTakeTheElementCount) {
    zop::S_VALUE slots[1];
    slots[0].SetInteger(2);
    zop::CHostCallContext context(&allocator, rig->Machine(), false);
    S_ARRAY_CURSOR cursor;
    cursor.Begin(slots);
    header->m_cursor = &cursor;
    header->m_cursorContext = &context;
    float* data = nullptr;
    ASSERT_TRUE(PushNewMatrixArray(&data, header));
    ASSERT_NE(data, nullptr);
    const zop::S_CELL& pushed = rig->Machine()->GetOperands()[rig->Machine()->GetOperandDepth() - 1];
    const S_SCRIPT_ARRAY* array = ResolveScriptArray(header, pushed.AsInteger());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_typeCode, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 8)); // 2 matrices = 8 vectors
    EXPECT_EQ(GetScriptArrayCapacity(array, 16), 8u);
    ASSERT_TRUE(PushNewDecimalArray(&data, header));
    EXPECT_TRUE(PushNewArray(&data, header, 7));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(rig->Machine()->GetOperands()[rig->Machine()->GetOperandDepth() - 1].AsInteger(), 0);
}

TEST_F(CursorTest, StrideCountsComeFromTheirArgumentPositions) {
    zop::S_VALUE slots[10];
    for (int i = 0; i < 10; ++i) {
        slots[i].SetInteger(0);
    }
    S_SCRIPT_ARRAY* vectors =
        MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 16)}, true);
    const int32_t v = static_cast<int32_t>(GetScriptArrayOffset(header, vectors));
    slots[0].SetInteger(2);
    slots[1].SetInteger(v);
    slots[3].SetInteger(v);
    slots[5].SetInteger(3); // count of ordinal 1 with c = +4
    slots[6].SetInteger(5); // count of ordinal 2
    // Record a host call with seven arguments so the cursor sees the argument count.
    for (int i = 0; i < 7; ++i) {
        rig->Machine()->PushInteger(0);
    }
    struct S_PROBE {
        static uint16_t Call(zop::CHostCallContext* context) {
            context->DiscardArguments();
            return 0;
        }
    };
    const uint16_t index = rig->Store()->AddHostFunction(&S_PROBE::Call);
    zop::CHostCallContext context(&allocator, rig->Machine(), false);
    ASSERT_TRUE(rig->Machine()->CallHost(0, index));
    // The call is over but the recorded count stays 7 until the next host call.
    EXPECT_EQ(context.GetArgumentCount(), 7);
    header->m_cursorContext = &context;
    S_ARRAY_CURSOR cursor;
    cursor.Begin(slots);
    cursor.m_countArgumentOffset = 4;
    void* pointers[2] = {};
    ASSERT_TRUE(cursor.Read(pointers, header, "VV"));
    EXPECT_EQ(cursor.m_counts[1], 3);
    EXPECT_EQ(cursor.m_counts[2], 5);
}

} // namespace
} // namespace wexo
