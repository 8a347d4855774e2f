// Test support of the collision kinds: an engine with the kind tree, the collision kinds, stand-in render
// primitive kinds and a collision-object manager; parameter-list builders and a recording debug drawer.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/framework/engine.h"
#include "engine/framework/object_database.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/scene_database.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision_kinds/collision_kind_type_info.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo::impl_qhgl::testsupport {

// A render primitive stand-in: keeps the position array it was created with.
class CPrimitiveTypeInfo final : public IObjectTypeInfo {
public:
    CPrimitiveTypeInfo(const char* name, std::uint32_t hash, const char* colourName)
        : m_name(name), m_hash(hash), m_colourName(colourName) {}
    struct S_INSTANCE {
        std::uint32_t shader = 0;
        std::vector<float> positions;
        float colour[4] = {};
    };
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        const S_PROPERTY_DESCRIPTOR rows[3] = {
            {0x05000001u, qhgl::ComputeNameHash("QHGLShaderObjectHash"), "", 0},
            {0x08000000u, qhgl::ComputeNameHash("PositionArray"), "", 0},
            {0x08000004u, qhgl::ComputeNameHash(m_colourName), "", 0},
        };
        std::uint32_t written = 0;
        for (std::uint32_t i = first; written < count && i < 3; ++i) {
            out[written++] = rows[i];
        }
        return written;
    }
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return m_hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList* list) override {
        if (refuse) {
            return MakeResult(false);
        }
        auto instance = std::make_unique<S_INSTANCE>();
        if (const auto* r = list->Find(qhgl::ComputeNameHash("PositionArray"), E_PROPERTY_F32)) {
            const float* p = static_cast<const float*>(r->value);
            instance->positions.assign(p, p + GetPropertyCount(r->typeCode));
        }
        if (const auto* r = list->Find(qhgl::ComputeNameHash("QHGLShaderObjectHash"), E_PROPERTY_U32)) {
            instance->shader = *static_cast<const std::uint32_t*>(r->value);
        }
        // The object's instance word owns it until ReleaseContents.
        object->m_instance = instance.release();
        object->PresetBuildSteps(0xFF);
        ++created;
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        std::unique_ptr<S_INSTANCE> owned(static_cast<S_INSTANCE*>(object->m_instance));
        object->m_instance = nullptr;
    }
    bool refuse = false;
    int created = 0;

private:
    const char* m_name;
    std::uint32_t m_hash;
    const char* m_colourName;
};

// A plain kind used as a named behaviour or display-set object.
class CPlainTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    const char* GetKindName() const override { return "Plain"; }
    std::uint32_t GetTypeHash() const override { return TypeHash("TypeInfo::Object::Plain"); }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = &m_dummy;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }

private:
    int m_dummy = 0;
};

