// Linking modules against machines: scopes, import kind checks, unresolved imports, chains of links,
// foreign addresses, host bindings and accesses through linked scopes.
#include "engine/script/vm/module.h"

#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/value_conversion.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

#include <memory>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;
namespace VK = E_VARIABLE_KIND;

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { builtins = CBuiltinTable::Create(&allocator); }
    void TearDown() override {
        rigs.clear();
        CBuiltinTable::Destroy(builtins);
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }
    CScriptRig& Make(const CModuleImageWriter& writer) {
        rigs.push_back(std::make_unique<CScriptRig>(allocator, builtins, writer.Build()));
        EXPECT_TRUE(rigs.back()->Ok());
        return *rigs.back();
    }

    CTestAllocator allocator;
    CBuiltinTable* builtins = nullptr;
    std::vector<std::unique_ptr<CScriptRig>> rigs;
};

TEST_F(LinkTest, ImportsResolveByExportedNameAndKind) {
    CModuleImageWriter library;
    library.AddExportedVariable("count", IntegerVar(3));
    library.AddExportedVariable("ratio", DecimalVar(0.5f));
    const int entry = library.Code().NewLabel();
    library.Code().Bind(entry).Yield();
    library.AddExportedFunction("script", entry);
    library.AddExportedVariable("host", HostFunctionVar(8));
    const uint16_t target = library.AddExportedVariable("target", IntegerVar(44));
    library.AddExportedVariable("ref", ReferenceVar(S_ADDRESS::Make(0, target)));
    CScriptRig& lib = Make(library);

    struct {
        uint16_t expected;
        const char* name;
        bool links;
    } cases[] = {
        {VK::INTEGER, "count", true},
        {VK::DECIMAL, "count", false},
        {VK::DECIMAL, "ratio", true},
        {VK::HOST_FUNCTION, "script", true},
        {VK::HOST_FUNCTION, "host", true},
        {VK::SCRIPT_FUNCTION, "script", false},
        {VK::INTEGER, "ref", true}, // followed to the integer it refers to
        {0, "count", false},
        {VK::ARRAY, "count", false},
    };
    for (const auto& c : cases) {
        CModuleImageWriter user;
        user.Import(c.name, c.expected);
        CScriptRig& rig = Make(user);
        EXPECT_EQ(rig.Module()->Link(lib.Machine()), c.links) << c.name << " " << c.expected;
        if (c.links) {
            EXPECT_EQ(S_ADDRESS{rig.Module()->GetImport(0)->m_address}.Scope(), 2);
        }
    }
}

TEST_F(LinkTest, RelinkingKeepsTheScopeAndListsMissingNames) {
    CModuleImageWriter library;
    library.AddExportedVariable("present", IntegerVar(1));
    CScriptRig& lib = Make(library);
    CModuleImageWriter user;
    user.Import("missingA", VK::INTEGER);
    user.Import("present", VK::INTEGER);
    user.Import("missingB", VK::INTEGER);
    CScriptRig& rig = Make(user);
    ASSERT_TRUE(rig.Module()->Link(lib.Machine()));
    ASSERT_TRUE(rig.Module()->Link(lib.Machine()));
    EXPECT_EQ(rig.Module()->GetLinkCount(), 1u);
    EXPECT_EQ(rig.Module()->AddLink(lib.Machine()), 2);
    ASSERT_EQ(rig.Module()->GetUnresolvedImportCount(), 2u);
    S_STRING_VIEW names[2];
    rig.Module()->GetUnresolvedImports(names);
    EXPECT_TRUE(names[0].EqualsCString("missingA"));
    EXPECT_TRUE(names[1].EqualsCString("missingB"));
    EXPECT_EQ(rig.Module()->GetImport(0)->m_address, 0xFFFFFFFFu);

    // No imports: the link entry is still made and nothing is pending.
    CScriptRig& empty = Make(CModuleImageWriter());
    EXPECT_TRUE(empty.Module()->Link(lib.Machine()));
    EXPECT_EQ(empty.Module()->GetLinkCount(), 1u);
    EXPECT_EQ(empty.Module()->GetUnresolvedImportCount(), 0u);
    EXPECT_FALSE(empty.Module()->Link(nullptr));
}

