// The draw-list statistics report: how full the frame's effect draw lists are, the GPU light counts, the
// local-light shadow draw lists and which post-effect module renders, as lines of debug text.
#pragma once

#include <cstdint>

namespace qhgl {
class CDebugTextWriter;
}

namespace wexo::impl_qhgl {

// Where the report's text goes: the device's debug text screen, or a test's recorder.
class IStatisticsTextSink {
public:
    virtual ~IStatisticsTextSink() = default;
    virtual void SetColor(std::uint32_t colour) = 0;
    // Text without a line break.
    virtual void Print(const char* text) = 0;
    // Text, then the next line at column 0.
    virtual void PrintLine(const char* text) = 0;
};

// The debug text screen as a sink.
class CDebugTextWriterSink final : public IStatisticsTextSink {
public:
    explicit CDebugTextWriterSink(qhgl::CDebugTextWriter* writer) : m_writer(writer) {}
    void SetColor(std::uint32_t colour) override;
    void Print(const char* text) override;
    void PrintLine(const char* text) override;

private:
    qhgl::CDebugTextWriter* m_writer;
};

struct S_DRAW_LIST_STATISTICS_VIEW {
    bool present;
    bool hasEffectList;
    std::int32_t primitives;
    std::int32_t peakPrimitives;
    std::int32_t peakVertices;
    // Shadow-map total, shadow-map maximum, reflective total, reflective maximum.
    std::int32_t pointLights[4];
    std::int32_t spotLights[4];
};

struct S_DRAW_LIST_STATISTICS {
    std::int32_t maxPrimitives;
    std::int32_t depthResolution;
    S_DRAW_LIST_STATISTICS_VIEW views[32];
    std::int32_t gpuPointLights;
    std::int32_t gpuSpotLights;
    std::uint32_t postEffectFlags; // bits 0-1 the rendering post-effect module
};

struct S_STATISTICS_COLOURS {
    std::uint32_t heading;
    std::uint32_t label;
    std::uint32_t value;
    std::uint32_t full; // effect counts that reach the maximum primitive count
};

void PrintDrawListStatistics(IStatisticsTextSink* sink, const S_DRAW_LIST_STATISTICS& statistics,
                             const S_STATISTICS_COLOURS& colours);
void PrintEffectDrawListLines(IStatisticsTextSink* sink, const S_DRAW_LIST_STATISTICS& statistics,
                              const S_STATISTICS_COLOURS& colours);
void PrintLocalLightDrawListLines(IStatisticsTextSink* sink, const S_DRAW_LIST_STATISTICS& statistics,
                                  const S_STATISTICS_COLOURS& colours);

} // namespace wexo::impl_qhgl
