// Tests of render values: ordering, arena values and the parameter-block element.
#include "engine/gfx/renderer/render_value.h"

#include "engine/core/hash.h"
#include "engine/gfx/drawlist/draw_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace wexo::impl_qhgl {
namespace {

TEST(RenderValue, ElementSizesAndOrder) {
    EXPECT_EQ(RenderValueElementSize(0), 0u);
    EXPECT_EQ(RenderValueElementSize(7), 64u);
    EXPECT_EQ(RenderValueElementSize(15), 24u);
    EXPECT_EQ(RenderValueElementSize(18), 80u);
    EXPECT_EQ(RenderValueElementSize(19), 204u);
    EXPECT_EQ(RenderValueElementSize(22), 56u);
    EXPECT_EQ(RenderValueElementSize(28), 16u);
    EXPECT_EQ(RenderValueElementSize(29), 0u);
    EXPECT_EQ(RenderValueElementSize(63), 0u);
    EXPECT_EQ(RenderValueSize(MakeRenderValueType(4, 3)), 48u);

    const std::uint32_t a[2] = {5, 1};
    const std::uint32_t b[2] = {5, 2};
    // Bits 6 and 7 do not take part; bytes decide between equal type words.
    EXPECT_TRUE(RenderValuesEqual(MakeRenderValueType(1, 1) | kRenderValueInternedBit, a,
                                  MakeRenderValueType(1, 1) | kRenderValueArenaBit, b));
    EXPECT_LT(CompareRenderValues(MakeRenderValueType(1, 2), a, MakeRenderValueType(1, 2), b), 0);
    // More elements order after fewer, whatever the kind.
    EXPECT_LT(CompareRenderValues(MakeRenderValueType(9, 1), a, MakeRenderValueType(1, 2), a), 0);
    EXPECT_LT(CompareRenderValues(MakeRenderValueType(1, 1), b, MakeRenderValueType(2, 1), a), 0);
    // A size of 0 makes two values of one type word equal.
    EXPECT_TRUE(RenderValuesEqual(MakeRenderValueType(40, 3), a, MakeRenderValueType(40, 3), b));

    SRenderValue x{};
    x.m_typeWord = MakeRenderValueType(1, 1);
    x.m_elements = const_cast<std::uint32_t*>(a);
    EXPECT_EQ(RenderValueLessOrEqual(nullptr, &x), 1u);
    EXPECT_EQ(RenderValueGreaterOrEqual(nullptr, &x), 0u);
    EXPECT_EQ(RenderValueLessOrEqual(&x, &x), 1u);
}

TEST(RenderValue, ArenaAllocation) {
    alignas(16) std::uint8_t bytes[64];
    CDrawCommandBuffer arena;
    arena.base = bytes;
    arena.capacity = 64;
    void* data = nullptr;
    SRenderValue* value = AllocateArenaValue(&arena, 4, 2, &data);
    ASSERT_EQ(value, reinterpret_cast<SRenderValue*>(bytes));
    EXPECT_EQ(data, bytes + 16);
    EXPECT_EQ(value->m_typeWord, MakeRenderValueType(4, 2) | kRenderValueArenaBit);
    EXPECT_EQ(value->m_referenceCount.load(), 0u);
    EXPECT_EQ(arena.used.load(), 48);
    // 16 bytes left: one 4-byte element needs 16 + 16.
    arena.used = 49;
    EXPECT_EQ(AllocateArenaValue(&arena, 1, 1, &data), nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(arena.used.load(), 49);
    CDrawCommandBuffer none;
    EXPECT_EQ(AllocateArenaValue(&none, 1, 1, &data), nullptr);
}

TEST(RenderValue, ParameterBlockElement) {
    std::uint8_t source[200] = {};
    source[0] = 3; // three 12-byte items, as the block's first 16-bit word
    std::memcpy(source + 1, "\0ab", 3);
    source[4] = 0x7F; // the mode stays
    std::uint8_t element[kParameterBlockElementSize];
    MakeParameterBlockElement(element, source);
    std::uint16_t units = 0;
    std::memcpy(&units, element + 6, 2);
    EXPECT_EQ(units, (12 * 3 + 8 + 7) / 8);
    EXPECT_EQ(element[4], 0x7F);
    std::uint32_t hash = 0;
    std::memcpy(&hash, element + 200, 4);
    EXPECT_EQ(hash, 0x0000005Du); // the name hash of the one byte before the first zero, "\x03"
    // A block without any zero byte hashes its whole 200 bytes and reads nothing beyond them.
    std::memset(source, 'a', sizeof source);
    MakeParameterBlockElement(element, source);
    std::memcpy(&hash, element + 200, 4);
    EXPECT_EQ(hash, 0x63668380u); // the name hash of 200 times "a"
}

} // namespace
} // namespace wexo::impl_qhgl
