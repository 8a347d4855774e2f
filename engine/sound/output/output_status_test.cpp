// Tests of the output status: running, a lost device, a critical error, no output, and the sticky restart
// need.
#include "engine/sound/output/output_status.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"

namespace qhgl {
namespace {

struct Graph {
    Graph() {
        desc.speakerChannels = 2;
        block.resize(static_cast<std::size_t>(CQHSLMixerGraph::QuerySize(desc)));
        EXPECT_EQ(CQHSLMixerGraph::Create(desc, &sink, block.data(), static_cast<std::uint32_t>(block.size()),
                                          &graph),
                  kQHSLOk);
    }
    ~Graph() { CQHSLMixerGraph::Destroy(graph); }
    QHSLMixerGraphDesc desc = QHSLDefaultMixerGraphDesc();
    plat::CHeadlessSink sink{2, 48000};
    std::vector<std::uint8_t> block;
    CQHSLMixerGraph* graph = nullptr;
};

TEST(SoundOutputStatus, RunningLostAndRestartNeeded) {
    std::atomic<std::uint8_t> sticky{0};
    EXPECT_EQ(QHSLGetOutputStatus(nullptr), EQHSLOutputStatus::NoOutput);
    EXPECT_EQ(QHSLGetPlatformEngine(nullptr), nullptr);
    EXPECT_FALSE(QHSLCheckOutputRestart(nullptr, false, &sticky));
    Graph g;
    ASSERT_NE(g.graph, nullptr);
    EXPECT_EQ(QHSLGetOutputStatus(g.graph), EQHSLOutputStatus::Running);
    EXPECT_EQ(QHSLGetPlatformEngine(g.graph), g.graph->Engine()->Platform());
    EXPECT_FALSE(QHSLCheckOutputRestart(g.graph, false, &sticky));
    CQHSLXAudio2Engine::DeviceGone(g.graph->Engine(), u"headless");
    EXPECT_EQ(QHSLGetOutputStatus(g.graph), EQHSLOutputStatus::NotHealthy);
    EXPECT_TRUE(QHSLCheckOutputRestart(g.graph, false, &sticky));
    EXPECT_TRUE(QHSLCheckOutputRestart(nullptr, false, &sticky)); // sticky until configured again
}

TEST(SoundOutputStatus, ACriticalErrorWinsAndADefaultChangeAsksForARestart) {
    Graph g;
    std::atomic<std::uint8_t> sticky{0};
    EXPECT_TRUE(QHSLCheckOutputRestart(g.graph, true, &sticky));
    g.graph->Engine()->Platform()->ReportCriticalError(plat::kE_FAIL);
    EXPECT_EQ(QHSLGetOutputStatus(g.graph), EQHSLOutputStatus::CriticalError);
}

} // namespace
} // namespace qhgl
