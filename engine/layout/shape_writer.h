// Geometry of panes that draw their own shapes: quads, rectangles, free meshes and cylinders appended to
// the layout renderer's vertex and index streams in the layout vertex format, with their counts recorded
// in the pane's draw record. Nothing is written when either stream lacks room.
#pragma once

#include "engine/core/types.h"

namespace qhgl::scl {

// The written part of a layout vertex: position, three texture-coordinate pairs, ARGB colour (40 bytes;
// the extended format has 4 more bytes these writers leave alone).
struct SLayoutVertex {
    float x, y, z;
    float uv[3][2];
    u32 colour;
};
static_assert(sizeof(SLayoutVertex) == 40);

// The renderer's vertex and index streams: two caller buffers with their write positions.
class CVertexStreamWriter {
public:
    void Attach(void* vertices, u32 vertexBytes, void* indices, u32 indexBytes, u32 vertexSize) {
        m_vertices = static_cast<u8*>(vertices);
        m_vertexCapacity = vertexBytes;
        m_indices = static_cast<u8*>(indices);
        m_indexCapacity = indexBytes;
        m_vertexSize = vertexSize ? vertexSize : 40;
        m_vertexUsed = 0;
        m_indexUsed = 0;
    }
    u8* GetVertexPosition() const { return m_vertices + m_vertexUsed; }
    u8* GetIndexPosition() const { return m_indices + m_indexUsed; }
    u32 GetVertexBytesUsed() const { return m_vertexUsed; }
    u32 GetIndexBytesUsed() const { return m_indexUsed; }
    u32 GetVertexBytesAvailable() const { return m_vertexCapacity - m_vertexUsed; }
    u32 GetIndexBytesAvailable() const { return m_indexCapacity - m_indexUsed; }
    u32 GetVertexSize() const { return m_vertexSize; }
    u32 GetBaseVertex() const { return m_vertexUsed / m_vertexSize; }
    void AdvanceVertices(u32 bytes) { m_vertexUsed += bytes; }
    void AdvanceIndices(u32 bytes) { m_indexUsed += bytes; }

private:
    u8* m_vertices = nullptr;
    u8* m_indices = nullptr;
    u32 m_vertexCapacity = 0;
    u32 m_indexCapacity = 0;
    u32 m_vertexUsed = 0;
    u32 m_indexUsed = 0;
    u32 m_vertexSize = 40;
};

// The counts a pane's draw record receives.
struct SShapeDrawRecord {
    u32 vertexCount = 0;
    u32 indexCount = 0;
};

class CShapeWriter {
public:
    // gammaColours: the manager's setting that asks for gamma-converted quad colours.
    CShapeWriter(CVertexStreamWriter* stream, SShapeDrawRecord* record, bool gammaColours = false)
        : m_stream(stream), m_record(record), m_gamma(gammaColours) {}

    // Room for the vertices and indices; the byte counts when there is.
    bool CanWrite(u64 vertexCount, u64 indexCount, u32* vertexBytes = nullptr,
                  u32* indexBytes = nullptr) const;
    // Copies the 40 written bytes of each vertex; indices are made absolute (base + low 16 bits).
    bool WriteMesh(const SLayoutVertex* vertices, u32 vertexCount, const u32* indices, u32 indexCount);
    // A quad of the size placed by the alignment nibbles (high: 0 right of the origin, 2 left, else
    // centred; low: 0 below, 2 above, else centred); three sets of four corner coordinates and four
    // colours in corner order (top-left, top-right, bottom-left, bottom-right).
    bool WriteQuad(float width, float height, u8 alignment, const float texCoords[3][4][2],
                   const u32 colours[4]);
    // An axis-aligned rectangle (left, top, right, bottom) with texture set 0 from (uL, vT, uR, vB).
    bool WriteRect(const float rect[4], const float texRect[4], u32 colour);
    // A cylinder of segments around and rings down, the seam column repeating the first one.
    bool WriteCylinder(float width, float height, u32 segments, u32 rings);

    // Budgets of a cylinder pane.
    static u64 GetCylinderVertexBudget(u32 segments, u32 rings) { return u64{segments} * (rings + 3u) + 2; }
    static u64 GetCylinderIndexBudget(u32 segments, u32 rings) { return u64{rings} * (segments + 1u) * 6; }
    // Each of red, green and blue to 255 x (c / 255)^(1 / 2.2); alpha kept.
    static u32 GammaConvert(u32 argb);

private:
    bool WriteQuadVertices(float hw, float hh, float cx, float cy, const float texCoords[3][4][2],
                           const u32 colours[4]);

    CVertexStreamWriter* m_stream;
    SShapeDrawRecord* m_record;
    bool m_gamma;
};

} // namespace qhgl::scl
