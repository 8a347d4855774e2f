// The maths functions end to end: registered as type infos, bound into a "Code" object's module by the
// hashes it refers to, and called from script functions that the engine invokes with engine arrays.
#include "engine/script/hostfunctions/math/math_host_functions.h"

#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/opcodes.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"

#include <gtest/gtest.h>

namespace wexo::math {
namespace {

using namespace zop::test;
namespace OP = zop::E_OPCODE;

// The parameter block of a script function, filled from its arguments.
void Parameters(CCodeBuilder& c, std::initializer_list<zop::S_CELL> cells) {
    c.Op(OP::BLOCK_BEGIN).U16(static_cast<uint16_t>(cells.size()));
    for (const zop::S_CELL& cell : cells) {
        c.Cell(cell);
    }
    for (uint16_t k = 0; k < cells.size(); ++k) {
        c.Op(OP::PUSH_REF_BLOCK).U16(1).U16(k);
    }
    c.Op(OP::ASSIGN_N).U16(static_cast<uint16_t>(cells.size()));
}
void Param(CCodeBuilder& c, uint16_t k) {
    c.Op(OP::PUSH_BLOCK).U16(1).U16(k);
}

// Abs(x) -> wexo::math::AbsF(x); Double(a) -> wexo::math::VectorScale(2, a, 0, a, 0, 2.0).
std::vector<uint8_t> Module() {
    CModuleImageWriter w;
    CCodeBuilder& c = w.Code();
    const uint16_t abs = w.AddExportedVariable("wexo::math::AbsF", HostFunctionVar());
    const uint16_t scale = w.AddExportedVariable("wexo::math::VectorScale", HostFunctionVar());
    c.Yield();
    const int absEntry = c.NewLabel();
    c.Bind(absEntry);
    Parameters(c, {DecimalVar(0)});
    c.Anchor().Anchor();
    Param(c, 0);
    c.Op(OP::CALL_HOST_VAR).U16(abs).Op(OP::RETURN_UNWIND);
    w.AddExportedFunction("Abs", absEntry);
    const int doubleEntry = c.NewLabel();
    c.Bind(doubleEntry);
    Parameters(c, {IntegerVar(0)});
    c.Anchor().Anchor().PushInt(2);
    Param(c, 0);
    c.PushInt(0);
    Param(c, 0);
    c.PushInt(0).PushDecimal(2.0f);
    c.Op(OP::CALL_HOST_VAR).U16(scale).Op(OP::RETURN_UNWIND);
    w.AddExportedFunction("Double", doubleEntry);
    return w.Build();
}

TEST(MathCallIn, RegisteredFunctionsRunInsideCallIns) {
    // The whole list is registered, as the application registers it; the "Code" object names the two
    // functions by the literal hashes a data file carries (the name hashes of their type paths), so the
    // binding works only when the registration uses the same hash.
    size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = GetMathHostFunctions(&count);
    wexo::test::CScriptEngineFixture fixture(entries, count);
    wexo::test::S_CODE_PROPERTIES properties;
    properties.m_byteCode = Module();
    properties.m_hostFunctions = {0x81333C33u /* wexo::math::AbsF */,
                                  0x319AE2F8u /* wexo::math::VectorScale */};
    CScriptProgram* program = wexo::test::CScriptEngineFixture::Program(fixture.MakeCode(properties));
    ASSERT_NE(program, nullptr);

    const auto absSignature = MakeHostFunctionSignature("Abs", "d_d");
    float result = 0;
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &absSignature, -2.5, &result));
    EXPECT_EQ(result, 2.5f);

    // The engine's own vectors are scaled in place through the array argument.
    alignas(16) float vectors[8] = {1, 2, 3, 4, -1, -2, -3, -4};
    const S_SCRIPT_ARRAY_REF array{vectors, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 2)};
    const auto doubleSignature = MakeHostFunctionSignature("Double", "A_");
    ASSERT_TRUE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &doubleSignature, &array));
    EXPECT_EQ(vectors[0], 2.0f);
    EXPECT_EQ(vectors[7], -8.0f);
    // An engine array too short for the count fails the call-in and leaves the memory alone.
    const S_SCRIPT_ARRAY_REF shortArray{vectors, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 1)};
    EXPECT_FALSE(InvokeScriptFunction(program, nullptr, &fixture.Engine(), &doubleSignature, &shortArray));
    EXPECT_EQ(vectors[0], 2.0f);
}

} // namespace
} // namespace wexo::math
