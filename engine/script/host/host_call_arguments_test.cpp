// The one range check of array arguments: every (offset, start) pair with a loop's reach, by table.
#include "engine/script/host/host_call_arguments.h"

#include "engine/script/host/script_call_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace wexo {
namespace {

enum E_ARRAY : uint8_t { VECTORS, DECIMALS, SHIFTED, UNKNOWN, STORAGE };

struct S_CASE {
    const char* m_name;
    E_ARRAY m_array;
    int32_t m_start;
    S_ARRAY_REACH m_reach;
    E_ARRAY_RANGE m_expected;
    int64_t m_dataByte; // byte of the array the answer points at (-1: not checked)
};

constexpr int64_t kMax = INT64_MAX;
constexpr int64_t kBig = int64_t{1} << 40;

// Four vectors (64 bytes), six decimals (24 bytes), and engine vectors whose storage starts 4 bytes off a
// 16-byte boundary.
const S_CASE kCases[] = {
    {"whole array", VECTORS, 0, {16, 4, 16, 16}, E_ARRAY_RANGE::OK, 0},
    {"last element", VECTORS, 3, {16, 1, 16, 16}, E_ARRAY_RANGE::OK, 48},
    {"one past the end", VECTORS, 0, {16, 5, 16, 16}, E_ARRAY_RANGE::OUTSIDE, -1},
    {"stride leaves the array", VECTORS, 0, {16, 3, 32, 16}, E_ARRAY_RANGE::OUTSIDE, -1},
    {"start at capacity, one element", VECTORS, 4, {16, 1, 16, 16}, E_ARRAY_RANGE::OUTSIDE, -1},
    {"start at capacity, no element", VECTORS, 4, {16, 0, 16, 16}, E_ARRAY_RANGE::OK, 0},
    {"start at capacity, empty span", VECTORS, 4, {16, 1, 0, 0}, E_ARRAY_RANGE::OK, 64},
    {"start past capacity, empty span", VECTORS, 5, {16, 1, 0, 0}, E_ARRAY_RANGE::OUTSIDE, -1},
    {"start far past, no element", VECTORS, 1000, {16, -3, 16, 16}, E_ARRAY_RANGE::OK, 0},
    {"negative start", VECTORS, -1, {16, 1, 16, 16}, E_ARRAY_RANGE::NEGATIVE_START, -1},
    {"negative start, no element", VECTORS, -1, {16, 0, 16, 16}, E_ARRAY_RANGE::NEGATIVE_START, -1},
    {"most negative start", VECTORS, INT32_MIN, {16, 1, 16, 16}, E_ARRAY_RANGE::NEGATIVE_START, -1},
    {"negative stride inside", VECTORS, 3, {16, 4, -16, 16}, E_ARRAY_RANGE::OK, 48},
    {"negative stride below the array", VECTORS, 1, {16, 3, -16, 16}, E_ARRAY_RANGE::OUTSIDE, -1},
    {"zero stride, long loop", VECTORS, 2, {16, 1000000, 0, 16}, E_ARRAY_RANGE::OK, 32},
    {"matrix fits", VECTORS, 0, {16, 1, 64, 64}, E_ARRAY_RANGE::OK, 0},
    {"matrix one vector late", VECTORS, 1, {16, 1, 64, 64}, E_ARRAY_RANGE::OUTSIDE, -1},
    {"count times stride overflows",
     VECTORS,
     0,
     {16, int64_t{1} << 31, (int64_t{1} << 31) * 16, 16},
     E_ARRAY_RANGE::TOO_FAR,
     -1},
    {"huge step, one element", VECTORS, 2, {16, 1, kMax, 16}, E_ARRAY_RANGE::OK, 32},
    {"huge step, two elements", VECTORS, 0, {16, 2, kMax, 16}, E_ARRAY_RANGE::TOO_FAR, -1},
    {"most negative step", VECTORS, 0, {16, 2, INT64_MIN + 1, 16}, E_ARRAY_RANGE::TOO_FAR, -1},
    {"huge count", VECTORS, 0, {16, kMax, 16, 16}, E_ARRAY_RANGE::TOO_FAR, -1},
    {"huge count, zero step: one element", VECTORS, 3, {16, kBig, 0, 16}, E_ARRAY_RANGE::OK, 48},
    {"decimals from an odd start", DECIMALS, 1, {4, 5, 4, 4}, E_ARRAY_RANGE::OK, 4},
    {"decimals one too many", DECIMALS, 1, {4, 6, 4, 4}, E_ARRAY_RANGE::OUTSIDE, -1},
    {"decimals seen as vectors", DECIMALS, 1, {16, 1, 16, 16}, E_ARRAY_RANGE::OUTSIDE, -1},
    {"vectors off their boundary", SHIFTED, 0, {16, 1, 16, 16}, E_ARRAY_RANGE::MISALIGNED, -1},
    {"misalignment checked before the range", SHIFTED, 9, {16, 1, 16, 16}, E_ARRAY_RANGE::MISALIGNED, -1},
    {"same storage as decimals", SHIFTED, 1, {4, 3, 4, 4}, E_ARRAY_RANGE::OK, 4},
    {"misaligned but nothing touched", SHIFTED, 0, {16, 0, 16, 16}, E_ARRAY_RANGE::OK, 0},
    {"offset names no array", UNKNOWN, 0, {16, 1, 16, 16}, E_ARRAY_RANGE::NO_ARRAY, -1},
    {"offset into array storage", STORAGE, 0, {4, 1, 4, 4}, E_ARRAY_RANGE::NO_ARRAY, -1},
};

class ArrayRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        header = reinterpret_cast<S_SCRIPT_CALL_ARENA*>(block);
        std::memset(static_cast<void*>(header), 0, sizeof(*header));
        arena = new (block + 128) CScriptCallArenaAllocator(nullptr, sizeof(block) - 128, header, 4);
        arrays[VECTORS] =
            MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 4)}, true);
        arrays[DECIMALS] =
            MakeScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 6)}, true);
        arrays[SHIFTED] =
            MakeScriptArray(header, {engine + 1, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 2)}, false);
    }
    void TearDown() override { arena->~CScriptCallArenaAllocator(); }

    int32_t OffsetOf(E_ARRAY array) const {
        switch (array) {
        case UNKNOWN:
            return 12345;
        case STORAGE: // the first byte of the decimals, which follow their descriptor
            return static_cast<int32_t>(static_cast<uint8_t*>(arrays[DECIMALS]->m_data) - header->m_base);
        default:
            return static_cast<int32_t>(GetScriptArrayOffset(header, arrays[array]));
        }
    }

    alignas(16) uint8_t block[4096];
    alignas(16) float engine[12] = {};
    S_SCRIPT_CALL_ARENA* header = nullptr;
    CScriptCallArenaAllocator* arena = nullptr;
    S_SCRIPT_ARRAY* arrays[3] = {};
};

