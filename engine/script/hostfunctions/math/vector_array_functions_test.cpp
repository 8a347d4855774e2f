// Vector arrays as scripts use them: making and filling, lane reads and writes, strided, gathered and
// selected copies, views of object parameters, and calls whose arrays do not hold what the loop reaches.
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "testing/script/math_test_harness.h"

#include "engine/framework/object.h"
#include "testing/core/math_compare.h"

#include <gtest/gtest.h>

namespace wexo::math {
namespace {

using namespace wexo::math::test;
using qhgl::test::VectorNear;

std::vector<S_VECTOR4> Numbered(int count) {
    std::vector<S_VECTOR4> v;
    for (int i = 0; i < count; ++i) {
        const float b = 10.0f * static_cast<float>(i);
        v.push_back({b + 1, b + 2, b + 3, b + 4});
    }
    return v;
}

TEST(Vector4Array, MakesAndFills) {
    CMathHarness h;
    ASSERT_TRUE(h.Call(&Vector4Array, {I(3), I(1), D(2.5f)}));
    ASSERT_EQ(h.Results().size(), 1u);
    const int32_t a = h.Results()[0].AsInteger();
    ASSERT_EQ(h.Count(a), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(VectorNear(h.V(a)[i], {1, 2.5f, 0, 0}, 0));
    }
    // No values: zeros; a value of another kind leaves its lane at 0 but still counts.
    ASSERT_TRUE(h.Call(&Vector4Array, {I(2)}));
    EXPECT_TRUE(VectorNear(h.V(h.Results()[0].AsInteger())[1], {0, 0, 0, 0}, 0));
    ASSERT_TRUE(h.Call(&Vector4Array, {I(1), D(1), B(true), D(3), D(4), D(5)}));
    EXPECT_TRUE(VectorNear(h.V(h.Results()[0].AsInteger())[0], {1, 0, 3, 4}, 0));
    // n = 0 still makes an (empty) array.
    ASSERT_TRUE(h.Call(&Vector4Array, {I(0), D(1)}));
    const int32_t empty = h.Results()[0].AsInteger();
    EXPECT_NE(empty, 0);
    EXPECT_EQ(h.Count(empty), 0u);
}

TEST(Vector4Array, FillRepeatsARun) {
    CMathHarness h;
    const int32_t s = h.Vectors(Numbered(2));
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(7, S_VECTOR4{9, 9, 9, 9}));
    ASSERT_TRUE(h.Call(&Vector4ArrayFill, {I(3), I(2), I(d), I(0), I(s), I(0)}));
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(VectorNear(h.V(d)[i], Numbered(2)[i % 2], 0)) << i;
    }
    EXPECT_TRUE(VectorNear(h.V(d)[6], {9, 9, 9, 9}, 0));
    // Decimals fill a buffer of four vectors; m vectors of it are repeated.
    ASSERT_TRUE(h.Call(&Vector4ArrayFillWithDecimal,
                       {I(2), I(2), I(d), I(1), D(1), D(2), D(3), D(4), D(5), D(6), D(7), D(8)}));
    EXPECT_TRUE(VectorNear(h.V(d)[1], {1, 2, 3, 4}, 0));
    EXPECT_TRUE(VectorNear(h.V(d)[2], {5, 6, 7, 8}, 0));
    EXPECT_TRUE(VectorNear(h.V(d)[3], {1, 2, 3, 4}, 0));
    EXPECT_TRUE(VectorNear(h.V(d)[4], {5, 6, 7, 8}, 0));
    // More than four vectors per run would read past the buffer.
    EXPECT_FALSE(h.Call(&Vector4ArrayFillWithDecimal, {I(1), I(5), I(d), I(0), D(1)}));
    // n * m past the destination's end: refused before writing.
    EXPECT_FALSE(h.Call(&Vector4ArrayFill, {I(4), I(2), I(d), I(0), I(s), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[6], {9, 9, 9, 9}, 0));
}

TEST(VectorElements, GetAndSetLanesInLaneOrder) {
    CMathHarness h;
    const int32_t a = h.Vectors(Numbered(2));
    struct {
        int32_t mask;
        std::vector<float> expected;
    } cases[] = {
        {5, {1, 11, 3, 13}},
        {8, {4, 14}},
        {0, {}},
        {0x1F, {1, 11, 2, 12, 3, 13, 4, 14}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(h.Call(&VectorGetElements, {I(2), I(a), I(0), I(c.mask)})) << c.mask;
        ASSERT_EQ(h.Results().size(), c.expected.size()) << c.mask;
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(h.Results()[k].AsDecimal(), c.expected[k]) << c.mask << " " << k;
        }
    }
    ASSERT_TRUE(h.Call(&VectorSetElements, {I(2), I(a), I(0), I(6), D(-1), D(-2), D(-3), D(-4)}));
    EXPECT_TRUE(VectorNear(h.V(a)[0], {1, -1, -3, 4}, 0));
    EXPECT_TRUE(VectorNear(h.V(a)[1], {11, -2, -4, 14}, 0));
    // A value of another kind is consumed and leaves its lane.
    ASSERT_TRUE(h.Call(&VectorSetElements, {I(2), I(a), I(0), I(1), I(7), D(8)}));
    EXPECT_EQ(h.V(a)[0].x, 1.0f);
    EXPECT_EQ(h.V(a)[1].x, 8.0f);
    // Fewer values than selected lanes: the call fails without writing.
    EXPECT_FALSE(h.Call(&VectorSetElements, {I(2), I(a), I(0), I(1), D(5)}));
    EXPECT_EQ(h.V(a)[0].x, 1.0f);
}

TEST(VectorCopy, StridesAndLaneGroups) {
    CMathHarness h;
    const int32_t s = h.Vectors(Numbered(4));
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(6, S_VECTOR4{0, 0, 0, -1}));
    // Source stride 0: every destination element gets S[start].
    ASSERT_TRUE(h.Call(&VectorCopy, {I(3), I(d), I(0), I(s), I(1), I(1), I(0)}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(VectorNear(h.V(d)[i], Numbered(4)[1], 0));
    }
    // Destination stride 2 leaves every other element.
    const int32_t e = h.Vectors(std::vector<S_VECTOR4>(5, S_VECTOR4{0, 0, 0, -1}));
    ASSERT_TRUE(h.Call(&VectorCopy, {I(3), I(e), I(0), I(s), I(0), I(2)}));
    EXPECT_TRUE(VectorNear(h.V(e)[0], Numbered(4)[0], 0));
    EXPECT_TRUE(VectorNear(h.V(e)[1], {0, 0, 0, -1}, 0));
    EXPECT_TRUE(VectorNear(h.V(e)[2], Numbered(4)[1], 0));
    EXPECT_TRUE(VectorNear(h.V(e)[4], Numbered(4)[2], 0));
    // Plain block copy, and the XYZ form never touching w.
    ASSERT_TRUE(h.Call(&VectorCopy, {I(4), I(d), I(2), I(s), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[5], Numbered(4)[3], 0));
    const int32_t x = h.Vectors(std::vector<S_VECTOR4>(4, S_VECTOR4{0, 0, 0, -1}));
    ASSERT_TRUE(h.Call(&VectorCopyXYZ, {I(4), I(x), I(0), I(s), I(0)}));
    ASSERT_TRUE(h.Call(&VectorCopyXYZ, {I(2), I(x), I(0), I(s), I(0), I(2), I(1)}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h.V(x)[i].w, -1.0f);
    }
    EXPECT_EQ(h.V(x)[3].x, 31.0f);
    // Any element the loop would reach outside an array fails the call before anything is written.
    const int32_t guard = h.Vectors(std::vector<S_VECTOR4>(2, S_VECTOR4{5, 5, 5, 5}));
    struct {
        std::vector<S_ARG> args;
    } bad[] = {
        {{I(3), I(guard), I(0), I(s), I(0)}},             // count past the destination
        {{I(2), I(guard), I(1), I(s), I(0)}},             // start + count past it
        {{I(2), I(guard), I(-1), I(s), I(0)}},            // negative start
        {{I(2), I(guard), I(0), I(s), I(0), I(1), I(4)}}, // source stride reaching past the source
        {{I(2), I(guard), I(0), I(s + 8), I(0)}},         // an offset that names no descriptor
        {{I(2), I(guard), I(0), I(1 << 30), I(0)}},       // far beyond the arena
        {{I(2), I(guard), I(0), D(0), I(0)}},             // a decimal where an offset belongs
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(h.Call(&VectorCopy, c.args));
    }
    EXPECT_TRUE(VectorNear(h.V(guard)[0], {5, 5, 5, 5}, 0));
    EXPECT_TRUE(VectorNear(h.V(guard)[1], {5, 5, 5, 5}, 0));
    // n <= 0 copies nothing, whatever the arrays.
    EXPECT_TRUE(h.Call(&VectorCopy, {I(0), I(guard), I(99), I(s), I(99)}));
    EXPECT_TRUE(h.Call(&VectorCopy, {I(-3), I(guard), I(0), I(s), I(0)}));
}

TEST(VectorCopy, GatheredByIndexArrays) {
    CMathHarness h;
    const uint16_t indexes = h.IntegerArray({3, 0});
    const uint16_t badIndex = h.IntegerArray({0, 4});
    const uint16_t destinations = h.IntegerArray({1, 0});
    const uint16_t shortCount = h.IntegerArray({1}, 2); // member 0 claims more than the array holds
    const int32_t s = h.Vectors(Numbered(8));
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(4, S_VECTOR4{}));
    ASSERT_TRUE(h.Call(&VectorCopyWithIndexArray, {I(2), I(d), I(0), I(s), I(0), R(indexes)}));
    const int expected[4] = {6, 7, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(VectorNear(h.V(d)[i], Numbered(8)[expected[i]], 0)) << i;
    }
    // Block 4 of size 2 would read S[8], S[9]: refused, nothing written.
    const int32_t e = h.Vectors(std::vector<S_VECTOR4>(4, S_VECTOR4{}));
    EXPECT_FALSE(h.Call(&VectorCopyWithIndexArray, {I(2), I(e), I(0), I(s), I(0), R(badIndex)}));
    EXPECT_TRUE(VectorNear(h.V(e)[0], {0, 0, 0, 0}, 0));
    EXPECT_FALSE(h.Call(&VectorCopyWithIndexArray, {I(2), I(e), I(0), I(s), I(0), R(shortCount)}));
    EXPECT_FALSE(h.Call(&VectorCopyWithIndexArray, {I(2), I(e), I(0), I(s), I(0), I(7)}));
    // Two index arrays: block dindex[i] of D = block sindex[i] of S.
    ASSERT_TRUE(
        h.Call(&VectorCopyWith2IndexArray, {I(2), I(e), I(0), I(s), I(0), R(destinations), R(indexes)}));
    EXPECT_TRUE(VectorNear(h.V(e)[2], Numbered(8)[6], 0));
    EXPECT_TRUE(VectorNear(h.V(e)[3], Numbered(8)[7], 0));
    EXPECT_TRUE(VectorNear(h.V(e)[0], Numbered(8)[0], 0));
    // A source index array shorter than the destination's count fails the call.
    EXPECT_FALSE(
        h.Call(&VectorCopyWith2IndexArray, {I(2), I(e), I(0), I(s), I(0), R(destinations), R(shortCount)}));
}

TEST(VectorSelect, ByFlagsWithBlockStrides) {
    CMathHarness h;
    const uint16_t flags = h.BooleanArray({true, false});
    const int32_t a = h.Vectors(Numbered(4));
    std::vector<S_VECTOR4> bValues(4);
    for (int i = 0; i < 4; ++i) {
        bValues[i] = {-1.0f * i, 0, 0, 0};
    }
    const int32_t b = h.Vectors(bValues);
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(2, S_VECTOR4{}));
    ASSERT_TRUE(h.Call(&VectorSelectWithBooleanArray,
                       {I(1), I(d), I(0), R(flags), I(a), I(0), I(1), I(b), I(0), I(2)}));
    EXPECT_TRUE(VectorNear(h.V(d)[0], Numbered(4)[0], 0));
    EXPECT_TRUE(VectorNear(h.V(d)[1], bValues[2], 0));
    // The B stride is optional (1); a B stride reaching past B fails.
    ASSERT_TRUE(
        h.Call(&VectorSelectWithBooleanArray, {I(1), I(d), I(0), R(flags), I(a), I(0), I(1), I(b), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[1], bValues[1], 0));
    EXPECT_FALSE(h.Call(&VectorSelectWithBooleanArray,
                        {I(1), I(d), I(0), R(flags), I(a), I(0), I(1), I(b), I(0), I(4)}));
}

TEST(VectorArrays, SwapSplitAndConstants) {
    CMathHarness h;
    const int32_t a = h.Vectors(Numbered(2));
    const int32_t b = h.Vectors({{-1, -2, -3, -4}, {-5, -6, -7, -8}});
    ASSERT_TRUE(h.Call(&VectorSwap, {I(2), I(a), I(0), I(b), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(a)[1], {-5, -6, -7, -8}, 0));
    EXPECT_TRUE(VectorNear(h.V(b)[0], Numbered(2)[0], 0));
    const int32_t x = h.Decimals({0, 0}), y = h.Decimals({0, 0}), z = h.Decimals({0, 0});
    ASSERT_TRUE(h.Call(&VectorToFloatXYZ, {I(2), I(x), I(0), I(y), I(0), I(z), I(0), I(b), I(0)}));
    EXPECT_EQ(h.F(x)[1], 11.0f);
    EXPECT_EQ(h.F(y)[0], 2.0f);
    EXPECT_EQ(h.F(z)[1], 13.0f);
    const struct {
        zop::HostFunction f;
        S_VECTOR4 v;
    } fills[] = {{&VectorUnitX, {1, 0, 0, 0}}, {&VectorUnitY, {0, 1, 0, 0}}, {&VectorUnitZ, {0, 0, 1, 0}},
                 {&VectorUnitW, {0, 0, 0, 1}}, {&VectorZero, {0, 0, 0, 0}},  {&VectorZeroHomo, {0, 0, 0, 1}}};
    for (const auto& c : fills) {
        ASSERT_TRUE(h.Call(c.f, {I(2), I(a), I(0)}));
        EXPECT_TRUE(VectorNear(h.V(a)[0], c.v, 0));
        EXPECT_TRUE(VectorNear(h.V(a)[1], c.v, 0));
    }
}

TEST(Vector4ArrayWithObjectParameter, ViewsParameterMemory) {
    CMathHarness h;
    alignas(16) float storage[4 * 16 * 3 + 4] = {};
    for (int i = 0; i < 3 * 16; ++i) {
        storage[i] = static_cast<float>(i);
    }
    const uint32_t matrixHash = 0x1111, vectorHash = 0x2222, otherHash = 0x3333;
    S_PROPERTY_DESCRIPTOR descriptors[3] = {
        {MakePropertyTypeCode(E_PROPERTY_MATRIX44, 3), matrixHash, "m", 0},
        {MakePropertyTypeCode(E_PROPERTY_VECTOR4, 2), vectorHash, "v", 3 * 64},
        {MakePropertyTypeCode(E_PROPERTY_F32, 1), otherHash, "f", 3 * 64 + 32},
    };
    const S_PROPERTY_DESCRIPTOR* sorted[3] = {&descriptors[0], &descriptors[1], &descriptors[2]};
    const uint32_t hashes[3] = {matrixHash, vectorHash, otherHash};
    const S_PARAMETER_INDEX index{sorted, hashes, 3};
    CObject object;
    object.m_instance = storage;
    object.m_parameterIndex = &index;
    CObject* objects[1] = {&object};
    const int32_t array = h.External(objects, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, 1));

    // Matrix parameter of 3 elements from element 1, limit 100: 8 vectors starting at matrix 1.
    ASSERT_TRUE(
        h.Call(&Vector4ArrayWithObjectParameter, {I(100), I(array), I(0), I(matrixHash), I(1), B(false)}));
    const int32_t view = h.Results()[0].AsInteger();
    ASSERT_NE(view, 0);
    EXPECT_EQ(h.Count(view), 8u);
    EXPECT_EQ(h.V(view), reinterpret_cast<S_VECTOR4*>(storage + 16));
    // Writes through the view reach the parameter.
    const int32_t source = h.Vectors({{7, 7, 7, 7}});
    ASSERT_TRUE(h.Call(&VectorCopy, {I(1), I(view), I(7), I(source), I(0)}));
    EXPECT_EQ(storage[16 + 28], 7.0f);

    ASSERT_TRUE(
        h.Call(&Vector4ArrayWithObjectParameter, {I(1), I(array), I(0), I(vectorHash), I(0), B(true)}));
    const int32_t one = h.Results()[0].AsInteger();
    EXPECT_EQ(h.Count(one), 1u);
    EXPECT_NE(ResolveScriptArray(h.Arena(), one)->m_typeCode & 0x80000000u, 0u);
    // A start at or past the end gives an empty array; other kinds and missing names give 0.
    ASSERT_TRUE(
        h.Call(&Vector4ArrayWithObjectParameter, {I(5), I(array), I(0), I(vectorHash), I(9), B(false)}));
    EXPECT_EQ(h.Count(h.Results()[0].AsInteger()), 0u);
    for (const std::vector<S_ARG>& args :
         {std::vector<S_ARG>{I(5), I(array), I(0), I(otherHash), I(0), B(false)},
          std::vector<S_ARG>{I(5), I(array), I(0), I(0x4444), I(0), B(false)},
          std::vector<S_ARG>{I(5), I(array), I(1), I(vectorHash), I(0), B(false)}}) {
        ASSERT_TRUE(h.Call(&Vector4ArrayWithObjectParameter, args));
        ASSERT_EQ(h.Results().size(), 1u);
        EXPECT_EQ(h.Results()[0].AsInteger(), 0);
    }
}

} // namespace
} // namespace wexo::math
