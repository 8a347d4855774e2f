// Name hash, cell accessors, stack/variable conversions, structure copies, slots and handles.
#include "engine/script/vm/value_conversion.h"

#include "engine/script/vm/name_hash.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;
namespace VT = E_VALUE_TYPE;
namespace VK = E_VARIABLE_KIND;

TEST(NameHash, KnownVectors) {
    struct {
        const char* text;
        uint32_t hash;
    } cases[] = {{"", 0u},
                 {"a", 0x9E377A1Au},
                 {"main", 0x49CD5B66u},
                 {"zop::from_wexohost::UpdateWithScript", 0x7DE8F7F9u},
                 {"wexo::math::AbsF", 0x54363D50u},
                 {"\xE9t\xE9", 0xFB5E6D38u}}; // characters above 0x7F count as negative
    for (const auto& c : cases) {
        EXPECT_EQ(HashName(c.text), c.hash) << c.text;
        EXPECT_EQ(HashName(c.text, std::strlen(c.text)), c.hash) << c.text;
    }
    EXPECT_EQ(HashName(nullptr), 0u);
}

TEST(Cell, TypedAccessorsCheckTheirKindOnly) {
    S_CELL integer = IntegerVar(-7);
    int32_t i = 0;
    float f = 0;
    uint8_t b = 9;
    EXPECT_TRUE(integer.GetInteger(&i));
    EXPECT_EQ(i, -7);
    EXPECT_FALSE(integer.GetDecimal(&f));
    EXPECT_FALSE(integer.SetDecimal(1.0f));
    EXPECT_TRUE(integer.SetInteger(5));
    EXPECT_EQ(integer.AsInteger(), 5);

    S_CELL boolean = BooleanVar(true);
    boolean.m_payload |= 0xAB00; // bytes above the first are not part of the value
    EXPECT_TRUE(boolean.GetBoolean(&b));
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(boolean.SetBoolean(0));
    EXPECT_EQ(boolean.m_payload, 0xAB00u);

    uint16_t n = 0;
    EXPECT_TRUE(ArrayVar(3).GetArrayLength(&n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(ArrayVar(3).GetStructSize(&n));
    S_CELL any = IntegerVar(1);
    any.MakeHostFunction(0x00050000);
    EXPECT_EQ(any.m_code, VK::HOST_FUNCTION);

    S_CELL stack;
    stack.PutBoolean(true);
    EXPECT_EQ(stack.m_code, VT::BOOLEAN);
    EXPECT_FALSE(stack.TakeInteger(&i));
    EXPECT_TRUE(stack.TakeBoolean(&b));
}

// A module whose globals cover every kind the conversions meet.
struct S_KINDS {
    CModuleImageWriter writer;
    uint16_t integer, boolean, decimal, string, function, host, array, refSlot, structure, aliasSlot;
    uint16_t unknown;

    S_KINDS() {
        const uint16_t text = writer.AddString("hello");
        integer = writer.AddExportedVariable("integer", IntegerVar(41));
        boolean = writer.AddExportedVariable("boolean", BooleanVar(false));
        decimal = writer.AddExportedVariable("decimal", DecimalVar(1.5f));
        string = writer.AddExportedVariable("string", StringVar(0, text));
        const int entry = writer.Code().NewLabel();
        writer.Code().Bind(entry).Return();
        function = writer.AddExportedFunction("function", entry);
        host = writer.AddExportedVariable("host", HostFunctionVar(3));
        array = writer.AddExportedVariable("array", ArrayVar(3));
        writer.AddVariable(IntegerVar(10));
        writer.AddVariable(IntegerVar(11));
        writer.AddVariable(IntegerVar(12));
        refSlot = writer.AddExportedVariable("refSlot", KindVar(VK::REFERENCE_SLOT));
        // struct { integer; integer[3]; integer } occupies 1 + 1 + 3 + 1 cells after its head.
        structure = writer.AddExportedVariable("structure", StructVar(6));
        writer.AddVariable(IntegerVar(1));
        writer.AddVariable(ArrayVar(3));
        writer.AddVariable(IntegerVar(2));
        writer.AddVariable(IntegerVar(3));
        writer.AddVariable(IntegerVar(4));
        writer.AddVariable(IntegerVar(5));
        aliasSlot = writer.AddExportedVariable("aliasSlot", KindVar(VK::ALIAS_SLOT));
        unknown = writer.AddVariable(KindVar(12, 0));
    }
};

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        builtins = CBuiltinTable::Create(&allocator);
        rig = std::make_unique<CScriptRig>(allocator, builtins, kinds.writer.Build());
        ASSERT_TRUE(rig->Ok());
    }
    void TearDown() override {
        rig.reset();
        CBuiltinTable::Destroy(builtins);
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }
    CVirtualMachine& M() { return *rig->Machine(); }
    S_ADDRESS At(uint16_t index) { return S_ADDRESS::Make(0, index); }
    S_CELL Load(uint16_t index, bool* ok) {
        S_CELL out{};
        *ok = LoadValue(M(), rig->Var(index), At(index), &out);
        return out;
    }

    CTestAllocator allocator;
    CBuiltinTable* builtins = nullptr;
    S_KINDS kinds;
    std::unique_ptr<CScriptRig> rig;
};

