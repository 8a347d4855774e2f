// Variable stores, the host-function index space, clones, and the machine's creation layouts and
// host-side variable access.
#include "engine/script/vm/variable_store.h"

#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/name_hash.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;
namespace VK = E_VARIABLE_KIND;

uint16_t Nothing(CHostCallContext*) {
    return 0;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { builtins = CBuiltinTable::Create(&allocator); }
    void TearDown() override {
        rig.reset();
        CBuiltinTable::Destroy(builtins);
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }
    CTestAllocator allocator;
    CBuiltinTable* builtins = nullptr;
    std::unique_ptr<CScriptRig> rig;
};

TEST_F(StoreTest, BuiltinTableLayout) {
    HostFunction function = nullptr;
    ASSERT_TRUE(builtins->Get(0, &function));
    EXPECT_EQ(function, nullptr);
    builtins->Get(1, &function);
    EXPECT_EQ(function, &BuiltinSuspend);
    for (uint32_t slot : {8u, 14u}) {
        builtins->Get(slot, &function);
        EXPECT_EQ(function, &BuiltinAssert) << slot;
    }
    for (uint32_t slot : {2u, 7u, 9u, 13u}) {
        builtins->Get(slot, &function);
        EXPECT_EQ(function, &BuiltinDiscard) << slot;
    }
    EXPECT_FALSE(builtins->Get(15, &function));
    EXPECT_FALSE(builtins->Set(15, &Nothing));
    EXPECT_TRUE(builtins->Set(3, &Nothing));
    CHostCallContext empty(&allocator, nullptr, false);
    EXPECT_EQ(BuiltinSuspend(&empty), kHostCallFailed);
}

TEST_F(StoreTest, HostFunctionListsAndClones) {
    CModuleImageWriter writer;
    writer.AddVariable(IntegerVar(1));
    writer.AddVariable(DecimalVar(2.0f));
    rig = std::make_unique<CScriptRig>(allocator, builtins, writer.Build());
    ASSERT_TRUE(rig->Ok());
    CModule* module = rig->Module();

    // A fixed list of capacity 1 takes one function and refuses the next.
    S_STORE_DESC desc;
    desc.m_allocator = &allocator;
    desc.m_module = module;
    desc.m_hostFunctionCapacity = 1;
    desc.m_extraVariables = 3;
    CVariableStore* fixed = CVariableStore::Create(desc);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetVariableCount(), 5);
    HostFunction function = nullptr;
    EXPECT_FALSE(fixed->GetHostFunction(15, &function));
    EXPECT_EQ(fixed->AddHostFunction(&Nothing), 15);
    EXPECT_TRUE(fixed->GetHostFunction(15, &function));
    EXPECT_EQ(function, &Nothing);
    EXPECT_EQ(fixed->AddHostFunction(&Nothing), 0xFFFF);
    EXPECT_EQ(fixed->GetHostFunctionCount(), 1u);

    // Ranges of variables.
    EXPECT_NE(fixed->GetVariables(5, 0), nullptr);
    EXPECT_EQ(fixed->GetVariables(5, 1), nullptr);
    EXPECT_EQ(fixed->GetVariables(6, 0), nullptr);
    S_CELL cells[2] = {IntegerVar(8), IntegerVar(9)};
    EXPECT_TRUE(fixed->WriteVariables(3, 2, cells));
    EXPECT_FALSE(fixed->WriteVariables(4, 2, cells));
    EXPECT_EQ(fixed->IndexOfCell(fixed->GetVariables(4, 1)), 4);
    EXPECT_EQ(fixed->IndexOfCell(cells), 0xFFFF);

    // A clone has the template's cells and host functions, and room for more variables.
    S_STORE_CLONE_DESC cloneDesc;
    cloneDesc.m_allocator = &allocator;
    cloneDesc.m_extraVariables = 10;
    CVariableStore* clone = CVariableStore::Clone(fixed, cloneDesc);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetVariableCount(), 15);
    for (uint32_t i = 0; i < 5; ++i) {
        S_CELL a{}, b{};
        fixed->ReadVariable(i, &a);
        clone->ReadVariable(i, &b);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(S_CELL)), 0) << i;
    }
    EXPECT_TRUE(clone->GetHostFunction(15, &function));
    // A sum beyond 16 bits is refused instead of wrapping.
    cloneDesc.m_extraVariables = 0xFFFF;
    EXPECT_EQ(CVariableStore::Clone(fixed, cloneDesc), nullptr);
    CVariableStore::Destroy(clone);
    CVariableStore::Destroy(fixed);

    for (int64_t n = 0; n < 6; ++n) {
        allocator.FailAfter(n);
        CVariableStore* store = CVariableStore::Create(desc);
        allocator.FailAfter(-1);
        CVariableStore::Destroy(store);
    }
}

