// Canvas panes: primitives added every frame and drawn before the text.
#include "engine/layout/canvas_pane.h"

#include <cmath>
#include <cstring>

#include "engine/layout/shape_writer.h"
#include "engine/layout/texture_region.h"

namespace qhgl::scl {

// ---------------------------------------------------------------------------------------------------
// Canvas interface

void ICanvas::AddQuad(const float points[4][2], const float texCoords[4][2], const u32 colours[4],
                      float depth) {
    SCanvasPrimitive record;
    record.type = E_CANVAS_QUAD;
    for (u32 k = 0; k < 4; ++k) {
        m_pane->PlacePoint(points[k][0], points[k][1], &record.points[k][0], &record.points[k][1]);
        record.texCoords[k][0] = texCoords[k][0];
        record.texCoords[k][1] = texCoords[k][1];
        record.colours[k] = colours[k];
    }
    record.depth = depth;
    m_pane->m_primitives.push_back(record);
}

void ICanvas::PlaceRect(const float rect[4], float out[4][2]) const {
    if (m_pane->IsAbsolute()) {
        const float corners[4][2] = {
            {rect[0], rect[1]}, {rect[2], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}};
        std::memcpy(out, corners, sizeof(corners));
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    m_pane->PlacePoint(rect[0], rect[1], &x, &y);
    const float w = std::fabs(rect[2] - rect[0]);
    const float h = std::fabs(rect[3] - rect[1]);
    const float corners[4][2] = {{x, y}, {x + w, y}, {x, y - h}, {x + w, y - h}};
    std::memcpy(out, corners, sizeof(corners));
}

void ICanvas::AddQuadRect(const float rect[4], const float texRect[4], u32 colour, float depth) {
    SCanvasPrimitive record;
    record.type = E_CANVAS_QUAD;
    PlaceRect(rect, record.points);
    const float uv[4][2] = {{texRect[0], texRect[1]},
                            {texRect[2], texRect[1]},
                            {texRect[0], texRect[3]},
                            {texRect[2], texRect[3]}};
    std::memcpy(record.texCoords, uv, sizeof(uv));
    for (u32& c : record.colours) {
        c = colour;
    }
    record.depth = depth;
    m_pane->m_primitives.push_back(record);
}

void ICanvas::AddLine(float x0, float y0, float x1, float y1, u32 colour, float depth) {
    SCanvasPrimitive record;
    record.type = E_CANVAS_LINE;
    m_pane->PlacePoint(x0, y0, &record.points[0][0], &record.points[0][1]);
    m_pane->PlacePoint(x1, y1, &record.points[1][0], &record.points[1][1]);
    record.colours[0] = colour;
    record.depth = depth;
    m_pane->m_primitives.push_back(record);
}

void ICanvas::AddMask(const float points[4][2], const float texCoords[4][2], u8 mode) {
    SCanvasPrimitive record;
    record.type = E_CANVAS_MASK;
    for (u32 k = 0; k < 4; ++k) {
        m_pane->PlacePoint(points[k][0], points[k][1], &record.points[k][0], &record.points[k][1]);
        record.texCoords[k][0] = texCoords[k][0];
        record.texCoords[k][1] = texCoords[k][1];
    }
    record.value = mode;
    m_pane->m_primitives.push_back(record);
}

void ICanvas::AddMaskRect(const float rect[4], const float texRect[4], u8 mode) {
    SCanvasPrimitive record;
    record.type = E_CANVAS_MASK;
    PlaceRect(rect, record.points);
    const float uv[4][2] = {{texRect[0], texRect[1]},
                            {texRect[2], texRect[1]},
                            {texRect[0], texRect[3]},
                            {texRect[2], texRect[3]}};
    std::memcpy(record.texCoords, uv, sizeof(uv));
    record.value = mode;
    m_pane->m_primitives.push_back(record);
}

void ICanvas::SetTexture(const CTextureRef* texture) {
    if (texture == m_pane->m_lastTexture) {
        return;
    }
    SCanvasPrimitive record;
    record.type = E_CANVAS_TEXTURE;
    record.texture = texture;
    m_pane->m_primitives.push_back(record);
    m_pane->m_lastTexture = texture;
}

void ICanvas::SetBlend(u32 descriptor) {
    SCanvasPrimitive record;
    record.type = E_CANVAS_BLEND;
    record.value = descriptor;
    m_pane->m_primitives.push_back(record);
}

void ICanvas::SetRasterState(u8 a, u8 b) {
    SCanvasPrimitive record;
    record.type = E_CANVAS_RASTER;
    record.value = a | static_cast<u32>(b) << 8;
    m_pane->m_primitives.push_back(record);
}

// ---------------------------------------------------------------------------------------------------
// The pane

CCanvasPane::CCanvasPane(const char* name, const char* userName, bool absolute)
    : CTextCanvasPane(name, userName), m_absolute(absolute) {
    SetPaneType(E_PANE_KIND_RUNTIME_9);
    m_primitives.reserve(256);
}

CCanvasPane::~CCanvasPane() {
    ReleaseCanvasContents();
}

void CCanvasPane::ResetStates() {
    m_currentTexture = nullptr;
    m_lastTexture = nullptr;
    m_blend = kCanvasDefaultBlend;
    m_raster[0] = 7;
    m_raster[1] = 0;
    m_maskUsed = false;
}

void CCanvasPane::ReleaseCanvasContents() {
    m_primitives.clear();
    m_items.clear();
    ResetStates();
}

void CCanvasPane::PlacePoint(float x, float y, float* outX, float* outY) const {
    if (m_absolute) {
        *outX = x;
        *outY = y;
        return;
    }
    const s32 w = GetWidth();
    const s32 h = GetHeight();
    float px = x - static_cast<float>(w / 2);
    float py = static_cast<float>(h / 2) - y;
    const u32 horizontal = GetOrigin() >> 4 & 0xF;
    const u32 vertical = GetOrigin() & 0xF;
    px += horizontal == 0 ? static_cast<float>(w) / 2.0f
                          : (horizontal == 2 ? -static_cast<float>(w) / 2.0f : 0.0f);
    py +=
        vertical == 0 ? -static_cast<float>(h) / 2.0f : (vertical == 2 ? static_cast<float>(h) / 2.0f : 0.0f);
    *outX = px;
    *outY = py;
}

bool CCanvasPane::SPrimitiveItem::WriteDrawData(CShapeWriter* writer) {
    if (!writer) {
        return false;
    }
    if (primitive.type == E_CANVAS_LINE) {
        SLayoutVertex ends[2] = {};
        for (u32 k = 0; k < 2; ++k) {
            ends[k].x = primitive.points[k][0];
            ends[k].y = primitive.points[k][1];
            ends[k].z = primitive.depth;
            ends[k].colour = primitive.colours[0];
        }
        const u32 indices[2] = {0, 1};
        return writer->WriteMesh(ends, 2, indices, 2);
    }
    SLayoutVertex corners[4] = {};
    for (u32 k = 0; k < 4; ++k) {
        corners[k].x = primitive.points[k][0];
        corners[k].y = primitive.points[k][1];
        corners[k].z = mask ? 0.0f : primitive.depth;
        corners[k].uv[0][0] = primitive.texCoords[k][0];
        corners[k].uv[0][1] = primitive.texCoords[k][1];
        corners[k].colour = mask ? 0xFFFFFFFFu : primitive.colours[k];
    }
    const u32 indices[6] = {0, 1, 2, 2, 1, 3};
    return writer->WriteMesh(corners, 4, indices, 6);
}

bool CCanvasPane::Draw(CDrawContext* context) {
    SetFlags(kPaneFlagDrawn, true);
    bool result = true;
    const bool drawable =
        HasFlag(kPaneFlagAlwaysDraw) || (HasFlag(kPaneFlagDrawable) && IsVisibleInTree() && GetAlpha() != 0);
    m_items.clear();
    if (drawable && !m_primitives.empty()) {
        m_items.reserve(m_primitives.size());
        s32 maskCounter = -1;
        for (const SCanvasPrimitive& record : m_primitives) {
            switch (record.type) {
            case E_CANVAS_BLEND:
                m_blend = record.value;
                continue;
            case E_CANVAS_RASTER:
                m_raster[0] = static_cast<u8>(record.value);
                m_raster[1] = static_cast<u8>(record.value >> 8);
                continue;
            case E_CANVAS_TEXTURE:
                m_currentTexture = record.texture;
                continue;
            case E_CANVAS_QUAD:
            case E_CANVAS_LINE:
            case E_CANVAS_MASK:
                break;
            default:
                continue;
            }
            SPrimitiveItem item;
            item.primitive = record;
            item.blend = m_blend;
            item.raster[0] = m_raster[0];
            item.raster[1] = m_raster[1];
            if (record.type != E_CANVAS_LINE && m_currentTexture) {
                // A reference that names nothing cannot be resolved: drawn untextured, and reported.
                if (m_currentTexture->kind == kTextureRefNone || !m_currentTexture->object) {
                    result = false;
                } else {
                    item.texture = m_currentTexture;
                    if (m_currentTexture->kind == kTextureRefRegion) {
                        const auto* region = static_cast<const CTextureRegion*>(m_currentTexture->object);
                        const STexturePoint first =
                            region->RegionToTexture({record.texCoords[0][0], record.texCoords[0][1]});
                        const STexturePoint last =
                            region->RegionToTexture({record.texCoords[3][0], record.texCoords[3][1]});
                        const float uv[4][2] = {
                            {first.u, first.v}, {last.u, first.v}, {first.u, last.v}, {last.u, last.v}};
                        std::memcpy(item.primitive.texCoords, uv, sizeof(uv));
                    }
                }
            }
            if (record.type == E_CANVAS_MASK) {
                item.mask = true;
                ++maskCounter;
                item.stencil = maskCounter;
                m_maskUsed = true;
            } else if (record.type == E_CANVAS_QUAD) {
                item.stencil = m_maskUsed ? maskCounter : -1;
            }
            m_items.push_back(item);
        }
        for (SPrimitiveItem& item : m_items) {
            if (!context || !context->AddItem(&item, &item, HasFlag(0x80), 0)) {
                result = false;
            }
        }
    }
    const bool text = CTextCanvasPane::Draw(context);
    m_primitives.clear();
    ResetStates();
    return result && text;
}

} // namespace qhgl::scl