TEST_F(ConversionTest, LoadValueMapsKindsToStackTypes) {
    struct {
        uint16_t variable;
        bool ok;
        uint16_t type;
    } cases[] = {
        {kinds.integer, true, VT::INTEGER},
        {kinds.boolean, true, VT::BOOLEAN},
        {kinds.decimal, true, VT::DECIMAL},
        {kinds.string, true, VT::STRING},
        {kinds.function, true, VT::SCRIPT_FUNCTION},
        {kinds.host, true, VT::HOST_FUNCTION},
        {kinds.array, true, VT::REFERENCE},
        {kinds.structure, true, VT::REFERENCE},
        {kinds.refSlot, false, 0},
        {kinds.unknown, false, 0},
    };
    for (const auto& c : cases) {
        bool ok = false;
        S_CELL value = Load(c.variable, &ok);
        EXPECT_EQ(ok, c.ok) << c.variable;
        if (c.ok) {
            EXPECT_EQ(value.m_code, c.type) << c.variable;
        }
    }
    bool ok = false;
    EXPECT_EQ(Load(kinds.array, &ok).m_payload, At(kinds.array).m_value);
    // A boolean loads its byte 0 as it is; the bytes above it are not read.
    S_CELL boolean{};
    ASSERT_TRUE(LoadValue(M(), S_CELL::Make(VK::BOOLEAN, 0x0302), At(kinds.boolean), &boolean));
    EXPECT_EQ(boolean.m_code, VT::BOOLEAN);
    EXPECT_EQ(boolean.m_payload, 2u);
    // A host function loads with the scope it was read from in the low half.
    S_CELL host{};
    ASSERT_TRUE(LoadValue(M(), rig->Var(kinds.host), S_ADDRESS::Make(7, kinds.host), &host));
    EXPECT_EQ(host.m_payload, (3u << 16) | 7u);
}

TEST_F(ConversionTest, StoreValueAcceptsOnlyTheMatchingType) {
    S_CELL integer, decimal, boolean, reference;
    integer.PutInteger(9);
    decimal.PutDecimal(2.5f);
    boolean.m_code = VT::BOOLEAN;
    boolean.m_payload = 0x0101; // only byte 0 is kept
    reference.PutReference(At(kinds.integer));

    EXPECT_FALSE(StoreValue(M(), integer, At(kinds.decimal), 0)); // no implicit conversion
    EXPECT_TRUE(StoreValue(M(), integer, At(kinds.integer), 0));
    EXPECT_EQ(rig->Var(kinds.integer).AsInteger(), 9);
    EXPECT_TRUE(StoreValue(M(), boolean, At(kinds.boolean), 0));
    EXPECT_EQ(rig->Var(kinds.boolean).m_payload, 1u);
    bool ok = false;
    EXPECT_EQ(Load(kinds.boolean, &ok).m_code, VT::BOOLEAN);
    EXPECT_FALSE(StoreValue(M(), decimal, At(kinds.array), 0)); // arrays accept nothing

    // A reference slot becomes a reference once, then accepts nothing.
    EXPECT_TRUE(StoreValue(M(), reference, At(kinds.refSlot), 0));
    EXPECT_EQ(rig->Var(kinds.refSlot).m_code, VK::REFERENCE);
    EXPECT_FALSE(StoreValue(M(), reference, At(kinds.refSlot), 0));
    EXPECT_TRUE(StoreValue(M(), reference, At(kinds.aliasSlot), 0));
    EXPECT_EQ(rig->Var(kinds.aliasSlot).m_code, VK::ALIAS);

    // A string takes the request's scope in its low half and keeps its index.
    S_CELL string;
    string.PutString((5u << 16) | 9u);
    EXPECT_TRUE(StoreValue(M(), string, At(kinds.string), 2));
    EXPECT_EQ(rig->Var(kinds.string).m_payload, (5u << 16) | 2u);
}