TEST_F(StoreTest, MachineCreationLayouts) {
    S_MACHINE_DESC desc;
    desc.m_allocator = &allocator;
    desc.m_ownerValue = 7;
    desc.m_returnCapacity = 4;
    CVirtualMachine* machine = CVirtualMachine::Create(desc);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetStackCapacity(STACK_BLOCK), 1u); // block capacity 0 is taken as 1
    EXPECT_EQ(machine->GetStackCapacity(STACK_FRAME), 5u);
    EXPECT_EQ(machine->GetState()->m_blockSize, CVirtualMachine::SingleBlockSize(desc));
    EXPECT_EQ(machine->GetVariableTop(), 0xFFFF);
    EXPECT_EQ(machine->GetOwnerValue(), 7u);
    machine->SetName("a machine name longer than fifteen");
    EXPECT_STREQ(machine->GetName(), "a machine name longer than fifteen");
    machine->SetName(nullptr);
    EXPECT_EQ(machine->GetNameLength(), 34u);
    machine->SetName("");
    EXPECT_EQ(machine->GetNameLength(), 0u);
    // Inspection before any reset never reads through null.
    EXPECT_EQ(machine->GetCurrentFrame(), nullptr);
    CVirtualMachine::Destroy(machine);

    desc.m_ownerValue = 0;
    EXPECT_EQ(CVirtualMachine::Create(desc), nullptr);
    desc.m_ownerValue = 1;
    desc.m_flags = 1;
    for (int64_t n = 0; n < 10; ++n) {
        allocator.FailAfter(n);
        CVirtualMachine::Destroy(CVirtualMachine::Create(desc));
        allocator.FailAfter(-1);
    }

    // Contexts own the machine they made.
    S_HOST_CALL_CONTEXT_DESC contextDesc;
    contextDesc.m_allocator = &allocator;
    contextDesc.m_machine = desc;
    CHostCallContext* context = CHostCallContext::Create(contextDesc);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->OwnsMachine());
    S_MACHINE_REQUEST request{&desc};
    EXPECT_TRUE(context->CreateMachine(request)); // the old machine goes, the new one is owned
    EXPECT_NE(context->GetMachine(), nullptr);
    EXPECT_FALSE(context->CreateMachine(S_MACHINE_REQUEST{}));
    desc.m_ownerValue = 0;
    EXPECT_FALSE(context->CreateMachine(request)); // creation fails: the context owns no machine
    EXPECT_EQ(context->GetMachine(), nullptr);
    context->Destroy();
}

struct S_ACCESS_MODULE {
    CModuleImageWriter writer;
    S_ACCESS_MODULE() {
        writer.AddExportedVariable("ints", ArrayVar(3));
        writer.AddVariable(IntegerVar(1));
        writer.AddVariable(IntegerVar(2));
        writer.AddVariable(IntegerVar(3));
        writer.AddExportedVariable("decimals", ArrayVar(2));
        writer.AddVariable(DecimalVar(0.5f));
        writer.AddVariable(DecimalVar(1.5f));
        writer.AddExportedVariable("flags", ArrayVar(2));
        writer.AddVariable(BooleanVar(true));
        writer.AddVariable(BooleanVar(false));
        writer.AddExportedVariable("flag", BooleanVar(true));
        writer.AddExportedVariable("number", IntegerVar(12));
        writer.AddExportedVariable("alias", AliasVar(S_ADDRESS::Make(0, 0)));
        writer.AddExportedVariable("host", HostFunctionVar());
        const int entry = writer.Code().NewLabel();
        writer.Code().Bind(entry).Yield();
        writer.AddExportedFunction("function", entry);
        writer.AddExportedVariable("record", StructVar(1));
        writer.AddVariable(IntegerVar(4));
    }
};

// Capacities whose one-block sizes would wrap are refused instead of laying tables out past the block.
TEST_F(StoreTest, OversizedCapacitiesAreRefused) {
    const uint64_t before = allocator.LiveBlocks();
    const uint64_t huge = uint64_t{1} << 61;
    S_MACHINE_DESC machine;
    machine.m_allocator = &allocator;
    machine.m_ownerValue = 1;
    machine.m_operandCapacity = huge;
    EXPECT_EQ(CVirtualMachine::Create(machine), nullptr);
    machine.m_operandCapacity = 4;
    machine.m_returnCapacity = UINT64_MAX;
    EXPECT_EQ(CVirtualMachine::Create(machine), nullptr);

    S_MODULE_DESC module;
    module.m_allocator = &allocator;
    module.m_builtins = builtins;
    module.m_linkCapacity = huge;
    EXPECT_EQ(CModule::Create(module), nullptr);

    module.m_linkCapacity = 1;
    CModule* owner = CModule::Create(module);
    ASSERT_NE(owner, nullptr);
    S_STORE_DESC store;
    store.m_allocator = &allocator;
    store.m_module = owner;
    store.m_hostFunctionCapacity = huge;
    EXPECT_EQ(CVariableStore::Create(store), nullptr);
    CModule::Destroy(owner);
    EXPECT_EQ(allocator.LiveBlocks(), before);
}

