// The "FracturePattern" kind: holds the extended collision data that describes how a destructible model
// breaks, draws nothing, and offers the bounds of the pattern's shapes.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/gfx/renderobject/displayset.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

// What the pattern reads of an extended collision data instance (the collision data layer implements it).
class ICollisionDataExView {
public:
    virtual ~ICollisionDataExView() = default;
    virtual std::int32_t GetShapeCount() const = 0;
    virtual std::int32_t GetSetCount() const = 0;
    virtual std::uint32_t GetShapeValue(std::int32_t shape) const = 0;
    virtual void GetShapePosition(std::int32_t shape, float out[4]) const = 0;
    virtual std::uint32_t GetVertexCount(std::int32_t shape) const = 0;
    // Three floats of the vertex.
    virtual const float* GetVertex(std::int32_t shape, std::uint32_t vertex) const = 0;
};
// Maps a loaded instance to its view; the collision data layer installs it. Without one no instance can be
// read, so every pattern fails its build.
using CollisionDataExViewer = const ICollisionDataExView* (*)(void* instance);
void SetCollisionDataExViewer(CollisionDataExViewer viewer);

class CFracturePatternDisplayset final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t, float, const SDrawItem** entries,
                        std::uint32_t* count) const override {
        *entries = nullptr;
        *count = 0;
    }
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;
    // The bounds of every shape's vertices; false for a pattern of more than one set or a shape of another
    // kind.
    bool ComputeBounds(void* instance);

    void* m_collisionData = nullptr;
    float m_boundsMax[4] = {};
    float m_boundsMin[4] = {};
};

ResultWord RegisterFracturePatternKind(CEngine* engine);

} // namespace wexo::impl_qhgl
