// The draw-list statistics report, line by line with its colours.
#include "engine/gfx/viewpasses/draw_list_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

// Collects the report as lines, each colour change written as "{n}".
class CTextRecorder final : public IStatisticsTextSink {
public:
    void SetColor(std::uint32_t colour) override { m_line += "{" + std::to_string(colour) + "}"; }
    void Print(const char* text) override { m_line += text; }
    void PrintLine(const char* text) override {
        m_line += text;
        m_lines.push_back(m_line);
        m_line.clear();
    }
    std::vector<std::string> m_lines;
    std::string m_line;
};

TEST(DrawListStatistics, ReportLines) {
    S_DRAW_LIST_STATISTICS statistics{};
    statistics.maxPrimitives = 100;
    statistics.depthResolution = 24;
    statistics.views[3] = {true, true, 100, 42, 7, {1, 2, 3, 4}, {5, 6, 7, 8}};
    statistics.views[4] = {true, false, 0, 0, 0, {}, {}};
    statistics.gpuPointLights = 12;
    statistics.gpuSpotLights = 3;
    statistics.postEffectFlags = 0x6; // bits 0-1: 2
    CTextRecorder text;
    PrintDrawListStatistics(&text, statistics, S_STATISTICS_COLOURS{1, 2, 3, 4});
    const std::vector<std::string> expected = {
        "{1}-- Effect DLInfo --",
        "{2}MaxPrimNum          [{3}100{2}]",
        "{2}DepthResolution     [{3}24{2}]",
        "{2}Effect DL( 3) : PrimNum[{4}  100{2}]_WM[{3}   42{2}] VertexWM[{3}    7{2}]",
        "{1}-- GPULight Info --",
        "{2}GPUPointLightNum    [{3}12{2}]",
        "{2}GPUSpotLightNum     [{3}3{2}]",
        "{1}-- LocalLight DLInfo --",
        "{2}Pointlight DL( 3) : SMTotal[{3}   1{2}] SMMax[{3}   2{2}] RSMTotal[{3}   3{2}] RSMMax[{3}   "
        "4{2}]",
        "{2}Spotlight DL( 3) : SMTotal[{3}   5{2}] SMMax[{3}   6{2}] RSMTotal[{3}   7{2}] RSMMax[{3}   8{2}]",
        "{2}Pointlight DL( 4) : SMTotal[{3}   0{2}] SMMax[{3}   0{2}] RSMTotal[{3}   0{2}] RSMMax[{3}   "
        "0{2}]",
        "{2}Spotlight DL( 4) : SMTotal[{3}   0{2}] SMMax[{3}   0{2}] RSMTotal[{3}   0{2}] RSMMax[{3}   0{2}]",
        "{1}-- Rendered PostEffect Info --",
        "{2}Module              [{3}PostEffect 3(Legacy){2}]",
    };
    EXPECT_EQ(text.m_lines, expected);
}

} // namespace
} // namespace wexo::impl_qhgl