TEST_F(StoreTest, HostSideAccessFamilies) {
    S_ACCESS_MODULE module;
    rig = std::make_unique<CScriptRig>(allocator, builtins, module.writer.Build());
    ASSERT_TRUE(rig->Ok());
    CVirtualMachine& m = *rig->Machine();

    int32_t i = 0;
    EXPECT_TRUE(m.GetIntegerElement(&i, 2, "ints"));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(m.GetIntegerElement(&i, 3, "ints"));
    EXPECT_TRUE(m.GetIntegerElement(&i, 1, "alias")); // through the alias to the same array
    EXPECT_EQ(i, 2);
    int32_t ints[3] = {};
    EXPECT_TRUE(m.GetIntegerArray(ints, "ints", HashName("ints")));
    EXPECT_EQ(ints[2], 3);
    const int32_t replacement[3] = {7, 8, 9};
    EXPECT_TRUE(m.SetIntegerArray(replacement, "ints"));
    EXPECT_EQ(rig->Var(3).AsInteger(), 9);
    float decimals[2] = {};
    EXPECT_TRUE(m.GetDecimalArray(decimals, "decimals"));
    EXPECT_EQ(decimals[1], 1.5f);
    EXPECT_FALSE(m.GetIntegerArray(ints, "decimals")); // element kinds are checked
    uint8_t flags[2] = {9, 9};
    EXPECT_TRUE(m.GetBooleanArray(flags, "flags"));
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    uint16_t length = 0;
    EXPECT_TRUE(m.GetArrayLength(&length, "flags"));
    EXPECT_EQ(length, 2);

    // Scalars keep their kind; a failed set changes nothing.
    EXPECT_FALSE(m.SetInteger(5, "flag"));
    uint8_t flag = 0;
    EXPECT_TRUE(m.GetBoolean(&flag, "flag"));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(m.SetInteger(13, "number"));
    S_CALL_TARGET target{};
    ASSERT_TRUE(rig->Module()->FindVariable("number", &target));
    EXPECT_TRUE(m.GetInteger(&i, target));
    EXPECT_EQ(i, 13);

    S_VALUE value{};
    EXPECT_FALSE(m.GetValue(&value, "function"));
    EXPECT_TRUE(m.GetValue(&value, "record"));
    EXPECT_EQ(value.m_tag, S_VALUE::TAG_HANDLE);
    EXPECT_TRUE(m.IsHostFunction("host"));
    EXPECT_FALSE(m.IsHostFunction("number"));
    EXPECT_TRUE(m.HasValue("number"));
    EXPECT_FALSE(m.HasValue("function"));
    EXPECT_FALSE(m.GetInteger(&i, nullptr));
    EXPECT_FALSE(m.GetInteger(&i, "unknown"));

    // Everything refuses while the machine is halted.
    {
        CModuleImageWriter halting;
        halting.AddExportedVariable("number", IntegerVar(1));
        halting.Code().Op(0);
        rig = std::make_unique<CScriptRig>(allocator, builtins, halting.Build());
        ASSERT_FALSE(rig->Machine()->Run());
        EXPECT_FALSE(rig->Machine()->GetInteger(&i, "number"));
        EXPECT_FALSE(rig->Machine()->SetInteger(2, "number"));
        EXPECT_EQ(rig->Machine()->GetPushedValueCount(), 0);
    }
}

TEST_F(StoreTest, HostArgumentsAndPushedValues) {
    CModuleImageWriter writer;
    writer.Code().Yield();
    rig = std::make_unique<CScriptRig>(allocator, builtins, writer.Build());
    CVirtualMachine& m = *rig->Machine();
    CHostCallContext context(&allocator, &m, false);
    // With no recorded arguments, fetching succeeds and pops nothing.
    m.PushInteger(1);
    S_VALUE slots[4] = {};
    EXPECT_TRUE(context.FetchArguments(slots));
    EXPECT_EQ(m.GetOperandDepth(), 1);
    // Fewer values than the anchor counts give nothing; an unconvertible value stops the fetch whole.
    EXPECT_EQ(m.GetPushedValueCount(), 0); // no anchor
    EXPECT_FALSE(m.FetchPushedValues(slots));
    S_CELL function{};
    function.PutScriptFunction(4);
    m.PushCell(function);
    EXPECT_FALSE(m.DiscardPushedValues());
    EXPECT_EQ(m.GetOperandDepth(), 2);
}

} // namespace
} // namespace zop
