// Mutated module and debug-information images: every image is refused or loads inside its bytes, loads
// the same way whatever allocator it is given, and whatever loads links, runs and answers lookups
// without leaving the image, the stores or the stacks.
#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/name_hash.h"
#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/stream.h"
#include "engine/script/vm/variable_store.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/core/test_allocator.h"
#include "testing/script/module_image_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;
namespace VK = E_VARIABLE_KIND;

constexpr uint64_t kInstructionLimit = 20000;

// Converts whatever arguments it gets into host slots (references, strings, structures) and drops them.
uint16_t Inspect(CHostCallContext* context) {
    S_VALUE slots[8];
    if (context->GetArgumentCount() > 8 || !context->FetchArguments(slots)) {
        return kHostCallFailed;
    }
    return 0;
}

uint16_t PlusOne(CHostCallContext* context) {
    S_VALUE argument{};
    int32_t value = 0;
    if (context->GetArgumentCount() != 1 || !context->FetchArguments(&argument) ||
        !argument.ReadInteger(&value)) {
        return kHostCallFailed;
    }
    return context->PushInteger(value + 1) ? 1 : kHostCallFailed;
}

// The module under test: globals of every kind, a loop over a block, strings, a structure copy, an
// expanded array passed to the host, a script function with parameters and locals, a host call, an
// alias and an import. Run from the top it leaves 213 in "total".
struct S_SAMPLE {
    CModuleImageWriter writer;
    CDebugInfoImageWriter debug;
    uint16_t total = 0;
    uint16_t pairCopy = 0;

    S_SAMPLE() {
        CModuleImageWriter& w = writer;
        total = w.AddExportedVariable("total", IntegerVar(0));
        const uint16_t values = w.AddExportedVariable("values", ArrayVar(3));
        w.AddVariable(IntegerVar(2));
        w.AddVariable(IntegerVar(3));
        w.AddVariable(IntegerVar(4));
        const uint16_t pair = w.AddExportedVariable("pair", StructVar(2));
        w.AddVariable(IntegerVar(7));
        w.AddVariable(DecimalVar(1.5f));
        w.AddString("alpha");
        const uint16_t beta = w.AddString("beta");
        const uint16_t text = w.AddExportedVariable("text", StringVar(0, 0));
        const uint16_t host = w.AddExportedVariable("host", HostFunctionVar());
        w.HostBinding(15, host);
        w.Import("shared", VK::INTEGER);
        const uint16_t imported = w.AddVariable(ImportVar(0));
        const uint16_t alias = w.AddVariable(AliasVar(S_ADDRESS::Make(0, total)));
        pairCopy = w.AddVariable(StructVar(2));
        w.AddVariable(IntegerVar(0));
        w.AddVariable(DecimalVar(0.0f));
        const uint16_t inspect = w.AddVariable(HostFunctionVar());
        w.HostBinding(16, inspect);
        w.NameListEntry(1, 0).NameListEntry(2, 1).NameListEntry(3, 2);

        CCodeBuilder& c = w.Code();
        const int entry = c.NewLabel();
        const int over = c.NewLabel();
        const int exit = c.NewLabel();
        const int top = c.NewLabel();
        const uint16_t function = w.AddExportedFunction("f", entry);
        c.AssignVar(total, 1);
        // { i = 0; loop while i < 3 { total = total + values[i]; i = i + 1 } }
        c.Op(E_OPCODE::BLOCK_BEGIN).U16(1).Cell(IntegerVar(0));
        c.Branch(E_OPCODE::LOOP_BEGIN, exit);
        c.Bind(top);
        c.Op(E_OPCODE::PUSH_BLOCK)
            .U16(1)
            .U16(0)
            .PushInt(3)
            .Op(E_OPCODE::LT)
            .Branch(E_OPCODE::LOOP_TEST, exit);
        c.Anchor().PushVar(total).PushRefVar(values).Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(0);
        c.Op(E_OPCODE::PUSH_ELEMENT).Op(E_OPCODE::ADD).PushRefVar(total).EndStatement();
        c.Anchor().Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(0).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::ADD);
        c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).EndStatement();
        c.Branch(E_OPCODE::JUMP_BACK, top);
        c.Bind(exit).Op(E_OPCODE::BLOCK_END);
        c.Anchor().Op(E_OPCODE::PUSH_STRING).U16(beta).PushRefVar(text).EndStatement();
        // pairCopy = pair (a structure copy); inspect(pair, text, values...) through host slots
        c.Anchor().PushRefVar(pair).PushRefVar(pairCopy).EndStatement();
        c.Anchor().PushRefVar(pair).PushVar(text).PushRefVar(values).Op(E_OPCODE::EXPAND_ARRAY);
        c.Op(E_OPCODE::CALL_HOST_VAR).U16(inspect);
        // total = f(total, 5); total = host(total) through the alias; total = total + imported
        c.Anchor().Anchor().PushVar(total).PushInt(5).Op(E_OPCODE::CALL_SCRIPT_VAR).U16(function);
        c.PushRefVar(total).EndStatement();
        c.Anchor().Anchor().PushVar(total).Op(E_OPCODE::CALL_VAR).U16(host);
        c.Op(E_OPCODE::PUSH_REF_VAR_RESOLVED).U16(alias).EndStatement();
        c.Anchor().PushVar(total).Op(E_OPCODE::PUSH_VAR_RESOLVED).U16(imported).Op(E_OPCODE::ADD);
        c.PushRefVar(total).EndStatement().Yield();
        c.Branch(E_OPCODE::JUMP, over);
        // f(a, b) = a * 10 + b + pair.first, a cached through a local.
        c.Bind(entry).Op(E_OPCODE::BLOCK_BEGIN).U16(2).Cell(IntegerVar(0)).Cell(IntegerVar(0));
        c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1);
        c.Op(E_OPCODE::ASSIGN_N).U16(2).Op(E_OPCODE::RESERVE_LOCALS).U16(1);
        c.Op(E_OPCODE::PUSH_BLOCK_CACHED).U16(1).U16(0).U16(0).PushInt(10).Op(E_OPCODE::MUL);
        c.Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(1).Op(E_OPCODE::ADD);
        c.PushRefVar(pair).Op(E_OPCODE::PUSH_MEMBER).U16(0).Op(E_OPCODE::ADD).Op(E_OPCODE::RETURN_UNWIND);
        c.Bind(over);

        debug.File("scripts/a.src").File("b.src").Name("total").Name("f");
        const uint32_t begin = w.CodeBegin();
        for (uint32_t k = 0; k < 12; ++k) {
            debug.Line(begin + 4 * k, static_cast<uint16_t>(k % 2), static_cast<uint16_t>(10 + k));
        }
    }
};

