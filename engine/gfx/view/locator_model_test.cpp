// Locator matrices: entries that share a matrix value share one moved copy; the moved copy carries the
// caller's transform; without the model layers nothing is drawn.
#include "engine/gfx/view/locator_model.h"

#include <gtest/gtest.h>

#include "engine/core/math/matrix.h"
#include "engine/gfx/view/frame_parameters.h"
#include "engine/gfx/view/render_graph_context.h"

namespace wexo::impl_qhgl {
namespace {

SParameterValue Held(std::uint32_t kind, std::uint32_t count, void* data) {
    return SParameterValue{0, kind | kValueHeldByResource | (count << 8), data};
}

TEST(LocatorModel, SharedMatricesAreMovedOnce) {
    alignas(16) std::uint8_t arena[8192] = {};
    CRenderGraphContext context;
    context.m_arena.Open(arena, sizeof(arena));
    SDrawParameterContext draw;
    draw.Init(nullptr, &context, nullptr);
    // One 3 x 4 identity matrix shared by two entries, another by the third.
    float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float other[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    SParameterValue shared = Held(4, 3, identity);
    SParameterValue single = Held(4, 3, other);
    SParameterEntry entries[3] = {};
    entries[0].slots[SLOT_JOINT_MATRICES] = &shared;
    entries[1].slots[SLOT_JOINT_MATRICES] = &shared;
    entries[2].slots[SLOT_JOINT_MATRICES] = &single;
    ASSERT_TRUE(IsSuccess(draw.InsertParameterTable(0, 0.0f, 3, entries)));

    qhgl::S_MATRIX world = qhgl::MatrixIdentity();
    world.r[3] = qhgl::S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
    MoveLocatorMatrices(&draw, world);
    ASSERT_NE(entries[0].slots[SLOT_JOINT_MATRICES], &shared);
    EXPECT_EQ(entries[1].slots[SLOT_JOINT_MATRICES], entries[0].slots[SLOT_JOINT_MATRICES]) << "one copy";
    EXPECT_NE(entries[2].slots[SLOT_JOINT_MATRICES], entries[0].slots[SLOT_JOINT_MATRICES]);
    const auto* moved = static_cast<const float*>(entries[0].slots[SLOT_JOINT_MATRICES]->data);
    EXPECT_EQ(moved[3], 5.0f) << "the translation lands in the rows' fourth column";
    EXPECT_EQ(moved[11], 7.0f);
    EXPECT_EQ(identity[3], 0.0f) << "the model's matrices are not written";

    const std::uint32_t masks[3] = {1, 0, 0};
    const float position[3] = {0, 0, 0};
    const float rotation[4] = {0, 0, 0, 1};
    const float scale[3] = {1, 1, 1};
    EXPECT_EQ(DrawLocator(nullptr, nullptr, masks, nullptr, position, rotation, scale), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
