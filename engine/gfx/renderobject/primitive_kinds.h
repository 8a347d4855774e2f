// The point-array primitive kinds "LineList", "Triangles" and "TriangleList": geometry from a position
// array drawn with one shader object through one draw entry of interned values.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/gfx/renderobject/displayset.h"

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

// Packs a float colour channel: trunc(clamp(c x 255, 0, 255)).
std::uint8_t PackColourChannel(float c);

// Registers "LineList", "Triangles", "TriangleList", "Quadrangle" and "TrianglesEx".
ResultWord RegisterPrimitiveKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
