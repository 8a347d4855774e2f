// BVH objects built through the framework from a BVH file resource in a written package.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/framework/engine.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision_kinds/bvh_collision_object.h"
#include "engine/physics/collision_kinds/collision_kind_type_info.h"
#include "testing/core/test_allocator.h"
#include "testing/figure/figure_image_writer.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo::impl_qhgl {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBVHFileTypeHash = TypeHash("TypeInfo::Resource::BVHFile");

// The BVH file resource kind as the collision kinds see it: one word, the mesh data read from the file.
class CBVHFileTypeInfo final : public IResourceTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    const char* GetKindName() const override { return "BVHFile"; }
    std::uint32_t GetTypeHash() const override { return kBVHFileTypeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? kTypeInfoRootHash : 0; }
    void* CreateResource(CEngine&, qhgl::IInputStream* stream) override {
        qhgl::CCollisionMeshData* data = qhgl::GetCollisionObjectManager()->ReadTriangleMeshData(stream);
        if (data == nullptr) {
            return nullptr;
        }
        // The resource word owns the holder until ReleaseResource.
        return std::make_unique<qhgl::CCollisionMeshData*>(data).release();
    }
    void ReleaseResource(CEngine&, void* resource) override {
        std::unique_ptr<qhgl::CCollisionMeshData*> word(static_cast<qhgl::CCollisionMeshData**>(resource));
        (*word)->Release();
    }
};

class BVHResource : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = qhgl::CreateCollisionObjectManager(nullptr, 4, nullptr, 512, false, nullptr);
        ASSERT_NE(m_manager, nullptr);
        m_folder = fs::path(::testing::TempDir()) / ("collkinds_bvh_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        std::vector<qhgl::S_VECTOR4> vertices;
        std::vector<qhgl::test::S_WRITER_TRIANGLE> faces;
        qhgl::test::MakeBoxGeometry(3, 3, 3, &vertices, &faces);
        const auto image = qhgl::test::WriteTriangleMeshImage(vertices, faces);
        qhgl::test::S_DATABASE package;
        qhgl::test::S_RESOURCE good;
        good.key = 0x100;
        good.typeHash = kBVHFileTypeHash;
        good.plain.assign(image.begin(), image.end());
        package.resources.push_back(good);
        qhgl::test::S_RESOURCE bad = good;
        bad.key = 0x200;
        bad.plain.resize(40); // cut short: the loader refuses it
        package.resources.push_back(bad);
        const std::string path = (m_folder / "bvh.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(32)));
        for (ITypeInfo* info :
             std::initializer_list<ITypeInfo*>{&m_root, &m_object, &m_3d, &m_placeable, &m_file}) {
            ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        ASSERT_TRUE(IsSuccess(RegisterCollisionKinds(&m_engine)));
        m_engine.EndTypeRegistration();
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, nullptr, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(m_engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    }
    void TearDown() override {
        m_engine.Shutdown();
        fs::remove_all(m_folder);
        m_manager->Release();
    }
    CObject* MakeBuilt(std::uint32_t resourceHash, float x) {
        const float position[3] = {x, 0, 0};
        const S_PARAMETER_RECORD records[2] = {
            {kPropU32, qhgl::ComputeNameHash("QHGLBVHFileResourceHash"), nullptr, 0, &resourceHash},
            {kPropF32x3, qhgl::ComputeNameHash("WorldPosition"), nullptr, 0, position},
        };
        const CParameterList list{2, records};
        auto* info = dynamic_cast<IObjectTypeInfo*>(m_engine.FindTypeInfo(kCollisionBVHTypeHash));
        CObject* object = m_engine.CreateObject(nullptr, info, &list);
        for (int i = 0; object != nullptr && i < 5000 && !IsSuccess(object->Build(nullptr, &m_engine)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return object;
    }

    fs::path m_folder;
    qhgl::CCollisionObjectManager* m_manager = nullptr;
    qhgl::test::CTestAllocator m_heap;
    qhgl::test::CEngineServices m_services;
    qhgl::CFileSystem& m_files = m_services.Files();
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> m_object{"Object", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Object::3D"), kObjectCategoryHash, 0> m_3d{"3D", ""};
    CNullTypeInfo<kPlaceableTypeHash, TypeHash("TypeInfo::Object::3D"), 0> m_placeable{"Placeable", ""};
    CBVHFileTypeInfo m_file;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, 0}};
};

TEST_F(BVHResource, BuiltFromTheFileTheMeshLandsInAWorld) {
    CObject* object = MakeBuilt(0x100, 50.0f);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsBuildComplete());
    auto* bvh = static_cast<CBVHCollisionPlaceableObject*>(object->m_instance);
    ASSERT_NE(bvh, nullptr);
    ASSERT_NE(bvh->m_engineObject, nullptr);
    EXPECT_EQ(bvh->m_engineObject->GetShapeKind(), qhgl::kShapeTriangleMesh);
    EXPECT_EQ(bvh->m_engineObject->m_userData, reinterpret_cast<std::uintptr_t>(object));

    qhgl::S_COLLISION_WORLD_DESC desc;
    qhgl::CCollisionWorld* world = m_manager->CreateWorld(8, &desc);
    ASSERT_TRUE(world->AddObject(bvh->m_engineObject));
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    qhgl::S_COLLISION_RAY_QUERY query;
    query.origin = qhgl::S_VECTOR4{50, 0, -20, 0};
    query.direction = qhgl::S_VECTOR4{0, 0, 1, 0};
    query.maxDistance = 100.0f;
    query.maskMode = 1;
    EXPECT_EQ(world->QueryRayNearest(&query), bvh->m_engineObject)
        << "the engine mesh stands at the placement";
    EXPECT_NEAR(query.hitPoint.z, -3.0f, 1e-3f);

    // The kind's own ray test uses the file's coordinates.
    qhgl::S_VECTOR4 hit{};
    qhgl::S_VECTOR4 normal{};
    EXPECT_TRUE(bvh->IsHitRay(&m_engine, &hit, &normal, qhgl::S_RAY{{0, 0, -20, 1}, {0, 0, 1, 0}}));
    world->RemoveObject(bvh->m_engineObject);
    world->Release();
    object->Release(nullptr, &m_engine);
}

TEST_F(BVHResource, MissingOrBrokenResourcesEndTheBuildWithoutImplementation) {
    for (std::uint32_t key : {0x200u, 0x999u}) {
        CObject* object = MakeBuilt(key, 0.0f);
        ASSERT_NE(object, nullptr) << key;
        EXPECT_TRUE(object->IsBuildComplete()) << key;
        EXPECT_EQ(object->m_instance, nullptr) << key;
        object->Release(nullptr, &m_engine);
    }
}

} // namespace
} // namespace wexo::impl_qhgl
