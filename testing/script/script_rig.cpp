// A loaded module with its store and a machine attached, built from an image for tests.
#include "testing/script/script_rig.h"

namespace zop::test {

CScriptRig::CScriptRig(qhgl::test::CTestAllocator& allocator, CBuiltinTable* builtins,
                       std::vector<uint8_t> image, const S_RIG_OPTIONS& options)
    : m_image(std::move(image)) {
    m_stream = std::make_unique<CMemoryInputStream>(&allocator, m_image.data(), m_image.size());
    S_MODULE_DESC moduleDesc;
    moduleDesc.m_allocator = &allocator;
    moduleDesc.m_builtins = builtins;
    moduleDesc.m_linkCapacity = options.m_linkCapacity;
    moduleDesc.m_scopeMapCapacity = options.m_scopeMapCapacity;
    m_module = CModule::Create(moduleDesc);
    if (m_module == nullptr) {
        return;
    }
    m_loaded = m_module->Load(m_stream.get());
    if (!m_loaded) {
        return;
    }
    S_STORE_DESC storeDesc;
    storeDesc.m_allocator = &allocator;
    storeDesc.m_module = m_module;
    storeDesc.m_hostFunctionCapacity = options.m_hostFunctionCapacity;
    storeDesc.m_extraVariables = options.m_extraVariables;
    storeDesc.m_flags = options.m_growableStore ? 1 : 0;
    m_store = CVariableStore::Create(storeDesc);
    S_MACHINE_DESC machineDesc;
    machineDesc.m_allocator = &allocator;
    machineDesc.m_ownerValue = 1;
    machineDesc.m_operandCapacity = options.m_stackCapacity;
    machineDesc.m_blockCapacity = options.m_stackCapacity;
    machineDesc.m_anchorCapacity = options.m_stackCapacity;
    machineDesc.m_returnCapacity = options.m_stackCapacity;
    machineDesc.m_loopCapacity = options.m_stackCapacity;
    machineDesc.m_localsCapacity = options.m_stackCapacity;
    machineDesc.m_flags = options.m_growableMachine ? 1 : 0;
    m_machine = CVirtualMachine::Create(machineDesc);
    if (m_machine != nullptr && m_store != nullptr) {
        m_machine->Attach(m_module, m_store);
    }
}

CScriptRig::~CScriptRig() {
    CVirtualMachine::Destroy(m_machine);
    CVariableStore::Destroy(m_store);
    CModule::Destroy(m_module);
}

S_CELL CScriptRig::Var(uint16_t index) const {
    S_CELL cell{};
    if (m_store != nullptr) {
        m_store->ReadVariable(index, &cell);
    }
    return cell;
}

} // namespace zop::test
