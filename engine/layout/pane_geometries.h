// The geometries the drawing pane kinds embed: the effect quad, the cylinder and the polygon mesh. Each
// reads its pane while live, or the values a copy took into the render list's frame storage.
#pragma once

#include "engine/layout/draw_material.h"
#include "engine/layout/shape_writer.h"
#include "engine/layout/texture_region.h"

namespace qhgl::scl {

class CPane;
class CCylinderPane;

// One quad of the pane's size and origin with four corner pairs and white corners.
class CEffectGeometry final : public IDrawGeometry {
public:
    struct SCopy {
        s16 size[2];
        u8 cornerCount;
        u8 origin;
    };

    explicit CEffectGeometry(CPane* owner) : m_owner(owner) {}
    bool BuildVertices(SLayoutGeometryContext* context) override;
    bool HasVertices() const override { return true; }
    IDrawGeometry* CopyTo(void* storage) const override;
    u32 GetCopySize() const override;
    void SetFlip(bool flip) { m_flip = flip ? 1 : 0; }

    STexturePoint corners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

private:
    CPane* m_owner;
    SCopy* m_copy = nullptr;
    u8 m_flags = 0;
    u8 m_flip = 0;
};

// The cylinder mesh of the pane's size, segments and rows.
class CCylinderGeometry final : public IDrawGeometry {
public:
    struct SCopy {
        s16 size[2];
        u16 segments;
        u16 rows;
        STexturePoint corners[4];
    };

    explicit CCylinderGeometry(CCylinderPane* owner) : m_owner(owner) {}
    bool BuildVertices(SLayoutGeometryContext* context) override;
    bool HasVertices() const override { return true; }
    IDrawGeometry* CopyTo(void* storage) const override;
    u32 GetCopySize() const override;

private:
    CCylinderPane* m_owner;
    SCopy* m_copy = nullptr;
    u8 m_flags = 0;
};

// An indexed mesh of layout vertices; a copy holds the same arrays and counts.
class CPolygonGeometry final : public IDrawGeometry {
public:
    CPolygonGeometry(CPane* owner, const SLayoutVertex* vertices, u32 vertexCount, const u32* indices,
                     u32 indexCount)
        : m_owner(owner), m_vertices(vertices), m_vertexCount(vertexCount), m_indices(indices),
          m_indexCount(indexCount) {}
    bool BuildVertices(SLayoutGeometryContext* context) override;
    bool HasVertices() const override { return true; }
    IDrawGeometry* CopyTo(void* storage) const override;
    u32 GetCopySize() const override { return (sizeof(CPolygonGeometry) + 15u) & ~15u; }

private:
    CPane* m_owner;
    const SLayoutVertex* m_vertices;
    u32 m_vertexCount;
    const u32* m_indices;
    u32 m_indexCount;
    u8 m_flags = 0;
};

} // namespace qhgl::scl
