// A loaded module with its store and a machine attached, built from an image for tests.
#pragma once

#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/stream.h"
#include "engine/script/vm/variable_store.h"
#include "engine/script/vm/virtual_machine.h"
#include "testing/core/test_allocator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zop::test {

struct S_RIG_OPTIONS {
    uint16_t m_extraVariables = 64;
    uint64_t m_hostFunctionCapacity = 8;
    bool m_growableStore = true;
    bool m_growableMachine = true;
    uint64_t m_linkCapacity = 8;
    uint64_t m_scopeMapCapacity = 16;
    uint64_t m_stackCapacity = 16;
};

class CScriptRig {
public:
    // Loads the image and attaches a fresh machine; Ok() tells whether every step succeeded.
    CScriptRig(qhgl::test::CTestAllocator& allocator, CBuiltinTable* builtins, std::vector<uint8_t> image,
               const S_RIG_OPTIONS& options = S_RIG_OPTIONS{});
    ~CScriptRig();
    CScriptRig(const CScriptRig&) = delete;
    CScriptRig& operator=(const CScriptRig&) = delete;

    bool Loaded() const { return m_loaded; }
    bool Ok() const { return m_machine != nullptr && m_store != nullptr && m_loaded; }
    CModule* Module() const { return m_module; }
    CVariableStore* Store() const { return m_store; }
    CVirtualMachine* Machine() const { return m_machine; }
    const std::vector<uint8_t>& Image() const { return m_image; }

    // Reads an own variable's cell (test convenience; an unreadable index gives kind 0).
    S_CELL Var(uint16_t index) const;

private:
    std::vector<uint8_t> m_image;
    std::unique_ptr<CMemoryInputStream> m_stream;
    CModule* m_module = nullptr;
    CVariableStore* m_store = nullptr;
    CVirtualMachine* m_machine = nullptr;
    bool m_loaded = false;
};

} // namespace zop::test
