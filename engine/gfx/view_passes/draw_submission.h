// Draw submission helpers: the wrappers that add the renderer's three kinds of draw records to a view frame,
// the edit-plane figure of view 0 and the view loop of the per-view primitive work.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;
class CViewObject;
struct S_COMMON_VIEW_SETTING;
struct S_FRAME_WINDOW;

// What a draw-record wrapper hands the renderer's builder.
struct S_DRAW_RECORD_REQUEST {
    std::uint32_t kind;         // 1, 2 or 3
    std::uint32_t payloadBytes; // 4224, 208 or 240
    const void* record;
    std::uint32_t viewMasks[2];
    const float (*matrices)[4]; // kind 1: five rows in the arena, or null
    void** outputSlot;          // kind 1: where the builder leaves the record it made
    std::uint32_t mode;         // kind 1: 0, 1 or 2
    const std::uint64_t* extra;
    std::uint32_t extraCount;
};
// The renderer's draw-record builder; without one installed no record is added (false).
using DrawRecordBuilder = bool (*)(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context,
                                   const S_DRAW_RECORD_REQUEST& request);
void SetDrawRecordBuilder(DrawRecordBuilder builder);

inline constexpr std::uint32_t kDrawRecordKind1Bytes = 4224;
inline constexpr std::uint32_t kDrawRecordKind2Bytes = 208;
inline constexpr std::uint32_t kDrawRecordKind3Bytes = 240;

// A record's option word; bit 0 asks for the kind-1 mode.
struct S_DRAW_RECORD_OPTIONS {
    std::uint32_t options;
};

// Kind 1: five matrix rows copied into the arena when a source is given (80 bytes; none when the arena is
// full), the frame's own kind-1 slot as output when there is no source and the first extra value is set, and
// the mode 0 (option bit 0 clear), 2 (the settings' sixteenth byte has bit 0 set) or 1.
bool AddDrawRecordKind1(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context,
                        S_FRAME_WINDOW& arena, const S_DRAW_RECORD_OPTIONS* record, std::uint32_t mask0,
                        std::uint32_t mask1, const float (*matrixSource)[4], const std::uint64_t* extra,
                        std::uint32_t extraCount);
bool AddDrawRecordKind2(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context, const void* record,
                        std::uint32_t mask0, std::uint32_t mask1, const std::uint64_t* extra,
                        std::uint32_t extraCount);
bool AddDrawRecordKind3(CViewFrame* frame, CEngine* engine, CRenderGraphContext* context, const void* record,
                        std::uint32_t mask0, std::uint32_t mask1, const std::uint64_t* extra,
                        std::uint32_t extraCount);

// The record of a figure draw: colour word and flags (bit 1 with the wire model, bit 0 which wire model).
struct FigureRecord {
    std::uint32_t colour;
    std::uint32_t flags;
};
// The box figure draw of the debug figures; without one installed nothing is drawn (false).
using FigureBoxDrawer = bool (*)(FigureRecord figure, const qhgl::S_ORIENTED_BOX& box, CViewObject* view,
                                 CEngine* engine, const std::uint32_t masks[3], bool m1, bool m2,
                                 std::uint32_t boxColour);
void SetFigureBoxDrawer(FigureBoxDrawer drawer);

// The settings bit that shows the edit plane ("SelectedObjectsVisiblityFlag" bit 6).
inline constexpr std::uint32_t kEditPlaneDisplayBit = 1u << 6;
// Draws the edit plane into view 0 when the settings ask for it: a 20000 x 2 x 20000 box at the position's
// x and z and the settings' "EditPlane" height. False when not drawn.
bool DrawEditPlane(const S_COMMON_VIEW_SETTING* settings, CEngine* engine, CViewObject* view,
                   const float position[3]);

// The per-view primitive work of one view frame.
using PerViewPrimitiveWork = void (*)(CViewFrame* frame, CViewObject* view, CEngine* engine,
                                      CRenderGraphContext* context, const std::int32_t values[4],
                                      std::uint32_t viewIndex);
// Runs the work for each view bit of the mask with a frame, lowest first; answers the views run.
std::uint32_t RunPrimitiveWorkForViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                       CRenderGraphContext* context, const std::int32_t values[4],
                                       PerViewPrimitiveWork work);

} // namespace wexo::impl_qhgl
