// The payload of a "Code" object: the loaded module with its template store, debug information, its
// own never-running machine, the objects it keeps referenced, and the settings of its call-ins.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
class CVariableStore;
struct S_DEBUG_INFO_HOLDER;
struct S_SCRIPT_ENVIRONMENT;
} // namespace zop

namespace wexo {

class CEngine;
class CObject;
class CScriptModuleHolder;
struct S_SCRIPT_ARRAY_REF;

// Setting bytes S0 to S7 (see the call-in for what each sizes).
struct S_SCRIPT_SETTINGS {
    uint8_t m_bytes[8];
    static S_SCRIPT_SETTINGS Defaults() { return S_SCRIPT_SETTINGS{{16, 16, 16, 4, 32, 4, 32, 0}}; }
};

struct S_SCRIPT_PROGRAM_PARTS {
    CObject** m_referredCode = nullptr;
    uint32_t m_hostFunctionCount = 0;
    uint8_t m_referredCodeCount = 0;
    zop::S_DEBUG_INFO_HOLDER* m_debugInfo = nullptr;
    CScriptModuleHolder* m_module = nullptr;
    zop::CHostCallContext* m_owner = nullptr;
    CObject** m_referredObjects = nullptr;
    uint8_t m_referredObjectCount = 0;
    S_SCRIPT_SETTINGS m_settings = S_SCRIPT_SETTINGS::Defaults();
    zop::S_SCRIPT_ENVIRONMENT* m_environment = nullptr;
};

class CScriptProgram {
public:
    // Stores the parts, makes the template store, gives the own machine the module and the store, and links
    // the module against every referred program's machine. On failure the program has no machine.
    CScriptProgram(CEngine* engine, const S_SCRIPT_PROGRAM_PARTS& parts);
    virtual bool UpdateBehavior(void* userData, CEngine* engine, CObject* behavior, float value,
                                const S_SCRIPT_ARRAY_REF* extra);
    virtual ~CScriptProgram();
    CScriptProgram(const CScriptProgram&) = delete;
    CScriptProgram& operator=(const CScriptProgram&) = delete;

    bool HasMachine() const { return m_owner != nullptr; }
    uint8_t Setting(uint32_t index) const;

    CObject** m_referredCode;
    zop::S_DEBUG_INFO_HOLDER* m_debugInfo;
    CScriptModuleHolder* m_module;
    zop::CHostCallContext* m_owner;
    CObject** m_referredObjects;
    zop::CVariableStore* m_template = nullptr;
    uint8_t m_s0, m_s1, m_s2, m_s3, m_s6, m_s4, m_s5;
    uint8_t m_referredCodeCount;
    uint8_t m_s7;
    uint8_t m_referredObjectCount;
    zop::S_SCRIPT_ENVIRONMENT* m_environment;
};

} // namespace wexo
