// Per-frame queries of a render context: one issue per column and frame slot, the readout of the oldest
// slot at frame end, and the lag of a full ring of frame slots.
#include "engine/gfx/device/render_context_test_support.h"

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

class QueryTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        S_DEVICE_DESC desc = Description();
        desc.settings.displayListParams.statisticsQueriesPerSlot = 2;
        ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
        m_context = m_device;
        ASSERT_GT(m_context->m_timestampsPerSlot, 3u);
        ASSERT_EQ(m_context->m_statisticsPerSlot, 2u);
        m_slots = m_context->m_frameSlotCount;
        ASSERT_GT(m_slots, 1u);
        m_context->SetVertexShader(m_device->m_builtin2DVertexShader);
        m_context->SetVertexDeclaration(m_device->m_builtin2DVertexDeclaration);
    }
    void TearDown() override {
        if (m_context) {
            m_context->SetVertexShader(nullptr);
            m_context->SetVertexDeclaration(nullptr);
        }
        DeviceTest::TearDown();
    }
    void EndFrame(bool disjoint = false) {
        m_context->CollectFrameQueries(m_context->m_d3dContext, 10000000, disjoint);
    }
    CRenderContext* m_context = nullptr;
    u32 m_slots = 0;
};

TEST_F(QueryTest, EachColumnOncePerSlot) {
    EXPECT_TRUE(m_context->IssueTimestamp(3));
    EXPECT_FALSE(m_context->IssueTimestamp(3)); // the first query stays
    EXPECT_FALSE(m_context->IssueTimestamp(m_context->m_timestampsPerSlot));
    EXPECT_FALSE(m_context->EndPipelineStatistics(0)); // not begun
    EXPECT_TRUE(m_context->BeginPipelineStatistics(0));
    EXPECT_FALSE(m_context->BeginPipelineStatistics(0));
    EXPECT_TRUE(m_context->EndPipelineStatistics(0));
    EXPECT_FALSE(m_context->EndPipelineStatistics(0));
    EXPECT_FALSE(m_context->BeginPipelineStatistics(2));
    // The next slot starts with fresh flags.
    EndFrame();
    EXPECT_TRUE(m_context->IssueTimestamp(3));
}

// A timestamp issued in frame n is read back by the readout at the end of frame n + slots - 1.
TEST_F(QueryTest, ResultsLagByTheFrameSlotCount) {
    EXPECT_TRUE(m_context->IssueTimestamp(0));
    m_context->Draw(3, 0, 3);
    EXPECT_TRUE(m_context->IssueTimestamp(1));
    EXPECT_TRUE(m_context->BeginPipelineStatistics(1));
    m_context->Draw(3, 0, 6);
    EXPECT_TRUE(m_context->EndPipelineStatistics(1));
    for (u32 frame = 0; frame + 1 < m_slots; ++frame) {
        EndFrame();
        EXPECT_EQ(m_context->GetTimestamp(1), 0u) << frame;
    }
    EndFrame(); // the ring is back at the slot of the first frame
    const u64 a = m_context->GetTimestamp(0), b = m_context->GetTimestamp(1);
    EXPECT_GT(b, a);
    EXPECT_EQ(b - a, 50u); // one draw of the virtual GPU
    EXPECT_EQ(m_context->m_timestampFrequency, 10000000u);
    d::D3D11_QUERY_DATA_PIPELINE_STATISTICS stats{};
    m_context->GetPipelineStatistics(1, &stats);
    EXPECT_EQ(stats.IAVertices, 6u);
    m_context->GetPipelineStatistics(0, &stats); // never issued
    EXPECT_EQ(stats.IAVertices, 0u);
    EXPECT_EQ(m_context->GetTimestamp(2), 0u);
    // A disjoint frame reads nothing back.
    for (u32 frame = 0; frame + 1 < m_slots; ++frame)
        EndFrame();
    EXPECT_TRUE(m_context->IssueTimestamp(0));
    for (u32 frame = 0; frame + 1 < m_slots; ++frame)
        EndFrame();
    EndFrame(true);
    EXPECT_EQ(m_context->GetTimestamp(0), 0u);
}

} // namespace
} // namespace qhgl::test