// A library that the sample imports from.
std::vector<uint8_t> LibraryImage() {
    CModuleImageWriter w;
    w.AddExportedVariable("shared", IntegerVar(100));
    w.Code().Yield();
    return w.Build();
}

// A module that imports the sample's exports, linked against machines running mutated samples.
std::vector<uint8_t> ConsumerImage() {
    CModuleImageWriter w;
    w.Import("total", VK::INTEGER);
    w.Import("f", VK::HOST_FUNCTION);
    w.Import("values", VK::ARRAY);
    w.Import("pair", VK::STRUCT);
    w.Import("text", VK::STRING);
    const uint16_t total = w.AddVariable(ImportVar(0));
    const uint16_t copy = w.AddVariable(IntegerVar(0));
    const uint16_t function = w.AddVariable(ImportVar(1));
    const uint16_t result = w.AddVariable(IntegerVar(0));
    CCodeBuilder& c = w.Code();
    c.Anchor().Op(E_OPCODE::PUSH_VAR_RESOLVED).U16(total).PushRefVar(copy).EndStatement();
    // result = f(3, 4): the linked module's code runs on this machine.
    c.Anchor().Anchor().PushInt(3).PushInt(4).Op(E_OPCODE::CALL_VAR).U16(function);
    c.PushRefVar(result).EndStatement().Yield();
    return w.Build();
}

constexpr uint16_t kConsumerResult = 3;

// One module with its store and machine, every object owned here and released in order.
struct S_LOADED {
    std::vector<uint8_t> m_image;
    std::unique_ptr<CMemoryInputStream> m_stream;
    CModule* m_module = nullptr;
    CVariableStore* m_store = nullptr;
    CVirtualMachine* m_machine = nullptr;
    bool m_loaded = false;

