// Calls on one program from several threads at once: each call clones the template store and runs its
// own machine, while the module, the template, the debug information and the linked library are only
// read. Run under the thread sanitizer this shows the shared parts are not written during calls.
#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/opcodes.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/stream.h"
#include "engine/script/vm/variable_store.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/core/test_allocator.h"
#include "testing/script/module_image_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;
namespace VK = E_VARIABLE_KIND;

struct S_PROGRAM_IMAGES {
    std::vector<uint8_t> m_library;
    std::vector<uint8_t> m_program;
    std::vector<uint8_t> m_debug;
};

// f(a, b) = a * 10 + b + shared, where shared lives in a linked library; a loop makes each call
// long enough for the threads to overlap.
S_PROGRAM_IMAGES MakeImages() {
    S_PROGRAM_IMAGES images;
    CModuleImageWriter library;
    library.AddExportedVariable("shared", IntegerVar(1000));
    library.Code().Yield();
    images.m_library = library.Build();

    CModuleImageWriter w;
    w.Import("shared", VK::INTEGER);
    const uint16_t shared = w.AddVariable(ImportVar(0));
    CCodeBuilder& c = w.Code();
    const int entry = c.NewLabel();
    const int top = c.NewLabel();
    const int exit = c.NewLabel();
    w.AddExportedFunction("f", entry);
    c.Yield();
    c.Bind(entry)
        .Op(E_OPCODE::BLOCK_BEGIN)
        .U16(3)
        .Cell(IntegerVar(0))
        .Cell(IntegerVar(0))
        .Cell(IntegerVar(0));
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1);
    c.Op(E_OPCODE::ASSIGN_N).U16(2);
    c.Branch(E_OPCODE::LOOP_BEGIN, exit);
    c.Bind(top);
    c.Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(2).PushInt(50).Op(E_OPCODE::LT).Branch(E_OPCODE::LOOP_TEST, exit);
    c.Anchor().Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(2).Op(E_OPCODE::PUSH_INT_1).Op(E_OPCODE::ADD);
    c.Op(E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(2).EndStatement();
    c.Branch(E_OPCODE::JUMP_BACK, top);
    c.Bind(exit);
    c.Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(0).PushInt(10).Op(E_OPCODE::MUL);
    c.Op(E_OPCODE::PUSH_BLOCK).U16(1).U16(1).Op(E_OPCODE::ADD);
    c.Op(E_OPCODE::PUSH_VAR_RESOLVED).U16(shared).Op(E_OPCODE::ADD).Op(E_OPCODE::RETURN_UNWIND);
    images.m_program = w.Build();

    CDebugInfoImageWriter debug;
    debug.File("program.src");
    for (uint32_t offset = w.CodeBegin(); offset < w.CodeBegin() + 120; offset += 2) {
        debug.Line(offset, 0, static_cast<uint16_t>(offset));
    }
    images.m_debug = debug.Build();
    return images;
}

struct S_MODULE_AND_MACHINE {
    CMemoryInputStream m_stream;
    CModule* m_module = nullptr;
    CVariableStore* m_store = nullptr;
    CVirtualMachine* m_machine = nullptr;

    S_MODULE_AND_MACHINE(CTestAllocator& allocator, CBuiltinTable* builtins,
                         const std::vector<uint8_t>& image)
        : m_stream(&allocator, image.data(), image.size()) {
        S_MODULE_DESC desc;
        desc.m_allocator = &allocator;
        desc.m_builtins = builtins;
        desc.m_linkCapacity = 2;
        desc.m_scopeMapCapacity = 2;
        m_module = CModule::Create(desc);
        if (m_module == nullptr || !m_module->Load(&m_stream)) {
            return;
        }
        S_STORE_DESC storeDesc;
        storeDesc.m_allocator = &allocator;
        storeDesc.m_module = m_module;
        storeDesc.m_flags = 1;
        m_store = CVariableStore::Create(storeDesc);
        S_MACHINE_DESC machineDesc;
        machineDesc.m_allocator = &allocator;
        machineDesc.m_ownerValue = 1;
        machineDesc.m_flags = 1;
        m_machine = CVirtualMachine::Create(machineDesc);
        if (m_store != nullptr && m_machine != nullptr) {
            m_machine->Attach(m_module, m_store);
        }
    }
    ~S_MODULE_AND_MACHINE() {
        CVirtualMachine::Destroy(m_machine);
        CVariableStore::Destroy(m_store);
        CModule::Destroy(m_module);
    }
};

TEST(ParallelCalls, CallsOnOneProgramShareOnlyReadOnlyParts) {
    CTestAllocator allocator;
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    const S_PROGRAM_IMAGES images = MakeImages();
    {
        S_MODULE_AND_MACHINE library(allocator, builtins, images.m_library);
        S_MODULE_AND_MACHINE program(allocator, builtins, images.m_program);
        ASSERT_NE(library.m_machine, nullptr);
        ASSERT_NE(program.m_machine, nullptr);
        ASSERT_TRUE(program.m_module->Link(library.m_machine));
        CMemoryInputStream debugStream(&allocator, images.m_debug.data(), images.m_debug.size());
        CDebugInfo* debug = CDebugInfo::Create(&allocator, &debugStream);
        ASSERT_NE(debug, nullptr);
        program.m_machine->SetDebugInfo(debug);

        constexpr int kThreads = 4;
        constexpr int kCalls = 100;
        std::atomic<int> good{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int call = 0; call < kCalls; ++call) {
                    S_STORE_CLONE_DESC cloneDesc;
                    cloneDesc.m_allocator = &allocator;
                    cloneDesc.m_extraVariables = 16;
                    CVariableStore* store = CVariableStore::Clone(program.m_store, cloneDesc);
                    S_MACHINE_DESC machineDesc;
                    machineDesc.m_allocator = &allocator;
                    machineDesc.m_ownerValue = 1;
                    machineDesc.m_flags = 1;
                    CVirtualMachine* machine = CVirtualMachine::Create(machineDesc);
                    bool ok =
                        store != nullptr && machine != nullptr && machine->Attach(program.m_module, store);
                    if (ok) {
                        machine->SetDebugInfo(debug);
                        ok = machine->PushInteger(t) && machine->PushInteger(call) &&
                             machine->CallByName("f", 2);
                        machine->GetSourceLine();
                        S_VALUE result{};
                        ok = ok && machine->GetPushedValueCount() == 1 &&
                             machine->FetchPushedValues(&result) && result.m_integer == t * 10 + call + 1000;
                    }
                    good.fetch_add(ok ? 1 : 0, std::memory_order_relaxed);
                    CVirtualMachine::Destroy(machine);
                    CVariableStore::Destroy(store);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(good.load(), kThreads * kCalls);
        debug->Release();
    }
    CBuiltinTable::Destroy(builtins);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    // Growing stacks, clones and their tables allocate with the script tag too.
    EXPECT_EQ(allocator.Tags(), std::set<uint32_t>{kScriptAllocationTag});
}

} // namespace
} // namespace zop
