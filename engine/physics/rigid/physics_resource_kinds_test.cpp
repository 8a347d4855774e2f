// Physics file resource kinds: a physics data file read from a stream into its counted object and given
// back, a refused file giving no resource, and the kinds under the engine's resource category.
#include "engine/physics/rigid/physics_resource_kinds.h"

#include <gtest/gtest.h>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/physics/rigid/physics_data_file.h"
#include "testing/core/test_allocator.h"
#include "testing/rigid/physics_data_writer.h"

namespace wexo::impl_qhgl {
namespace {

TEST(PhysicsFileResources, FilesBecomeTheirCountedObjects) {
    qhgl::test::CTestAllocator heap;
    {
        CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
        CPhysicsFileResourceTypeInfo kind(CPhysicsFileResourceTypeInfo::E_FILE::G1P);
        EXPECT_EQ(kind.GetTypeHash(), TypeHash("TypeInfo::Resource::QHGL::G1PFile"));
        qhgl::test::S_G1P_ENTITY_SPEC entity;
        entity.body.mass = 3.0f;
        qhgl::test::CPhysicsDataWriter writer;
        writer.Scene(qhgl::kG1PVersion2000, qhgl::S_G1P_SCENE_PARAMETERS{}).Entity(entity).Group(1, 0);
        const std::vector<std::uint8_t> bytes = writer.Build();
        qhgl::CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        void* resource = kind.CreateResource(engine, &stream);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(static_cast<qhgl::CG1PData*>(resource)->m_entityBodies[0].mass, 3.0f);
        kind.ReleaseResource(engine, resource);

        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 40);
        qhgl::CMemoryInputStream shortStream;
        shortStream.Open(cut.data(), 0, cut.size());
        EXPECT_EQ(kind.CreateResource(engine, &shortStream), nullptr);
        CPhysicsFileResourceTypeInfo models(CPhysicsFileResourceTypeInfo::E_FILE::G1MX);
        EXPECT_STREQ(models.GetKindName(), "G1MXFile");
        EXPECT_EQ(models.GetParentTypeHash(0), TypeHash("TypeInfo::Resource::QHGL"));
        engine.Shutdown();
    }
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