TEST_F(ConversionTest, StructureHelpersWalkMembers) {
    const S_ADDRESS structure = At(kinds.structure);
    EXPECT_EQ(CountMembers(M(), structure), 3); // flat size 6
    S_ADDRESS member;
    EXPECT_TRUE(MemberAddress(M(), structure, 5, &member));
    EXPECT_EQ(member.Index(), kinds.structure + 6);
    EXPECT_FALSE(MemberAddress(M(), structure, 6, &member));

    S_ADDRESS element;
    EXPECT_TRUE(ElementAddress(M(), At(kinds.array), 2, &element));
    EXPECT_EQ(element.Index(), kinds.array + 3);
    EXPECT_FALSE(ElementAddress(M(), At(kinds.array), 3, &element));
    EXPECT_FALSE(ElementAddress(M(), At(kinds.array), static_cast<uint32_t>(-1), &element)); // 65535
    EXPECT_TRUE(ElementAddress(M(), At(kinds.array), 65536, &element));                      // reads as 0
    EXPECT_EQ(element.Index(), kinds.array + 1);

    S_VALUE slots[3] = {};
    ASSERT_TRUE(StructToSlots(M(), structure, slots));
    EXPECT_EQ(slots[0].m_tag, S_VALUE::TAG_INTEGER);
    EXPECT_EQ(slots[1].m_tag, S_VALUE::TAG_HANDLE);
    EXPECT_EQ(slots[1].m_address, S_ADDRESS::Make(0, kinds.structure + 2).m_value);
    EXPECT_EQ(slots[2].m_integer, 5);
    S_HANDLE handles[3];
    ASSERT_TRUE(StructToHandles(M(), structure, handles));
    EXPECT_EQ(handles[2].m_address.Index(), kinds.structure + 6);
}

// A structure whose members run past the end of the store counts 0 members; the slot and handle walks
// refuse it before writing, so an array sized by the count is never overrun.
TEST_F(ConversionTest, StructurePastTheStoreEndWritesNothing) {
    CVariableStore& store = *rig->Store();
    const uint16_t last = static_cast<uint16_t>(store.GetVariableCount() - 1);
    ASSERT_TRUE(store.WriteVariable(last - 1, S_CELL::Make(VK::STRUCT, 3)));
    ASSERT_TRUE(store.WriteVariable(last, S_CELL::Make(VK::INTEGER, 4)));
    const S_ADDRESS structure = At(static_cast<uint16_t>(last - 1));
    EXPECT_EQ(CountMembers(M(), structure), 0);
    S_VALUE slots[2] = {};
    slots[0].SetDecimal(-1.0f);
    EXPECT_FALSE(StructToSlots(M(), structure, slots));
    EXPECT_EQ(slots[0].m_tag, S_VALUE::TAG_DECIMAL);
    S_HANDLE handles[2];
    EXPECT_FALSE(StructToHandles(M(), structure, handles));
    EXPECT_EQ(handles[0].m_machine, nullptr);
}

TEST(StructureCopy, CommonMembersAndTheFirstMismatch) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    {
        CModuleImageWriter writer;
        const uint16_t source = writer.AddVariable(StructVar(3)); // {5, 2.0, 7}
        writer.AddVariable(IntegerVar(5));
        writer.AddVariable(DecimalVar(2.0f));
        writer.AddVariable(IntegerVar(7));
        const uint16_t narrow = writer.AddVariable(StructVar(1)); // {0}
        writer.AddVariable(IntegerVar(0));
        const uint16_t mismatched = writer.AddVariable(StructVar(3)); // {0, 0, 0}
        writer.AddVariable(IntegerVar(0));
        writer.AddVariable(IntegerVar(0));
        writer.AddVariable(IntegerVar(0));
        // narrow = source (by byte code); then mismatched = source.
        writer.Code().Anchor().PushRefVar(source).PushRefVar(narrow).EndStatement().Yield();
        writer.Code().Anchor().PushRefVar(source).PushRefVar(mismatched).EndStatement().Yield();
        CScriptRig rig(allocator, builtins, writer.Build());
        ASSERT_TRUE(rig.Ok());
        // The narrower destination takes the common leading member.
        ASSERT_TRUE(rig.Machine()->Run());
        EXPECT_EQ(rig.Var(narrow + 1).AsInteger(), 5);
        // A decimal member meets an integer member: the copy fails after the first member was written.
        EXPECT_FALSE(rig.Machine()->Run());
        EXPECT_EQ(rig.Var(mismatched + 1).AsInteger(), 5);
        EXPECT_EQ(rig.Var(mismatched + 3).AsInteger(), 0);
    }
    CBuiltinTable::Destroy(builtins);
}

