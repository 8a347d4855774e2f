// A framework engine with the script kinds registered, and helpers that build "Code" and "Script" objects
// from assembled images, shared by the host tests.
#pragma once

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_registration.h"
#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/script_object_kinds.h"
#include "engine/script/host/script_program.h"
#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/script_memory.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/naming_layer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace wexo::test {

struct S_CODE_PROPERTIES {
    std::vector<uint8_t> m_byteCode;
    std::vector<uint8_t> m_debugInfo;
    std::vector<uint32_t> m_referredCode;
    std::vector<uint32_t> m_hostFunctions;
    std::vector<uint32_t> m_referredObjects;
    bool m_hasSettings = false;
    S_SCRIPT_SETTINGS m_settings = S_SCRIPT_SETTINGS::Defaults();
};

// An ordered list of registration steps that a fixture runs after its own kinds.
struct S_REGISTRATION_STEP_LIST {
    const S_TYPE_REGISTRATION_STEP* m_steps = nullptr;
    size_t m_count = 0;
};

class CScriptEngineFixture {
public:
    explicit CScriptEngineFixture(std::vector<ITypeInfo*> hostFunctions = {},
                                  std::vector<uint32_t> hostHashes = {}, S_REGISTRATION_STEP_LIST steps = {})
        : m_engine(S_ENGINE_SETUP{&m_objects, &m_scratch, nullptr, nullptr, 0}) {
        m_builtins = zop::CBuiltinTable::Create(&m_vmAllocator);
        m_environment.m_ownerValue = 1;
        m_environment.m_builtins = m_builtins;
        zop::SetScriptEnvironment(&m_environment);
        m_engine.BeginTypeRegistration(static_cast<uint32_t>(64 + hostFunctions.size() + steps.m_count));
        m_engine.RegisterTypeInfo(kCodeKindHash, &m_code);
        m_engine.RegisterTypeInfo(kScriptKindHash, &m_script);
        m_engine.RegisterTypeInfo(kSceneDatabaseHash, &m_sceneDatabase);
        for (size_t i = 0; i < hostFunctions.size(); ++i) {
            m_engine.RegisterTypeInfo(hostHashes[i], hostFunctions[i]);
        }
        EXPECT_EQ(RunTypeRegistrationSteps(&m_engine, steps.m_steps, steps.m_count), steps.m_count)
            << "a registration step was refused";
        m_engine.EndTypeRegistration();
        // Objects are named in the top scene-database layer; the tests name theirs in this one.
        test_support::PushNamingLayer(m_engine);
    }
    // The engine with a whole registration list registered, as the application registers it.
    CScriptEngineFixture(const S_HOST_FUNCTION_ENTRY* entries, size_t count)
        : CScriptEngineFixture(Infos(entries, count), Hashes(entries, count)) {}
    ~CScriptEngineFixture() {
        for (uint32_t name : m_names) {
            m_engine.UnbindObjectName(nullptr, name);
        }
        for (auto it = m_objects_.rbegin(); it != m_objects_.rend(); ++it) {
            (*it)->Release(nullptr, &m_engine);
        }
        m_engine.Shutdown();
        zop::SetScriptEnvironment(nullptr);
        zop::CBuiltinTable::Destroy(m_builtins);
    }

    // Creates a "Code" object (named when nameHash is not 0); null when the kind refuses it.
    CObject* MakeCode(const S_CODE_PROPERTIES& properties, uint32_t nameHash = 0) {
        std::vector<S_PARAMETER_RECORD> records;
        auto add = [&](const char* name, uint32_t kind, uint64_t count, const void* data) {
            records.push_back(S_PARAMETER_RECORD{MakePropertyTypeCode(kind, static_cast<uint32_t>(count)),
                                                 TypeHash(name), name, 0, data});
        };
        add("ByteCode", E_PROPERTY_U8, properties.m_byteCode.size(), properties.m_byteCode.data());
        if (!properties.m_debugInfo.empty()) {
            add("DebugInfo", E_PROPERTY_U8, properties.m_debugInfo.size(), properties.m_debugInfo.data());
        }
        add("ReferredScriptCode", E_PROPERTY_U32, properties.m_referredCode.size(),
            properties.m_referredCode.data());
        add("ReferredHostFunction", E_PROPERTY_U32, properties.m_hostFunctions.size(),
            properties.m_hostFunctions.data());
        add("ReferredObjectHashArray", E_PROPERTY_U32, properties.m_referredObjects.size(),
            properties.m_referredObjects.data());
        if (properties.m_hasSettings) {
            add("EvaluatorParameters", E_PROPERTY_U8, 8, properties.m_settings.m_bytes);
        }
        CParameterList list;
        list.m_count = static_cast<uint32_t>(records.size());
        list.m_records = records.data();
        return Keep(m_engine.CreateObject(nullptr, &m_code, &list), nameHash);
    }

    CObject* MakeScript(uint32_t codeName, uint32_t nameHash = 0) {
        S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1),
                                  TypeHash("ScriptCodeObjectNameHash"), "ScriptCodeObjectNameHash", 0,
                                  &codeName};
        CParameterList list;
        list.m_count = 1;
        list.m_records = &record;
        return Keep(m_engine.CreateObject(nullptr, &m_script, &list), nameHash);
    }

    static CScriptProgram* Program(CObject* code) {
        return code != nullptr ? static_cast<CScriptProgram*>(code->m_instance) : nullptr;
    }

    CEngine& Engine() { return m_engine; }
    qhgl::test::CTestAllocator& Scratch() { return m_scratch; }
    qhgl::test::CTestAllocator& Objects() { return m_objects; }

