// Quads, rectangles, meshes and cylinders written into the layout renderer's streams.
#include "engine/layout/shape_writer.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/math/scalar.h"

namespace qhgl::scl {

namespace {

constexpr u16 kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

void PutIndex(u8* at, u32 index) {
    const u16 value = static_cast<u16>(index);
    std::memcpy(at, &value, 2);
}

} // namespace

u32 CShapeWriter::GammaConvert(u32 argb) {
    u32 out = argb & 0xFF000000u;
    for (u32 shift = 0; shift < 24; shift += 8) {
        const float c = static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
        out |= static_cast<u32>(255.0f * std::pow(c, 0.454545f)) << shift;
    }
    return out;
}

bool CShapeWriter::CanWrite(u64 vertexCount, u64 indexCount, u32* vertexBytes, u32* indexBytes) const {
    if (!m_stream) {
        return false;
    }
    const u64 vBytes = vertexCount * m_stream->GetVertexSize();
    const u64 iBytes = indexCount * 2;
    if (vBytes > m_stream->GetVertexBytesAvailable() || iBytes > m_stream->GetIndexBytesAvailable()) {
        return false;
    }
    if (vertexBytes) {
        *vertexBytes = static_cast<u32>(vBytes);
    }
    if (indexBytes) {
        *indexBytes = static_cast<u32>(iBytes);
    }
    return true;
}

bool CShapeWriter::WriteMesh(const SLayoutVertex* vertices, u32 vertexCount, const u32* indices,
                             u32 indexCount) {
    u32 vBytes = 0, iBytes = 0;
    if (!CanWrite(vertexCount, indexCount, &vBytes, &iBytes) || (vertexCount && !vertices) ||
        (indexCount && !indices)) {
        return false;
    }
    const u32 base = m_stream->GetBaseVertex();
    const u32 size = m_stream->GetVertexSize();
    u8* out = m_stream->GetVertexPosition();
    for (u32 i = 0; i < vertexCount; ++i) {
        std::memcpy(out + u64{i} * size, vertices + i, sizeof(SLayoutVertex));
    }
    m_stream->AdvanceVertices(vBytes);
    u8* index = m_stream->GetIndexPosition();
    for (u32 i = 0; i < indexCount; ++i) {
        PutIndex(index + 2 * i, base + (indices[i] & 0xFFFFu));
    }
    m_stream->AdvanceIndices(iBytes);
    if (m_record) {
        m_record->vertexCount = vertexCount;
        m_record->indexCount = indexCount;
    }
    return true;
}

bool CShapeWriter::WriteQuadVertices(float hw, float hh, float cx, float cy, const float texCoords[3][4][2],
                                     const u32 colours[4]) {
    if (!CanWrite(4, 6)) {
        return false;
    }
    const float xs[4] = {cx - hw, cx + hw, cx - hw, cx + hw};
    const float ys[4] = {cy + hh, cy + hh, cy - hh, cy - hh};
    const u32 base = m_stream->GetBaseVertex();
    const u32 size = m_stream->GetVertexSize();
    u8* out = m_stream->GetVertexPosition();
    for (u32 k = 0; k < 4; ++k) {
        SLayoutVertex v{};
        v.x = xs[k];
        v.y = ys[k];
        v.z = 0.0f;
        for (u32 set = 0; set < 3; ++set) {
            v.uv[set][0] = texCoords[set][k][0];
            v.uv[set][1] = texCoords[set][k][1];
        }
        v.colour = m_gamma ? GammaConvert(colours[k]) : colours[k];
        std::memcpy(out + k * size, &v, sizeof(v));
    }
    m_stream->AdvanceVertices(4 * size);
    u8* index = m_stream->GetIndexPosition();
    for (u32 i = 0; i < 6; ++i) {
        PutIndex(index + 2 * i, base + kQuadIndices[i]);
    }
    m_stream->AdvanceIndices(12);
    if (m_record) {
        m_record->vertexCount = 4;
        m_record->indexCount = 6;
    }
    return true;
}

bool CShapeWriter::WriteQuad(float width, float height, u8 alignment, const float texCoords[3][4][2],
                             const u32 colours[4]) {
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    const u32 horizontal = alignment >> 4;
    const u32 vertical = alignment & 0xFu;
    const float cx = horizontal == 0 ? hw : horizontal == 2 ? -hw : 0.0f;
    const float cy = vertical == 0 ? -hh : vertical == 2 ? hh : 0.0f;
    return WriteQuadVertices(hw, hh, cx, cy, texCoords, colours);
}

bool CShapeWriter::WriteRect(const float rect[4], const float texRect[4], u32 colour) {
    const float hw = std::fabs(rect[2] - rect[0]) / 2.0f;
    const float hh = std::fabs(rect[1] - rect[3]) / 2.0f;
    const float texCoords[3][4][2] = {{{texRect[0], texRect[1]},
                                       {texRect[2], texRect[1]},
                                       {texRect[0], texRect[3]},
                                       {texRect[2], texRect[3]}},
                                      {},
                                      {}};
    const u32 colours[4] = {colour, colour, colour, colour};
    return WriteQuadVertices(hw, hh, rect[0] + hw, rect[1] - hh, texCoords, colours);
}

bool CShapeWriter::WriteCylinder(float width, float height, u32 segments, u32 rings) {
    if (segments == 0 || rings == 0) {
        return false; // no ring or no column: nothing to divide by
    }
    const u64 columns = u64{segments} + 1;
    const u64 written = (u64{rings} + 1) * columns;
    // The closing quad of the last ring names the vertex after the written ones: it is kept in the space
    // taken and written too, so no index reaches an undefined vertex.
    u64 taken = GetCylinderVertexBudget(segments, rings);
    if (taken < written + 1) {
        taken = written + 1;
    }
    const u64 indexCount = u64{rings} * columns * 6;
    u32 vBytes = 0, iBytes = 0;
    if (!CanWrite(taken, indexCount, &vBytes, &iBytes)) {
        return false;
    }
    const u32 base = m_stream->GetBaseVertex();
    const u32 size = m_stream->GetVertexSize();
    u8* out = m_stream->GetVertexPosition();
    const float step = 6.2831855f / static_cast<float>(segments);
    for (u32 j = 0; j <= rings; ++j) {
        for (u32 k = 0; k <= segments; ++k) {
            const float angle = step * static_cast<float>(k == segments ? 0 : k);
            SLayoutVertex v{};
            v.x = ScalarCos(angle) * width / 2.0f;
            v.y = height / static_cast<float>(rings) * static_cast<float>(rings - j) - height / 2.0f;
            v.z = ScalarSin(angle) * width / 2.0f;
            v.uv[0][0] = k == segments ? 1.0f : static_cast<float>(k) / static_cast<float>(segments);
            v.uv[0][1] = static_cast<float>(j) / static_cast<float>(rings);
            v.colour = 0xFFFFFFFFu;
            // Texture sets 1 and 2 are not written.
            std::memcpy(out + (u64{j} * columns + k) * size, &v, offsetof(SLayoutVertex, uv) + 8);
            std::memcpy(out + (u64{j} * columns + k) * size + offsetof(SLayoutVertex, colour), &v.colour, 4);
        }
    }
    std::memcpy(out + written * size, out + (written - columns) * size, size);
    m_stream->AdvanceVertices(vBytes);
    u8* index = m_stream->GetIndexPosition();
    u64 at = 0;
    for (u32 i = 0; i < rings; ++i) {
        for (u32 j = 0; j <= segments; ++j) {
            const u32 l = base + static_cast<u32>(columns * i + j);
            const u32 m = base + static_cast<u32>(columns * (i + 1) + j);
            const u32 triangle[6] = {l, l + 1, m, l + 1, m + 1, m};
            for (u32 t : triangle) {
                PutIndex(index + 2 * at++, t);
            }
        }
    }
    m_stream->AdvanceIndices(iBytes);
    if (m_record) {
        m_record->vertexCount = static_cast<u32>(written);
        m_record->indexCount = static_cast<u32>(indexCount);
    }
    return true;
}

} // namespace qhgl::scl
