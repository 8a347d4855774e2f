// Shadow-caster lists: the inline matrix block in the recorded list, refusals, and the pass set-ups.
#include "engine/gfx/view/shadow_caster_list.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/gfx/device/display_list_commands.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

class CRefusingContext final : public CShadowCasterListContext {
public:
    bool BeginPass() override { return false; }
};

class ShadowCasterList : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
};

TEST_F(ShadowCasterList, MatricesAreAnAlignedInlineBlockOfTheList) {
    CShadowCasterListContext context;
    context.used = 5;
    context.lastCaster = &context;
    for (std::uint32_t capacity : {1u, 3u, 100u}) {
        const std::uint32_t* before = m_device->WritePosition();
        ASSERT_TRUE(BeginShadowCasterList(&context, m_device, capacity));
        EXPECT_EQ(context.capacity, capacity);
        EXPECT_EQ(context.used, 0u);
        EXPECT_EQ(context.lastCaster, nullptr);
        const std::uint32_t words = (capacity * 64 + 19) / 4;
        EXPECT_EQ(before[0], qhgl::MakeToken(qhgl::dl::Skip, words));
        EXPECT_EQ(m_device->WritePosition(), before + 1 + words);
        const auto start = reinterpret_cast<std::uintptr_t>(context.matrices);
        EXPECT_EQ(start % 16, 0u);
        EXPECT_GE(start, reinterpret_cast<std::uintptr_t>(before + 1));
        EXPECT_LE(start + capacity * 64, reinterpret_cast<std::uintptr_t>(before + 1 + words));
    }
    // No casters: nothing reserved, nothing needed from the writer.
    const std::uint32_t* before = m_device->WritePosition();
    EXPECT_TRUE(BeginShadowCasterList(&context, nullptr, 0));
    EXPECT_EQ(context.matrices, nullptr);
    EXPECT_EQ(m_device->WritePosition(), before);
}

TEST_F(ShadowCasterList, RefusalsLeaveNoRoomToWriteInto) {
    CRefusingContext refusing;
    EXPECT_FALSE(BeginShadowCasterList(&refusing, m_device, 4));
    EXPECT_FALSE(BeginShadowCasterList(nullptr, m_device, 4));
    CShadowCasterListContext context;
    EXPECT_FALSE(BeginShadowCasterList(&context, nullptr, 4));
    EXPECT_EQ(context.capacity, 0u);
    EXPECT_EQ(context.matrices, nullptr);
    // More casters than one inline block spans.
    EXPECT_FALSE(BeginShadowCasterList(&context, m_device, 5000));
    EXPECT_EQ(context.matrices, nullptr);
}

TEST_F(ShadowCasterList, SetupsCopyCameraSplitsAndAxes) {
    S_SHADOW_PASS_CAMERA camera{};
    for (int i = 0; i < 21; ++i)
        camera.blocks[i] = {float(i), float(i), float(i), float(i)};
    qhgl::S_VECTOR4 splits[6];
    for (int i = 0; i < 6; ++i)
        splits[i] = {0.0f, 0.0f, 0.0f, 7.0f};
    splits[0] = {3.0f, 0.0f, 0.0f, 7.0f};  // along +X
    splits[1] = {0.0f, 0.0f, -2.0f, 7.0f}; // along -Z
    struct S_CASE {
        bool (*setup)(CShadowCasterListContext*, qhgl::CDisplayListContext*, std::uint32_t,
                      const S_SHADOW_PASS_CAMERA&, const qhgl::S_VECTOR4*);
        std::uint32_t mode, copied;
        float w0, w1;
        qhgl::S_VECTOR4 direction;
    };
    const S_CASE cases[] = {
        {SetupShadowContextA, 1, 2, 0.0f, 7.0f, {1, 0, 0, 0}},
        {SetupShadowContextB, 2, 4, 1.0f, 7.0f, {0, -1, 0, 0}},
        {SetupShadowContextC, 3, 6, 1.0f, 0.0f, {0, 0, -1, 0}},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.mode);
        CShadowCasterListContext context;
        context.size = 2.0f;
        ASSERT_TRUE(c.setup(&context, m_device, 2, camera, splits));
        EXPECT_EQ(context.mode, c.mode);
        EXPECT_EQ(context.camera.blocks[3].x, 3.0f);
        EXPECT_EQ(context.camera.blocks[20].x, 1.0f);
        EXPECT_EQ(context.camera.blocks[20].y, 1.0f);
        EXPECT_EQ(context.camera.blocks[20].z, 20.0f);
        EXPECT_EQ(context.splits[0].w, c.w0);
        EXPECT_EQ(context.splits[1].w, c.w1);
        for (std::uint32_t i = 2; i < 6; ++i)
            EXPECT_EQ(context.splits[i].w, i < c.copied ? 7.0f : 0.0f) << i;
        EXPECT_FLOAT_EQ(context.axes[2].x, 2.0f * c.direction.x);
        EXPECT_FLOAT_EQ(context.axes[2].y, 2.0f * c.direction.y);
        EXPECT_FLOAT_EQ(context.axes[2].z, 2.0f * c.direction.z);
        // The side axes: length `size`, across the direction and each other.
        for (int a = 0; a < 2; ++a) {
            const qhgl::S_VECTOR4& v = context.axes[a];
            EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 4.0f, 1e-4f);
            EXPECT_NEAR(v.x * c.direction.x + v.y * c.direction.y + v.z * c.direction.z, 0.0f, 1e-5f);
        }
        EXPECT_NEAR(context.axes[0].x * context.axes[1].x + context.axes[0].y * context.axes[1].y +
                        context.axes[0].z * context.axes[1].z,
                    0.0f, 1e-5f);
        EXPECT_NE(context.matrices, nullptr);
    }
}

} // namespace
} // namespace wexo::impl_qhgl