    S_LOADED(CTestAllocator& allocator, CBuiltinTable* builtins, std::vector<uint8_t> image)
        : m_image(std::move(image)) {
        m_stream = std::make_unique<CMemoryInputStream>(&allocator, m_image.data(), m_image.size());
        S_MODULE_DESC moduleDesc;
        moduleDesc.m_allocator = &allocator;
        moduleDesc.m_builtins = builtins;
        moduleDesc.m_linkCapacity = 4;
        moduleDesc.m_scopeMapCapacity = 8;
        m_module = CModule::Create(moduleDesc);
        m_loaded = m_module != nullptr && m_module->Load(m_stream.get());
    }
    // A store with room for blocks, fixed machine stacks (so a run cannot grow memory without bound).
    // Growable: a separate state block whose stacks start empty and grow as the code runs.
    bool Start(CTestAllocator& allocator, bool growable = false) {
        S_STORE_DESC storeDesc;
        storeDesc.m_allocator = &allocator;
        storeDesc.m_module = m_module;
        storeDesc.m_hostFunctionCapacity = 2;
        storeDesc.m_extraVariables = 32;
        storeDesc.m_flags = growable ? 1 : 0;
        m_store = CVariableStore::Create(storeDesc);
        S_MACHINE_DESC machineDesc;
        machineDesc.m_allocator = &allocator;
        machineDesc.m_ownerValue = 1;
        if (growable) {
            machineDesc.m_flags = 1;
        } else {
            machineDesc.m_operandCapacity = 32;
            machineDesc.m_blockCapacity = 8;
            machineDesc.m_anchorCapacity = 16;
            machineDesc.m_returnCapacity = 8;
            machineDesc.m_loopCapacity = 4;
            machineDesc.m_localsCapacity = 8;
        }
        m_machine = CVirtualMachine::Create(machineDesc);
        if (m_store == nullptr || m_machine == nullptr) {
            return false;
        }
        m_store->AddHostFunction(&PlusOne);
        m_store->AddHostFunction(&Inspect);
        return m_machine->Attach(m_module, m_store);
    }
    ~S_LOADED() {
        CVirtualMachine::Destroy(m_machine);
        CVariableStore::Destroy(m_store);
        CModule::Destroy(m_module);
    }
};

// Runs a machine in bounded slices until it halts, finishes or has had its share.
void RunBounded(CVirtualMachine& machine) {
    for (int slice = 0; slice < 4 && machine.RunBounded(kInstructionLimit) && !machine.IsFinished();
         ++slice) {
    }
}

// Writes a value of the field's width at its offset (when it still lies inside the image).
void Poke(std::vector<uint8_t>& image, uint32_t offset, uint32_t width, uint32_t value) {
    for (uint32_t i = 0; i < width && i < 4 && offset + i < image.size(); ++i) {
        image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t ReadField(const std::vector<uint8_t>& image, const S_IMAGE_FIELD& field) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < field.m_width && i < 4; ++i) {
        value |= static_cast<uint32_t>(image[field.m_offset + i]) << (8 * i);
    }
    return value;
}

