// Test support of the physics kinds: an engine with the kind tree and the physics kinds registered, a
// collision-object manager and one scene-database layer so that objects can be named.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/object_database.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/scene_database.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision_kinds/collision_kind_test_support.h"
#include "engine/physics/physics_kinds/phys_entity_tree.h"
#include "engine/physics/physics_kinds/phys_kind_type_info.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo::impl_qhgl::testsupport {

class PhysKindsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = qhgl::CreateCollisionObjectManager(nullptr, 4, nullptr, 512, false, nullptr);
        ASSERT_NE(m_manager, nullptr);
        const std::string path =
            WriteNamingLayer("physkinds_", kLayerDatabase, m_plain.GetTypeHash(), &m_folder);
        ASSERT_FALSE(path.empty());

        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(64)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{
                 &m_root, &m_object, &m_3d, &m_placeable, &m_physics, &m_action, &m_entityUnit, &m_constraint,
                 &m_plain, &m_systemCategory, &m_resourceCategory, &m_resourceSystem, &m_databaseKind,
                 &m_sceneDatabase}) {
            ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        for (auto registrar :
             {RegisterPhysSceneParamObjectType, RegisterPhysSceneObjectType,
              RegisterPhysPlaceableImpulseObjectType, RegisterPhysSimpleImpulseObjectType,
              RegisterPhysBoxObjectType, RegisterPhysSphereObjectType,
              RegisterPhysRagdollHingeJointObjectType, RegisterPhysRagdollBallJointObjectType,
              RegisterPhysEntityTreeObjectType, RegisterPhysDataObjectType}) {
            ASSERT_TRUE(IsSuccess(registrar(&m_engine)));
        }
        m_engine.EndTypeRegistration();
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(&m_engine, 1, 1, 2, nullptr, 0);
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, m_analyzer, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(m_engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
        ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, kLayerDatabase, true, false)));
        bool settled = false;
        for (int i = 0; i < 20000 && !settled; ++i) {
            settled = m_engine.CompletePendingSceneDatabasePush(nullptr);
            if (!settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ASSERT_TRUE(settled);
    }
    void TearDown() override {
        // Objects named last go first: joints before the bodies and the scene they hold.
        for (auto it = m_named.rbegin(); it != m_named.rend(); ++it) {
            (*it)->Release(nullptr, &m_engine);
        }
        m_named.clear();
        for (auto it = m_names.rbegin(); it != m_names.rend(); ++it) {
            m_engine.UnbindObjectName(nullptr, *it);
        }
        m_engine.Shutdown();
        CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        if (m_manager != nullptr) {
            m_manager->Release();
        }
        EXPECT_FALSE(qhgl::HasCollisionObjectManager());
        std::filesystem::remove_all(m_folder);
    }

    IObjectTypeInfo* Info(std::uint32_t hash) {
        return dynamic_cast<IObjectTypeInfo*>(m_engine.FindTypeInfo(hash));
    }

    // Creates and builds an object of the kind; null when creation is refused.
    CObject* Make(IObjectTypeInfo* info, CParams& params, std::uint64_t option = 0) {
        CObject* object = m_engine.CreateObject(nullptr, info, params.List(), option);
        if (object != nullptr) {
            for (int i = 0; i < 100 && !IsSuccess(object->Build(nullptr, &m_engine)); ++i) {
            }
        }
        return object;
    }
    CObject* Make(std::uint32_t hash, CParams& params, std::uint64_t option = 0) {
        return Make(Info(hash), params, option);
    }
    template <typename T> T* Impl(CObject* object) { return static_cast<T*>(object->m_instance); }
    void Drop(CObject* object) { object->Release(nullptr, &m_engine); }

    // Names an object (the test holds one creation reference until tear-down). False when the engine has no
    // scene-database layer to file the name in.
    bool Name(CObject* object, std::uint32_t nameHash) {
        m_named.push_back(object);
        if (m_engine.AcquireObjectFromRoot(nullptr, object, nullptr, nameHash) == nullptr) {
            return false;
        }
        m_names.push_back(nameHash);
        return true;
    }

    static constexpr std::uint32_t kLayerDatabase = TypeHash("PhysKinds.wexoscndb");
    std::filesystem::path m_folder;
    qhgl::test::CTestAllocator m_heap;
    qhgl::test::CEngineServices m_services;
    qhgl::CFileSystem& m_files = m_services.Files();
    CPackageAnalyzer* m_analyzer = nullptr;
    qhgl::CCollisionObjectManager* m_manager = nullptr;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> m_object{"Object", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Object::3D"), kObjectCategoryHash, 0> m_3d{"3D", ""};
    CNullTypeInfo<kPlaceableTypeHash, TypeHash("TypeInfo::Object::3D"), 0> m_placeable{"Placeable", ""};
    CNullTypeInfo<kPhysicsCategoryHash, kObjectCategoryHash, 0> m_physics{"Physics", ""};
    CNullTypeInfo<kPhysActionCategoryHash, kPhysicsCategoryHash, 0> m_action{"Action", ""};
    CNullTypeInfo<kPhysEntityUnitCategoryHash, kPhysicsCategoryHash, kPlaceableTypeHash> m_entityUnit{
        "EntityUnit", ""};
    CNullTypeInfo<kPhysConstraintCategoryHash, kPhysicsCategoryHash, kPlaceableTypeHash> m_constraint{
        "Constraint", ""};
    CPlainTypeInfo m_plain;
    CNullTypeInfo<kSystemObjectCategoryHash, kObjectCategoryHash, 0> m_systemCategory{"System", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Resource"), kTypeInfoRootHash, 0> m_resourceCategory{"Resource", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Resource::System"), TypeHash("TypeInfo::Resource"), 0> m_resourceSystem{
        "System", ""};
    CObjectDatabaseFileResourceTypeInfo m_databaseKind{"ObjectDatabaseFile"};
    CSceneDatabaseTypeInfo m_sceneDatabase;
    // After the type infos: the engine's shut-down still calls them.
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, 0}};
    std::vector<CObject*> m_named;
    std::vector<std::uint32_t> m_names;
};

} // namespace wexo::impl_qhgl::testsupport
