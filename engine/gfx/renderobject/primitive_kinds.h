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

// The payload of the three kinds: its entry, the shader object, the bounds and the draw group.
class CPointArrayDisplayset final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    SDrawItem* m_entryPointer = &m_entry;
    CObject* m_shader = nullptr;
    float m_minimum[3] = {};
    float m_maximum[3] = {};
    std::uint32_t m_drawGroup = 0;
    SDrawItem m_entry = {};
};

// The payload of "Quadrangle" and "TrianglesEx": its entry, the shader object, the bounds (maximum then
// minimum) and the draw group.
class CBoxedPrimitiveDisplayset final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    SDrawItem* m_entryPointer = &m_entry;
    CObject* m_shader = nullptr;
    float m_maximum[4] = {};
    float m_minimum[4] = {};
    std::uint32_t m_drawGroup = 0;
    SDrawItem m_entry = {};
};

// Packs a float colour channel: trunc(clamp(c x 255, 0, 255)).
std::uint8_t PackColourChannel(float c);

// Registers "LineList", "Triangles", "TriangleList", "Quadrangle" and "TrianglesEx".
ResultWord RegisterPrimitiveKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