TEST_F(ConversionTest, StructureWithAnArrayMemberCannotBeCopiedWhole) {
    // The array member becomes a reference, which an array variable does not accept.
    S_CELL reference;
    reference.PutReference(At(kinds.structure));
    ASSERT_TRUE(M().WriteOwnVariable(kinds.structure + 1, IntegerVar(77)));
    EXPECT_FALSE(CopyStruct(M(), reference, At(kinds.structure), 0));
    EXPECT_EQ(rig->Var(kinds.structure + 1).AsInteger(), 77);
}

TEST_F(ConversionTest, SlotConversions) {
    S_VALUE slot{};
    EXPECT_TRUE(VariableToSlot(M(), rig->Var(kinds.decimal), At(kinds.decimal), &slot));
    EXPECT_EQ(slot.m_tag, S_VALUE::TAG_DECIMAL);
    EXPECT_FLOAT_EQ(slot.m_decimal, 1.5f);
    EXPECT_TRUE(VariableToSlot(M(), rig->Var(kinds.string), At(kinds.string), &slot));
    const char* text = nullptr;
    uint16_t length = 0;
    ASSERT_TRUE(slot.ReadString(&text, &length));
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(length, 5);
    EXPECT_FALSE(VariableToSlot(M(), rig->Var(kinds.function), At(kinds.function), &slot));

    // A reference to a reference variable gives the final address as a handle.
    S_CELL toArray;
    toArray.PutReference(At(kinds.array));
    ASSERT_TRUE(StoreValue(M(), toArray, At(kinds.refSlot), 0));
    S_CELL reference;
    reference.PutReference(At(kinds.refSlot));
    ASSERT_TRUE(ValueToSlot(M(), reference, &slot));
    EXPECT_EQ(slot.m_tag, S_VALUE::TAG_HANDLE);
    EXPECT_EQ(slot.m_address, At(kinds.array).m_value);

    // A missing string constant fails.
    S_CELL missing;
    missing.PutString(40u << 16);
    EXPECT_FALSE(ValueToSlot(M(), missing, &slot));

    S_VALUE value{};
    value.SetDecimal(3.0f);
    int32_t i = 99;
    EXPECT_FALSE(value.ReadInteger(&i));
    EXPECT_EQ(i, 99);
}

TEST_F(ConversionTest, HandlesReadAndWriteWithoutConversion) {
    S_HANDLE handle;
    handle.Init(At(kinds.integer), &M());
    EXPECT_EQ(handle.GetHostType(), HOST_TYPE_INTEGER);
    EXPECT_TRUE(handle.WriteInteger(-3));
    EXPECT_FALSE(handle.WriteDecimal(1.0f));
    int32_t i = 0;
    EXPECT_TRUE(handle.ReadInteger(&i));
    EXPECT_EQ(i, -3);

    struct {
        uint16_t variable;
        uint32_t type;
    } types[] = {{kinds.decimal, HOST_TYPE_DECIMAL}, {kinds.boolean, HOST_TYPE_BOOLEAN},
                 {kinds.string, HOST_TYPE_STRING},   {kinds.structure, HOST_TYPE_STRUCT},
                 {kinds.array, HOST_TYPE_ARRAY},     {kinds.host, HOST_TYPE_NONE}};
    for (const auto& c : types) {
        handle.Init(At(c.variable), &M());
        EXPECT_EQ(handle.GetHostType(), c.type) << c.variable;
    }

    handle.Init(At(kinds.array), &M());
    EXPECT_EQ(handle.GetLength(), 3u);
    S_HANDLE element;
    ASSERT_TRUE(handle.GetElement(&element, 1));
    EXPECT_TRUE(element.ReadInteger(&i));
    EXPECT_EQ(i, 11);
    S_HANDLE other;
    EXPECT_TRUE(handle.AsArray(&other));
    EXPECT_FALSE(handle.AsStruct(&other));

    handle.Clear();
    EXPECT_EQ(handle.GetLength(), 0u);
    EXPECT_EQ(handle.CountMembers(), 0);
    EXPECT_FALSE(handle.ReadInteger(&i));
}

} // namespace
} // namespace zop
