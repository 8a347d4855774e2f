// Model parameter fillers over a frame arena: joint-following vectors and positions, heights and tilt, the
// array fillers' counts, the transposed words, the tree wind table, and the resource left untouched.
#include "engine/gfx/view_passes/model_parameter_fillers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/hash.h"
#include "engine/gfx/view/frame_parameters.h"
#include "engine/gfx/view/render_graph_context.h"

namespace wexo::impl_qhgl {
namespace {

SParameterValue Held(std::uint32_t kind, std::uint32_t count, void* data) {
    return SParameterValue{0, kind | kValueHeldByResource | (count << 8), data};
}

// One entry whose named list holds the given parameters, each a resource value.
struct S_Entry {
    alignas(16) std::uint8_t arena[16384] = {};
    CRenderGraphContext context;
    SDrawParameterContext draw;
    SParameterEntry entry{};
    std::vector<std::uint32_t> hashes;
    std::vector<std::vector<float>> storage;
    std::vector<SParameterValue> values;
    std::vector<SParameterValue*> elements;
    SParameterValue hashValue{};
    SParameterValue list{};

    struct S_Param {
        const char* name;
        std::uint32_t kind;
        std::vector<float> floats;
    };
    explicit S_Entry(const std::vector<S_Param>& parameters) {
        context.m_arena.Open(arena, sizeof(arena));
        draw.Init(nullptr, &context, nullptr);
        storage.reserve(parameters.size());
        values.reserve(parameters.size());
        for (const S_Param& p : parameters) {
            hashes.push_back(qhgl::ComputeNameHash(p.name));
            storage.push_back(p.floats);
            const std::uint32_t perElement = GetValueKindSize(p.kind) / 4;
            values.push_back(Held(p.kind, static_cast<std::uint32_t>(p.floats.size()) / perElement,
                                  storage.back().data()));
        }
        hashValue = Held(5, static_cast<std::uint32_t>(hashes.size()), hashes.data());
        elements.push_back(nullptr);
        elements.push_back(&hashValue);
        for (SParameterValue& v : values) {
            elements.push_back(&v);
        }
        // The list is frame-owned, as the caller has prepared it.
        list = SParameterValue{0, 21 | kValueFrameOwned | (static_cast<std::uint32_t>(elements.size()) << 8),
                               elements.data()};
        entry.slots[SLOT_NAMED_PARAMETERS] = &list;
        EXPECT_TRUE(IsSuccess(draw.InsertParameterTable(0, 0.0f, 1, &entry)));
        EXPECT_TRUE(draw.NextTable(0));
    }
    std::vector<float> Value(std::uint32_t i) const {
        const SParameterValue* v = elements[i + 2];
        const std::uint32_t floats = v->Count() * GetValueKindSize(v->Kind()) / 4;
        const auto* data = static_cast<const float*>(v->data);
        return std::vector<float>(data, data + floats);
    }
    bool FrameOwned(std::uint32_t i) const { return elements[i + 2]->StorageClass() == kValueFrameOwned; }
};

S_FILLER_MODEL TwoJointModel(S_JOINT_POSE (&poses)[2], std::int32_t (&attach)[2]) {
    // Joint 0 at height 3, turned a quarter about y; joint 1 at height 7.
    const float s = std::sqrt(0.5f);
    poses[0] = S_JOINT_POSE{{1, 1, 1}, 0, {0, s, 0, s}, {1, 3, 5, 1}};
    poses[1] = S_JOINT_POSE{{1, 1, 1}, 0, {0, 0, 0, 1}, {0, 7, 0, 1}};
    attach[0] = 1;
    attach[1] = 0;
    S_FILLER_MODEL model;
    model.attachTable = attach;
    model.attachCount = 2;
    model.poses[0] = poses;
    model.jointCount = 2;
    model.flags = 1;
    return model;
}

TEST(ModelParameterFillers, JointVectorsPositionsHeightsAndTilt) {
    S_Entry e({{"alr2HDir", 4, {9, 9, 9, 1}},
               {"ocrBDir", 4, {9, 9, 9, -1}},
               {"snCenter", 4, {4, 5, 6, 1}},
               {"hamYPrms", 4, {0, 0, 1, 5}},
               {"wtTBPrms", 4, {1, 0, 0, 8}}});
    S_JOINT_POSE poses[2];
    std::int32_t attach[2];
    const S_FILLER_MODEL model = TwoJointModel(poses, attach);

    ASSERT_TRUE(IsSuccess(SetJointUpDirection(&e.draw, 0, 0, model)));
    EXPECT_EQ(e.Value(0), (std::vector<float>{0, 1, 0, 1})) << "attach 1 is joint 0; the fourth is kept";
    ASSERT_TRUE(IsSuccess(SetJointForwardDirection(&e.draw, 0, 0, model)));
    EXPECT_EQ(e.Value(1), (std::vector<float>{9, 9, 9, -1})) << "no joint: the resource's values";
    EXPECT_TRUE(e.FrameOwned(1));
    ASSERT_TRUE(IsSuccess(SetSnowCenter(&e.draw, 0, 0, model)));
    EXPECT_EQ(e.Value(2), (std::vector<float>{1, 3, 5, 1}));
    EXPECT_EQ(e.storage[2], (std::vector<float>{4, 5, 6, 1})) << "the resource is never written";
    ASSERT_TRUE(IsSuccess(SetJointHeights(&e.draw, 0, 0, model)));
    EXPECT_EQ(e.Value(3), (std::vector<float>{3, 0, 1, 5}))
        << "attach 1 is joint 0; attach 5 is out of range: 0";
    const float identity[4] = {0, 0, 0, 1};
    ASSERT_TRUE(IsSuccess(SetJointTiltAngles(&e.draw, 0, 0, model, identity)));
    const std::vector<float> tilt = e.Value(4);
    EXPECT_NEAR(tilt[1], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(tilt[2]), 1.5707964f, 1e-5f) << "a quarter turn about y";

    EXPECT_FALSE(IsSuccess(SetIllustrationCenter(&e.draw, 0, 0, model))) << "no such parameter";
    EXPECT_FALSE(IsSuccess(SetSnowCenter(&e.draw, 0, 0, model))) << "already frame-owned";
    EXPECT_FALSE(IsSuccess(SetSnowCenter(&e.draw, 0, 1, model))) << "entry beyond the table";
}

TEST(ModelParameterFillers, ArrayFillersAndTransposedWords) {
    S_Entry e({{"keep", 1, {5, 6, 7}},
               {"vDithAlp", 1, {0.5f}},
               {"tri", 3, {1, 1, 1}},
               {"nSlice", 1, {0}},
               {"words", 4, std::vector<float>(64, 0.0f)}});
    const float keep[3] = {-1, 2, -1};
    ASSERT_TRUE(IsSuccess(SetFloatArrayKeepNegative(&e.draw, 0, 0, qhgl::ComputeNameHash("keep"), keep, 3)));
    EXPECT_EQ(e.Value(0), (std::vector<float>{5, 2, 7, 0, 0})) << "count + n - 1 elements";
    const float alphas[2] = {0.25f, 0.75f};
    ASSERT_TRUE(IsSuccess(SetDitherAlphas(&e.draw, 0, 0, alphas, 2)));
    EXPECT_EQ(e.Value(1).size(), 16u);
    EXPECT_EQ(e.Value(1)[1], 0.75f);
    const float triples[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(IsSuccess(SetFloat3Array(&e.draw, 0, 0, qhgl::ComputeNameHash("tri"), triples, 2)));
    EXPECT_EQ(e.Value(2), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(IsSuccess(SetSliceCount(&e.draw, 0, 0, 3)));
    std::uint32_t slices = 0;
    std::memcpy(&slices, e.elements[5]->data, 4);
    EXPECT_EQ(slices, 3u);

    std::vector<std::uint32_t> words(64);
    for (std::uint32_t j = 0; j < 64; ++j) {
        words[j] = j;
    }
    ASSERT_TRUE(IsSuccess(
        SetParameterWordsTransposed(&e.draw, 0, 0, qhgl::ComputeNameHash("words"), words.data(), 64)));
    const auto* out = static_cast<const std::uint32_t*>(e.elements[6]->data);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[15 * 4], 15u) << "values 0 to 15 fill the first components";
    EXPECT_EQ(out[1 * 4 + 1], 17u) << "value 17: element 1, second component";
    EXPECT_EQ(out[15 * 4 + 3], 63u);
}

TEST(ModelParameterFillers, TreeWindTableAndTagWords) {
    S_Entry e({{"tree_fScale", 1, {1}}, {"other", 1, {2}}, {"tree_vPhase", 4, {0, 0, 0, 0, 9, 9, 9, 9}}});
    S_TREE_WIND_RECORD wind{};
    wind.phase[2] = 0.5f;
    ASSERT_TRUE(IsSuccess(SetTreeWindParameters(&e.draw, 0, 0, wind)));
    EXPECT_EQ(e.Value(0), std::vector<float>{100.0f});
    EXPECT_FALSE(e.FrameOwned(1)) << "parameters outside the table are left alone";
    EXPECT_EQ(e.Value(2), (std::vector<float>{0, 0, 0.5f, 0, 9, 9, 9, 9})) << "the first element is written";

    S_Entry tag({{"unused", 1, {0}}});
    tag.hashes[0] = 0x7A61D5C3u;
    ASSERT_TRUE(IsSuccess(SetFourWords(&tag.draw, 0, 0, 1, 2, 3)));
    const auto* words = static_cast<const std::uint32_t*>(tag.elements[2]->data);
    EXPECT_EQ(tag.elements[2]->Count(), 5u);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(words[3], 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
