// Test support of the node kinds: an engine with the node kinds, the graph kinds and small object kinds
// registered, a resource database holding the tests' graph files, and named objects built for the nodes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/list_container.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/task_node.h"
#include "engine/script/tasknodes/task_node_registration.h"
#include "testing/resource/engine_services.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_host_test_support.h"
#include "testing/tasknodes/task_graph_writer.h"

namespace wexo::test {

// A module with no functions, and the "Code" properties of a module image.
inline std::vector<std::uint8_t> EmptyModule() {
    zop::test::CModuleImageWriter writer;
    writer.Code().Yield();
    return writer.Build();
}
inline S_CODE_PROPERTIES ModuleProperties(std::vector<std::uint8_t> image,
                                          std::vector<std::uint32_t> hosts = {}) {
    S_CODE_PROPERTIES properties;
    properties.m_byteCode = std::move(image);
    properties.m_hostFunctions = std::move(hosts);
    return properties;
}

// "Parallel": contents {"ParallelUnitNum", "ParallelType"} copied from its properties.
class CParallelTestKind final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        static const S_PROPERTY_DESCRIPTOR kProperties[] = {
            {MakePropertyTypeCode(E_PROPERTY_U32, 1), TypeHash("ParallelUnitNum"), "ParallelUnitNum", 0},
            {MakePropertyTypeCode(E_PROPERTY_S32, 1), TypeHash("ParallelType"), "ParallelType", 0}};
        std::uint32_t n = 0;
        for (std::uint32_t i = first; n < count && i < 2; ++i) {
            out[n++] = kProperties[i];
        }
        return n;
    }
    const char* GetKindName() const override { return "Parallel"; }
    std::uint32_t GetTypeHash() const override { return TypeHash("TypeInfo::Object::Param::Parallel"); }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList* list) override {
        auto* contents = new S_PARALLEL_PARAMETERS{};
        void* destinations[] = {&contents->parallelUnitNum, &contents->parallelType};
        const std::uint32_t sizes[] = {4, 4};
        CopyPropertyValues(this, destinations, sizes, 2, list);
        object->m_instance = contents;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        delete static_cast<S_PARALLEL_PARAMETERS*>(object->m_instance);
        object->m_instance = nullptr;
    }
};

// "Frame": contents are the frame parameter block, "FramePerSecond" taken from the properties.
class CFrameTestKind final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        if (first > 0 || count == 0) {
            return 0;
        }
        out[0] = {MakePropertyTypeCode(E_PROPERTY_U32, 1), TypeHash("FramePerSecond"), "FramePerSecond", 0};
        return 1;
    }
    const char* GetKindName() const override { return "Frame"; }
    std::uint32_t GetTypeHash() const override { return kFrameParamKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList* list) override {
        auto* contents = new S_FRAME_PARAMETERS{};
        void* destinations[] = {&contents->framePerSecond};
        const std::uint32_t sizes[] = {4};
        CopyPropertyValues(this, destinations, sizes, 1, list);
        object->m_instance = contents;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        delete static_cast<S_FRAME_PARAMETERS*>(object->m_instance);
        object->m_instance = nullptr;
    }
};

// "Folder" whose contents list children; the test fills the children after creation.
class CFolderTestKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Folder"; }
    std::uint32_t GetTypeHash() const override { return kFolderKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = new S_FOLDER_CONTENTS{0, nullptr};
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        auto* folder = static_cast<S_FOLDER_CONTENTS*>(object->m_instance);
        if (folder != nullptr) {
            delete[] folder->children;
            delete folder;
        }
        object->m_instance = nullptr;
    }
};

// Objects that never have contents (created complete, nothing inside).
class CHollowTestKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Hollow"; }
    std::uint32_t GetTypeHash() const override { return TypeHash("TypeInfo::Object::Hollow"); }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
};