// One to three mutations: bit flips, truncations, and counts, lengths, indexes, sizes, cells and code
// bytes given values near their own, at the limits, or at random.
std::vector<uint8_t> Mutate(std::vector<uint8_t> image, const std::vector<S_IMAGE_FIELD>& fields,
                            std::mt19937& random) {
    const int mutations = 1 + static_cast<int>(random() % 3);
    for (int m = 0; m < mutations && !image.empty(); ++m) {
        const S_IMAGE_FIELD& field = fields[random() % fields.size()];
        switch (random() % 6) {
        case 0:
            image[random() % image.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:
            image.resize(random() % image.size());
            break;
        case 2:
        case 3: {
            if (field.m_kind == S_IMAGE_FIELD::CODE || field.m_kind == S_IMAGE_FIELD::CELL) {
                break;
            }
            const uint32_t own = ReadField(image, field);
            const uint32_t choices[] = {0u,
                                        1u,
                                        own + 1,
                                        own - 1,
                                        0xFFFFu,
                                        0xFFFFFFFFu,
                                        static_cast<uint32_t>(random()),
                                        own + static_cast<uint32_t>(random() % 64)};
            Poke(image, field.m_offset, field.m_width, choices[random() % 8]);
            break;
        }
        case 4: {
            // A variable cell of another kind, with a payload near its index space or at random.
            for (const S_IMAGE_FIELD& cell : fields) {
                if (cell.m_kind == S_IMAGE_FIELD::CELL && random() % 4 == 0) {
                    const uint32_t payload = random() % 2 ? static_cast<uint32_t>(random())
                                                          : (random() % 24) << (random() % 2 ? 16 : 0);
                    Poke(image, cell.m_offset, 4, payload);
                    Poke(image, cell.m_offset + 4, 2, static_cast<uint32_t>(random() % 17));
                    break;
                }
            }
            break;
        }
        default:
            // Code bytes: opcodes, operands and branch offsets.
            for (const S_IMAGE_FIELD& code : fields) {
                if (code.m_kind == S_IMAGE_FIELD::CODE && code.m_width > 0 && code.m_offset < image.size()) {
                    const uint32_t at = code.m_offset + static_cast<uint32_t>(random() % code.m_width);
                    if (at < image.size()) {
                        image[at] = static_cast<uint8_t>(random() % 3 == 0 ? random() % 84 : random());
                    }
                }
            }
            break;
        }
    }
    return image;
}

// What a load gives, compared between two loads of the same bytes.
struct S_SHAPE {
    bool m_loaded;
    uint32_t m_names, m_exports;
    uint16_t m_variables, m_imports, m_strings;
    uint32_t m_bindings, m_codeBegin, m_codeEnd;

    bool operator==(const S_SHAPE&) const = default;
};

S_SHAPE ShapeOf(const S_LOADED& loaded) {
    S_SHAPE shape{};
    shape.m_loaded = loaded.m_loaded;
    if (loaded.m_loaded) {
        const CModule& module = *loaded.m_module;
        S_CODE_RANGE code{};
        module.GetCodeRange(&code);
        shape = S_SHAPE{true,
                        module.GetNameCount(),
                        module.GetExportCount(),
                        module.GetVariableCount(),
                        module.GetImportCount(),
                        module.GetStringConstantCount(),
                        module.GetHostBindingCount(),
                        code.m_begin,
                        code.m_end};
    }
    return shape;
}

// Every lookup of a debug-information object, with indexes inside and outside its tables.
void QueryDebugInfo(const CDebugInfo& info, uint32_t codeBegin) {
    S_LINE_ENTRY entry{};
    for (uint32_t offset = codeBegin; offset < codeBegin + 64; offset += 3) {
        info.FindLineByOffset(offset, &entry);
        info.FindLineNear(offset, &entry);
    }
    info.FindFile("b.src");
    info.FindFile("");
    info.FindLineByFileAndLine("a.src", 13, &entry);
    for (uint32_t i = 0; i < info.GetFileCount() + 2; ++i) {
        info.GetFileName(i);
        S_STRING_VIEW view;
        info.GetName(i, &view);
    }
    uint16_t index = 0;
    info.FindName("f", 1, HashName("f"), &index);
}

// Host-side reads of the sample's exports, sized by what the machine reports.
void ReadExports(CVirtualMachine& machine) {
    int32_t integer = 0;
    machine.GetInteger(&integer, "total");
    uint16_t length = 0;
    if (machine.GetArrayLength(&length, "values")) {
        std::vector<int32_t> values(length);
        machine.GetIntegerArray(values.data(), "values");
    }
    const char* text = nullptr;
    machine.GetStringText(&text, "text");
    S_VALUE value{};
    machine.GetValue(&value, "pair");
    S_CELL cell{};
    S_ADDRESS at{};
    machine.ReadResolvedByName("pair", HashName("pair"), &cell, &at);
    S_HANDLE handle;
    handle.Init(at, &machine);
    std::vector<S_VALUE> slots(handle.CountMembers());
    handle.ToSlots(slots.data());
}

void FuzzImages(CTestAllocator& allocator, CTestAllocator& second, CBuiltinTable* builtins) {
    const S_SAMPLE sample;
    const std::vector<uint8_t> original = sample.writer.Build();
    const std::vector<S_IMAGE_FIELD> fields = sample.writer.Fields();
    const std::vector<uint8_t> debugOriginal = sample.debug.Build();
    const std::vector<S_IMAGE_FIELD> debugFields = sample.debug.Fields();
    const uint32_t codeBegin = sample.writer.CodeBegin();

    S_LOADED library(allocator, builtins, LibraryImage());
    ASSERT_TRUE(library.m_loaded && library.Start(allocator));
    const std::vector<uint8_t> consumerImage = ConsumerImage();

    // The unmutated sample does what it says, so the mutations below start from working code.
    {
        S_LOADED valid(allocator, builtins, original);
        ASSERT_TRUE(valid.m_loaded && valid.Start(allocator));
        ASSERT_TRUE(valid.m_module->Link(library.m_machine));
        ASSERT_TRUE(valid.m_machine->Run());
        EXPECT_EQ(valid.m_store->GetHeader()->m_cells[sample.total].AsInteger(), 213);
        EXPECT_EQ(valid.m_store->GetHeader()->m_cells[sample.pairCopy + 1].AsInteger(), 7);
        EXPECT_EQ(valid.m_store->GetHeader()->m_cells[sample.pairCopy + 2].AsDecimal(), 1.5f);
        S_LOADED consumer(allocator, builtins, consumerImage);
        ASSERT_TRUE(consumer.m_loaded && consumer.Start(allocator));
        ASSERT_TRUE(consumer.m_module->Link(valid.m_machine));
        EXPECT_EQ(consumer.m_module->GetUnresolvedImportCount(), 0u);
        ASSERT_TRUE(consumer.m_machine->Run());
        EXPECT_EQ(consumer.m_store->GetHeader()->m_cells[kConsumerResult].AsInteger(), 41);
    }

    std::mt19937 random(20111);
    int loaded = 0, refused = 0, ran = 0, debugLoaded = 0;
    for (int round = 0; round < 10000; ++round) {
        const bool mutateDebug = round % 4 == 3;
        std::vector<uint8_t> image = mutateDebug ? original : Mutate(original, fields, random);
        std::vector<uint8_t> debugImage =
            mutateDebug ? Mutate(debugOriginal, debugFields, random) : debugOriginal;

        // The loader depends on the bytes alone: a second allocator gives the same verdict and tables.
        S_LOADED subject(allocator, builtins, image);
        {
            S_LOADED again(second, builtins, image);
            ASSERT_EQ(ShapeOf(subject), ShapeOf(again)) << "round " << round;
        }
        CMemoryInputStream debugStream(&allocator, debugImage.data(), debugImage.size());
        CDebugInfo* info = CDebugInfo::Create(&allocator, &debugStream);
        if (info != nullptr) {
            ++debugLoaded;
            QueryDebugInfo(*info, codeBegin);
        }
        if (!subject.m_loaded) {
            ++refused;
            if (info != nullptr) {
                info->Release();
            }
            continue;
        }
        ++loaded;
        if (subject.Start(allocator)) {
            ++ran;
            CVirtualMachine& machine = *subject.m_machine;
            machine.SetDebugInfo(info);
            subject.m_module->Link(library.m_machine);
            RunBounded(machine);
            machine.GetSourceLine();
            ReadExports(machine);

            // A host-initiated call of the exported function on a reset machine.
            machine.Reset();
            machine.PushInteger(3);
            machine.PushInteger(4);
            if (machine.BeginCallByName("f", 2)) {
                RunBounded(machine);
            }

            // Another module linked against the mutated machine reads its exports.
            S_LOADED consumer(allocator, builtins, consumerImage);
            if (consumer.m_loaded && consumer.Start(allocator) && consumer.m_module->Link(&machine)) {
                RunBounded(*consumer.m_machine);
            }
        }
        if (info != nullptr) {
            info->Release();
        }
    }
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 100);
    EXPECT_GT(ran, 100);
    EXPECT_GT(debugLoaded, 100);
}

