// Draw-record wrappers, the edit-plane figure and the per-view primitive loop.
#include "engine/gfx/view_passes/draw_submission.h"

#include <atomic>
#include <cstring>

#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<DrawRecordBuilder> g_builder{nullptr};
std::atomic<FigureBoxDrawer> g_boxDrawer{nullptr};

bool Build(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context,
           const S_DRAW_RECORD_REQUEST& request) {
    const DrawRecordBuilder builder = g_builder.load(std::memory_order_acquire);
    return builder != nullptr && builder(frame, engine, context, request);
}

std::uint32_t Kind1Mode(const S_DRAW_RECORD_OPTIONS* record, const CRenderGraphContext* context) {
    if (record == nullptr || (record->options & 1u) == 0) {
        return 0;
    }
    const S_COMMON_VIEW_SETTING* settings = context != nullptr ? context->m_settings : nullptr;
    if (settings != nullptr) {
        std::uint8_t sixteenth;
        std::memcpy(&sixteenth, reinterpret_cast<const std::uint8_t*>(settings) + 15, 1);
        if ((sixteenth & 1u) != 0) {
            return 2;
        }
    }
    return 1;
}

} // namespace

void SetDrawRecordBuilder(DrawRecordBuilder builder) {
    g_builder.store(builder, std::memory_order_release);
}

void SetFigureBoxDrawer(FigureBoxDrawer drawer) {
    g_boxDrawer.store(drawer, std::memory_order_release);
}

bool AddDrawRecordKind1(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context,
                        S_FRAME_WINDOW& arena, const S_DRAW_RECORD_OPTIONS* record, std::uint32_t mask0,
                        std::uint32_t mask1, const float (*matrixSource)[4], const std::uint64_t* extra,
                        std::uint32_t extraCount) {
    S_DRAW_RECORD_REQUEST request{
        1, kDrawRecordKind1Bytes, record, {mask0, mask1}, nullptr, nullptr, 0, extra, extraCount};
    void* localSlot = nullptr;
    if (matrixSource != nullptr) {
        std::uint8_t* block = arena.Take(80);
        if (block != nullptr) {
            std::memcpy(block, matrixSource, 80);
            request.matrices = reinterpret_cast<const float(*)[4]>(block);
        }
        request.outputSlot = &localSlot;
    } else {
        const bool ownSlot = frame != nullptr && extra != nullptr && extraCount > 0 && extra[0] != 0;
        request.outputSlot = ownSlot ? &frame->m_kind1Record : &localSlot;
    }
    request.mode = Kind1Mode(record, context);
    return Build(frame, engine, context, request);
}

bool AddDrawRecordKind2(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context, const void* record,
                        std::uint32_t mask0, std::uint32_t mask1, const std::uint64_t* extra,
                        std::uint32_t extraCount) {
    return Build(frame, engine, context,
                 {2, kDrawRecordKind2Bytes, record, {mask0, mask1}, nullptr, nullptr, 0, extra, extraCount});
}

bool AddDrawRecordKind3(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context, const void* record,
                        std::uint32_t mask0, std::uint32_t mask1, const std::uint64_t* extra,
                        std::uint32_t extraCount) {
    return Build(frame, engine, context,
                 {3, kDrawRecordKind3Bytes, record, {mask0, mask1}, nullptr, nullptr, 0, extra, extraCount});
}

bool DrawEditPlane(const S_COMMON_VIEW_SETTING* settings, CEngine* engine, CViewObject* view,
                   const float position[3]) {
    if (settings == nullptr || (settings->SelectedObjectsVisiblityFlag & kEditPlaneDisplayBit) == 0) {
        return false;
    }
    const FigureBoxDrawer drawer = g_boxDrawer.load(std::memory_order_acquire);
    if (drawer == nullptr) {
        return false;
    }
    qhgl::S_ORIENTED_BOX box{};
    box.centre = {position[0], settings->EditPlane, position[2], 1.0f};
    box.axis[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    box.axis[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    box.axis[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    box.halfExtents = {10000.0f, 1.0f, 10000.0f, 0.0f};
    const std::uint32_t masks[3] = {1, 1, 0};
    return drawer(FigureRecord{0x7FFFFFFFu, 2u}, box, view, engine, masks, true, false, 0xF0404080u);
}

std::uint32_t RunPrimitiveWorkForViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                       CRenderGraphContext* context, const std::int32_t values[4],
                                       PerViewPrimitiveWork work) {
    if (context == nullptr || work == nullptr) {
        return 0;
    }
    std::uint32_t ran = 0;
    for (std::uint32_t bits = mask; bits != 0; bits &= bits - 1) {
        const auto i = static_cast<std::uint32_t>(__builtin_ctz(bits));
        if (context->m_views[i] == nullptr) {
            continue;
        }
        work(context->m_views[i], view, engine, context, values, i);
        ++ran;
    }
    return ran;
}

} // namespace wexo::impl_qhgl
