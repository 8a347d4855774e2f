// Object-parameter host functions: reads, conversions on write, additions, membership results,
// vector copies, and calls that name no object or parameter.
#include "engine/script/host/object_parameter_functions.h"

#include "engine/framework/object.h"
#include "engine/script/host/parameter_access.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/host_call_context.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

#include <new>

namespace wexo {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;

zop::S_CELL Int(int32_t v) {
    zop::S_CELL c;
    c.PutInteger(v);
    return c;
}
zop::S_CELL Dec(float v) {
    zop::S_CELL c;
    c.PutDecimal(v);
    return c;
}
zop::S_CELL Bool(bool v) {
    zop::S_CELL c;
    c.PutBoolean(v);
    return c;
}

// An object with parameters of several kinds in its parameter block, held in a one-element object array
// of a hand-made call arena, and a machine to call host functions on.
class ObjectParamTest : public ::testing::Test {
protected:
    static constexpr uint32_t kS8 = 0x10, kU8 = 0x11, kS32 = 0x20, kU32 = 0x21, kF32 = 0x30, kF64 = 0x31,
                              kVec = 0x40, kMat = 0x41, kResult = 0x50;

    void SetUp() override {
        parameterIndex.Add(kS8, E_PROPERTY_S8, 2, 0);
        parameterIndex.Add(kU8, E_PROPERTY_U8, 2, 4);
        parameterIndex.Add(kS32, E_PROPERTY_S32, 4, 16);
        parameterIndex.Add(kU32, E_PROPERTY_U32, 2, 32);
        parameterIndex.Add(kF32, E_PROPERTY_F32, 3, 48);
        parameterIndex.Add(kF64, E_PROPERTY_F64, 1, 64);
        parameterIndex.Add(kVec, E_PROPERTY_VECTOR4, 2, 80);
        parameterIndex.Add(kMat, E_PROPERTY_MATRIX44, 1, 128);
        parameterIndex.Add(kResult, E_PROPERTY_S32, 6, 192);
        object.m_instance = parameters;
        object.m_parameterIndex = parameterIndex.Build();

        header = reinterpret_cast<S_SCRIPT_CALL_ARENA*>(arenaBlock);
        std::memset(static_cast<void*>(header), 0, sizeof(*header));
        arena =
            new (arenaBlock + 128) CScriptCallArenaAllocator(nullptr, sizeof(arenaBlock) - 128, header, 16);
        objectPointer = &object;
        objects = GetScriptArrayOffset(
            header, MakeScriptArray(header, {&objectPointer, MakeScriptArrayType(1, 1)}, false));
        vectors = NewScriptArray(header, {nullptr, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 8)});

        builtins = zop::CBuiltinTable::Create(&allocator);
        CModuleImageWriter writer;
        writer.Code().Anchor().Yield();
        rig = std::make_unique<CScriptRig>(allocator, builtins, writer.Build());
        rig->Machine()->SetCallRecord(header);
    }
    void TearDown() override {
        rig.reset();
        zop::CBuiltinTable::Destroy(builtins);
        arena->~CScriptCallArenaAllocator();
    }

    // Calls a host function with the arguments after (objects, element 0, hash); gives its result count
    // (0xFFFF when the call failed) and the values it pushed.
    uint16_t Call(zop::HostFunction function, uint32_t hash, std::vector<zop::S_CELL> more,
                  std::vector<zop::S_CELL>* results = nullptr, int32_t element = 0) {
        zop::CVirtualMachine& m = *rig->Machine();
        m.Reset();
        m.Run(); // leaves one anchor at depth 0
        const uint16_t index = rig->Store()->AddHostFunction(function);
        m.PushInteger(static_cast<int32_t>(objects));
        m.PushInteger(element);
        m.PushInteger(static_cast<int32_t>(hash));
        for (const auto& cell : more) {
            m.PushCell(cell);
        }
        zop::CHostCallContext context(&allocator, &m, false);
        if (!m.CallHost(0, index)) {
            return 0xFFFF;
        }
        if (results != nullptr) {
            results->assign(m.GetOperands(), m.GetOperands() + m.GetOperandDepth());
        }
        return m.GetOperandDepth();
    }
    template <class T> T& At(uint64_t offset) { return *reinterpret_cast<T*>(parameters + offset); }

    wexo::test::CTestParameterIndex parameterIndex;
    alignas(16) uint8_t parameters[256] = {};
    CObject object;
    CObject* objectPointer = nullptr;
    alignas(16) uint8_t arenaBlock[8192];
    S_SCRIPT_CALL_ARENA* header = nullptr;
    CScriptCallArenaAllocator* arena = nullptr;
    uint32_t objects = 0;
    uint32_t vectors = 0;
    CTestAllocator allocator;
    zop::CBuiltinTable* builtins = nullptr;
    std::unique_ptr<CScriptRig> rig;
};

