// Pass state recorders on the recording device: commands only on change, the clip-plane mask and planes.
#include "engine/gfx/viewpasses/pass_state_recorders.h"

#include <cstring>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::u32;
namespace dl = qhgl::dl;

class PassStateRecorderTest : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        if (m_device)
            m_device->ReleaseDeviceObjects();
        DeviceTest::TearDown();
    }
    std::vector<std::vector<u32>> Commands(const u32* from) const {
        std::vector<std::vector<u32>> out;
        const u32* end = m_device->WritePosition();
        for (const u32* p = from; p < end;) {
            const u32 size = qhgl::GetCommandSize(p, end);
            if (size == 0)
                break;
            out.emplace_back(p, p + size);
            p += size;
        }
        return out;
    }
};

TEST_F(PassStateRecorderTest, SwitchesRecordOnlyChanges) {
    const u32* from = m_device->WritePosition();
    RecordAlphaTestEnable(m_device, m_device->m_alphaTestEnable);
    RecordDepthWriteEnable(m_device, m_device->m_depthWriteEnable);
    EXPECT_TRUE(Commands(from).empty());
    RecordAlphaTestEnable(m_device, 1);
    RecordAlphaTestEnable(m_device, 1);
    RecordDepthWriteEnable(m_device, 0);
    const auto commands = Commands(from);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (std::vector<u32>{qhgl::MakeToken(dl::SetAlphaTestEnable, 1)}));
    EXPECT_EQ(commands[1], (std::vector<u32>{qhgl::MakeToken(dl::SetDepthWriteEnable, 0)}));
}

TEST_F(PassStateRecorderTest, ClipPlanesOfAViewSetting) {
    static_assert(BuildClipPlaneDeviceMask(0x3F) == 0x222222u);
    static_assert(BuildClipPlaneDeviceMask(0) == 0u);
    const float distances[6] = {1, 2, 3, 4, 5, 6};
    const qhgl::S_MATRIX identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    RecordClipPlaneMask(m_device, 0x10); // something else first
    const u32* from = m_device->WritePosition();
    ApplyViewSettingClipPlanes(m_device, 0, distances, identity);
    auto commands = Commands(from);
    ASSERT_EQ(commands.size(), 1u) << "a zero mask sets no plane and records mask 0";
    EXPECT_EQ(commands[0], (std::vector<u32>{qhgl::MakeToken(dl::SetClipPlaneMask, 0), 0u}));
    from = m_device->WritePosition();
    ApplyViewSettingClipPlanes(m_device, 0, distances, identity);
    EXPECT_TRUE(Commands(from).empty()) << "once";

    // A view 10 units along +X: the world plane x = 1 is the view plane x = -9.
    const qhgl::S_MATRIX moved{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}};
    from = m_device->WritePosition();
    ApplyViewSettingClipPlanes(m_device, 0x3F, distances, moved);
    commands = Commands(from);
    ASSERT_EQ(commands.size(), 7u);
    float first[4];
    std::memcpy(first, &commands[0][1], sizeof first);
    EXPECT_EQ(commands[0][0], qhgl::MakeToken(dl::SetClipPlane, 0));
    EXPECT_EQ(first[0], 1.0f);
    EXPECT_EQ(first[3], 9.0f);
    float second[4];
    std::memcpy(second, &commands[1][1], sizeof second);
    EXPECT_EQ(commands[1][0], qhgl::MakeToken(dl::SetClipPlane, 1));
    EXPECT_EQ(second[0], -1.0f);
    EXPECT_EQ(second[3], -12.0f);
    EXPECT_EQ(commands[6], (std::vector<u32>{qhgl::MakeToken(dl::SetClipPlaneMask, 0), 0x222222u}));
}

} // namespace
} // namespace wexo::impl_qhgl
