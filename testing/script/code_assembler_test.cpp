// The text assembler: a listing runs like the same program built with the writer's calls.
#include "testing/script/code_assembler.h"

#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

namespace zop::test {
namespace {

TEST(CodeAssembler, ListingRuns) {
    CModuleImageWriter writer;
    std::string error;
    ASSERT_TRUE(Assemble(writer, R"(
        .var  total int 0 export
        .var  limit int 4 export
        .func sum sum_entry export
        .string hello world
              YIELD
        sum_entry:                      # total = 1 + 2 + ... + limit
              BLOCK_BEGIN 1 int:1
              LOOP_BEGIN done
        top:  PUSH_BLOCK 1 0
              PUSH_VAR limit
              LE
              LOOP_TEST done
              ANCHOR
              PUSH_VAR total
              PUSH_BLOCK 1 0
              ADD
              PUSH_REF_VAR total
              END_STATEMENT
              ANCHOR
              PUSH_BLOCK 1 0
              PUSH_INT_1
              ADD
              PUSH_REF_BLOCK 1 0
              END_STATEMENT
              JUMP_BACK top
        done: ANCHOR
              PUSH_VAR total
              RETURN_UNWIND
    )",
                         &error))
        << error;
    qhgl::test::CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    {
        CScriptRig rig(allocator, builtins, writer.Build());
        ASSERT_TRUE(rig.Ok());
        ASSERT_TRUE(rig.Machine()->CallByName("sum", 0));
        S_VALUE result{};
        ASSERT_TRUE(rig.Machine()->FetchPushedValues(&result));
        EXPECT_EQ(result.m_integer, 10);
        EXPECT_STREQ(rig.Module()->GetStringConstantText(0), "hello world");
    }
    CBuiltinTable::Destroy(builtins);
}

TEST(CodeAssembler, ErrorsNameTheLine) {
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"PUSH_INT", "line 1: wrong operand count for PUSH_INT"},
        {"\nFROB 1", "line 2: unknown instruction FROB"},
        {"JUMP nowhere", "label never bound: nowhere"},
        {"PUSH_VAR unknown", "line 1: bad operand unknown"},
        {".var x float 1", "line 1: unknown kind float"},
        {"PUSH_INTS 3 1 2", "line 1: item count does not match for PUSH_INTS"},
    };
    for (const auto& c : cases) {
        CModuleImageWriter writer;
        std::string error;
        EXPECT_FALSE(Assemble(writer, c.text, &error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

} // namespace
} // namespace zop::test