private:
    static std::vector<ITypeInfo*> Infos(const S_HOST_FUNCTION_ENTRY* entries, size_t count) {
        std::vector<ITypeInfo*> infos;
        for (size_t i = 0; i < count; ++i) {
            infos.push_back(entries[i].m_typeInfo);
        }
        return infos;
    }
    static std::vector<uint32_t> Hashes(const S_HOST_FUNCTION_ENTRY* entries, size_t count) {
        std::vector<uint32_t> hashes;
        for (size_t i = 0; i < count; ++i) {
            hashes.push_back(entries[i].m_typeHash);
        }
        return hashes;
    }

    CObject* Keep(CObject* object, uint32_t nameHash) {
        if (object == nullptr) {
            return nullptr;
        }
        m_objects_.push_back(object);
        if (nameHash != 0) {
            uint64_t key = 0;
            m_engine.AcquireObjectFromRoot(nullptr, object, &key, nameHash);
            m_names.push_back(nameHash);
        }
        return object;
    }

    qhgl::test::CTestAllocator m_objects;
    qhgl::test::CTestAllocator m_scratch;
    qhgl::test::CTestAllocator m_vmAllocator;
    zop::CBuiltinTable* m_builtins = nullptr;
    zop::S_SCRIPT_ENVIRONMENT m_environment;
    script::CCodeObjectTypeInfo m_code;
    script::CScriptObjectTypeInfo m_script;
    CSceneDatabaseTypeInfo m_sceneDatabase; // outlives the engine's shut-down
    CEngine m_engine;
    std::vector<CObject*> m_objects_;
    std::vector<uint32_t> m_names;
};

// A parameter index as the framework builds one for an object: descriptors of parameters stored at
// offsets of the object's contents, sorted by name hash. Add every parameter, then Build once.
class CTestParameterIndex {
public:
    void Add(uint32_t hash, uint32_t kind, uint32_t count, uint64_t offset) {
        m_descriptors.push_back(
            S_PROPERTY_DESCRIPTOR{MakePropertyTypeCode(kind, count, kPropertyOffsetBit), hash, "", offset});
    }
    // The index lives as long as this object; adding after building is not supported.
    const S_PARAMETER_INDEX* Build() {
        std::sort(m_descriptors.begin(), m_descriptors.end(),
                  [](const S_PROPERTY_DESCRIPTOR& a, const S_PROPERTY_DESCRIPTOR& b) {
                      return a.nameHash < b.nameHash;
                  });
        for (const auto& d : m_descriptors) {
            m_pointers.push_back(&d);
            m_hashes.push_back(d.nameHash);
        }
        m_index =
            S_PARAMETER_INDEX{m_pointers.data(), m_hashes.data(), static_cast<uint32_t>(m_pointers.size())};
        return &m_index;
    }

private:
    std::vector<S_PROPERTY_DESCRIPTOR> m_descriptors;
    std::vector<const S_PROPERTY_DESCRIPTOR*> m_pointers;
    std::vector<uint32_t> m_hashes;
    S_PARAMETER_INDEX m_index{};
};

// The definition record of a listed function by full name, or null.
inline const internal::CScriptHostFunctionDefinitionTypeInfo*
FindListedFunction(const S_HOST_FUNCTION_ENTRY* entries, size_t count, const char* name) {
    for (size_t i = 0; i < count; ++i) {
        const auto* info =
            dynamic_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(entries[i].m_typeInfo);
        if (info != nullptr && std::strcmp(info->m_name, name) == 0) {
            return info;
        }
    }
    return nullptr;
}

// What every registration list holds, entry by entry: a host-function definition whose kind name is its
// full name (in one of the given namespaces), registered under the framework name hash of its type path
// and reporting that hash, with the script name hash of its full name, a body, a signature with exactly
// one "_", the host-function category as its one parent and no properties; no hash or name twice.
inline void ExpectWellFormedRegistrationList(const S_HOST_FUNCTION_ENTRY* entries, size_t count,
                                             std::initializer_list<const char*> namespaces) {
    ASSERT_NE(entries, nullptr);
    std::set<uint32_t> hashes;
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        const auto* info =
            dynamic_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(entries[i].m_typeInfo);
        ASSERT_NE(info, nullptr) << i;
        const std::string name = info->m_name;
        bool inNamespace = false;
        for (const char* prefix : namespaces) {
            inNamespace = inNamespace || name.rfind(prefix, 0) == 0;
        }
        EXPECT_TRUE(inNamespace) << name;
        EXPECT_STREQ(info->GetKindName(), info->m_name);
        EXPECT_EQ(entries[i].m_typeHash,
                  qhgl::ComputeNameHash("TypeInfo::Object::Script::HostFunction::" + name))
            << name;
        EXPECT_EQ(info->GetTypeHash(), entries[i].m_typeHash) << name;
        EXPECT_EQ(info->m_nameHash, zop::HashName(info->m_name)) << name;
        EXPECT_NE(info->m_callback, nullptr) << name;
        const char* separator = std::strchr(info->m_signature, '_');
        EXPECT_TRUE(separator != nullptr && std::strchr(separator + 1, '_') == nullptr) << name;
        EXPECT_EQ(info->GetParentCount(), 1u) << name;
        EXPECT_EQ(info->GetParentTypeHash(0), kHostFunctionCategoryHash) << name;
        EXPECT_EQ(info->EnumerateProperties(nullptr, 0, 0), 0u) << name;
        EXPECT_TRUE(hashes.insert(entries[i].m_typeHash).second) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
}

} // namespace wexo::test
