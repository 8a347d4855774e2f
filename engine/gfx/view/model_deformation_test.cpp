// Tests of the deformation registration: joint snapshots deduplicated by joint, soft-body copies, references,
// and what a full window drops.
#include "engine/gfx/view/model_deformation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/view/render_graph_context.h"

namespace wexo::impl_qhgl {
namespace {

struct S_Context {
    alignas(16) std::uint8_t memory[16384] = {};
    CRenderGraphContext context;
    explicit S_Context(std::uint32_t hairRecords = 1) {
        S_VIEW_FRAME_PARAMETERS p;
        p.maxDisplaysetNum = 2;
        p.maxHairNum = hairRecords;
        EXPECT_TRUE(context.InitializeContext(nullptr, nullptr, p, memory, sizeof(memory)));
    }
};

std::vector<std::uint8_t> PartRecords(std::initializer_list<std::int32_t> joints) {
    std::vector<std::uint8_t> records(joints.size() * kAttachedPartRecordBytes, 0);
    std::size_t i = 0;
    for (std::int32_t joint : joints) {
        std::memcpy(records.data() + i++ * kAttachedPartRecordBytes + 4, &joint, 4);
    }
    return records;
}

TEST(ModelDeformation, SnapshotKeepsEachJointOnceInOrderOfFirstSight) {
    S_Context c;
    S_JOINT_POSE poses[8] = {};
    for (std::uint32_t j = 0; j < 8; ++j) {
        poses[j].scale[0] = poses[j].scale[1] = poses[j].scale[2] = 1.0f;
        poses[j].rotation[3] = 1.0f;
        poses[j].translation[0] = static_cast<float>(j);
    }
    const std::vector<std::uint8_t> part0 = PartRecords({5, 2});
    const std::vector<std::uint8_t> part1 = PartRecords({7});
    const S_ATTACHED_PART attached[2] = {{2, part0.data()}, {1, part1.data()}};
    const S_ATTACHED_PART_TABLE table{2, attached};
    const std::uint32_t partsA[2] = {0, 9}; // 9 is beyond the table: ignored
    const std::uint32_t partsB[1] = {1};
    const S_JOINT_SET setA{2, 2, partsA};
    const S_JOINT_SET setB{5, 1, partsB}; // joint 5 again
    const S_SKIN_MESH meshA{&setA};
    const S_SKIN_MESH meshB{&setB};
    const S_SKIN_MESH* meshes[2] = {&meshA, &meshB};
    const S_SKIN_BINDING binding{meshes, 2};
    const S_SKIN_HOLDER skin{&binding, 0.25f};
    S_MODEL_DEFORMATION_SOURCE model{};
    model.poses[0] = poses;
    model.flags = 1;
    model.skin = &skin;
    ASSERT_TRUE(IsSuccess(RegisterModelDeformation(&c.context, model, &table)));
    const auto* snapshot = reinterpret_cast<const CPoseSnapshot*>(c.context.m_hairWindow.base);
    // Mesh A: its joint 2, then part 0's joints 5 and 2 (seen); mesh B: 5 (seen), then part 1's joint 7.
    ASSERT_EQ(snapshot->m_count, 3);
    EXPECT_EQ(snapshot->m_value, 0.25f);
    const std::uint32_t order[3] = {2, 5, 7};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(snapshot->m_poses[i].word, order[i]);
    }
    EXPECT_EQ(c.context.m_hairWindow.used.load(), 48 + 3 * 48);
    qhgl::S_MATRIX m{};
    m.r[0][0] = 42.0f;
    EXPECT_EQ(snapshot->GetAttachMatrix(3, &m), 0);
    EXPECT_EQ(m.r[0][0], 42.0f) << "a joint not in the snapshot leaves the output";
    ASSERT_EQ(snapshot->GetAttachMatrix(7, &m), 1);
    EXPECT_FLOAT_EQ(m.r[3][0], 7.0f);
}

TEST(ModelDeformation, SoftBodiesReferencesAndFullWindows) {
    S_Context c(0); // no room for any snapshot
    S_MODEL_DEFORMATION_SOURCE none{};
    EXPECT_FALSE(IsSuccess(RegisterModelDeformation(&c.context, none, nullptr)));

    S_JOINT_POSE poses[1] = {};
    const S_JOINT_SET set{0, 0, nullptr};
    const S_SKIN_MESH mesh{&set};
    const S_SKIN_MESH* meshes[1] = {&mesh};
    const S_SKIN_BINDING binding{meshes, 1};
    const S_SKIN_HOLDER skin{&binding, 0.0f};
    std::uint8_t frames[2][20];
    std::memset(frames[0], 1, 20);
    std::memset(frames[1], 2, 20);
    const S_SOFT_BODY bodies[1] = {{&frames[0][0], 20, 1}};
    const S_SOFT_BODY_SET softBodies{bodies, 1};
    int deformation = 0;
    int secondary = 0;
    S_MODEL_DEFORMATION_SOURCE model{};
    model.poses[1] = poses;
    model.skin = &skin;
    model.softBodies = &softBodies;
    model.deformation = &deformation;
    model.secondary = &secondary;
    model.flags = 2;
    EXPECT_TRUE(IsSuccess(RegisterModelDeformation(&c.context, model, nullptr)))
        << "success though no snapshot fit";
    EXPECT_EQ(c.context.m_hairWindow.used.load(), 0);
    const auto* record = reinterpret_cast<const S_SOFT_BODY_RECORD*>(c.context.m_windowA.base);
    EXPECT_EQ(record->copy[0], 2) << "the current frame";
    EXPECT_EQ(record->set, &softBodies);
    const auto* reference = reinterpret_cast<const S_DEFORMATION_REFERENCE*>(c.context.m_windowB.base);
    EXPECT_EQ(reference->deformation, &deformation);
    EXPECT_EQ(reference->secondary, &secondary);
    EXPECT_TRUE(IsSuccess(RegisterModelDeformation(&c.context, model, nullptr)));
    EXPECT_EQ(record->next, reinterpret_cast<const S_SOFT_BODY_RECORD*>(c.context.m_windowA.base + 32));
    EXPECT_EQ(c.context.GetBusyWord() & kContextRegistrationLockBit, 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