TEST_F(LinkTest, ChainOfLinksMapsScopes) {
    // Z exports z; Y refers to Z's variable through scope 2; X links Y; M links X.
    CModuleImageWriter zw;
    zw.AddExportedVariable("z", IntegerVar(0));
    zw.AddExportedVariable("z1", IntegerVar(99));
    CScriptRig& z = Make(zw);
    CModuleImageWriter yw;
    const uint16_t refToZ = yw.AddExportedVariable("yref", ReferenceVar(S_ADDRESS::Make(2, 1)));
    CScriptRig& y = Make(yw);
    CScriptRig& x = Make(CModuleImageWriter());
    CScriptRig& m = Make(CModuleImageWriter());
    ASSERT_TRUE(x.Module()->Link(y.Machine()));
    ASSERT_TRUE(y.Module()->Link(z.Machine()));
    ASSERT_TRUE(m.Module()->Link(x.Machine()));
    CModule* module = m.Module();
    ASSERT_EQ(module->GetLinkCount(), 3u);
    EXPECT_EQ(module->GetLinkedMachine(2), x.Machine());
    EXPECT_EQ(module->GetLinkedMachine(3), y.Machine());
    EXPECT_EQ(module->GetLinkedMachine(4), z.Machine());
    EXPECT_EQ(module->GetLink(2)->m_base, 0);
    EXPECT_EQ(module->GetLink(3)->m_base, 1);
    EXPECT_EQ(module->GetLink(4)->m_base, 2);
    ASSERT_EQ(module->GetScopeMapCount(), 2u);
    EXPECT_EQ(module->GetScopeMapEntry(0), 3);
    EXPECT_EQ(module->GetScopeMapEntry(1), 4);

    // {scope 2, index 1} inside Y's variables reaches Z's variable 1 through M's scope map.
    S_CELL cell{};
    ASSERT_TRUE(module->ResolveForeignAddress(3, S_ADDRESS::Make(2, 1), &cell));
    EXPECT_EQ(cell.AsInteger(), 99);
    // M's machine follows Y's reference variable the same way.
    S_CELL resolved{};
    S_ADDRESS finalAddress{};
    S_CELL reference{};
    ASSERT_TRUE(m.Machine()->ReadVariable(S_ADDRESS::Make(3, refToZ), &reference));
    ASSERT_TRUE(m.Machine()->Resolve(reference, S_ADDRESS::Make(3, refToZ), &resolved, &finalAddress));
    EXPECT_EQ(resolved.AsInteger(), 99);
    EXPECT_EQ(finalAddress, S_ADDRESS::Make(4, 1));
    EXPECT_FALSE(module->ResolveForeignAddress(3, S_ADDRESS::Make(9, 1), &cell));
    EXPECT_FALSE(module->ResolveForeignAddress(7, S_ADDRESS::Make(0, 0), &cell));
}

TEST_F(LinkTest, CodeReadsAndWritesThroughImports) {
    CModuleImageWriter library;
    library.AddExportedVariable("shared", IntegerVar(5));
    library.AddExportedVariable("values", ArrayVar(2));
    library.AddVariable(IntegerVar(10));
    library.AddVariable(IntegerVar(20));
    library.AddString("from library");
    library.AddExportedVariable("text", StringVar(0, 0));
    CScriptRig& lib = Make(library);

    CModuleImageWriter user;
    user.Import("shared", VK::INTEGER);
    user.Import("values", VK::ARRAY);
    const uint16_t shared = user.AddVariable(ImportVar(0));
    const uint16_t values = user.AddExportedVariable("values", ImportVar(1));
    const uint16_t out = user.AddVariable(IntegerVar(0));
    CCodeBuilder& c = user.Code();
    // shared = shared + values[1]; out = shared
    c.Anchor()
        .Op(E_OPCODE::PUSH_VAR_RESOLVED)
        .U16(shared)
        .Op(E_OPCODE::PUSH_REF_VAR_RESOLVED)
        .U16(values)
        .PushInt(1);
    c.Op(E_OPCODE::PUSH_ELEMENT)
        .Op(E_OPCODE::ADD)
        .Op(E_OPCODE::PUSH_REF_VAR_RESOLVED)
        .U16(shared)
        .EndStatement();
    c.Anchor().Op(E_OPCODE::PUSH_VAR_RESOLVED).U16(shared).PushRefVar(out).EndStatement().Yield();
    CScriptRig& rig = Make(user);
    ASSERT_TRUE(rig.Module()->Link(lib.Machine()));
    ASSERT_TRUE(rig.Machine()->Run());
    EXPECT_EQ(rig.Var(out).AsInteger(), 25);
    EXPECT_EQ(lib.Var(0).AsInteger(), 25);

    // Host-side element access through the import reaches the library's store.
    int32_t element = 0;
    ASSERT_TRUE(rig.Machine()->GetIntegerElement(&element, 1, "values"));
    EXPECT_EQ(element, 20);
    ASSERT_TRUE(rig.Machine()->SetIntegerElement(21, 0, "values"));
    EXPECT_EQ(lib.Var(2).AsInteger(), 21);

    // A string of the linked module is found through its scope.
    S_CELL text{};
    ASSERT_TRUE(rig.Machine()->ReadVariable(S_ADDRESS::Make(2, 4), &text));
    const char* value = rig.Machine()->GetStringConstantText(2u | (text.m_payload & 0xFFFF0000u));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "from library");
}

