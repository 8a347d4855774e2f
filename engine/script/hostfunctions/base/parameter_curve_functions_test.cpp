// Computed parameter writes: clamping by flag word, interpolation by tag and kind, curve objects with their
// value scales, groups skipped or ending the walk, vector and rotation writers, and the curve evaluators.
#include "engine/script/hostfunctions/base/parameter_curve_functions.h"

#include "engine/script/hostfunctions/base/object_engine_fixture.h"
#include "testing/script/host_call_harness.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace wexo::base {
namespace {

using namespace wexo::base::test;

// A curve that gives one value at every time.
struct S_CONSTANT_CURVE {
    explicit S_CONSTANT_CURVE(double value) {
        block.keyTimes = nullptr;
        block.keys = nullptr;
        block.count = 0;
        block.valueWithoutKeys = value;
        block.minimum = -1e300;
        block.maximum = 1e300;
    }
    S_FCURVE_BLOCK block;
};

class ParameterCurveTest : public CObjectEngineFixture {
protected:
    static constexpr uint32_t kS32 = 0x10, kU8 = 0x11, kS16 = 0x12, kU32 = 0x13, kF32 = 0x20, kF64 = 0x21,
                              kVec = 0x30, kS64 = 0x40, kF32Short = 0x22;
    // Curves by name: constants, and a line from (0, 0) to (10, 100).
    static constexpr uint32_t kLine = 0xC0, kFifty = 0xC1, kSeven = 0xC2, kNinety = 0xC3, kHalf = 0xC4,
                              kMinusHalf = 0xC5, kEighty = 0xC6, kBig = 0xC7, kMissing = 0xCF;

    void SetUp() override {
        CObjectEngineFixture::SetUp();
        parameterIndex.Add(kS32, E_PROPERTY_S32, 4, 0);
        parameterIndex.Add(kU8, E_PROPERTY_U8, 2, 16);
        parameterIndex.Add(kS16, E_PROPERTY_S16, 2, 20);
        parameterIndex.Add(kU32, E_PROPERTY_U32, 2, 24);
        parameterIndex.Add(kF32, E_PROPERTY_F32, 6, 32);
        parameterIndex.Add(kF64, E_PROPERTY_F64, 4, 64);
        parameterIndex.Add(kVec, E_PROPERTY_VECTOR4, 2, 96);
        parameterIndex.Add(kS64, E_PROPERTY_S64, 1, 128);
        parameterIndex.Add(kF32Short, E_PROPERTY_F32, 3, 144);
        target.m_instance = parameters;
        target.m_parameterIndex = parameterIndex.Build();
        objects = h.Objects({&target});

        lineKeys[0] = S_FCURVE_KEY{E_FCURVE_SEGMENT_LINEAR, 0.0, 0, 0, 0, 0, 0.0, 0.0};
        lineKeys[1] = S_FCURVE_KEY{E_FCURVE_SEGMENT_LINEAR, 10.0, 0, 0, 0, 0, 100.0, 100.0};
        line.block.keys = lineKeys;
        line.block.count = 2;
        Curve(&line.block, kLine);
        Curve(&fifty.block, kFifty);
        Curve(&seven.block, kSeven);
        Curve(&ninety.block, kNinety);
        Curve(&half.block, kHalf);
        Curve(&minusHalf.block, kMinusHalf);
        Curve(&eighty.block, kEighty);
        Curve(&big.block, kBig);
    }

    // Calls a writer on the test object's parameter with the arguments after (objects, 0, hash).
    uint16_t Write(zop::HostFunction function, uint32_t hash, std::vector<zop::S_CELL> more) {
        more.insert(more.begin(), {I(objects), I(0), I(static_cast<int32_t>(hash))});
        return h.Call(function, more);
    }
    template <class T> T& At(uint64_t offset) { return *reinterpret_cast<T*>(parameters + offset); }

