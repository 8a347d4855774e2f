// Effect quads, cylinders and polygon meshes written through the geometry context, from the live pane or
// from a copy's data.
#include "engine/layout/pane_geometries.h"

#include <new>

#include "engine/layout/layout_render_target.h"
#include "engine/layout/pane.h"
#include "engine/layout/pane_kinds.h"

namespace qhgl::scl {

namespace {
constexpr u8 kIsCopy = 1;
constexpr u32 kWhite = 0xFFFFFFFFu;
template <class T> constexpr u32 Aligned16() {
    return (static_cast<u32>(sizeof(T)) + 15u) & ~15u;
}
} // namespace

bool CEffectGeometry::BuildVertices(SLayoutGeometryContext* context) {
    s16 width = 0;
    s16 height = 0;
    u8 origin = 0;
    u32 cornerCount = 0;
    if (m_flags & kIsCopy) {
        if (!m_copy) {
            return false;
        }
        width = m_copy->size[0];
        height = m_copy->size[1];
        origin = m_copy->origin;
        cornerCount = m_copy->cornerCount;
    } else {
        if (!m_owner) {
            return false;
        }
        width = m_owner->GetWidth();
        height = m_owner->GetHeight();
        origin = m_owner->GetOrigin();
        cornerCount = m_owner->GetCornerCount();
    }
    if (cornerCount != 4) {
        return false;
    }
    float coords[3][4][2] = {};
    for (u32 k = 0; k < 4; ++k) {
        // The flip exchanges the top pair of corners with the bottom pair.
        const STexturePoint& corner = corners[m_flip ? (k + 2) % 4 : k];
        coords[0][k][0] = corner.u;
        coords[0][k][1] = corner.v;
    }
    const u32 colours[4] = {kWhite, kWhite, kWhite, kWhite};
    return AddQuads(context, static_cast<float>(width), static_cast<float>(height), origin, coords, colours);
}

u32 CEffectGeometry::GetCopySize() const {
    return Aligned16<CEffectGeometry>() + Aligned16<SCopy>();
}

IDrawGeometry* CEffectGeometry::CopyTo(void* storage) const {
    if (!storage || !m_owner) {
        return nullptr;
    }
    auto* copy = new (storage) CEffectGeometry(m_owner);
    auto* data = reinterpret_cast<SCopy*>(static_cast<u8*>(storage) + Aligned16<CEffectGeometry>());
    data->size[0] = m_owner->GetWidth();
    data->size[1] = m_owner->GetHeight();
    data->cornerCount = static_cast<u8>(m_owner->GetCornerCount() < 255 ? m_owner->GetCornerCount() : 255);
    data->origin = m_owner->GetOrigin();
    for (u32 k = 0; k < 4; ++k) {
        copy->corners[k] = corners[k];
    }
    copy->m_flip = m_flip;
    copy->m_copy = data;
    copy->m_flags = kIsCopy;
    return copy;
}

bool CCylinderGeometry::BuildVertices(SLayoutGeometryContext* context) {
    if (!context || !context->list || !context->list->GetStream()) {
        return false;
    }
    SCopy values{};
    if (m_flags & kIsCopy) {
        if (!m_copy) {
            return false;
        }
        values = *m_copy;
    } else {
        if (!m_owner) {
            return false;
        }
        values.size[0] = m_owner->GetWidth();
        values.size[1] = m_owner->GetHeight();
        values.segments = m_owner->m_subdivisions[0];
        values.rows = m_owner->m_subdivisions[1];
    }
    SShapeDrawRecord counts;
    CShapeWriter writer(context->list->GetStream(), &counts, context->list->ConvertsColours());
    if (!writer.WriteCylinder(static_cast<float>(values.size[0]), static_cast<float>(values.size[1]),
                              values.segments, values.rows)) {
        return false;
    }
    if (context->record) {
        context->record->vertexCount = counts.vertexCount;
        context->record->indexCount = counts.indexCount;
    }
    return true;
}

u32 CCylinderGeometry::GetCopySize() const {
    return Aligned16<CCylinderGeometry>() + Aligned16<SCopy>();
}

IDrawGeometry* CCylinderGeometry::CopyTo(void* storage) const {
    if (!storage || !m_owner) {
        return nullptr;
    }
    auto* copy = new (storage) CCylinderGeometry(m_owner);
    auto* data = reinterpret_cast<SCopy*>(static_cast<u8*>(storage) + Aligned16<CCylinderGeometry>());
    *data = SCopy{{m_owner->GetWidth(), m_owner->GetHeight()},
                  m_owner->m_subdivisions[0],
                  m_owner->m_subdivisions[1],
                  {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}};
    copy->m_copy = data;
    copy->m_flags = kIsCopy;
    return copy;
}

bool CPolygonGeometry::BuildVertices(SLayoutGeometryContext* context) {
    if (!context || !context->list || !context->list->GetStream() || !m_vertices || !m_indices) {
        return false;
    }
    SShapeDrawRecord counts;
    CShapeWriter writer(context->list->GetStream(), &counts, context->list->ConvertsColours());
    if (!writer.WriteMesh(m_vertices, m_vertexCount, m_indices, m_indexCount)) {
        return false;
    }
    if (context->record) {
        context->record->vertexCount = counts.vertexCount;
        context->record->indexCount = counts.indexCount;
    }
    return true;
}

IDrawGeometry* CPolygonGeometry::CopyTo(void* storage) const {
    if (!storage) {
        return nullptr;
    }
    auto* copy = new (storage) CPolygonGeometry(m_owner, m_vertices, m_vertexCount, m_indices, m_indexCount);
    copy->m_flags = kIsCopy;
    return copy;
}

} // namespace qhgl::scl