TEST_F(ObjectParamTest, ReadsStopAtTheFirstInvalidIndex) {
    At<int32_t>(16) = 5;
    At<int32_t>(20) = -6;
    std::vector<zop::S_CELL> out;
    EXPECT_EQ(Call(&base::GetObjectParam, kS32, {Int(0), Int(5), Int(1)}, &out), 1);
    EXPECT_EQ(out[0].AsInteger(), 5);
    EXPECT_EQ(Call(&base::GetObjectParam, kS32, {Int(1), Int(0)}, &out), 2);
    EXPECT_EQ(out[0].AsInteger(), -6);

    At<uint8_t>(0) = 0xFF;
    At<uint8_t>(4) = 0xFF;
    EXPECT_EQ(Call(&base::GetObjectParam, kS8, {Int(0)}, &out), 1);
    EXPECT_EQ(out[0].AsInteger(), -1);
    EXPECT_EQ(Call(&base::GetObjectParamBool, kS8, {Int(0)}, &out), 1);
    EXPECT_EQ(out[0].m_code, zop::E_VALUE_TYPE::BOOLEAN);
    EXPECT_EQ(Call(&base::GetObjectParamBool, kU8, {Int(0)}, &out), 1);
    EXPECT_EQ(out[0].AsInteger(), 255);
    At<double>(64) = 2.5;
    EXPECT_EQ(Call(&base::GetObjectParam, kF64, {Int(0)}, &out), 1);
    EXPECT_EQ(out[0].AsDecimal(), 2.5f);
    EXPECT_EQ(Call(&base::GetObjectParam, kVec, {Int(0)}, &out), 0); // vectors are not served
}

TEST_F(ObjectParamTest, SizesAndTypeInfo) {
    std::vector<zop::S_CELL> out;
    EXPECT_EQ(Call(&base::GetObjectParamArraySize, kS32, {}, &out), 1);
    EXPECT_EQ(out[0].AsInteger(), 4);
    ASSERT_EQ(Call(&base::GetObjectParamTypeInfo, kF32, {}, &out), 5);
    const int32_t f32[5] = {3, 1, 8, 3, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].AsInteger(), f32[i]) << i;
    }
    ASSERT_EQ(Call(&base::GetObjectParamTypeInfo, kMat, {}, &out), 5);
    const int32_t mat[5] = {1, 16, 11, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].AsInteger(), mat[i]) << i;
    }
    // Nothing named: nothing pushed, the call still balances.
    EXPECT_EQ(Call(&base::GetObjectParamTypeInfo, 0x9999, {}, &out), 0);
    EXPECT_EQ(Call(&base::GetObjectParamArraySize, 0, {}, &out), 0);
    EXPECT_EQ(Call(&base::GetObjectParamArraySize, kS32, {}, &out, 1), 0); // element outside the object array
}

TEST_F(ObjectParamTest, WritesConvertByTagAndKind) {
    EXPECT_EQ(Call(&base::SetObjectParam, kS32, {Int(0), Dec(-2.7f), Int(1), Int(9), Int(3)}), 0);
    EXPECT_EQ(At<int32_t>(16), -2);
    EXPECT_EQ(At<int32_t>(20), 9); // the fifth trailing argument is ignored
    Call(&base::SetObjectParam, kU32, {Int(0), Dec(-2.7f), Int(1), Dec(3000000000.0f)});
    EXPECT_EQ(At<uint32_t>(32), 0xFFFFFFFEu);
    EXPECT_EQ(At<uint32_t>(36), 3000000000u);
    Call(&base::SetObjectParamBool, kF32, {Int(0), Bool(true), Int(1), Bool(false), Int(2), Int(4)});
    EXPECT_EQ(At<float>(48), 1.0f);
    EXPECT_EQ(At<float>(52), 0.0f);
    EXPECT_EQ(At<float>(56), 4.0f);
    Call(&base::SetObjectParam, kU8, {Int(0), Int(0x1FF), Int(7), Int(1)}); // an invalid index stops the loop
    EXPECT_EQ(At<uint8_t>(4), 0xFF);
    const uint8_t before = parameters[80];
    Call(&base::SetObjectParam, kVec, {Int(0), Int(1)});
    EXPECT_EQ(parameters[80], before);
}

TEST_F(ObjectParamTest, AdditionsAndSteps) {
    At<int32_t>(16) = 10;
    Call(&base::AddObjectParam, kS32, {Int(0), Int(5), Int(1), Dec(1.0f), Int(2), Int(1)});
    EXPECT_EQ(At<int32_t>(16), 15);
    EXPECT_EQ(At<int32_t>(20), 0); // a decimal delta stops at that pair
    EXPECT_EQ(At<int32_t>(24), 0);
    At<int32_t>(28) = 2147483647;
    Call(&base::IncObjectParam, kS32, {Int(3)});
    EXPECT_EQ(At<int32_t>(28), -2147483647 - 1);
    At<float>(48) = 1.5f;
    Call(&base::DecObjectParam, kF32, {Int(0)});
    EXPECT_EQ(At<float>(48), 0.5f);
}

