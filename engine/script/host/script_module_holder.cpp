// How the framework side owns a loaded module, opens memory streams, and makes variable stores.
#include "engine/script/host/script_module_holder.h"

#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/stream.h"
#include "engine/script/vm/variable_store.h"

namespace wexo {

CScriptModuleHolder* CScriptModuleHolder::Create(const S_SCRIPT_MODULE_REQUEST& request) {
    auto* holder =
        static_cast<CScriptModuleHolder*>(zop::Allocate(request.m_allocator, sizeof(CScriptModuleHolder)));
    if (holder == nullptr) {
        return nullptr;
    }
    zop::S_MODULE_DESC desc;
    desc.m_allocator = request.m_allocator;
    desc.m_builtins = request.m_environment != nullptr ? request.m_environment->m_builtins : nullptr;
    desc.m_linkCapacity = request.m_linkCapacity;
    desc.m_scopeMapCapacity = request.m_scopeMapCapacity;
    desc.m_flags = request.m_options & 1;
    holder->m_allocator = request.m_allocator;
    holder->m_module = zop::CModule::Create(desc);
    if (holder->m_module == nullptr) {
        zop::Free(request.m_allocator, holder);
        return nullptr;
    }
    return holder;
}

bool CScriptModuleHolder::Load(CScriptModuleHolder* holder, zop::IInputStream* stream) {
    return holder != nullptr && holder->m_module->Load(stream);
}

bool CScriptModuleHolder::FindVariable(const CScriptModuleHolder* holder, zop::S_CALL_TARGET* out,
                                       const char* name, uint32_t hash) {
    return holder != nullptr && holder->m_module->FindVariable(name, hash, out);
}

bool CScriptModuleHolder::Link(CScriptModuleHolder* holder, zop::CHostCallContext* owner) {
    return holder != nullptr && owner != nullptr && holder->m_module->Link(owner->GetMachine());
}

void CScriptModuleHolder::Destroy(CScriptModuleHolder* holder) {
    if (holder == nullptr) {
        return;
    }
    zop::CModule::Destroy(holder->m_module);
    zop::Free(holder->m_allocator, holder);
}

zop::IInputStream* OpenScriptMemoryStream(const S_SCRIPT_STREAM_REQUEST& request) {
    return zop::CMemoryInputStream::Create(request.m_allocator, request.m_data, request.m_size);
}

bool CreateScriptStoreTemplate(zop::CVariableStore** out, const S_SCRIPT_STORE_REQUEST& request) {
    if (*out != nullptr || request.m_holder == nullptr) {
        return *out != nullptr;
    }
    zop::S_STORE_DESC desc;
    desc.m_allocator = request.m_allocator;
    desc.m_module = request.m_holder->m_module;
    desc.m_hostFunctionCapacity = request.m_hostFunctionCapacity;
    desc.m_extraVariables = request.m_extraVariables;
    desc.m_flags = 1;
    *out = zop::CVariableStore::Create(desc);
    return *out != nullptr;
}

bool CloneScriptStore(zop::CVariableStore* const* templateHolder, zop::CVariableStore** out,
                      const S_SCRIPT_STORE_REQUEST& request) {
    if (templateHolder == nullptr || *templateHolder == nullptr) {
        return false;
    }
    zop::S_STORE_CLONE_DESC desc;
    desc.m_allocator = request.m_allocator;
    desc.m_extraVariables = request.m_extraVariables;
    *out = zop::CVariableStore::Clone(*templateHolder, desc);
    return *out != nullptr;
}

void ReleaseScriptStore(zop::CVariableStore** store) {
    if (store != nullptr && *store != nullptr) {
        zop::CVariableStore::Destroy(*store);
        *store = nullptr;
    }
}

} // namespace wexo
