// Draw-list statistics lines.
#include "engine/gfx/view_passes/draw_list_statistics.h"

#include <cstdio>

#include "engine/gfx/device/debug_text_writer.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {

namespace {

struct S_SHADOW_COUNTS {
    std::uint32_t total = 0;
    std::uint32_t maximum = 0;
    void Add(std::uint32_t count) {
        total += count;
        maximum = count > maximum ? count : maximum;
    }
};

std::uint32_t ListCount(const S_LOCAL_SHADOW_NODE& node, std::uint32_t entry) {
    const std::uint32_t index = entry + (node.inlineLists ? 2u : 0u);
    return index < node.listCount && node.lists != nullptr ? GetDrawListCount(node.lists[index]) : 0u;
}

// Sums the face lists of kind-2 nodes (six each) or the single list of kind-3 nodes.
void Count(const S_LOCAL_SHADOW_NODE* node, std::uint32_t kind, S_SHADOW_COUNTS* counts) {
    for (; node != nullptr; node = node->next) {
        if (node->kind != kind) {
            continue;
        }
        const std::uint32_t faces = kind == 2 ? 6u : 1u;
        for (std::uint32_t f = 0; f < faces; ++f) {
            counts->Add(ListCount(*node, f));
        }
    }
}

void Value(IStatisticsText* text, std::uint32_t colour, const char* format, long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, value);
    text->SetColour(colour);
    text->Print(buffer);
}

void Label(IStatisticsText* text, std::uint32_t colour, const char* label) {
    text->SetColour(colour);
    text->Print(label);
}

void LightLine(IStatisticsText* text, std::uint32_t label, std::uint32_t value, const char* name,
               std::uint32_t view, const S_SHADOW_COUNTS& sm, const S_SHADOW_COUNTS& rsm) {
    char head[48];
    std::snprintf(head, sizeof(head), "%s DL(%2u) : SMTotal[", name, static_cast<unsigned>(view));
    Label(text, label, head);
    Value(text, value, "%4lld", sm.total);
    Label(text, label, "] SMMax[");
    Value(text, value, "%4lld", sm.maximum);
    Label(text, label, "] RSMTotal[");
    Value(text, value, "%4lld", rsm.total);
    Label(text, label, "] RSMMax[");
    Value(text, value, "%4lld", rsm.maximum);
    Label(text, label, "]");
    text->EndLine();
}

} // namespace

void CDebugTextStatistics::SetColour(std::uint32_t colour) {
    m_writer->SetColor(colour);
}

void CDebugTextStatistics::Print(const char* text) {
    m_writer->Print(text);
}

void CDebugTextStatistics::EndLine() {
    m_writer->PrintLine("");
}

std::uint32_t GetDrawListCount(const S_DRAW_LIST_STATE* list) {
    if (list == nullptr) {
        return 0;
    }
    if (list->state >= 0) {
        return static_cast<std::uint32_t>(list->state);
    }
    const auto closed = static_cast<std::uint32_t>(~list->state);
    return closed < list->capacity ? closed : list->capacity;
}

void PrintLocalLightDrawListStats(const CRenderGraphContext* context, IStatisticsText* text,
                                  std::uint32_t label, std::uint32_t value) {
    if (context == nullptr || text == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < kViewSlotCount; ++i) {
        const CViewFrame* frame = context->m_views[i];
        if (frame == nullptr) {
            continue;
        }
        S_SHADOW_COUNTS pointSm;
        S_SHADOW_COUNTS pointRsm;
        S_SHADOW_COUNTS spotSm;
        S_SHADOW_COUNTS spotRsm;
        Count(frame->m_shadowNodes, 2, &pointSm);
        Count(frame->m_reflectiveShadowNodes, 2, &pointRsm);
        Count(frame->m_shadowNodes, 3, &spotSm);
        Count(frame->m_reflectiveShadowNodes, 3, &spotRsm);
        LightLine(text, label, value, "Pointlight", i, pointSm, pointRsm);
        LightLine(text, label, value, "Spotlight", i, spotSm, spotRsm);
    }
}

void PrintEffectDrawListStats(const CRenderGraphContext* context, IStatisticsText* text,
                              std::int32_t primitiveLimit, std::uint32_t label, std::uint32_t value,
                              std::uint32_t warning) {
    if (context == nullptr || text == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < kViewSlotCount; ++i) {
        const CViewFrame* frame = context->m_views[i];
        if (frame == nullptr || frame->m_effectStats == nullptr) {
            continue;
        }
        const S_EFFECT_DRAW_LIST_STATS& s = *frame->m_effectStats;
        char head[32];
        std::snprintf(head, sizeof(head), "Effect DL(%2u) : PrimNum[", static_cast<unsigned>(i));
        Label(text, label, head);
        Value(text, s.primitives < primitiveLimit ? value : warning, "%5lld", s.primitives);
        Label(text, label, "]_WM[");
        Value(text, s.primitivePeak < primitiveLimit ? value : warning, "%5lld", s.primitivePeak);
        Label(text, label, "] VertexWM[");
        Value(text, value, "%5lld", s.vertexPeak);
        Label(text, label, "]");
        text->EndLine();
    }
}

void PrintCullingRate(std::uint32_t all, std::uint32_t culled, IStatisticsText* text, std::uint32_t label,
                      std::uint32_t value) {
    if (text == nullptr) {
        return;
    }
    Label(text, label, "Count(Culling/All)  [");
    Value(text, value, "%3lld", culled);
    Label(text, label, "/");
    Value(text, value, "%3lld", all);
    Label(text, label, "]");
    text->EndLine();
    Label(text, label, "CullingRate         [");
    char rate[32];
    std::snprintf(rate, sizeof(rate), "%3.3f", all == 0 ? 0.0 : static_cast<double>(culled) * 100.0 / all);
    text->SetColour(value);
    text->Print(rate);
    Label(text, label, "%]");
    text->EndLine();
}

} // namespace wexo::impl_qhgl