// A physics scene stand-in: its instance holds a step lock word and the scene's collision world.
class CSceneTypeInfo final : public IObjectTypeInfo {
public:
    struct S_SCENE {
        std::atomic<std::uint32_t> stepLock{0};
        qhgl::CCollisionWorld* world = nullptr;
        int removals = 0;
    };
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    const char* GetKindName() const override { return "Scene"; }
    std::uint32_t GetTypeHash() const override { return kPhysSceneTypeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? TypeHash("TypeInfo::Object::Physics") : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = &scene;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
    S_SCENE scene;
};

// Parameter list builder: values are kept alive by the builder.
class CParams {
public:
    CParams& U32(const char* name, std::uint32_t v) { return Add(name, 0x05000001u, &v, 4); }
    CParams& F32(const char* name, float v) { return Add(name, 0x08000001u, &v, 4); }
    CParams& F3(const char* name, float x, float y, float z) {
        const float v[3] = {x, y, z};
        return Add(name, 0x08000003u, v, 12);
    }
    CParams& F4(const char* name, float x, float y, float z, float w) {
        const float v[4] = {x, y, z, w};
        return Add(name, 0x08000004u, v, 16);
    }
    CParams& FloatArray(const char* name, const std::vector<float>& v) {
        return Add(name, 0x08000000u | static_cast<std::uint32_t>(v.size()), v.data(), v.size() * 4);
    }
    CParams& U32Array(const char* name, const std::vector<std::uint32_t>& v) {
        return Add(name, 0x05000000u | static_cast<std::uint32_t>(v.size()), v.data(), v.size() * 4);
    }
    CParams& Raw(const char* name, std::uint32_t typeCode, const void* data, std::size_t bytes) {
        return Add(name, typeCode, data, bytes);
    }
    const CParameterList* List() {
        m_records.clear();
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            m_records.push_back(S_PARAMETER_RECORD{m_codes[i], qhgl::ComputeNameHash(m_names[i].c_str()),
                                                   m_names[i].c_str(), 0, m_values[i].data()});
        }
        m_list.m_count = static_cast<std::uint32_t>(m_records.size());
        m_list.m_records = m_records.data();
        return &m_list;
    }
    float* Floats(std::size_t index) { return reinterpret_cast<float*>(m_values[index].data()); }

private:
    CParams& Add(const char* name, std::uint32_t code, const void* data, std::size_t bytes) {
        m_names.emplace_back(name);
        m_codes.push_back(code);
        std::vector<std::uint64_t> storage((bytes + 7) / 8 + 1, 0);
        std::memcpy(storage.data(), data, bytes);
        m_values.push_back(std::move(storage));
        return *this;
    }
    std::vector<std::string> m_names;
    std::vector<std::uint32_t> m_codes;
    std::vector<std::vector<std::uint64_t>> m_values;
    std::vector<S_PARAMETER_RECORD> m_records;
    CParameterList m_list;
};

