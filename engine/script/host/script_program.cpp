// The payload of a "Code" object: construction links the module and makes the template store.
#include "engine/script/host/script_program.h"

#include "engine/framework/object.h"
#include "engine/script/host/script_module_holder.h"
#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/variable_store.h"

namespace wexo {

CScriptProgram::CScriptProgram(CEngine* /*engine*/, const S_SCRIPT_PROGRAM_PARTS& parts)
    : m_referredCode(parts.m_referredCode), m_debugInfo(parts.m_debugInfo), m_module(parts.m_module),
      m_owner(parts.m_owner), m_referredObjects(parts.m_referredObjects), m_s0(parts.m_settings.m_bytes[0]),
      m_s1(parts.m_settings.m_bytes[1]), m_s2(parts.m_settings.m_bytes[2]), m_s3(parts.m_settings.m_bytes[3]),
      m_s6(parts.m_settings.m_bytes[6]), m_s4(parts.m_settings.m_bytes[4]), m_s5(parts.m_settings.m_bytes[5]),
      m_referredCodeCount(parts.m_referredCodeCount), m_s7(parts.m_settings.m_bytes[7]),
      m_referredObjectCount(parts.m_referredObjectCount), m_environment(parts.m_environment) {
    S_SCRIPT_STORE_REQUEST request;
    request.m_allocator = m_module != nullptr ? m_module->m_allocator : nullptr;
    request.m_holder = m_module;
    request.m_hostFunctionCapacity = parts.m_hostFunctionCount;
    bool ok = m_owner != nullptr && CreateScriptStoreTemplate(&m_template, request) &&
              m_owner->SetProgram(zop::S_PROGRAM_BINDING{m_module->m_module, m_template});
    for (uint32_t i = 0; ok && i < m_referredCodeCount; ++i) {
        CObject* referred = m_referredCode != nullptr ? m_referredCode[i] : nullptr;
        auto* program = referred != nullptr ? static_cast<CScriptProgram*>(referred->m_instance) : nullptr;
        if (program != nullptr && program->m_owner != nullptr) {
            ok = CScriptModuleHolder::Link(m_module, program->m_owner);
        }
    }
    if (!ok && m_owner != nullptr) {
        // A program without a machine is refused; its context goes with it.
        m_owner->Destroy();
        m_owner = nullptr;
    }
}

CScriptProgram::~CScriptProgram() {
    if (m_owner != nullptr) {
        m_owner->Destroy();
        m_owner = nullptr;
    }
    CScriptModuleHolder::Destroy(m_module);
    m_module = nullptr;
    zop::DestroyDebugInfoHolder(m_debugInfo);
    m_debugInfo = nullptr;
    ReleaseScriptStore(&m_template);
}

uint8_t CScriptProgram::Setting(uint32_t index) const {
    switch (index) {
    case 0:
        return m_s0;
    case 1:
        return m_s1;
    case 2:
        return m_s2;
    case 3:
        return m_s3;
    case 4:
        return m_s4;
    case 5:
        return m_s5;
    case 6:
        return m_s6;
    case 7:
        return m_s7;
    default:
        return 0;
    }
}

} // namespace wexo
