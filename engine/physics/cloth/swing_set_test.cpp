// The swing joint set: "SwingData" headers, wind history, joint selection and a frame update of a pendulum.
#include "engine/physics/cloth/swing_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/math.h"
#include "testing/cloth/swing_data_writer.h"

namespace qhgl {
namespace {

S_SWING_JOINT_PARAM Joint(u16 id, u16 joint, u8 kind, u8 group) {
    S_SWING_JOINT_PARAM p{};
    p.id = id;
    p.joint = joint;
    p.kind = kind;
    p.group = group;
    p.angleLimitPosY = p.angleLimitNegY = p.angleLimitPosZ = p.angleLimitNegZ = 45.0f;
    for (float& limit : p.boxLimit) {
        limit = -1.0f;
    }
    p.gravity = -10;
    return p;
}

TEST(SwingSetTest, HeadersOfOldAndNewFiles) {
    struct Case {
        const char* name;
        u32 version;
        u32 headerSize;
        ESwingFileError expected;
        float windPercent;
    };
    const Case cases[] = {
        {"new header", 14, 32, ESwingFileError::None, 55.0f},
        {"old 20", 13, 20, ESwingFileError::None, 100.0f},
        {"old 12 counts as 20", 13, 12, ESwingFileError::None, 100.0f},
        {"old 24", 13, 24, ESwingFileError::BadHeaderSize, 0.0f},
        {"new 24 is old", 14, 24, ESwingFileError::BadHeaderSize, 0.0f},
    };
    for (const Case& c : cases) {
        const std::vector<u8> image =
            test::WriteSwingDataFile(c.version, c.headerSize, 55.0f, {Joint(1, 2, 1, 0)});
        S_SWING_FILE_HEADER header{};
        EXPECT_EQ(ReadSwingFileHeader(image.data(), image.size(), &header), c.expected) << c.name;
        if (c.expected == ESwingFileError::None) {
            EXPECT_EQ(header.version, c.version) << c.name;
            EXPECT_FLOAT_EQ(header.windPercent, c.windPercent) << c.name;
        }
    }
    std::vector<u8> image = test::WriteSwingDataFile(14, 32, 55.0f, {Joint(1, 2, 1, 0)});
    image[0] = 'X';
    S_SWING_FILE_HEADER header{};
    EXPECT_EQ(ReadSwingFileHeader(image.data(), image.size(), &header), ESwingFileError::BadMagic);

    // A record cut short by the end of the data, or a bad record, leaves the set empty.
    CSwingSet set;
    ESwingFileError error = ESwingFileError::None;
    image = test::WriteSwingDataFile(14, 32, 55.0f, {Joint(1, 2, 1, 0), Joint(2, 3, 1, 0)});
    EXPECT_FALSE(set.Init(image.data(), image.size() - 1, &error));
    EXPECT_EQ(error, ESwingFileError::Short);
    EXPECT_TRUE(set.Joints().empty());
    image = test::WriteSwingDataFile(14, 32, 55.0f, {Joint(1, 2, 12, 0)});
    EXPECT_FALSE(set.Init(image.data(), image.size(), &error));
    EXPECT_EQ(error, ESwingFileError::BadRecord);
}

TEST(SwingSetTest, WindHistoryWritesOneEntryPerFrameAndWraps) {
    CSwingSet set;
    set.PushWind(S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f}, 0.05f, true);
    EXPECT_EQ(set.GetWindHead(), 3u);
    set.PushWind(S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, true);
    EXPECT_EQ(set.GetWindHead(), 3u);
    set.PushWind(S_VECTOR4{2.0f, 0.0f, 0.0f, 0.0f}, 9.95f, false); // 597 frames: 3 + 597 wraps to 0
    EXPECT_EQ(set.GetWindHead(), 0u);
    EXPECT_FLOAT_EQ(set.GetWind(599).x, -2.0f);
}

// Every joint reads the ring of the set that holds it at the file's strength, also after the set was copied,
// and takes the outside force callback the set hands out.
TEST(SwingSetTest, JointsReadTheirSetsWindAndForce) {
    const std::vector<u8> image =
        test::WriteSwingDataFile(14, 32, 55.0f, {Joint(1, 2, 3, 0), Joint(2, 3, 3, 0)});
    CSwingSet original;
    ESwingFileError error = ESwingFileError::None;
    ASSERT_TRUE(original.Init(image.data(), image.size(), &error));
    CSwingSet set = original;
    set.PushWind(S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f / 60.0f, true);
    const auto callback = [](void*, const S_VECTOR4&, float out[3]) { out[0] = 1.0f; };
    int user = 0;
    set.SetJointForceCallback(callback, &user);
    for (CSwingJoint& joint : set.Joints()) {
        EXPECT_EQ(joint.motion.windRing, &set.GetWind(0));
        EXPECT_EQ(joint.motion.windRingSize, 600);
        EXPECT_EQ(joint.motion.windPercent, 55.0f);
        EXPECT_EQ(joint.motion.forceUserData, &user);
    }
    EXPECT_EQ(original.Joints()[0].motion.forceCallback, nullptr);
}

TEST(SwingSetTest, SelectionAndAFrameUpdate) {
    const std::vector<u8> image =
        test::WriteSwingDataFile(14, 32, 100.0f, {Joint(7, 1, 1, 3), Joint(8, 2, 1, 4)});
    CSwingSet set;
    ESwingFileError error = ESwingFileError::None;
    ASSERT_TRUE(set.Init(image.data(), image.size(), &error));
    ASSERT_EQ(set.Joints().size(), 2u);
    set.SetEnabledByGroup(4, false);
    EXPECT_TRUE(set.Joints()[0].enabled);
    EXPECT_FALSE(set.Joints()[1].enabled);
    set.SetEnabledById(8, true);
    EXPECT_TRUE(set.Joints()[1].enabled);
    set.SetEnabledByJoint(2, false);
    EXPECT_FALSE(set.Joints()[1].enabled);

    // Three slots in a line along x: root (slot 0), joint 1 (slot 1), joint 2 (slot 2); joint index = slot.
    const s16 jointToSlot[] = {0, 1, 2};
    const s32 slotParent[] = {-1, 0, 1};
    const S_SWING_PART_TABLE part{jointToSlot, 3, slotParent, 3};
    S_MATRIX matrices[3] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
    matrices[1].r[3].x = 10.0f;
    matrices[2].r[3].x = 20.0f;
    set.BindPalette(matrices, part);
    EXPECT_EQ(set.ParentIndexes()[1], 0);
    EXPECT_EQ(set.ParentIndexes()[0], -1);
    for (int frame = 0; frame < 120; ++frame) {
        set.UpdateFromPalette(1.0f / 60.0f, matrices, part, 1.0f, false);
    }
    // The enabled pendulum sagged onto its 45-degree limit below its parent, at its rest distance.
    EXPECT_NEAR(matrices[1].r[3].y, -10.0f * std::sin(0.7853982f), 1e-3f);
    EXPECT_NEAR(matrices[1].r[3].x, 10.0f * std::cos(0.7853982f), 1e-3f);
    // The disabled one kept its animation: identity rotation at x 20.
    EXPECT_FLOAT_EQ(matrices[2].r[3].x, 20.0f);
}

// A pendulum under a root along x: joint 1 at slot 1 (x 10), parented to slot 0.
struct SwingRig {
    s16 jointToSlot[3] = {0, 1, 2};
    s32 slotParent[3] = {-1, 0, 1};
    S_SWING_PART_TABLE part{jointToSlot, 3, slotParent, 3};
    CSwingSet set;
    SwingRig() {
        const std::vector<u8> image =
            test::WriteSwingDataFile(14, 32, 100.0f, {Joint(7, 1, 1, 3), Joint(8, 2, 1, 4)});
        ESwingFileError error = ESwingFileError::None;
        EXPECT_TRUE(set.Init(image.data(), image.size(), &error));
    }
};

TEST(SwingSetTest, EnableAndDisablePairsAndSlots) {
    SwingRig rig;
    CSwingSet& set = rig.set;
    set.DisableAll();
    EXPECT_FALSE(set.Joints()[0].enabled || set.Joints()[1].enabled);
    set.EnableById(0x10007); // the low 16 bits name the joint
    EXPECT_TRUE(set.Joints()[0].enabled);
    set.EnableByGroup(0x104); // the low byte names the group
    EXPECT_TRUE(set.Joints()[1].enabled);
    set.DisableByJoint(1);
    EXPECT_FALSE(set.Joints()[0].enabled);
    set.DisableByGroup(4);
    set.EnableAll();
    EXPECT_TRUE(set.Joints()[0].enabled && set.Joints()[1].enabled);
    EXPECT_TRUE(set.HasJointAtSlot(rig.part, 2));
    EXPECT_FALSE(set.HasJointAtSlot(rig.part, 0));
    EXPECT_FALSE(set.HasJointAtSlot(rig.part, -1));
    set.SetPreserveScale(true);
    EXPECT_TRUE(set.Joints()[1].preserveScale);
}

TEST(SwingSetTest, LocalTransformsMoveLikeTheirMatrices) {
    SwingRig a;
    SwingRig b;
    S_MATRIX matrices[3] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
    matrices[1].r[3].x = 10.0f;
    matrices[2].r[3].x = 20.0f;
    S_SWING_LOCAL_TRANSFORM locals[3];
    for (int i = 0; i < 3; ++i) {
        locals[i] =
            S_SWING_LOCAL_TRANSFORM{{1, 1, 1, 0}, {0, 0, 0, 1}, {10.0f * static_cast<float>(i), 0, 0, 1}};
    }
    a.set.BindPalette(matrices, a.part);
    b.set.BindLocalTransforms(locals, b.part);
    for (int frame = 0; frame < 30; ++frame) {
        a.set.UpdateFromPalette(1.0f / 60.0f, matrices, a.part, 1.0f, false);
        b.set.UpdateFromLocalTransforms(1.0f / 60.0f, locals, b.part, 1.0f, false);
    }
    EXPECT_NEAR(locals[1].translation.y, matrices[1].r[3].y, 1e-3f);
    EXPECT_NEAR(locals[2].translation.x, matrices[2].r[3].x, 1e-3f);
    EXPECT_LT(locals[1].translation.y, -1.0f);
}

TEST(SwingSetTest, RootDeltaAndPreservedScale) {
    SwingRig rig;
    S_MATRIX matrices[3] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
    matrices[1].r[3].x = 10.0f;
    matrices[2].r[3].x = 20.0f;
    rig.set.BindPalette(matrices, rig.part);
    rig.set.SetPreserveScale(true);
    rig.set.UpdateFromPalette(1.0f / 60.0f, matrices, rig.part, 1.0f, false);
    // The root moved by (0, 5, 0) since the last frame; the delta is that move.
    matrices[0].r[3].y = 5.0f;
    matrices[0].r[0].x = 2.0f; // a root scaled along x scales its children's rows
    rig.set.UpdateFromPalette(1.0f / 60.0f, matrices, rig.part, 1.0f, false);
    // The frame's delta stays until the next frame starts.
    EXPECT_FLOAT_EQ(rig.set.GetRootDelta().r[3].y, 5.0f);
    EXPECT_FLOAT_EQ(rig.set.GetRootDelta().r[0].x, 2.0f);
    rig.set.PrepareFrame();
    EXPECT_FLOAT_EQ(rig.set.GetRootDelta().r[3].y, 0.0f); // the moved root is now the previous one
    EXPECT_NEAR(Vector3Length(matrices[1].r[0]), 2.0f, 1e-4f);
}

TEST(SwingSetTest, RebaseHoldsTheStateInTheParentsFrameOnce) {
    CSwingMotion motion;
    S_MATRIX parent = MatrixIdentity();
    parent.r[3] = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 position{12.0f, 1.0f, 0.0f, 1.0f};
    S_VECTOR4 velocity{1.0f, 0.0f, 0.0f, 0.0f};
    motion.Rebase(&position, &velocity, parent);
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    EXPECT_FLOAT_EQ(velocity.x, 1.0f); // a direction does not move
    motion.Rebase(&position, &velocity, parent);
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    EXPECT_TRUE(motion.rebasePending);

    // A copy takes the state and keeps the destination's links and switches.
    CSwingJoint source;
    source.id = 9;
    source.velocity = S_VECTOR4{3.0f, 0.0f, 0.0f, 0.0f};
    source.preserveScale = true;
    CSwingJoint destination;
    destination.parentJointId = 4;
    CSwingJoint::CopyJointState(&destination, source);
    EXPECT_EQ(destination.id, 9u);
    EXPECT_FLOAT_EQ(destination.velocity.x, 3.0f);
    EXPECT_EQ(destination.parentJointId, 4u);
    EXPECT_FALSE(destination.preserveScale);
}

TEST(SwingSetTest, AJointWithoutAPaletteSlotIsLeftAlone) {
    CSwingJoint joint;
    joint.jointIndex = 5; // past the table
    joint.restLocal = MatrixIdentity();
    joint.restLocal.r[3].x = 3.0f;
    const s16 jointToSlot[2] = {0, 1};
    const s32 slotParent[2] = {-1, 0};
    const S_SWING_PART_TABLE part{jointToSlot, 2, slotParent, 2};
    S_MATRIX matrices[2] = {MatrixIdentity(), MatrixIdentity()};
    matrices[1].r[3].x = 7.0f;
    s32 slot = 0;
    s32 parentSlot = 0;
    EXPECT_FALSE(joint.Slots(part, &slot, &parentSlot));
    joint.BindToPalette(matrices, part);
    EXPECT_FLOAT_EQ(joint.restLocal.r[3].x, 3.0f);
    joint.RebaseFromPalette(matrices, part);
    EXPECT_FALSE(joint.motion.rebasePending);
    // With its slot it binds under its parent.
    joint.jointIndex = 1;
    ASSERT_TRUE(joint.Slots(part, &slot, &parentSlot));
    EXPECT_EQ(parentSlot, 0);
    joint.BindToPalette(matrices, part);
    EXPECT_FLOAT_EQ(joint.restLocal.r[3].x, 7.0f);
}

// A model object whose pose the test moves; it has no pose until given one.
class CSwingModel final : public ISwingModel {
public:
    const S_SWING_PART_TABLE* GetCurrentPartTable() const override { return part; }
    S_MATRIX* GetJointMatrices() const override { return matrices; }
    const S_SWING_PART_TABLE* part = nullptr;
    S_MATRIX* matrices = nullptr;
};

TEST(SwingSetTest, ModelFormsRunOverTheModelsCurrentPose) {
    SwingRig rig;
    CSwingModel model;
    // Without a pose nothing is bound, nothing moves, and the model is still remembered.
    rig.set.BindModel(&model);
    EXPECT_EQ(rig.set.GetModelObject(), &model);
    EXPECT_EQ(rig.set.Joints()[0].modelObject, &model);
    rig.set.UpdateFromModel(1.0f / 60.0f, 1.0f, false);
    rig.set.RebaseByModel();

    S_MATRIX pose[3] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
    pose[1].r[3].x = 10.0f;
    pose[2].r[3].x = 20.0f;
    model.part = &rig.part;
    model.matrices = pose;
    rig.set.SetEnabledByGroup(4, false);
    rig.set.BindModel(&model);
    EXPECT_EQ(rig.set.ParentIndexes()[1], 0);
    for (int frame = 0; frame < 120; ++frame) {
        rig.set.UpdateFromModel(1.0f / 60.0f, 1.0f, false);
    }
    // The same pendulum as over the palette: onto its limit below its parent; the disabled one stays.
    EXPECT_NEAR(pose[1].r[3].y, -10.0f * std::sin(0.7853982f), 1e-3f);
    EXPECT_FLOAT_EQ(pose[2].r[3].x, 20.0f);

    // A joint updated on its own goes through its model too.
    const S_VECTOR4 before = pose[1].r[3];
    pose[0].r[3].y = 5.0f; // the root moves up
    rig.set.RebaseByModel();
    rig.set.Joints()[0].UpdateFromModel(1.0f / 60.0f, false);
    EXPECT_GT(pose[1].r[3].y, before.y);
}

} // namespace
} // namespace qhgl