// A fresh folder for the running test (the prefix, the process id and the test's name) holding "kinds.rdb":
// one scene-database layer under `layerKey` with one object of the plain kind (name hash 0x51), so that
// objects can be named. Answers the package's path, or "" when it could not be written.
inline std::string WriteNamingLayer(const std::string& prefix, std::uint32_t layerKey,
                                    std::uint32_t plainTypeHash, std::filesystem::path* folder) {
    *folder = std::filesystem::path(::testing::TempDir()) /
              (prefix + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(*folder);
    std::filesystem::create_directories(*folder);
    qhgl::test::S_OBJECT_DATABASE objects;
    objects.databaseKind = 2;
    objects.definitions.push_back(qhgl::test::S_DEFINITION{0x51u, plainTypeHash, {}});
    qhgl::test::S_RESOURCE resource;
    resource.key = layerKey;
    resource.typeHash = wexo::kObjectDatabaseFileHash;
    resource.location = 2;
    resource.plain = qhgl::test::WriteObjectDatabase(objects);
    qhgl::test::S_DATABASE package;
    package.resources.push_back(resource);
    const std::string path = (*folder / "kinds.rdb").string();
    return qhgl::test::WriteDatabase(path, package) ? path : std::string();
}

class CollisionKindsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = qhgl::CreateCollisionObjectManager(nullptr, 4, nullptr, 512, false, nullptr);
        ASSERT_NE(m_manager, nullptr);
        // One scene-database layer, so that objects can be named.
        const std::string path =
            WriteNamingLayer("collkinds_", kLayerDatabase, m_plain.GetTypeHash(), &m_folder);
        ASSERT_FALSE(path.empty());

        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(64)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{
                 &m_root, &m_object, &m_3d, &m_placeable, &m_physics, &m_scene, &m_triangleList, &m_lineList,
                 &m_plain, &m_systemCategory, &m_resourceCategory, &m_resourceSystem, &m_databaseKind,
                 &m_sceneDatabase}) {
            ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        ASSERT_TRUE(IsSuccess(RegisterCollisionKinds(&m_engine)));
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
        for (CObject* object : m_named) {
            object->Release(nullptr, &m_engine);
        }
        m_named.clear();
        // Named objects and layers go before the manager their engine objects return to.
        for (std::uint32_t name : m_names) {
            m_engine.UnbindObjectName(nullptr, name);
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
    CObject* Make(std::uint32_t hash, CParams& params, std::uint64_t option = 0) {
        CObject* object = m_engine.CreateObject(nullptr, Info(hash), params.List(), option);
        if (object != nullptr) {
            for (int i = 0; i < 100 && !IsSuccess(object->Build(nullptr, &m_engine)); ++i) {
            }
        }
        return object;
    }
    template <typename T> T* Impl(CObject* object) { return static_cast<T*>(object->m_instance); }
    void Drop(CObject* object) { object->Release(nullptr, &m_engine); }

    // Names an object in the engine (the test holds one creation reference until tear-down). False when the
    // engine files names only in a scene-database layer and has none; callers skip then.
    bool Name(CObject* object, std::uint32_t nameHash) {
        m_named.push_back(object);
        if (m_engine.AcquireObjectFromRoot(nullptr, object, nullptr, nameHash) == nullptr) {
            return false;
        }
        m_names.push_back(nameHash);
        return true;
    }

    static constexpr std::uint32_t kLayerDatabase = TypeHash("CollisionKinds.wexoscndb");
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
    CNullTypeInfo<TypeHash("TypeInfo::Object::Physics"), kObjectCategoryHash, 0> m_physics{"Physics", ""};
    CSceneTypeInfo m_scene;
    CPrimitiveTypeInfo m_triangleList{"TriangleList", kTriangleListTypeHash, "TriangleColor"};
    CPrimitiveTypeInfo m_lineList{"LineList", kLineListTypeHash, "LineColor"};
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

// Records what the kinds draw.
class CRecordingDrawer final : public ICollisionDebugDrawer {
public:
    struct S_CALL {
        std::string what;
        std::uint32_t colour;
        bool highlight;
        float a; // sphere radius or box half-extent x
        std::uint32_t count;
    };
    bool GetDebugSettings(float* pointSize, std::uint32_t* flags) const override {
        *pointSize = m_pointSize;
        *flags = m_flags;
        return true;
    }
    void DrawBox(const qhgl::S_ORIENTED_BOX& box, std::uint32_t c, bool h) override {
        m_calls.push_back({"box", c, h, box.halfExtents.x, 0});
    }
    void DrawSphere(const qhgl::S_SPHERE& s, std::uint32_t c, bool h) override {
        m_calls.push_back({"sphere", c, h, s.radius, 0});
    }
    void DrawCylinder(const qhgl::S_CAPSULE& cap, std::uint32_t c) override {
        m_calls.push_back({"cylinder", c, true, cap.radius, 0});
    }
    bool DrawCapsuleBody(const qhgl::S_CAPSULE& cap, std::uint32_t c, std::uint32_t) override {
        m_calls.push_back({"capsule", c, false, cap.radius, 0});
        return true;
    }
    bool SubmitMesh(CObject*, const qhgl::S_MATRIX&, std::uint32_t c, const qhgl::S_ORIENTED_BOX&) override {
        m_calls.push_back({"mesh", c, false, 0, 0});
        return true;
    }
    std::uint32_t BeginMeshVertices(CObject*, const qhgl::S_ORIENTED_BOX&) override { return m_entries; }
    void WriteMeshVertices(std::uint32_t, const qhgl::S_MATRIX&, const float* positions, const float*,
                           std::uint32_t count) override {
        m_lastVertices.assign(positions, positions + count * 3);
        m_calls.push_back({"vertices", 0, false, 0, count});
    }
    void RegisterDrawItem(const qhgl::S_VECTOR4&, const qhgl::S_QUATERNION&) override {
        m_calls.push_back({"item", 0, false, 0, 0});
    }
    std::size_t Count(const char* what) const {
        std::size_t n = 0;
        for (const auto& c : m_calls) {
            n += c.what == what ? 1 : 0;
        }
        return n;
    }
    float m_pointSize = 0.0f;
    std::uint32_t m_flags = 0;
    std::uint32_t m_entries = 1; // draw entries a mesh submission makes
    std::vector<S_CALL> m_calls;
    std::vector<float> m_lastVertices;
};

} // namespace wexo::impl_qhgl::testsupport
