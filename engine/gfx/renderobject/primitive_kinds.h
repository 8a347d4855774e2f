// The primitive kinds: geometry from a position array, four corners or a shape resource, drawn with one
// shader object through one draw entry of interned values.
#pragma once

#include <cstdint>
#include <span>

#include "engine/framework/result.h"
#include "engine/gfx/renderobject/displayset.h"
#include "engine/gfx/renderobject/parameter_binding_table.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderer;

// What every primitive payload holds: its one entry, handed out for one draw group, and its shader object.
class CSingleEntryDisplayset : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;

    SDrawItem* m_entryPointer = &m_entry;
    CObject* m_shader = nullptr;
    std::uint32_t m_drawGroup = 0;
    SDrawItem m_entry = {};
};

// The payload of "LineList", "Triangles" and "TriangleList": bounds of the listed points.
class CPointArrayDisplayset final : public CSingleEntryDisplayset {
public:
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    float m_minimum[3] = {};
    float m_maximum[3] = {};
};

// The payload of "Quadrangle" and "TrianglesEx": bounds as a box (maximum then minimum).
class CBoxedPrimitiveDisplayset final : public CSingleEntryDisplayset {
public:
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    float m_maximum[4] = {};
    float m_minimum[4] = {};
};

// The payloads by kind: "LineList", "Triangles" and "TriangleList" share the point-array payload;
// "Quadrangle", "TrianglesEx" and "QuadrangleEx" (drawn in group 1 with a parameter binding table) the boxed
// one.
using CLineListDisplayset = CPointArrayDisplayset;
using CTrianglesDisplayset = CPointArrayDisplayset;
using CTriangleListDisplayset = CPointArrayDisplayset;
using CQuadrangleDisplayset = CBoxedPrimitiveDisplayset;
using CTrianglesExDisplayset = CBoxedPrimitiveDisplayset;
using CQuadrangleExDisplayset = CBoxedPrimitiveDisplayset;

// The built "ScreenLayoutShapeInfoFile" resource: 64-byte source vertices whose first 24 bytes are position
// (three floats), texture coordinate (two floats) and colour (four bytes); 32-bit indices.
struct CScreenLayoutShapeInfo {
    const void* vertices;
    const std::uint32_t* indices;
    std::uint32_t vertexCount;
    std::uint32_t indexCount;
};

// The payload of "ScreenLayoutFreeShape": the shape's mesh, drawn in group 1; the bounds of its vertices.
class CScreenLayoutFreeShapeDisplayset final : public CSingleEntryDisplayset {
public:
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    float m_maximum[4] = {};
    float m_minimum[4] = {};
};

// The payload of "CylinderPrimitive": the cylinder's box.
class CCylinderPrimitiveDisplayset final : public CSingleEntryDisplayset {
public:
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    float m_minimum[3] = {};
    float m_maximum[3] = {};
};

// The payload of "ProjectionMapPlane": drawn in group 0 when its draw type is 255, else in group 1; it holds
// its textures object besides its shader.
class CProjectionMapPlaneDisplayset final : public CSingleEntryDisplayset {
public:
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    std::uint8_t m_groupFlag = 0;
    CObject* m_textures = nullptr;
};

// The payload of "StreamWaterRiver": a water triangle drawn in group 1 with its textures object.
class CStreamWaterRiverDisplayset final : public CSingleEntryDisplayset {
public:
    CStreamWaterRiverDisplayset() { m_drawGroup = 1; }
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    CObject* m_textures = nullptr;
    float m_maximum[4] = {};
    float m_minimum[4] = {};
};

// The payload of "BlendMap": a vertex-coloured triangle drawn in groups 0 and 1.
class CBlendMapDisplayset final : public CSingleEntryDisplayset {
public:
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    float m_maximum[4] = {};
    float m_minimum[4] = {};
};

// The payload of "Grass": one blade card drawn instanced in group 0.
class CGrassDisplayset final : public CSingleEntryDisplayset {
public:
    CObject* m_textures = nullptr;
    std::uint32_t m_displayMaxNum = 0;
    bool m_isPBS = false;
    bool m_isPB2 = false;
    bool m_isNormalMap = false;
    bool m_isSpecularMap = false;
};

class IModelDataView;

// The payload of "GrassModel": a model's first entry drawn instanced in group 0.
class CGrassModelDisplayset final : public CSingleEntryDisplayset {
public:
    void* m_modelData = nullptr;
    const IModelDataView* m_modelView = nullptr;
    CObject* m_textures = nullptr;
    const void* m_sourceIndexBuffer = nullptr;
    const void* m_indexBuffer = nullptr;
    std::uint32_t m_displayMaxNum = 0;
    std::uint32_t m_topology = 3;
};

// The screen-layout material parameters of "QuadrangleEx" (36) or "ScreenLayoutFreeShape" (10) with their
// defaults, as their parameter binding tables list them.
std::span<const S_BINDING_PARAMETER> GetScreenLayoutMaterialParameters(bool freeShape);

// Packs a float colour channel: trunc(clamp(c x 255, 0, 255)).
std::uint8_t PackColourChannel(float c);

// Registers "LineList", "Triangles", "TriangleList", "Quadrangle", "TrianglesEx", "QuadrangleEx" and
// "ScreenLayoutFreeShape", "CylinderPrimitive", "ProjectionMapPlane", "StreamWaterRiver", "BlendMap", "Grass"
// and "GrassModel".
ResultWord RegisterPrimitiveKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