TEST_F(ObjectParamTest, ContainsCheckResult) {
    for (int i = 0; i < 4; ++i) {
        At<int32_t>(16 + 4 * i) = i * 10;
    }
    Call(&base::SetObjectParamContainsCheckResult, kS32,
         {Int(kResult), Int(1), Int(-1), Int(20), Dec(0.0f), Int(30)});
    const int32_t expected[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(At<int32_t>(192 + 4 * i), expected[i]) << i;
    }
    // Six arguments: the whole result parameter takes the not-contained value.
    Call(&base::SetObjectParamContainsCheckResult, kS32, {Int(kResult), Int(1), Int(-7)});
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(At<int32_t>(192 + 4 * i), -7) << i;
    }
}

TEST_F(ObjectParamTest, VectorCopiesBothWays) {
    float* data = static_cast<float*>(ResolveScriptArray(header, static_cast<int32_t>(vectors))->m_data);
    for (int i = 0; i < 4; ++i) {
        At<float>(80 + 16 + 4 * i) = static_cast<float>(i + 1);
    }
    Call(&base::GetObjectParamVector4Array, kVec, {Int(1), Int(static_cast<int32_t>(vectors)), Int(2)});
    EXPECT_EQ(data[8 + 3], 4.0f);
    for (int i = 0; i < 16; ++i) {
        data[16 + i] = static_cast<float>(100 + i);
    }
    // A matrix goes to and from four consecutive vectors starting at vector 4j.
    Call(&base::SetObjectParamVector4Array, kMat, {Int(0), Int(static_cast<int32_t>(vectors)), Int(1)});
    EXPECT_EQ(At<float>(128 + 60), 115.0f);
    // A vector index beyond the array is skipped rather than written.
    Call(&base::SetObjectParamVector4Array, kMat, {Int(0), Int(static_cast<int32_t>(vectors)), Int(2)});
    EXPECT_EQ(At<float>(128), 100.0f);
}

TEST_F(ObjectParamTest, ManyArgumentsUseTheAllocator) {
    std::vector<zop::S_CELL> pairs;
    for (int i = 0; i < 1022; ++i) {
        pairs.push_back(Int(i % 2 == 0 ? 0 : 7));
    }
    rig.reset();
    CModuleImageWriter writer;
    writer.Code().Anchor().Yield();
    zop::test::S_RIG_OPTIONS options;
    options.m_stackCapacity = 2048;
    rig = std::make_unique<CScriptRig>(allocator, builtins, writer.Build(), options);
    rig->Machine()->SetCallRecord(header);
    const uint64_t requests = allocator.TotalRequests();
    EXPECT_EQ(Call(&base::SetObjectParam, kS32, pairs), 0); // 1025 arguments
    EXPECT_EQ(allocator.LastTag(), 0x3069u);
    EXPECT_EQ(allocator.LastSize(), 1025u * 16);
    EXPECT_EQ(At<int32_t>(16), 7);
    pairs.pop_back();
    const uint64_t afterLarge = allocator.TotalRequests();
    EXPECT_GT(afterLarge, requests);
    EXPECT_EQ(Call(&base::SetObjectParam, kS32, pairs), 0); // 1024 arguments: on the stack
    EXPECT_EQ(allocator.LastSize() == 1025u * 16, true);
}

TEST(ParameterAccess, StoragePlaces) {
    alignas(16) uint8_t block[256] = {};
    CObject object;
    object.m_instance = block;
    const S_PROPERTY_DESCRIPTOR matrix{MakePropertyTypeCode(E_PROPERTY_MATRIX44, 3, kPropertyOffsetBit), 1,
                                       "", 0};
    float values[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = static_cast<float>(i);
    }
    WriteParameterMatrix(&object, &matrix, 2, values);
    EXPECT_EQ(std::memcmp(block + 128, values, 64), 0);
    EXPECT_EQ(GetParameterMatrixAddress(&object, &matrix, 2), reinterpret_cast<float*>(block + 128));
    const S_PROPERTY_DESCRIPTOR inObject{
        MakePropertyTypeCode(E_PROPERTY_S32, 1, kPropertyOffsetBit | kPropertyInObjectBit), 2, "",
        sizeof(CObject)};
    alignas(16) uint8_t storage[sizeof(CObject) + 16] = {};
    auto* own = new (storage) CObject;
    WriteParameterInteger(own, &inObject, 0, -5);
    EXPECT_EQ(static_cast<int32_t>(ReadParameterElementU32(own, &inObject, 0)), -5);
    own->~CObject();
}

} // namespace
} // namespace wexo
