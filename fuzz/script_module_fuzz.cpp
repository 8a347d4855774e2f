// Fuzz target: script module images: load, then (for an image that loads) a store and a machine with
// fixed stacks, a link against a small library module, and a bounded run; then the exported function
// "f" is called when there is one. Nothing is left allocated.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/stream.h"
#include "engine/script/vm/variable_store.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/core/test_allocator.h"
#include "testing/script/module_image_writer.h"

namespace {

using namespace zop;

constexpr std::uint64_t kInstructionLimit = 20000;

std::uint16_t Inspect(CHostCallContext* context) {
    S_VALUE slots[8];
    if (context->GetArgumentCount() > 8 || !context->FetchArguments(slots)) {
        return kHostCallFailed;
    }
    return 0;
}

struct S_LOADED {
    std::vector<std::uint8_t> image;
    std::unique_ptr<CMemoryInputStream> stream;
    CModule* module = nullptr;
    CVariableStore* store = nullptr;
    CVirtualMachine* machine = nullptr;
    bool loaded = false;

    S_LOADED(qhgl::IMemoryAllocator& allocator, CBuiltinTable* builtins, std::vector<std::uint8_t> bytes)
        : image(std::move(bytes)) {
        stream = std::make_unique<CMemoryInputStream>(&allocator, image.data(), image.size());
        S_MODULE_DESC moduleDesc;
        moduleDesc.m_allocator = &allocator;
        moduleDesc.m_builtins = builtins;
        moduleDesc.m_linkCapacity = 4;
        moduleDesc.m_scopeMapCapacity = 8;
        module = CModule::Create(moduleDesc);
        loaded = module != nullptr && module->Load(stream.get());
    }
    // Fixed machine stacks, so a run cannot grow memory without bound.
    bool Start(qhgl::IMemoryAllocator& allocator) {
        S_STORE_DESC storeDesc;
        storeDesc.m_allocator = &allocator;
        storeDesc.m_module = module;
        storeDesc.m_hostFunctionCapacity = 2;
        storeDesc.m_extraVariables = 32;
        store = CVariableStore::Create(storeDesc);
        S_MACHINE_DESC machineDesc;
        machineDesc.m_allocator = &allocator;
        machineDesc.m_ownerValue = 1;
        machineDesc.m_operandCapacity = 32;
        machineDesc.m_blockCapacity = 8;
        machineDesc.m_anchorCapacity = 16;
        machineDesc.m_returnCapacity = 8;
        machineDesc.m_loopCapacity = 4;
        machineDesc.m_localsCapacity = 8;
        machine = CVirtualMachine::Create(machineDesc);
        if (store == nullptr || machine == nullptr) {
            return false;
        }
        store->AddHostFunction(&Inspect);
        store->AddHostFunction(&Inspect);
        return machine->Attach(module, store);
    }
    ~S_LOADED() {
        CVirtualMachine::Destroy(machine);
        CVariableStore::Destroy(store);
        CModule::Destroy(module);
    }
};

void RunBounded(CVirtualMachine& machine) {
    for (int slice = 0; slice < 4 && machine.RunBounded(kInstructionLimit) && !machine.IsFinished();
         ++slice) {
    }
}

// The module the fuzzed images import from ("shared", an integer).
std::vector<std::uint8_t> LibraryImage() {
    zop::test::CModuleImageWriter writer;
    writer.AddExportedVariable("shared", zop::test::IntegerVar(100));
    writer.Code().Yield();
    return writer.Build();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator heap;
    {
        CBuiltinTable* builtins = CBuiltinTable::Create(&heap);
        {
            S_LOADED library(heap, builtins, LibraryImage());
            if (!library.loaded || !library.Start(heap)) {
                std::abort(); // the writer's own library must load
            }
            S_LOADED subject(heap, builtins, std::vector<std::uint8_t>(data, data + size));
            if (subject.loaded && subject.Start(heap)) {
                subject.module->Link(library.machine);
                RunBounded(*subject.machine);
                subject.machine->Reset();
                subject.machine->PushInteger(3);
                subject.machine->PushInteger(4);
                if (subject.machine->BeginCallByName("f", 2)) {
                    RunBounded(*subject.machine);
                }
            }
        }
        CBuiltinTable::Destroy(builtins);
    }
    if (heap.LiveBlocks() != 0) {
        std::abort();
    }
    return 0;
}