// Everything the node tests register besides the script kinds, as (hash, type info) pairs.
class CTaskNodeKinds {
public:
    CTaskNodeKinds() {
        Add(kTypeInfoRootHash, &m_root);
        Add(kObjectCategoryHash, &m_object);
        Add(m_taskFile.GetTypeHash(), &m_taskFile);
        Add(kTaskGraphHash, &m_taskGraph);
        Add(CObjectTypeInfo::kArrayHash, &m_array);
        Add(m_parallel.GetTypeHash(), &m_parallel);
        Add(kFolderKindHash, &m_folder);
        Add(m_hollow.GetTypeHash(), &m_hollow);
    }
    std::vector<ITypeInfo*> m_infos;
    std::vector<std::uint32_t> m_hashes;

    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> m_object{"Object", ""};
    internal::CTaskGraphFileTypeInfo m_taskFile;
    CGraphObjectTypeInfo m_taskGraph{"TaskGraph", kTaskGraphHash, kTaskGraphFileResourceHashProperty,
                                     "TaskGraphFileResourceHash"};
    CArrayTypeInfo m_array;
    CParallelTestKind m_parallel;
    CFolderTestKind m_folder;
    CHollowTestKind m_hollow;

private:
    void Add(std::uint32_t hash, ITypeInfo* info) {
        m_infos.push_back(info);
        m_hashes.push_back(hash);
    }
};

// The engine with the script kinds, the node kinds and the host functions of a test registered.
class CTaskNodeEngine {
public:
    explicit CTaskNodeEngine(std::vector<ITypeInfo*> hostInfos = {},
                             std::vector<std::uint32_t> hostHashes = {})
        : m_script(Join(m_kinds.m_infos, hostInfos), Join(m_kinds.m_hashes, hostHashes), TaskNodeSteps()) {}
    ~CTaskNodeEngine() {
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
            (*it)->Release(nullptr, &Engine());
        }
    }

    CEngine& Engine() { return m_script.Engine(); }
    CScriptEngineFixture& Script() { return m_script; }
    CTaskNodeKinds& Kinds() { return m_kinds; }

    // Creates and names an object (name 0: unnamed); the test keeps the creation reference until the end.
    CObject* Make(IObjectTypeInfo* kind, std::uint32_t nameHash,
                  const std::vector<S_PARAMETER_RECORD>& records = {}) {
        const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        CObject* object = Engine().CreateObject(nullptr, kind, &list);
        if (object == nullptr) {
            return nullptr;
        }
        m_objects.push_back(object);
        if (nameHash != 0) {
            std::uint64_t key = 0;
            Engine().AcquireObjectFromRoot(nullptr, object, &key, nameHash);
        }
        return object;
    }
    CObject* MakeParallel(std::uint32_t nameHash, std::uint32_t unitNum) {
        static thread_local std::uint32_t value;
        value = unitNum;
        return Make(&m_kinds.m_parallel, nameHash,
                    {S_PARAMETER_RECORD{MakePropertyTypeCode(E_PROPERTY_U32, 1), TypeHash("ParallelUnitNum"),
                                        nullptr, 0, &value}});
    }
    CObject* MakeList(std::uint32_t nameHash, const std::vector<CObject*>& elements) {
        CObject* list = Make(&m_kinds.m_array, nameHash);
        if (list != nullptr && !elements.empty()) {
            static_cast<CListContainer*>(list->m_instance)
                ->Add(elements.data(), static_cast<std::uint32_t>(elements.size()));
        }
        return list;
    }
    CObject* MakeFolder(std::uint32_t nameHash, const std::vector<CObject*>& children) {
        CObject* folder = Make(&m_kinds.m_folder, nameHash);
        auto* contents = static_cast<S_FOLDER_CONTENTS*>(folder->m_instance);
        contents->childCount = static_cast<std::uint32_t>(children.size());
        contents->children = new CObject*[children.size() + 1];
        std::copy(children.begin(), children.end(), contents->children);
        return folder;
    }

private:
    // The node kinds' own ordered steps, run inside the fixture's registration as the application runs them.
    static S_REGISTRATION_STEP_LIST TaskNodeSteps() {
        S_REGISTRATION_STEP_LIST list;
        list.m_steps = GetTaskNodeRegistrationSteps(&list.m_count);
        return list;
    }

    template <typename T> static std::vector<T> Join(std::vector<T> a, const std::vector<T>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    qhgl::test::CEngineServices m_services; // the engine's file system comes from the system object
    CTaskNodeKinds m_kinds;
    CScriptEngineFixture m_script;
    std::vector<CObject*> m_objects;
};

} // namespace wexo::test
