// Graph functions on the recording device: state commands recorded only on a change, the packed blend
// mode and its factors, sprites with their colour word, and calls that record nothing.
#include "engine/script/scenehost/graph_functions.h"

#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/gfx/device_test.h"
#include "testing/script/host_call_harness.h"

namespace wexo::graph {
namespace {

using base::test::B;
using base::test::D;
using base::test::I;

class GraphFunctions : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    // The opcodes one call records.
    std::vector<qhgl::u32> Record(zop::HostFunction function, const std::vector<zop::S_CELL>& arguments) {
        const qhgl::u32* from = m_device->WritePosition();
        m_results = h.Call(function, arguments);
        std::vector<qhgl::u32> opcodes;
        for (const qhgl::u32* at = from; at < m_device->WritePosition();) {
            const qhgl::u32 opcode = *at & 0xFFFF;
            opcodes.push_back(opcode);
            at += 1 + (opcode == qhgl::dl::SetBlendMode ? 1 : opcode == qhgl::dl::StretchRect ? 10 : 0);
        }
        return opcodes;
    }
    test::CTaskNodeEngine m_rig{{}, {}};
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::uint16_t m_results = 0;
};

TEST_F(GraphFunctions, StateCommandsAreRecordedOnlyOnAChange) {
    EXPECT_EQ(Record(&EnableAlphaBlending, {I(2), B(true)}),
              (std::vector<qhgl::u32>{qhgl::dl::SetBlendEnable}));
    EXPECT_TRUE(Record(&EnableAlphaBlending, {I(2), B(true)}).empty());
    ASSERT_EQ(h.Call(&IsEnableAlphaBlending, {I(2)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    ASSERT_EQ(h.Call(&IsEnableAlphaBlending, {I(9)}), 1);
    EXPECT_FALSE(h.Boolean(0));

    EXPECT_EQ(Record(&EnableAlphaTest, {B(true)}), (std::vector<qhgl::u32>{qhgl::dl::SetAlphaTestEnable}));
    EXPECT_TRUE(Record(&EnableAlphaTest, {B(true)}).empty());
    EXPECT_EQ(Record(&EnableRenderColor, {I(1), B(false), B(true)}),
              (std::vector<qhgl::u32>{qhgl::dl::SetColorWriteMask}));
    EXPECT_TRUE(Record(&Set2DTexOp, {I(-1), I(0), I(0)}).empty()) << "a negative operation does nothing";
}

TEST_F(GraphFunctions, BlendFactorsArePackedInNibblePairs) {
    EXPECT_EQ(Record(&SetAlphaBlendingMethod, {I(1), I(2), I(3)}),
              (std::vector<qhgl::u32>{qhgl::dl::SetBlendMode}));
    EXPECT_EQ(m_device->m_blendMode[7], 0x332211u);
    ASSERT_EQ(h.Call(&GetAlphaBlendingMethod, {}), 3);
    EXPECT_EQ(h.Integer(0), 1);
    EXPECT_EQ(h.Integer(1), 2);
    EXPECT_EQ(h.Integer(2), 3);
    EXPECT_TRUE(Record(&SetAlphaBlendingMethod, {I(1), I(2), I(3)}).empty());
}

TEST_F(GraphFunctions, SpritesCarryTheirColourWord) {
    const qhgl::u32* from = m_device->WritePosition();
    ASSERT_EQ(h.Call(&Draw2DSprite, {D(0), D(0), D(64), D(32), D(0), D(0), D(1), D(1), I(0x11), I(0x22),
                                     I(0x33), I(0x144), D(0.5f)}),
              0);
    ASSERT_GE(m_device->WritePosition() - from, 11);
    EXPECT_EQ(from[0] & 0xFFFF, qhgl::dl::StretchRect);
    EXPECT_EQ(from[9], 0x44332211u) << "each channel's low byte";
}

} // namespace
} // namespace wexo::graph