    CHostCallHarness h{&m_engine};
    wexo::test::CTestParameterIndex parameterIndex;
    alignas(16) uint8_t parameters[160] = {};
    CObject target;
    int32_t objects = 0;
    S_FCURVE_KEY lineKeys[2];
    S_CONSTANT_CURVE line{0.0}, fifty{50.0}, seven{7.9}, ninety{90.0}, half{2.5}, minusHalf{-2.5},
        eighty{80.0}, big{30000.0};
};

TEST_F(ParameterCurveTest, ClampFollowsFlagsAndTags) {
    struct S_CASE {
        uint32_t hash;
        int32_t flags;
        zop::S_CELL value, lower, upper;
        double expected;
    };
    const S_CASE cases[] = {
        {kS32, 3, I(12), I(0), I(10), 10},
        {kS32, 1, I(12), I(0), I(10), 12},
        {kS32, 3, I(-4), I(0), I(10), 0},
        {kS32, 2, D(-3.5f), D(0.0f), D(1.0f), -3}, // only the upper bound applies; truncated toward zero
        {kS32, 1, D(-3.5f), D(0.0f), D(1.0f), 0},
        {kS32, 3, D(7.5f), I(0), I(5), 5}, // bounds of another tag convert to the value's
        {kS32, 3, B(true), I(5), I(9), 1}, // booleans ignore the bounds
        {kU8, 0, I(0x1FF), I(0), I(0), 255},
        {kU32, 2, D(3.0e9f), D(0.0f), D(4.0e9f), 3.0e9},
        {kF32, 3, I(12), I(0), I(10), 10},
        {kF32, 3, D(0.25f), D(0.5f), D(1.0f), 0.5},
        {kF64, 0, D(0.1f), D(0.0f), D(0.0f), static_cast<double>(0.1f)},
        {kF64, 4, B(true), D(2.0f), D(3.0f), 1.0}, // other flag bits are ignored
    };
    for (const S_CASE& k : cases) {
        std::memset(parameters, 0, sizeof(parameters));
        EXPECT_EQ(Write(&SetObjectParamClamp, k.hash, {I(k.flags), I(0), k.value, k.lower, k.upper}), 0);
        const double stored = k.hash == kS32   ? At<int32_t>(0)
                              : k.hash == kU8  ? At<uint8_t>(16)
                              : k.hash == kU32 ? At<uint32_t>(24)
                              : k.hash == kF32 ? At<float>(32)
                                               : At<double>(64);
        EXPECT_EQ(stored, k.expected) << "case " << (&k - cases);
    }
}

TEST_F(ParameterCurveTest, WalksStopAtTheFirstBadGroup) {
    // An invalid index ends the walk; earlier groups stay written; an incomplete group is not read.
    Write(&SetObjectParamClamp, kS32,
          {I(3), I(0), I(5), I(0), I(9), I(4), I(6), I(0), I(9), I(1), I(7), I(0), I(9)});
    EXPECT_EQ(At<int32_t>(0), 5);
    EXPECT_EQ(At<int32_t>(4), 0);
    Write(&SetObjectParamInterpolate, kS32, {D(1.0f), I(1), I(8), I(2), I(9), I(3)});
    EXPECT_EQ(At<int32_t>(4), 8);
    EXPECT_EQ(At<int32_t>(8), 9);
    EXPECT_EQ(At<int32_t>(12), 0);
    // A leading value of the wrong tag, kinds that are not served, parameters that do not exist.
    Write(&SetObjectParamClamp, kS32, {D(3.0f), I(0), I(1), I(0), I(9)});
    EXPECT_EQ(At<int32_t>(0), 5);
    At<int64_t>(128) = 77;
    Write(&SetObjectParamClamp, kS64, {I(0), I(0), I(1), I(0), I(9)});
    Write(&SetObjectParamInterpolate, kS64, {D(1.0f), I(0), I(1)});
    EXPECT_EQ(At<int64_t>(128), 77);
    EXPECT_EQ(Write(&SetObjectParamClamp, 0x9999, {I(0), I(0), I(1), I(0), I(9)}), 0);
    EXPECT_EQ(h.Call(&SetObjectParamClamp, {I(objects), I(1), I(kS32), I(0), I(0), I(1), I(0), I(9)}), 0);
    EXPECT_EQ(At<int32_t>(0), 5);
    // Calls shorter than their fixed part balance and write nothing.
    EXPECT_EQ(h.Call(&SetObjectParamClampInterpolate, {I(objects)}), 0);
    EXPECT_EQ(h.Call(&SetObjectParamClampInterpolateWithFCurve, {}), 0);
}

TEST_F(ParameterCurveTest, InterpolationByTargetTag) {
    At<int32_t>(0) = 10;
    Write(&SetObjectParamInterpolate, kS32, {D(0.25f), I(0), I(20)});
    EXPECT_EQ(At<int32_t>(0), 12) << "12.5 truncated";
    At<int32_t>(4) = 0;
    Write(&SetObjectParamInterpolate, kS32, {D(0.5f), I(1), D(5.0f)});
    EXPECT_EQ(At<int32_t>(4), 2);
    At<float>(32) = 1.0f;
    Write(&SetObjectParamInterpolate, kF32, {D(0.5f), I(0), I(2)});
    EXPECT_EQ(At<float>(32), 1.0f) << "an integer target stores a whole number";
    Write(&SetObjectParamInterpolate, kF32, {D(0.5f), I(0), D(2.0f)});
    EXPECT_EQ(At<float>(32), 1.5f);
    At<uint32_t>(24) = 4000000000u;
    Write(&SetObjectParamInterpolate, kU32, {D(0.5f), I(0), D(4000000000.0f)});
    EXPECT_EQ(At<uint32_t>(24), 4000000000u) << "unsigned elements read and stored through 64 bits";

    // Booleans switch only while less than half the way is asked for.
    Write(&SetObjectParamInterpolate, kU8, {D(0.49f), I(0), B(true)});
    EXPECT_EQ(At<uint8_t>(16), 1);
    Write(&SetObjectParamInterpolate, kU8, {D(0.5f), I(0), B(false)});
    EXPECT_EQ(At<uint8_t>(16), 1);

    // Limited first, then moved toward.
    At<int32_t>(8) = 10;
    Write(&SetObjectParamClampInterpolate, kS32, {I(3), D(0.5f), I(2), I(30), I(0), I(20)});
    EXPECT_EQ(At<int32_t>(8), 15);
    At<double>(64) = 0.0;
    Write(&SetObjectParamClampInterpolate, kF64,
          {I(1), D(0.25f), I(0), D(-4.0f), D(2.0f), D(3.0f), I(1), B(true), I(5), I(5)});
    EXPECT_EQ(At<double>(64), 0.5);
    EXPECT_EQ(At<double>(72), 1.0) << "a boolean target ignores the bounds";
}

TEST_F(ParameterCurveTest, CurveValueScales) {
    EXPECT_EQ(ScaleCurveValue(180.0, -1), 180.0 * 0.0174532925222);
    EXPECT_NEAR(ScaleCurveValue(180.0, -1), 3.141592653996, 1e-12);
    EXPECT_EQ(ScaleCurveValue(180.0, 0), 180.0);
    EXPECT_EQ(ScaleCurveValue(180.0, 1), 18000.0);
    EXPECT_EQ(ScaleCurveValue(180.0, 2), 18000000.0);
    EXPECT_EQ(ScaleCurveValue(180.0, 7), 180.0);

    // The time reaches the curve; missing curves skip their group; the scale applies per group.
    Write(&SetObjectParamWithFCurve, kS32,
          {I(0), I(kLine), D(2.5f), I(0), I(1), I(kMissing), D(0.0f), I(0), I(2), I(kSeven), D(0.0f), I(0),
           I(3), I(kSeven), D(0.0f), I(1)});
    EXPECT_EQ(At<int32_t>(0), 25);
    EXPECT_EQ(At<int32_t>(4), 0);
    EXPECT_EQ(At<int32_t>(8), 7);
    EXPECT_EQ(At<int32_t>(12), 790);
    Write(&SetObjectParamWithFCurveForVariableLength, kF64, {I(0), I(kNinety), D(0.0f), I(-1)});
    EXPECT_EQ(At<double>(64), 90.0 * 0.0174532925222);
    Write(&SetObjectParamWithFCurve, kF32, {I(0), I(kNinety), D(0.0f), I(-1)});
    EXPECT_EQ(At<float>(32), static_cast<float>(90.0 * 0.0174532925222));
    // A time that is not a decimal ends the walk.
    Write(&SetObjectParamWithFCurve, kS32, {I(0), I(kFifty), I(0), I(0)});
    EXPECT_EQ(At<int32_t>(0), 25);
}

TEST_F(ParameterCurveTest, CurveObjectsOfAnotherKindAreNotCurves) {
    CObject* notCurve = Named(&m_empty, 0xCE);
    ASSERT_NE(notCurve, nullptr);
    At<int32_t>(0) = 3;
    Write(&SetObjectParamWithFCurve, kS32, {I(0), I(0xCE), D(0.0f), I(0)});
    EXPECT_EQ(At<int32_t>(0), 3);
    ASSERT_EQ(h.Call(&CalcFCurve, {I(0xCE), D(0.0f), I(0), D(-1.0f)}), 1);
    EXPECT_EQ(h.Decimal(0), -1.0f);
}

TEST_F(ParameterCurveTest, LimitedAndInterpolatedCurveWrites) {
    // The first group names a missing curve: skipped whole, the next group six arguments later.
    At<int32_t>(0) = -1;
    Write(&SetObjectParamClampWithFCurve, kS32,
          {I(3), I(0), I(kMissing), D(0.0f), I(0), I(0), I(10), I(1), I(kFifty), D(0.0f), I(0), I(0), I(10)});
    EXPECT_EQ(At<int32_t>(0), -1);
    EXPECT_EQ(At<int32_t>(4), 10);
    // Decimal bounds, boolean bounds (no limit), and a bound of no accepted tag ending the walk.
    Write(&SetObjectParamClampWithFCurve, kF32,
          {I(1), I(0), I(kSeven), D(0.0f), I(0), D(8.5f), D(9.0f), I(1), I(kFifty), D(0.0f), I(0), B(false),
           B(false)});
    EXPECT_EQ(At<float>(32), 8.5f);
    EXPECT_EQ(At<float>(36), 50.0f);

    At<float>(40) = 10.0f;
    Write(&SetObjectParamInterpolateWithFCurve, kF32, {D(0.5f), I(2), I(kLine), D(2.0f), I(0)});
    EXPECT_EQ(At<float>(40), 15.0f);
    At<int32_t>(8) = 0;
    Write(&SetObjectParamClampInterpolateWithFCurve, kS32,
          {I(2), D(0.5f), I(2), I(kFifty), D(0.0f), I(0), I(0), I(20)});
    EXPECT_EQ(At<int32_t>(8), 10);
    At<uint8_t>(17) = 9;
    Write(&SetObjectParamClampInterpolateWithFCurve, kU8,
          {I(0), D(0.5f), I(1), I(kMissing), D(0.0f), I(0), I(0), I(0)});
    EXPECT_EQ(At<uint8_t>(17), 9);
}

TEST_F(ParameterCurveTest, VectorFromFourCurves) {
    // Two complete groups; a trailing partial group is not read.
    Write(&SetObjectParamVector4WithFCurve, kVec,
          {I(0), I(kLine), I(kFifty), I(kSeven), I(kNinety), D(1.0f), I(1), I(kNinety), I(kNinety), I(kFifty),
           I(kLine), D(10.0f), I(0), I(kMissing)});
    const float* v = &At<float>(96);
    EXPECT_EQ(v[0], 10.0f);
    EXPECT_EQ(v[1], 50.0f);
    EXPECT_EQ(v[2], 7.9f);
    EXPECT_EQ(v[3], 90.0f);
    EXPECT_EQ(v[4], 90.0f);
    EXPECT_EQ(v[7], 100.0f);
    // One missing curve leaves the element; other kinds store nothing.
    Write(&SetObjectParamVector4WithFCurve, kVec,
          {I(0), I(kLine), I(kMissing), I(kSeven), I(kNinety), D(5.0f)});
    EXPECT_EQ(v[0], 10.0f);
    Write(&SetObjectParamVector4WithFCurve, kF32, {I(0), I(kLine), I(kLine), I(kLine), I(kLine), D(5.0f)});
    EXPECT_EQ(At<float>(32), 0.0f);
}

TEST_F(ParameterCurveTest, RotationsFromAngleCurves) {
    // No curves: the identity quaternion, in floats and in doubles.
    Write(&SetObjectRotationParamWithFCurve, kF32,
          {I(1), I(kMissing), I(kMissing), I(kMissing), D(0.0f), B(false)});
    EXPECT_EQ((std::vector<float>{At<float>(36), At<float>(40), At<float>(44), At<float>(48)}),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    Write(&SetObjectRotationParamWithFCurve, kF64, {I(0), I(0), I(0), I(0), D(0.0f), B(false)});
    EXPECT_EQ(At<double>(88), 1.0);

    // A quarter turn about Z by the third curve.
    Write(&SetObjectRotationParamWithFCurve, kF32,
          {I(0), I(kMissing), I(kMissing), I(kNinety), D(0.0f), B(false)});
    EXPECT_NEAR(At<float>(32), 0.0f, 1e-6f);
    EXPECT_NEAR(At<float>(40), 0.70710678f, 1e-4f);
    EXPECT_NEAR(At<float>(44), 0.70710678f, 1e-4f);
    // Mirrored: the first angle turns by a half turn about Y.
    Write(&SetObjectRotationParamWithFCurve, kF32,
          {I(0), I(kMissing), I(kMissing), I(kMissing), D(0.0f), B(true)});
    EXPECT_NEAR(std::fabs(At<float>(36)), 1.0f, 1e-4f);
    EXPECT_NEAR(At<float>(44), 0.0f, 1e-4f);

    // Half way from the identity to the quarter turn; the weight is the fifth argument.
    const float identity[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    std::memcpy(&At<float>(32), identity, sizeof(identity));
    Write(&SetObjectRotationParamInterpolateWithFCurve, kF32,
          {I(0), D(0.5f), I(kMissing), I(kMissing), I(kNinety), D(0.0f), B(false)});
    EXPECT_NEAR(At<float>(40), 0.38268343f, 2e-3f);
    EXPECT_NEAR(At<float>(44), 0.92387953f, 2e-3f);

    // Fewer than four elements from the index, other kinds, a missing mirror flag: nothing written.
    At<float>(148) = 5.0f;
    Write(&SetObjectRotationParamWithFCurve, kF32Short, {I(0), I(0), I(0), I(0), D(0.0f), B(false)});
    Write(&SetObjectRotationParamWithFCurve, kF32, {I(3), I(0), I(0), I(0), D(0.0f), B(false)});
    EXPECT_EQ(At<float>(148), 5.0f);
    At<int32_t>(0) = 4;
    Write(&SetObjectRotationParamWithFCurve, kS32, {I(0), I(0), I(0), I(0), D(0.0f), B(false)});
    Write(&SetObjectRotationParamWithFCurve, kF32, {I(0), I(0), I(0), I(0), D(0.0f)});
    EXPECT_EQ(At<int32_t>(0), 4);
    EXPECT_NEAR(At<float>(44), 0.92387953f, 2e-3f);
}

TEST_F(ParameterCurveTest, EvaluatorsPushScaledValueOrDefault) {
    struct S_CASE {
        uint32_t curve;
        int32_t time;
        int32_t scale;
        int32_t expected;
    };
    for (const S_CASE& k :
         {S_CASE{kHalf, 0, 0, 3}, S_CASE{kMinusHalf, 0, 0, -2}, S_CASE{kLine, 3, 1, 3000},
          S_CASE{kEighty, 0, 2, 8000000}, S_CASE{kBig, 0, 2, -1294967296}, S_CASE{kMissing, 0, 0, -77}}) {
        ASSERT_EQ(h.Call(&CalcFCurveI, {I(static_cast<int32_t>(k.curve)), I(k.time), I(k.scale), I(-77)}), 1);
        EXPECT_EQ(h.Integer(0), k.expected) << k.curve;
    }
    ASSERT_EQ(h.Call(&CalcFCurve, {I(kLine), D(2.5f), I(-1), D(9.0f)}), 1);
    EXPECT_EQ(h.Decimal(0), static_cast<float>(25.0 * 0.0174532925222));
    ASSERT_EQ(h.Call(&CalcFCurve, {I(kMissing), D(2.5f), I(0), D(9.0f)}), 1);
    EXPECT_EQ(h.Decimal(0), 9.0f);
}

} // namespace
} // namespace wexo::base
