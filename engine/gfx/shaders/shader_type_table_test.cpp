// Shader-type table and integer source: inserts, finds, capacity, reallocation and the counter's wrap.
#include "engine/gfx/shaders/shader_type_table.h"

#include <gtest/gtest.h>

#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

TEST(ShaderTypeTable, InsertFindAndCapacity) {
    test::CTestAllocator allocator;
    CShaderTypeTable table;
    ASSERT_TRUE(table.Allocate(2, &allocator));
    EXPECT_FALSE(table.Allocate(8, &allocator)) << "the first records stay";
    EXPECT_EQ(table.Capacity(), 2u);
    S_SHADER_TYPE_RECORD* a = table.Insert(7);
    ASSERT_NE(a, nullptr);
    a->values[0] = 1;
    a->values[1] = 4;
    EXPECT_EQ(table.Insert(7), nullptr) << "already present";
    ASSERT_NE(table.Insert(9), nullptr);
    EXPECT_EQ(table.Insert(11), nullptr) << "full";
    EXPECT_EQ(table.Find(7)->values[1], 4u);
    EXPECT_EQ(table.Find(8), nullptr);
    EXPECT_EQ(table.Get(1)->key, 9u);
    EXPECT_EQ(table.Get(2), nullptr);
    EXPECT_EQ(table.Free(), 0u);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

s32 Doubler(u64 context, s32 b, s32, s32) {
    return s32(context) * b;
}

TEST(ShaderValueSource, BuiltInCounterWrapsAndCallbacksReplaceIt) {
    SetValueSource(nullptr, 0);
    const s32 start = CallValueSource(0, 0, 0, 0);
    for (s32 i = 1; i < 256; ++i)
        EXPECT_EQ(CallValueSource(0, 0, 0, 0), (start + i) & 0xFF);
    EXPECT_EQ(CallValueSource(0, 0, 0, 0), start) << "0 again after 255";
    SetValueSource(Doubler, 3);
    EXPECT_EQ(CallValueSource(99, 5, 0, 0), 15) << "the stored context replaces the first argument";
    ShaderValueSource callback;
    u64 context;
    GetValueSource(&callback, &context);
    EXPECT_EQ(context, 3u);
    SetValueSource(nullptr, 77);
    GetValueSource(&callback, &context);
    EXPECT_EQ(context, 0u);
}

} // namespace
} // namespace qhgl
