// Argument access of the maths functions: which (offset, start, count, stride) combinations resolve,
// the reach of negative and huge strides, element alignment, and the slot-buffer limit.
#include "engine/script/hostfunctions/math/math_call.h"

#include "engine/script/vm/host_call_context.h"
#include "testing/script/math_test_harness.h"

#include <gtest/gtest.h>

namespace wexo::math {
namespace {

using namespace wexo::math::test;

// The probe resolves slots 1-2 as vectors with the count of slot 0 and the stride of slot 3, and
// pushes whether that worked.
uint16_t ProbeVectors(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const S_VECTOR4* v = call.Vectors(1, call.Count(), call.Integer(3, 1));
    call.PushBoolean(v != nullptr && call.Ok());
    return 1;
}

uint16_t ProbeDecimalsAsVectors(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    call.PushBoolean(call.Vectors(1, call.Count()) != nullptr);
    return 1;
}

TEST(MathCall, ArrayReach) {
    CMathHarness h;
    const int32_t a = h.Vectors(std::vector<S_VECTOR4>(10, S_VECTOR4{}));
    struct {
        int32_t count, start, stride;
        bool ok;
    } cases[] = {
        {10, 0, 1, true},          {11, 0, 1, false},          {5, 5, 1, true},
        {5, 6, 1, false},          {4, 9, -3, true},           {5, 9, -3, false},
        {4, 0, 3, true},           {5, 0, 3, false},           {1000, 3, 0, true},
        {3, 0, 0x7FFFFFFF, false}, {3, 9, -0x7FFFFFFF, false}, {0, 50, 1, true},
        {-4, 50, 1, true},         {1, 10, 1, false},          {0x7FFFFFFF, 0, 1, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(h.Call(&ProbeVectors, {I(c.count), I(a), I(c.start), I(c.stride)}));
        EXPECT_EQ(h.Results()[0].AsByte() != 0, c.ok) << c.count << " " << c.start << " " << c.stride;
    }
    // A decimal array's storage follows its descriptor on an 8-byte boundary: read as vectors it is
    // accepted only where it happens to lie on a 16-byte one.
    const int32_t f = h.Decimals({1, 2, 3, 4, 5, 6, 7, 8});
    const bool aligned = reinterpret_cast<uintptr_t>(h.F(f)) % 16 == 0;
    ASSERT_TRUE(h.Call(&ProbeDecimalsAsVectors, {I(1), I(f), I(0)}));
    EXPECT_EQ(h.Results()[0].AsByte() != 0, aligned);
    const int32_t g = h.Decimals({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(h.Call(&ProbeDecimalsAsVectors, {I(1), I(g), I(0)}));
    EXPECT_EQ(h.Results()[0].AsByte() != 0, reinterpret_cast<uintptr_t>(h.F(g)) % 16 == 0);
    EXPECT_NE(aligned, reinterpret_cast<uintptr_t>(h.F(g)) % 16 == 0); // one of the two is misaligned
}

TEST(MathCall, SlotBufferLimit) {
    CMathHarness h(6);
    const int32_t a = h.Vectors(std::vector<S_VECTOR4>(2, S_VECTOR4{}));
    EXPECT_TRUE(h.Call(&ProbeVectors, {I(1), I(a), I(0), I(1), I(0), I(0)}));
    EXPECT_FALSE(h.Call(&ProbeVectors, {I(1), I(a), I(0), I(1), I(0), I(0), I(0)}));
}

} // namespace
} // namespace wexo::math
