// What panes and sprites record their drawing into: the draw record of one submission, the text draw
// record and style, the geometry context a geometry writes its vertices through, and the recording
// interface a render list offers.
#pragma once

#include "engine/core/types.h"
#include "engine/layout/shape_writer.h"

namespace qhgl::scl {

class CLayout;
class IDrawGeometry;
class IDrawMaterial;
class ILayoutRenderTarget;
struct SLayoutViewRecord;
struct STextCommand;

// The vertex the geometries write (40 bytes; the batching format adds the item's slot at byte 40).
using S_LAYOUT_VERTEX = SLayoutVertex;

// One submission: how and what to draw, the depth the sorts fill, the counts the geometry writes.
struct SLayoutDrawRecord {
    IDrawMaterial* material = nullptr;
    IDrawGeometry* geometry = nullptr;
    float depth = 0.0f;
    u32 vertexCount = 0;
    u32 indexCount = 0;
};

// A run of consecutive draw records drawn with one call.
struct SLayoutBatch {
    u32 first = 0;
    u32 count = 0;
};

// The style of one text draw; the text pointer is replaced by the recording's own copy of the text.
struct STextDrawStyle {
    const char16_t* text = nullptr;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    u8 shadow = 0;
    u8 outline = 0;
    s32 stopValue = 0;
    s32 scrollValue = 0;
};

struct SLayoutTextRecord {
    u64 values[3] = {0, 0, 0};
    u64 furtherValues[5] = {0, 0, 0, 0, 0};
    u8 firstSegment = 1;
    STextDrawStyle style;
    const STextCommand* commands = nullptr;
    u32 commandCount = 0;
    const void* extra = nullptr;
    u32 extraBytes = 0;
    u8 flagValue = 0;
    s32 intValue = 0;
};

// Cuts a run of text commands into segments: the end index of each next segment until the end.
class ITextSegmentSplitter {
public:
    virtual bool AtEnd() const = 0;
    virtual u32 NextSegmentEnd() = 0;

protected:
    ~ITextSegmentSplitter() = default;
};

// The vertex and index space a geometry writes into while the list builds its vertex data.
class ILayoutVertexSink {
public:
    virtual CVertexStreamWriter* GetStream() = 0;
    // Whether quad colours are gamma-converted (the manager's colour switch).
    virtual bool ConvertsColours() const = 0;

protected:
    ~ILayoutVertexSink() = default;
};

// The pair a geometry receives: the list it writes into and the record that takes its counts.
struct SLayoutGeometryContext {
    ILayoutVertexSink* list = nullptr;
    SLayoutDrawRecord* record = nullptr;
};

// One quad of the size around the anchor given by the origin code, three sets of corner coordinates and
// four corner colours, with its 4 vertices and 6 indices recorded; false when the space left is too small.
bool AddQuads(SLayoutGeometryContext* context, float width, float height, u8 origin,
              const float coords[3][4][2], const u32 colours[4]);

// Anything that draws itself into a recording.
class ILayoutDrawable {
public:
    virtual bool Draw(ILayoutRenderTarget* target) = 0;

protected:
    ~ILayoutDrawable() = default;
};

class ILayoutRenderTarget {
public:
    virtual bool AddDrawItem(IDrawGeometry* geometry, IDrawMaterial* material, bool copyGeometry,
                             s32* maskIndexOut) = 0;
    virtual bool DrawDrawable(ILayoutDrawable* drawable) = 0;
    virtual bool DrawLayoutPanes(CLayout* layout) = 0;
    virtual bool QueryJobSize(u32 out[2], s32 a, s32 b) = 0;
    virtual void RemoveLastItem() = 0;
    virtual bool AddText(u64 value1, u64 value2, u64 value3, const STextDrawStyle& style,
                         const STextCommand* commands, u32 commandCount, const void* extra, u32 extraBytes,
                         u8 flagValue, s32 intValue, ITextSegmentSplitter* splitter) = 0;
    virtual const u8* GetView() const = 0;
    virtual void GetJobValues(s32 out[2]) const = 0;

protected:
    ~ILayoutRenderTarget() = default;
};

} // namespace qhgl::scl
