// Physics data files: every layout of the scene, entity and joint sections, groups, and refusals with
// their reasons (tags, counts, files cut short anywhere), with nothing left allocated.
#include "engine/physics/rigid/physics_data_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/io/memory_input_stream.h"
#include "testing/core/test_allocator.h"
#include "testing/rigid/physics_data_writer.h"

namespace qhgl {
namespace {

using test::CPhysicsDataWriter;
using test::S_G1P_ENTITY_SPEC;

struct SLoaded {
    test::CTestAllocator allocator;
    CG1PData* data = nullptr;
    E_PHYSICS_DATA_LOAD reason = E_PHYSICS_DATA_LOAD::OK;
    explicit SLoaded(const std::vector<std::uint8_t>& bytes) {
        CMemoryInputStream stream;
        const bool open = stream.Open(bytes.data(), 0, bytes.size());
        EXPECT_TRUE(open || bytes.empty());
        data = LoadG1PData(open ? &stream : nullptr, bytes.size(), &allocator, &reason);
    }
    ~SLoaded() {
        if (data != nullptr) {
            data->Release();
        }
        EXPECT_EQ(allocator.GetUsedBlockCount(), 0u) << "nothing left allocated";
    }
};

S_G1P_ENTITY_SPEC Entity(std::int32_t shape) {
    S_G1P_ENTITY_SPEC e;
    e.word0 = 1;
    e.word8 = 5;
    e.word56 = 1;
    e.entityWord = 0xE;
    e.id = 42;
    e.valueWord = 0x77;
    e.range1[0] = 1.0f;
    e.range1[1] = 3.5f;
    e.vector = S_VECTOR4{1, 2, 3, 4};
    e.body.position = S_VECTOR4{5, 6, 7, 1};
    e.body.mass = 2.5f;
    e.body.kind = 1;
    e.body.shape = shape;
    e.body.massFrameIsLocal = 1;
    return e;
}

CPhysicsDataWriter Minimal() {
    CPhysicsDataWriter w;
    w.Entity(Entity(3)).Group(9, 3);
    return w;
}

TEST(PhysicsData, NewLayoutsLoadEveryField) {
    S_G1P_SCENE_PARAMETERS p;
    p.gravity = -20.0f;
    p.timeStep = 0.5f;
    p.iterations = 4;
    p.switch25 = 0;
    CPhysicsDataWriter w;
    w.Scene(kG1PVersion2000, p)
        .Entity(Entity(-2))
        .Joint0(1, 2, 1, 7, S_VECTOR4{9, 8, 7, 6})
        .Joint(2, 96)
        .Group(9, 3);
    SLoaded loaded(w.Build());
    ASSERT_NE(loaded.data, nullptr) << DescribePhysicsDataLoad(loaded.reason);
    const CG1PData& d = *loaded.data;
    EXPECT_EQ(d.GetReferenceCount(), 1);
    EXPECT_EQ(d.m_parameters.gravity, -20.0f);
    EXPECT_EQ(d.m_parameters.timeStep, 1.0f / 60.0f) << "the stored step is not applied";
    EXPECT_EQ(d.m_parameters.iterations, 4);
    EXPECT_EQ(d.m_parameters.switch25, 0);
    ASSERT_EQ(d.m_entityCount, 1u);
    EXPECT_EQ(d.m_entityDescriptors[0].flags, 7u);
    EXPECT_EQ(d.m_entityDescriptors[0].range1Length, 2.5f);
    EXPECT_EQ(d.m_entityDescriptors[0].vector.w, 4.0f);
    EXPECT_EQ(d.m_entityIds[0], 42u);
    EXPECT_EQ(d.m_entityBodies[0].shape, -2) << "sign-extended";
    EXPECT_EQ(d.m_entityBodies[0].mass, 2.5f);
    EXPECT_EQ(d.m_entityBodies[0].massFrameIsLocal, 1);
    EXPECT_EQ(d.m_entityBodies[0].massIsGiven, 0);
    ASSERT_EQ(d.m_jointCount, 2u);
    EXPECT_EQ(d.m_joints[0].second, 2);
    EXPECT_EQ(d.m_joints[0].switch1, 7);
    EXPECT_EQ(d.m_joints[0].vector.x, 9.0f);
    EXPECT_EQ(d.m_joints[1].type, 2u);
    EXPECT_EQ(d.m_joints[1].first, 0) << "other types keep only their type";
    ASSERT_EQ(d.m_groupCount, 1u);
    EXPECT_EQ(d.m_groups[0].value, 9u);
    EXPECT_EQ(d.m_groups[0].memberCountPlusOne, 4);
}

TEST(PhysicsData, OldLayoutsLoadTheirImages) {
    S_G1P_SCENE_PARAMETERS p;
    p.gravity = -1.0f;
    p.parameter28 = 9.0f;
    p.parameter32 = 5.0f;
    const struct {
        std::uint32_t bodyBytes;
        float last;
    } kScenes[] = {{32, 0.0011920929f}, {36, 5.0f}, {40, 5.0f}};
    for (const auto& scene : kScenes) {
        S_G1P_ENTITY_SPEC e = Entity(3);
        e.body.massIsGiven = 1;
        CPhysicsDataWriter w;
        w.Scene(kG1PVersion1000, p, scene.bodyBytes).EntityVersion(kG1PVersion0000).Entity(e);
        w.JointVersion(kG1PVersion0000).Joint0(4, 5, 1, 0, S_VECTOR4{1, 1, 1, 1});
        w.Group(1, 0);
        SLoaded loaded(w.Build());
        ASSERT_NE(loaded.data, nullptr) << scene.bodyBytes << " " << DescribePhysicsDataLoad(loaded.reason);
        EXPECT_EQ(loaded.data->m_parameters.gravity, -1.0f);
        EXPECT_EQ(loaded.data->m_parameters.parameter32, scene.last) << scene.bodyBytes;
        EXPECT_EQ(loaded.data->m_entityBodies[0].massIsGiven, 1) << "copied byte for byte";
        EXPECT_EQ(loaded.data->m_joints[0].first, 4);
        EXPECT_EQ(loaded.data->m_joints[0].second, 5);
    }
}

TEST(PhysicsData, RefusalsNameTheirReason) {
    const auto refuse = [](std::vector<std::uint8_t> bytes, E_PHYSICS_DATA_LOAD expected, const char* what) {
        SLoaded loaded(bytes);
        EXPECT_EQ(loaded.data, nullptr) << what;
        EXPECT_EQ(loaded.reason, expected) << what << ": " << DescribePhysicsDataLoad(loaded.reason);
    };
    std::vector<std::uint8_t> bytes = Minimal().Build();
    std::vector<std::uint8_t> wrongTag = bytes;
    wrongTag[0] = 'X';
    refuse(wrongTag, E_PHYSICS_DATA_LOAD::BAD_FILE_TAG, "file tag");
    std::vector<std::uint8_t> wrongSection = bytes;
    wrongSection[32] = 'X';
    refuse(wrongSection, E_PHYSICS_DATA_LOAD::BAD_SECTION_TAG, "scene tag");
    {
        CPhysicsDataWriter w = Minimal();
        refuse(w.ForceCounts(0, 1).Build(), E_PHYSICS_DATA_LOAD::NO_ENTITIES, "no entity");
    }
    {
        CPhysicsDataWriter w = Minimal();
        refuse(w.ForceCounts(1, 0).Build(), E_PHYSICS_DATA_LOAD::NO_GROUPS, "no group");
    }
    {
        CPhysicsDataWriter w = Minimal();
        refuse(w.ForceCounts(0x7FFFFFFF, 1).Build(), E_PHYSICS_DATA_LOAD::BAD_COUNT, "huge entity count");
    }
    {
        CPhysicsDataWriter w;
        w.Entity(Entity(0)).Group(1, 0);
        std::vector<std::uint8_t> negative = w.Build();
        negative[negative.size() - 4] = 0xFF; // member count -1 ... as the last word of the group header
        negative[negative.size() - 3] = 0xFF;
        negative[negative.size() - 2] = 0xFF;
        negative[negative.size() - 1] = 0xFF;
        refuse(negative, E_PHYSICS_DATA_LOAD::BAD_COUNT, "negative members");
    }
    // Every prefix of a good file is refused as cut short, and never read past.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SLoaded loaded(
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_EQ(loaded.data, nullptr) << size;
        EXPECT_TRUE(loaded.reason == E_PHYSICS_DATA_LOAD::TRUNCATED ||
                    loaded.reason == E_PHYSICS_DATA_LOAD::BAD_COUNT)
            << size << ": " << DescribePhysicsDataLoad(loaded.reason);
    }
    // Out of memory at each allocation.
    for (int fail = 0; fail < 4; ++fail) {
        test::CTestAllocator allocator;
        allocator.FailAfter(fail);
        CMemoryInputStream stream;
        ASSERT_TRUE(stream.Open(bytes.data(), 0, bytes.size()));
        E_PHYSICS_DATA_LOAD reason = E_PHYSICS_DATA_LOAD::OK;
        CG1PData* data = LoadG1PData(&stream, bytes.size(), &allocator, &reason);
        if (fail < 3) {
            EXPECT_EQ(data, nullptr) << fail;
            EXPECT_EQ(reason, E_PHYSICS_DATA_LOAD::OUT_OF_MEMORY) << fail;
        } else if (data != nullptr) {
            data->Release();
        }
        EXPECT_EQ(allocator.GetUsedBlockCount(), 0u);
    }
}

} // namespace
} // namespace qhgl
