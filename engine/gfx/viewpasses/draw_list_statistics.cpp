// The draw-list statistics report.
#include "engine/gfx/viewpasses/draw_list_statistics.h"

#include <cstdarg>
#include <cstdio>

#include "engine/gfx/device/debug_text_writer.h"

namespace wexo::impl_qhgl {

void CDebugTextWriterSink::SetColor(std::uint32_t colour) {
    m_writer->SetColor(colour);
}
void CDebugTextWriterSink::Print(const char* text) {
    m_writer->Print(text);
}
void CDebugTextWriterSink::PrintLine(const char* text) {
    m_writer->PrintLine(text);
}

namespace {

// Formats into a 1,024-byte buffer, then prints.
__attribute__((format(printf, 2, 3))) void Printf(IStatisticsTextSink* sink, const char* format, ...) {
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (written >= 0) {
        sink->Print(buffer);
    }
}

void ValueLine(IStatisticsTextSink* sink, const S_STATISTICS_COLOURS& colours, const char* label,
               const char* value) {
    sink->SetColor(colours.label);
    sink->Print(label);
    sink->SetColor(colours.value);
    sink->Print(value);
    sink->SetColor(colours.label);
    sink->PrintLine("]");
}

void IntLine(IStatisticsTextSink* sink, const S_STATISTICS_COLOURS& colours, const char* label,
             std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ValueLine(sink, colours, label, text);
}

} // namespace

void PrintEffectDrawListLines(IStatisticsTextSink* sink, const S_DRAW_LIST_STATISTICS& statistics,
                              const S_STATISTICS_COLOURS& colours) {
    for (int i = 0; i < 32; ++i) {
        const S_DRAW_LIST_STATISTICS_VIEW& view = statistics.views[i];
        if (!view.present || !view.hasEffectList) {
            continue;
        }
        sink->SetColor(colours.label);
        Printf(sink, "Effect DL(%2d) : PrimNum[", i);
        sink->SetColor(view.primitives < statistics.maxPrimitives ? colours.value : colours.full);
        Printf(sink, "%5d", view.primitives);
        sink->SetColor(colours.label);
        sink->Print("]_WM[");
        sink->SetColor(view.peakPrimitives < statistics.maxPrimitives ? colours.value : colours.full);
        Printf(sink, "%5d", view.peakPrimitives);
        sink->SetColor(colours.label);
        sink->Print("] VertexWM[");
        sink->SetColor(colours.value);
        Printf(sink, "%5d", view.peakVertices);
        sink->SetColor(colours.label);
        sink->PrintLine("]");
    }
}

void PrintLocalLightDrawListLines(IStatisticsTextSink* sink, const S_DRAW_LIST_STATISTICS& statistics,
                                  const S_STATISTICS_COLOURS& colours) {
    static constexpr const char* kSeparators[3] = {"] SMMax[", "] RSMTotal[", "] RSMMax["};
    for (int i = 0; i < 32; ++i) {
        const S_DRAW_LIST_STATISTICS_VIEW& view = statistics.views[i];
        if (!view.present) {
            continue;
        }
        for (int kind = 0; kind < 2; ++kind) {
            const std::int32_t* values = kind == 0 ? view.pointLights : view.spotLights;
            sink->SetColor(colours.label);
            Printf(sink, kind == 0 ? "Pointlight DL(%2d) : SMTotal[" : "Spotlight DL(%2d) : SMTotal[", i);
            for (int v = 0; v < 4; ++v) {
                if (v > 0) {
                    sink->SetColor(colours.label);
                    sink->Print(kSeparators[v - 1]);
                }
                sink->SetColor(colours.value);
                Printf(sink, "%4d", values[v]);
            }
            sink->SetColor(colours.label);
            sink->PrintLine("]");
        }
    }
}

void PrintDrawListStatistics(IStatisticsTextSink* sink, const S_DRAW_LIST_STATISTICS& statistics,
                             const S_STATISTICS_COLOURS& colours) {
    static constexpr const char* kModules[4] = {"PostEffect Hidden", "PostEffect 2", "PostEffect 3(Legacy)",
                                                "PostEffect 3(Renew)"};
    sink->SetColor(colours.heading);
    sink->PrintLine("-- Effect DLInfo --");
    IntLine(sink, colours, "MaxPrimNum          [", statistics.maxPrimitives);
    IntLine(sink, colours, "DepthResolution     [", statistics.depthResolution);
    PrintEffectDrawListLines(sink, statistics, colours);
    sink->SetColor(colours.heading);
    sink->PrintLine("-- GPULight Info --");
    IntLine(sink, colours, "GPUPointLightNum    [", statistics.gpuPointLights);
    IntLine(sink, colours, "GPUSpotLightNum     [", statistics.gpuSpotLights);
    sink->SetColor(colours.heading);
    sink->PrintLine("-- LocalLight DLInfo --");
    PrintLocalLightDrawListLines(sink, statistics, colours);
    sink->SetColor(colours.heading);
    sink->PrintLine("-- Rendered PostEffect Info --");
    ValueLine(sink, colours, "Module              [", kModules[statistics.postEffectFlags & 3u]);
}

} // namespace wexo::impl_qhgl
