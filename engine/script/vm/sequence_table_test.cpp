// What the load-time decoder makes of code: the form, shape, instruction count and next program
// counter of the sequence at an offset, and where it declines or stops a sequence.
#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/sequence_table.h"
#include "testing/core/test_allocator.h"
#include "testing/script/module_image_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace zop {
namespace {

using zop::test::CCodeBuilder;

struct S_DECODE_CASE {
    const char* m_name;
    std::function<void(CCodeBuilder&)> m_code;
    bool m_found;
    uint8_t m_form;
    uint8_t m_shape;
    uint8_t m_instructions;
    uint32_t m_next; // 0xFFFFFFFF: the end of the code
};

void PrintTo(const S_DECODE_CASE& c, std::ostream* os) {
    *os << c.m_name;
}

constexpr uint32_t kEnd = 0xFFFFFFFFu;
using F = S_FUSED_SEQUENCE;

CCodeBuilder& Block(CCodeBuilder& c, uint16_t d, uint16_t k) {
    return c.Op(E_OPCODE::PUSH_BLOCK).U16(d).U16(k);
}

const S_DECODE_CASE kCases[] = {
    {"store",
     [](CCodeBuilder& c) {
         Block(Block(c.Anchor(), 1, 1), 1, 2).Op(E_OPCODE::ADD);
         c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1).EndStatement().Yield();
     },
     true, F::STORE, F::BINARY, 6, 24},
    {"store and the jump after it",
     [](CCodeBuilder& c) {
         const int top = c.NewLabel();
         c.Bind(top);
         Block(c.Anchor(), 1, 2).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::ADD);
         c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(2).EndStatement().Branch(E_OPCODE::JUMP_BACK, top);
     },
     true, F::STORE, F::BINARY, 7, 0},
    {"loop test",
     [](CCodeBuilder& c) {
         Block(c, 1, 2).PushVar(0).Op(E_OPCODE::LT).Op(E_OPCODE::LOOP_TEST).U32(0).Yield();
     },
     true, F::LOOP_TEST, F::BINARY, 4, 18},
    {"nested step, then a further step",
     [](CCodeBuilder& c) {
         Block(Block(c, 1, 0), 1, 1).PushInt(3).Op(E_OPCODE::MUL).Op(E_OPCODE::ADD);
         c.PushInt(7).Op(E_OPCODE::MOD).Op(E_OPCODE::RETURN_UNWIND);
     },
     true, F::PUSH, F::GENERAL, 7, 30},
    {"chain of decimals",
     [](CCodeBuilder& c) {
         Block(Block(c.Anchor(), 1, 1), 1, 2).Op(E_OPCODE::MUL).PushDecimal(0.5f).Op(E_OPCODE::ADD);
         c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1).EndStatement();
     },
     true, F::STORE, F::CHAIN, 8, kEnd},
    {"a call's anchors and arguments",
     [](CCodeBuilder& c) {
         Block(Block(c.Anchor().Anchor(), 1, 1), 1, 2).Op(E_OPCODE::CALL_SCRIPT_VAR).U16(0);
     },
     true, F::PUSH_VALUES, F::SINGLE, 4, 16},
    {"an integer and a decimal constant take no step together",
     [](CCodeBuilder& c) { c.PushDecimal(1.5f).PushInt(2).Op(E_OPCODE::ADD).Yield(); }, false, 0, 0, 0, 0},
    {"decimals have no remainder",
     [](CCodeBuilder& c) {
         c.PushDecimal(1.5f).Anchor();
         Block(c, 1, 0).Op(E_OPCODE::MOD);
     },
     false, 0, 0, 0, 0},
    {"a third block depth ends the expression",
     [](CCodeBuilder& c) {
         Block(Block(c, 1, 0), 2, 0).Op(E_OPCODE::ADD);
         Block(c, 3, 0).Op(E_OPCODE::ADD).Yield();
     },
     true, F::PUSH, F::BINARY, 3, 14},
    {"block depth 0 is no block variable", [](CCodeBuilder& c) { Block(c.Anchor(), 0, 0).Yield(); }, false, 0,
     0, 0, 0},
    {"the end of the code cuts the store short",
     [](CCodeBuilder& c) {
         Block(c.Anchor(), 1, 0).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::ADD);
         c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0);
     },
     true, F::PUSH, F::BINARY, 4, 12},
    {"a function's block and arguments",
     [](CCodeBuilder& c) {
         c.Op(E_OPCODE::BLOCK_BEGIN).U16(2).Cell(test::IntegerVar(0)).Cell(test::IntegerVar(0));
         c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1);
         c.Op(E_OPCODE::ASSIGN_N).U16(2).Yield();
     },
     true, F::ENTER, F::SINGLE, 4, 36},
    {"a reference past the new block is left to the instructions",
     [](CCodeBuilder& c) {
         c.Op(E_OPCODE::BLOCK_BEGIN).U16(1).Cell(test::IntegerVar(0));
         c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1).Op(E_OPCODE::ASSIGN_N).U16(1);
     },
     false, 0, 0, 0, 0},
    {"two anchors before an expression leave it to the second",
     [](CCodeBuilder& c) { Block(c.Anchor().Anchor(), 1, 0).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::ADD); },
     false, 0, 0, 0, 0},
};