TEST_F(LinkTest, CallingAFunctionOfALinkedModule) {
    CModuleImageWriter library;
    const uint16_t counter = library.AddExportedVariable("counter", IntegerVar(0));
    const int entry = library.Code().NewLabel();
    library.Code().Yield();
    // increment() -> counter = counter + 1 (module variables of the library's own scope)
    library.Code()
        .Bind(entry)
        .Anchor()
        .PushVar(counter)
        .Op(E_OPCODE::PUSH_INT_1)
        .Op(E_OPCODE::ADD)
        .PushRefVar(counter);
    library.Code().EndStatement().Anchor().Op(E_OPCODE::RETURN);
    library.AddExportedFunction("increment", entry);
    CScriptRig& lib = Make(library);

    CModuleImageWriter user;
    user.Import("increment", VK::HOST_FUNCTION);
    const uint16_t function = user.AddVariable(ImportVar(0));
    // The call leaves no value: the statement ends with an assignment of nothing.
    user.Code().Anchor().Anchor().Op(E_OPCODE::CALL_VAR).U16(function).Op(E_OPCODE::ASSIGN_N).U16(0).Yield();
    CScriptRig& rig = Make(user);
    ASSERT_TRUE(rig.Module()->Link(lib.Machine()));
    ASSERT_TRUE(rig.Machine()->Run());
    EXPECT_EQ(lib.Var(counter).AsInteger(), 1);
}

TEST_F(LinkTest, ParentScopeWithoutAParentFails) {
    // No machine here has a parent: every access through scope 1 fails, and code that follows an
    // alias into scope 1 halts.
    CModuleImageWriter writer;
    const uint16_t alias = writer.AddVariable(AliasVar(S_ADDRESS::Make(1, 0)));
    const uint16_t out = writer.AddVariable(IntegerVar(0));
    writer.Code().Anchor().Op(E_OPCODE::PUSH_VAR_RESOLVED).U16(alias).PushRefVar(out).EndStatement().Yield();
    CScriptRig& rig = Make(writer);
    S_CELL cell{};
    EXPECT_FALSE(rig.Machine()->ReadVariable(S_ADDRESS::Make(1, 0), &cell));
    EXPECT_FALSE(rig.Machine()->WriteVariable(S_ADDRESS::Make(1, 0), IntegerVar(1)));
    HostFunction function = nullptr;
    EXPECT_FALSE(rig.Machine()->GetHostFunction(1, 15, &function));
    EXPECT_EQ(rig.Machine()->GetMachineOfScope(1), nullptr);
    EXPECT_FALSE(rig.Machine()->Run());
    EXPECT_TRUE(rig.Machine()->IsHalted());
}

TEST_F(LinkTest, CopiedLinksShareScopes) {
    CModuleImageWriter library;
    library.AddExportedVariable("v", IntegerVar(6));
    CScriptRig& lib = Make(library);
    CScriptRig& first = Make(CModuleImageWriter());
    CScriptRig& second = Make(CModuleImageWriter());
    ASSERT_TRUE(first.Module()->Link(lib.Machine()));
    ASSERT_TRUE(second.Module()->CopyLinks(first.Module()));
    EXPECT_TRUE(second.Module()->CopyLinks(second.Module()));
    S_CELL cell{};
    ASSERT_TRUE(second.Module()->ResolveAddress(S_ADDRESS::Make(2, 0), &cell));
    EXPECT_EQ(cell.AsInteger(), 6);
    S_CODE_RANGE range{};
    EXPECT_TRUE(second.Module()->CopyLinkCodeRange(2, &range));
    EXPECT_FALSE(second.Module()->CopyLinkCodeRange(1, &range));
    EXPECT_EQ(second.Module()->GetLinkedModule(2), lib.Module());
    EXPECT_EQ(second.Module()->GetLinkedModule(3), nullptr);
}

TEST_F(LinkTest, HostBindingsStopAtTheLimit) {
    CModuleImageWriter writer;
    writer.AddVariable(IntegerVar(0));
    writer.AddVariable(IntegerVar(0));
    writer.HostBinding(16, 0).HostBinding(17, 5).HostBinding(18, 1);
    CScriptRig& rig = Make(writer);
    // The store applied the first binding and stopped at the second.
    EXPECT_EQ(rig.Var(0).m_code, VK::HOST_FUNCTION);
    EXPECT_EQ(rig.Var(0).High(), 16);
    EXPECT_EQ(rig.Var(1).m_code, VK::INTEGER);
    EXPECT_FALSE(rig.Module()->ApplyHostBindings(rig.Store(), 0, 2));
}

TEST_F(LinkTest, FixedLinkTableDropsEntries) {
    CScriptRig& lib = Make(CModuleImageWriter());
    S_MODULE_DESC desc;
    desc.m_allocator = &allocator;
    desc.m_builtins = builtins;
    CModule* module = CModule::Create(desc); // capacities 0
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->AddLink(lib.Machine()), 2);
    EXPECT_EQ(module->GetLinkCount(), 0u);
    S_CELL cell{};
    EXPECT_FALSE(module->ResolveAddress(S_ADDRESS::Make(2, 0), &cell));
    CModule::Destroy(module);

    desc.m_flags = 1; // growable: 0, then 2, then 6
    module = CModule::Create(desc);
    std::vector<std::unique_ptr<CScriptRig>> machines;
    for (int i = 0; i < 3; ++i) {
        machines.push_back(std::make_unique<CScriptRig>(allocator, builtins, CModuleImageWriter().Build()));
        module->AddLink(machines.back()->Machine());
        EXPECT_EQ(module->GetLinkCapacity(), i < 2 ? 2u : 6u);
    }
    CModule::Destroy(module);
}

} // namespace
} // namespace zop
