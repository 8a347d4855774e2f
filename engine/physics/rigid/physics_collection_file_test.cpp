// Collision and model collections and physics data sets: entries with their objects and placements,
// refusals with their reasons, and nothing left allocated or referenced.
#include "engine/physics/rigid/physics_collection_file.h"

#include <gtest/gtest.h>

#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_test_support.h"
#include "testing/collision/collision_file_writer.h"
#include "testing/core/test_allocator.h"
#include "testing/rigid/physics_collection_writer.h"
#include "testing/rigid/physics_data_writer.h"

namespace qhgl {
namespace {

using test::S_G1COX_ENTRY_SPEC;
using test::S_G1MX_SPEC;

std::vector<std::uint8_t> BoxChunk() {
    test::S_COLLISION_FILE_PRIMITIVE box{};
    box.type = 0;
    box.centre = {0, 0, 0, 1};
    box.axis[0] = {1, 0, 0, 0};
    box.axis[1] = {0, 1, 0, 0};
    box.axis[2] = {0, 0, 1, 0};
    box.halfExtents = {0.5f, 1, 1.5f, 0};
    return test::WriteCollisionPrimitiveFile({box});
}

std::vector<std::uint8_t> SphereChunk() {
    test::S_COLLISION_FILE_PRIMITIVE sphere{};
    sphere.type = 1;
    sphere.centre = {0, 0, 0, 1};
    sphere.radius = 0.25f;
    return test::WriteCollisionPrimitiveFile({sphere});
}

std::vector<std::uint8_t> TwoEntries(std::int32_t secondKind = 3) {
    S_G1COX_ENTRY_SPEC a;
    a.kind = 0;
    a.position = {1, 2, 3, 1};
    a.chunk = BoxChunk();
    S_G1COX_ENTRY_SPEC b;
    b.kind = secondKind;
    b.position = {-4, 0, 0, 1};
    b.orientation = {0, 0.70710677f, 0, 0.70710677f};
    b.chunk = SphereChunk();
    return test::WriteCollisionCollection({a, b}, 1);
}

std::vector<std::uint8_t> OnePhysicsFile() {
    test::S_G1P_ENTITY_SPEC entity;
    entity.body.mass = 2.0f;
    test::CPhysicsDataWriter writer;
    writer.Scene(kG1PVersion2000, S_G1P_SCENE_PARAMETERS{}).Entity(entity).Group(7, 0);
    return writer.Build();
}

struct SStream {
    CMemoryInputStream stream;
    explicit SStream(const std::vector<std::uint8_t>& bytes) { stream.Open(bytes.data(), 0, bytes.size()); }
};

class CollisionCollections : public testsupport::CollisionFixture {
protected:
    CG1COXData* Load(const std::vector<std::uint8_t>& bytes, std::uint64_t claimed) {
        SStream s(bytes);
        return LoadG1COXData(&s.stream, claimed, &m_allocator, &m_reason);
    }
    void TearDown() override {
        EXPECT_EQ(m_allocator.GetUsedBlockCount(), 0u) << "nothing left allocated";
        testsupport::CollisionFixture::TearDown();
    }
    test::CTestAllocator m_allocator;
    E_PHYSICS_COLLECTION_LOAD m_reason = E_PHYSICS_COLLECTION_LOAD::OK;
};

TEST_F(CollisionCollections, EntriesKeepTheirPlacementsAndOneReferenceOnTheirObjects) {
    const std::vector<std::uint8_t> bytes = TwoEntries();
    CG1COXData* data = Load(bytes, bytes.size());
    ASSERT_NE(data, nullptr) << DescribePhysicsCollectionLoad(m_reason);
    EXPECT_EQ(data->GetReferenceCount(), 1);
    ASSERT_EQ(data->m_entryCount, 2u);
    EXPECT_TRUE(data->m_flag);
    EXPECT_EQ(data->m_positions[0].y, 2.0f);
    EXPECT_EQ(data->m_positions[1].x, -4.0f);
    EXPECT_FLOAT_EQ(data->m_orientations[1].y, 0.70710677f);
    ASSERT_NE(data->m_objects[0], nullptr);
    ASSERT_NE(data->m_objects[1], nullptr);
    // The chunk's set is gone; the collection holds the only reference.
    EXPECT_EQ(data->m_objects[0]->GetReferenceCount(), 1);
    EXPECT_EQ(data->m_objects[1]->GetReferenceCount(), 1);
    EXPECT_EQ(data->m_objects[0]->GetShapeKind(), kShapeBox);
    EXPECT_EQ(data->m_objects[1]->GetShapeKind(), kShapeSphere);
    data->Release();
}

TEST_F(CollisionCollections, RefusalsNameTheirReason) {
    const std::vector<std::uint8_t> good = TwoEntries();
    std::vector<std::uint8_t> badTag = good;
    badTag[0] = 'Y';
    std::vector<std::uint8_t> hugeCount = good;
    hugeCount[16] = 0xFF;
    hugeCount[17] = 0xFF;
    std::vector<std::uint8_t> badChunk = good;
    badChunk[24 + 8 + 48] ^= 0xFF; // the first chunk's tag
    struct SCase {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint64_t claimed;
        E_PHYSICS_COLLECTION_LOAD reason;
    };
    const SCase cases[] = {
        {"empty", {}, 0, E_PHYSICS_COLLECTION_LOAD::TRUNCATED},
        {"bad tag", badTag, badTag.size(), E_PHYSICS_COLLECTION_LOAD::BAD_FILE_TAG},
        {"count beyond the file", hugeCount, hugeCount.size(), E_PHYSICS_COLLECTION_LOAD::BAD_COUNT},
        {"kind 6", TwoEntries(6), TwoEntries(6).size(), E_PHYSICS_COLLECTION_LOAD::BAD_KIND},
        {"kind -1", TwoEntries(-1), TwoEntries(-1).size(), E_PHYSICS_COLLECTION_LOAD::BAD_KIND},
        {"bad chunk", badChunk, badChunk.size(), E_PHYSICS_COLLECTION_LOAD::BAD_CHUNK},
        {"cut inside the second entry header", good, 24 + 8 + 48 + BoxChunk().size() + 20,
         E_PHYSICS_COLLECTION_LOAD::TRUNCATED},
        {"cut inside the second chunk", good, good.size() - 4, E_PHYSICS_COLLECTION_LOAD::BAD_CHUNK},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Load(c.bytes, c.claimed), nullptr) << c.name;
        EXPECT_EQ(m_reason, c.reason) << c.name << ": " << DescribePhysicsCollectionLoad(m_reason);
    }
}

TEST(CollisionCollectionsWithoutManager, AreRefused) {
    const std::vector<std::uint8_t> bytes = TwoEntries();
    SStream s(bytes);
    E_PHYSICS_COLLECTION_LOAD reason = E_PHYSICS_COLLECTION_LOAD::OK;
    EXPECT_EQ(LoadG1COXData(&s.stream, bytes.size(), nullptr, &reason), nullptr);
    EXPECT_EQ(reason, E_PHYSICS_COLLECTION_LOAD::NO_MANAGER);
}

TEST(ModelCollections, HeadersAndCountsAreCheckedAndEmptyCollectionsLoad) {
    S_G1MX_SPEC old;
    old.version = 0x30303030u;
    S_G1MX_SPEC current;
    current.vertexBytes = 64;
    current.indexBytes = 32;
    std::vector<std::uint8_t> badShared = test::WriteModelCollection(current);
    badShared[16] = 'X';
    std::vector<std::uint8_t> badModels = test::WriteModelCollection(current);
    badModels[36] = 'X';
    S_G1MX_SPEC tooMany = current;
    tooMany.modelCount = 1000;
    S_G1MX_SPEC oneModel = old;
    oneModel.modelCount = 1;
    oneModel.models.assign(64, 0);
    std::vector<std::uint8_t> badTag = test::WriteModelCollection(old);
    badTag[1] = 'Q';
    std::vector<std::uint8_t> cut = test::WriteModelCollection(current);
    cut.resize(44);
    struct SCase {
        const char* name;
        std::vector<std::uint8_t> bytes;
        E_PHYSICS_COLLECTION_LOAD reason;
    };
    const SCase cases[] = {
        {"old layout, no models", test::WriteModelCollection(old), E_PHYSICS_COLLECTION_LOAD::OK},
        {"shared layout, no models", test::WriteModelCollection(current), E_PHYSICS_COLLECTION_LOAD::OK},
        {"bad file tag", badTag, E_PHYSICS_COLLECTION_LOAD::BAD_FILE_TAG},
        {"bad FXMG", badShared, E_PHYSICS_COLLECTION_LOAD::BAD_SECTION_TAG},
        {"bad MXMG", badModels, E_PHYSICS_COLLECTION_LOAD::BAD_SECTION_TAG},
        {"count beyond the file", test::WriteModelCollection(tooMany), E_PHYSICS_COLLECTION_LOAD::BAD_COUNT},
        // Until the model reader is part of the engine, no model image is readable.
        {"one model", test::WriteModelCollection(oneModel), E_PHYSICS_COLLECTION_LOAD::BAD_MODEL},
        {"cut inside MXMG", cut, E_PHYSICS_COLLECTION_LOAD::TRUNCATED},
    };
    for (const SCase& c : cases) {
        test::CTestAllocator allocator;
        SStream s(c.bytes);
        E_PHYSICS_COLLECTION_LOAD reason = E_PHYSICS_COLLECTION_LOAD::BAD_COUNT;
        CG1MXData* data = LoadG1MXData(&s.stream, c.bytes.size(), &allocator, nullptr, nullptr, &reason);
        EXPECT_EQ(reason, c.reason) << c.name << ": " << DescribePhysicsCollectionLoad(reason);
        EXPECT_EQ(data != nullptr, c.reason == E_PHYSICS_COLLECTION_LOAD::OK) << c.name;
        if (data != nullptr) {
            EXPECT_EQ(data->m_modelCount, 0u);
            data->Release();
        }
        EXPECT_EQ(allocator.GetUsedBlockCount(), 0u) << c.name;
    }
}

class PhysicsDataSets : public CollisionCollections {};

TEST_F(PhysicsDataSets, HoldAllThreeOrNothing) {
    const std::vector<std::uint8_t> collision = TwoEntries();
    const std::vector<std::uint8_t> physics = OnePhysicsFile();
    const std::vector<std::uint8_t> models = test::WriteModelCollection(S_G1MX_SPEC{});
    {
        SStream c(collision), p(physics), m(models);
        CPhysicsDataSet* set = LoadPhysicsDataSet({&c.stream, collision.size()}, {&p.stream, physics.size()},
                                                  {&m.stream, models.size()}, &m_allocator, nullptr);
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set->m_collision && set->m_physics && set->m_models);
        EXPECT_EQ(set->m_collision->m_entryCount, 2u);
        EXPECT_EQ(set->m_physics->m_entityBodies[0].mass, 2.0f);
        set->Release();
    }
    {
        // An empty model stream: the set and the two members that loaded go back.
        SStream c(collision), p(physics);
        EXPECT_EQ(LoadPhysicsDataSet({&c.stream, collision.size()}, {&p.stream, physics.size()}, {nullptr, 0},
                                     &m_allocator, nullptr),
                  nullptr);
    }
    CPhysicsDataSet* empty = CreateEmptyPhysicsDataSet(&m_allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetReferenceCount(), 1);
    EXPECT_EQ(empty->m_models, nullptr);
    empty->Release();
}

} // namespace
} // namespace qhgl