TEST(ImageFuzz, MutatedImagesAreRefusedOrStayInBounds) {
    CTestAllocator allocator;
    CTestAllocator second;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    FuzzImages(allocator, second, builtins);
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(second.LiveBlocks(), 0u);
    // Modules, stores, machines, tables and debug information all allocate with the script tag.
    EXPECT_EQ(allocator.Tags(), std::set<uint32_t>{kScriptAllocationTag});
    EXPECT_EQ(second.Tags(), std::set<uint32_t>{kScriptAllocationTag});
}

// Refusing each allocation in turn, from loading through linking, running, calling and reading debug
// information: every step fails cleanly (the machine halts where a stack cannot grow) and nothing leaks.
TEST(ImageFuzz, EveryAllocationFailureIsHandled) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    const S_SAMPLE sample;
    const std::vector<uint8_t> image = sample.writer.Build();
    const std::vector<uint8_t> debugImage = sample.debug.Build();
    {
        S_LOADED library(allocator, builtins, LibraryImage());
        ASSERT_TRUE(library.m_loaded && library.Start(allocator));
        const uint64_t before = allocator.LiveBlocks();
        // Each round refuses the request after n successful ones; the round in which fewer than n
        // requests were made ran without a failure and must have done everything.
        bool refusedNothing = false;
        for (int64_t n = 0; n < 1000 && !refusedNothing; ++n) {
            const uint64_t start = allocator.TotalRequests();
            bool completed = false;
            allocator.FailAfter(n);
            {
                S_LOADED subject(allocator, builtins, image);
                CMemoryInputStream debugStream(&allocator, debugImage.data(), debugImage.size());
                CDebugInfo* info = CDebugInfo::Create(&allocator, &debugStream);
                if (subject.m_loaded && subject.Start(allocator, true) &&
                    subject.m_module->Link(library.m_machine)) {
                    subject.m_machine->SetDebugInfo(info);
                    const bool ran = subject.m_machine->RunBounded(kInstructionLimit);
                    subject.m_machine->GetSourceLine();
                    completed = ran && info != nullptr &&
                                subject.m_store->GetHeader()->m_cells[sample.total].AsInteger() == 213;
                    EXPECT_TRUE(ran || subject.m_machine->IsHalted()) << n;
                }
                if (info != nullptr) {
                    info->Release();
                }
            }
            allocator.FailAfter(-1);
            EXPECT_EQ(allocator.LiveBlocks(), before) << n;
            refusedNothing = allocator.TotalRequests() - start <= static_cast<uint64_t>(n);
            if (refusedNothing) {
                EXPECT_TRUE(completed) << n;
            }
        }
        EXPECT_TRUE(refusedNothing);
    }
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