class SequenceDecodeTest : public ::testing::TestWithParam<S_DECODE_CASE> {};

TEST_P(SequenceDecodeTest, DecodesTheSequenceAtTheStart) {
    const S_DECODE_CASE& c = GetParam();
    CCodeBuilder code;
    c.m_code(code);
    const std::vector<uint8_t> bytes = code.Bytes();
    qhgl::test::CTestAllocator allocator;
    {
        CSequenceTable table;
        ASSERT_TRUE(table.Build(&allocator, bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
        const S_FUSED_SEQUENCE* f =
            table.Covers(bytes.data(), 0, static_cast<uint32_t>(bytes.size())) ? table.At(0) : nullptr;
        ASSERT_EQ(f != nullptr, c.m_found);
        if (f != nullptr) {
            EXPECT_EQ(f->m_form, c.m_form);
            EXPECT_EQ(f->m_shape, c.m_shape);
            EXPECT_EQ(f->m_instructions, c.m_instructions);
            EXPECT_EQ(f->m_next, c.m_next == kEnd ? bytes.size() : c.m_next);
        }
        // Instructions start at even offsets only.
        for (uint32_t offset = 1; offset < bytes.size(); offset += 2) {
            EXPECT_EQ(table.At(offset), nullptr) << offset;
        }
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Code, SequenceDecodeTest, ::testing::ValuesIn(kCases));

TEST(SequenceTable, JumpTargetsAndSuccessorsAreDecodedOnce) {
    CCodeBuilder c;
    const int done = c.NewLabel();
    // i < n, jumping to done when not; then i = i + 1.
    Block(c, 1, 0).PushVar(0).Op(E_OPCODE::LT).Branch(E_OPCODE::JUMP_IF_FALSE, done);
    Block(c.Anchor(), 1, 0).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::ADD);
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).EndStatement();
    c.Bind(done);
    Block(c.Anchor(), 1, 0).PushInt(2).Op(E_OPCODE::MUL);
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).EndStatement();
    // A test whose jump leaves the code: decoded, but taken only when the value is true.
    Block(c, 1, 0).PushInt(0).Op(E_OPCODE::GT).Op(E_OPCODE::JUMP_IF_FALSE).U32(1000);
    const std::vector<uint8_t> bytes = c.Bytes();
    qhgl::test::CTestAllocator allocator;
    CSequenceTable table;
    ASSERT_TRUE(table.Build(&allocator, bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
    const S_FUSED_SEQUENCE* test = table.At(0);
    ASSERT_NE(test, nullptr);
    ASSERT_EQ(test->m_form, F::JUMP_FALSE);
    EXPECT_EQ(test->m_jump, c.LabelOffset(done));
    EXPECT_EQ(test->m_jumpValid, 1);
    // Each successor is the sequence At finds where the program counter goes.
    EXPECT_EQ(table.Slot(test->m_follow), table.At(test->m_next));
    EXPECT_EQ(table.Slot(test->m_followJump), table.At(test->m_jump));
    const S_FUSED_SEQUENCE* last = table.At(table.At(test->m_jump)->m_next);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_jumpValid, 0);
    EXPECT_EQ(last->m_followJump, 0u);
    EXPECT_EQ(table.At(static_cast<uint32_t>(bytes.size())), nullptr);
    table.Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(SequenceTable, WithoutMemoryTheTableIsEmpty) {
    CCodeBuilder c;
    Block(Block(c.Anchor(), 1, 1), 1, 2).Op(E_OPCODE::ADD);
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1).EndStatement();
    const std::vector<uint8_t> bytes = c.Bytes();
    qhgl::test::CTestAllocator allocator;
    for (int64_t n = 0; n < 2; ++n) {
        CSequenceTable table;
        allocator.FailAfter(n);
        EXPECT_FALSE(table.Build(&allocator, bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
        allocator.FailAfter(-1);
        EXPECT_FALSE(table.Covers(bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }
}

} // namespace
} // namespace zop
