// How the framework side owns a loaded module, opens memory streams, and makes variable stores.
#pragma once

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {
class CHostCallContext;
class CModule;
class CVariableStore;
class IInputStream;
struct S_CALL_TARGET;
struct S_SCRIPT_ENVIRONMENT;
} // namespace zop

namespace wexo {

struct S_SCRIPT_MODULE_REQUEST {
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    zop::S_SCRIPT_ENVIRONMENT* m_environment = nullptr;
    uint64_t m_linkCapacity = 0;
    uint64_t m_scopeMapCapacity = 0;
    uint8_t m_options = 1; // bit 0: growable module tables
};

class CScriptModuleHolder {
public:
    static CScriptModuleHolder* Create(const S_SCRIPT_MODULE_REQUEST& request);
    static bool Load(CScriptModuleHolder* holder, zop::IInputStream* stream);
    static bool FindVariable(const CScriptModuleHolder* holder, zop::S_CALL_TARGET* out, const char* name,
                             uint32_t hash);
    static bool Link(CScriptModuleHolder* holder, zop::CHostCallContext* owner);
    static void Destroy(CScriptModuleHolder* holder);

    qhgl::IMemoryAllocator* m_allocator;
    zop::CModule* m_module;
};

struct S_SCRIPT_STREAM_REQUEST {
    qhgl::IMemoryAllocator* m_allocator;
    const void* m_data;
    uint64_t m_size;
};
zop::IInputStream* OpenScriptMemoryStream(const S_SCRIPT_STREAM_REQUEST& request);

struct S_SCRIPT_STORE_REQUEST {
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    CScriptModuleHolder* m_holder = nullptr;
    uint64_t m_hostFunctionCapacity = 0;
    uint16_t m_extraVariables = 0;
};
bool CreateScriptStoreTemplate(zop::CVariableStore** out, const S_SCRIPT_STORE_REQUEST& request);
bool CloneScriptStore(zop::CVariableStore* const* templateHolder, zop::CVariableStore** out,
                      const S_SCRIPT_STORE_REQUEST& request);
void ReleaseScriptStore(zop::CVariableStore** store);

} // namespace wexo
