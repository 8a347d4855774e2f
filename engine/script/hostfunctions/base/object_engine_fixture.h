// Test support: a framework engine with the container kinds, a curve kind, a kind whose build waits for a
// gate, and optionally a package of object databases (scene databases and definitions to create from).
#pragma once

#include "engine/core/engine_heap.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/fcurve.h"
#include "engine/framework/list_container.h"
#include "engine/framework/object_database.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/task_scheduler.h"
#include "platform/kernel/clock.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/naming_layer_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace wexo::base::test {

constexpr uint32_t kFCurveKind = 0xC27BF870u;
constexpr uint32_t kPlainListKind = TypeHash("TypeInfo::Object::Container::List::Plain");
constexpr uint32_t kGatedKind = TypeHash("TypeInfo::Object::Gated");

// Curve objects: their contents are the block handed to the type info before creation.
class CCurveTypeInfo final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "FCurve"; }
    std::uint32_t GetTypeHash() const override { return kFCurveKind; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = const_cast<S_FCURVE_BLOCK*>(m_next);
        object->PresetBuildSteps(0xFF);
        return MakeResult(object->m_instance != nullptr);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }

    const S_FCURVE_BLOCK* m_next = nullptr;
};

// A list kind that is not an array.
class CPlainListTypeInfo final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Plain"; }
    std::uint32_t GetTypeHash() const override { return kPlainListKind; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? CObjectTypeInfo::kListHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object, const CParameterList*) override {
        void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CListContainer), &kFrameworkTag);
        object->m_instance =
            memory != nullptr ? new (memory) CListContainer(engine->GetObjectAllocator()) : nullptr;
        object->PresetBuildSteps(0xFF);
        return MakeResult(memory != nullptr);
    }
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        auto* list = static_cast<CListContainer*>(object->m_instance);
        if (list != nullptr) {
            list->Clear(context, engine);
            list->~CListContainer();
            engine->GetObjectAllocator()->Free(list);
        }
        object->m_instance = nullptr;
    }
};

// Objects whose build finishes only once the gate is open; counts the build steps run.
class CGatedTypeInfo final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Gated"; }
    std::uint32_t GetTypeHash() const override { return kGatedKind; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object;
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step, bool*) override {
        m_steps.fetch_add(1);
        if (!m_open.load()) {
            return MakeResult(false);
        }
        *step = 8;
        return MakeResult(true);
    }

    std::atomic<bool> m_open{true};
    std::atomic<int> m_steps{0};
};

// A task that opens a gate once a build of the gated kind has been tried; run earlier (by a wait that helps
// the worker before the build), it hands the job on to a new task.
class COpenGateTask final : public CTask {
public:
    COpenGateTask(CTaskScheduler* scheduler, CGatedTypeInfo* gate) : m_scheduler(scheduler), m_gate(gate) {}
    void Execute(CWorkerContext*) override {
        if (m_gate->m_steps.load() == 0) {
            m_scheduler->PushReadyTask(
                m_scheduler->AllocateTask<COpenGateTask>(S_TASK_DESCRIPTION{}, m_scheduler, m_gate));
            return;
        }
        m_gate->m_open.store(true);
    }

private:
    CTaskScheduler* m_scheduler;
    CGatedTypeInfo* m_gate;
};

class CObjectEngineFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kDefinitions = TypeHash("Definitions.wexoscndb");
    static constexpr uint32_t kStage = TypeHash("Stage.wexoscndb");
    static constexpr uint32_t kEmptyDefinition = 0xD001;
    static constexpr uint32_t kGatedDefinition = 0xD002;
    static constexpr uint32_t kStageObject = 0x5701;

    void SetUp() override {
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(32)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{
                 &m_root, &m_object, &m_container, &m_list, &m_system, &m_resource, &m_resourceSystem,
                 &m_array, &m_stack, &m_plainList, &m_empty, &m_curve, &m_gated, &m_databaseKind, &m_scene}) {
            ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        m_engine.EndTypeRegistration();
    }
    void TearDown() override {
        for (CObjectEntry* entry : m_pinned) {
            CObjectTable::ReleaseUse(&m_engine.GetObjectTable(), entry);
        }
        for (uint32_t name : m_names) {
            m_engine.UnbindObjectName(nullptr, name);
        }
        m_engine.Shutdown();
        if (m_analyzer != nullptr) {
            CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        }
        if (!m_folder.empty()) {
            std::filesystem::remove_all(m_folder);
        }
    }

    // Loads a package with two object databases: one of definitions (an empty object and a gated one) and a
    // stage database with one named object.
    void LoadDatabases() {
        m_folder = std::filesystem::path(::testing::TempDir()) /
                   ("hf_base_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        qhgl::test::S_DATABASE package;
        qhgl::test::S_OBJECT_DATABASE definitions;
        definitions.databaseKind = 2;
        definitions.definitions.push_back(qhgl::test::S_DEFINITION{kEmptyDefinition, kEmptyObjectHash, {}});
        definitions.definitions.push_back(qhgl::test::S_DEFINITION{kGatedDefinition, kGatedKind, {}});
        qhgl::test::S_OBJECT_DATABASE stage;
        stage.databaseKind = 2;
        stage.definitions.push_back(qhgl::test::S_DEFINITION{kStageObject, kEmptyObjectHash, {}});
        for (const auto& [key, objects] : {std::pair{kDefinitions, definitions}, std::pair{kStage, stage}}) {
            qhgl::test::S_RESOURCE r;
            r.key = key;
            r.typeHash = kObjectDatabaseFileHash;
            r.location = 2;
            r.plain = qhgl::test::WriteObjectDatabase(objects);
            package.resources.push_back(r);
        }
        const std::string path = (m_folder / "objects.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(&m_engine, 1, 1, 2, nullptr, 0);
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, m_analyzer, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(m_engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    }

    // Keeps a database file's entry in use until the test ends and waits until its instance is ready, so
    // that calls made afterwards find it built.
    bool PinReady(uint32_t key) {
        CObjectEntry* entry = CObjectTable::FindEntry(&m_engine, key);
        if (entry == nullptr) {
            return false;
        }
        CObjectTable::AddUse(&m_engine.GetObjectTable(), entry);
        m_pinned.push_back(entry);
        for (int i = 0; i < 20000; ++i) {
            if (CObjectEntry::GetInstanceIfReady(entry, &m_engine) != nullptr) {
                return true;
            }
            plat::Sleep(1);
        }
        return false;
    }

    // An object held by a name of the engine (or of the top scene database); the creation's reference is
    // handed to the name.
    CObject* Named(IObjectTypeInfo* kind, uint32_t name) {
        CObject* object = m_engine.CreateObject(nullptr, kind, nullptr);
        if (object == nullptr) {
            return nullptr;
        }
        uint64_t key = 0;
        // Names are filed in the top scene database; a test that has none gets an empty layer.
        if (name != 0 && m_engine.GetDatabaseDepth() == 0) {
            EXPECT_TRUE(test_support::PushNamingLayer(m_engine));
        }
        if (name != 0 && m_engine.AcquireObjectFromRoot(nullptr, object, &key, name) != nullptr) {
            m_names.push_back(name);
        }
        object->Release(nullptr, &m_engine);
        return object;
    }
    CObject* Curve(const S_FCURVE_BLOCK* block, uint32_t name) {
        m_curve.m_next = block;
        return Named(&m_curve, name);
    }

    std::filesystem::path m_folder;
    qhgl::CEngineHeap m_heap;
    qhgl::test::CEngineServices m_services;
    qhgl::CFileSystem& m_files = m_services.Files();
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> m_object{"Object", ""};
    CNullTypeInfo<kContainerCategoryHash, kObjectCategoryHash, 0> m_container{"Container", ""};
    CNullTypeInfo<CObjectTypeInfo::kListHash, kContainerCategoryHash, 0> m_list{"List", ""};
    CNullTypeInfo<kSystemObjectCategoryHash, kObjectCategoryHash, 0> m_system{"System", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Resource"), kTypeInfoRootHash, 0> m_resource{"Resource", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Resource::System"), TypeHash("TypeInfo::Resource"), 0> m_resourceSystem{
        "System", ""};
    CArrayTypeInfo m_array;
    CStackTypeInfo m_stack;
    CPlainListTypeInfo m_plainList;
    CEmptyTypeInfo m_empty{"Empty"};
    CCurveTypeInfo m_curve;
    CGatedTypeInfo m_gated;
    CObjectDatabaseFileResourceTypeInfo m_databaseKind{"ObjectDatabaseFile"};
    CSceneDatabaseTypeInfo m_scene;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, 0}};
    CPackageAnalyzer* m_analyzer = nullptr;
    std::vector<uint32_t> m_names;
    std::vector<CObjectEntry*> m_pinned;
};

} // namespace wexo::base::test