TEST_F(ArrayRangeTest, EveryPairAndReach) {
    for (const S_SCRIPT_ARRAY* array : arrays) {
        ASSERT_NE(array, nullptr);
    }
    for (const S_CASE& c : kCases) {
        void* data = &block[0]; // overwritten on every path
        uint64_t bytes = 0;
        const E_ARRAY_RANGE range =
            ResolveArrayRange(header, OffsetOf(c.m_array), c.m_start, c.m_reach, &data, &bytes);
        EXPECT_EQ(range, c.m_expected) << c.m_name << ": " << DescribeArrayRange(range);
        if (c.m_expected != E_ARRAY_RANGE::OK) {
            EXPECT_EQ(data, nullptr) << c.m_name;
        } else if (c.m_dataByte >= 0) {
            EXPECT_EQ(data, static_cast<uint8_t*>(arrays[c.m_array]->m_data) + c.m_dataByte) << c.m_name;
        }
    }
}

TEST_F(ArrayRangeTest, BytesFromTheStartAndReasonTexts) {
    void* data = nullptr;
    uint64_t bytes = 0;
    ASSERT_EQ(ResolveArrayRange(header, OffsetOf(VECTORS), 1, {16, 1, 0, 0}, &data, &bytes),
              E_ARRAY_RANGE::OK);
    EXPECT_EQ(bytes, 48u);
    EXPECT_EQ(ResolveArrayRange(nullptr, OffsetOf(VECTORS), 0, {16, 1, 16, 16}, &data),
              E_ARRAY_RANGE::NO_ARRAY);
    // Script errors carry these texts; the range failures say "out of range".
    EXPECT_NE(std::strstr(DescribeArrayRange(E_ARRAY_RANGE::OUTSIDE), "out of range"), nullptr);
    EXPECT_NE(std::strstr(DescribeArrayRange(E_ARRAY_RANGE::TOO_FAR), "out of range"), nullptr);
    EXPECT_NE(std::strstr(DescribeArrayRange(E_ARRAY_RANGE::NEGATIVE_START), "out of range"), nullptr);
    EXPECT_STRNE(DescribeArrayRange(E_ARRAY_RANGE::MISALIGNED), DescribeArrayRange(E_ARRAY_RANGE::NO_ARRAY));
}

} // namespace
} // namespace wexo