// A bounded run stops an endless loop and leaves the machine where it can go on.
TEST(ImageFuzz, BoundedRunStopsEndlessLoops) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    {
        CModuleImageWriter w;
        const uint16_t counter = w.AddVariable(IntegerVar(0));
        CCodeBuilder& c = w.Code();
        const int top = c.NewLabel();
        c.Bind(top);
        c.Anchor()
            .PushVar(counter)
            .Op(E_OPCODE::PUSH_INT_1)
            .Op(E_OPCODE::ADD)
            .PushRefVar(counter)
            .EndStatement();
        c.Branch(E_OPCODE::JUMP_BACK, top);
        S_LOADED loop(allocator, builtins, w.Build());
        ASSERT_TRUE(loop.m_loaded && loop.Start(allocator));
        // One pass is seven instructions.
        EXPECT_TRUE(loop.m_machine->RunBounded(70));
        EXPECT_EQ(loop.m_store->GetHeader()->m_cells[counter].AsInteger(), 10);
        EXPECT_FALSE(loop.m_machine->IsHalted());
        EXPECT_TRUE(loop.m_machine->RunBounded(7));
        EXPECT_EQ(loop.m_store->GetHeader()->m_cells[counter].AsInteger(), 11);
        EXPECT_TRUE(loop.m_machine->RunBounded(0));
        EXPECT_EQ(loop.m_store->GetHeader()->m_cells[counter].AsInteger(), 11);
    }
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

} // namespace
} // namespace zop
