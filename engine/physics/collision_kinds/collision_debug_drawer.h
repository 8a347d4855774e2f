// What the collision kinds need of a debug renderer: figure drawers, mesh submission and the renderer's
// debug display settings. The renderer (or a test) implements it; the kinds only decide figures and colours.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/physics/figure/figure_records.h"

namespace wexo {
class CObject;
}

namespace wexo::impl_qhgl {

class ICollisionDebugDrawer {
public:
    virtual ~ICollisionDebugDrawer() = default;
    // Debug display settings; false when the renderer has none (optional parts are then skipped).
    virtual bool GetDebugSettings(float* pointSize, std::uint32_t* flags) const = 0;
    // Figures. `highlight` selects the drawer that takes the caller's highlight colour.
    virtual void DrawBox(const qhgl::S_ORIENTED_BOX& box, std::uint32_t colour, bool highlight) = 0;
    virtual void DrawSphere(const qhgl::S_SPHERE& sphere, std::uint32_t colour, bool highlight) = 0;
    virtual void DrawCylinder(const qhgl::S_CAPSULE& capsule, std::uint32_t colour) = 0;
    // Capsule body with two colours (draw order (0x7fffffff, 2)); answers the views' result.
    virtual bool DrawCapsuleBody(const qhgl::S_CAPSULE& capsule, std::uint32_t colourA,
                                 std::uint32_t colourB) = 0;
    // Submits a debug mesh culled by `cullBox` with the world matrix and colour; false when no view took it.
    virtual bool SubmitMesh(CObject* mesh, const qhgl::S_MATRIX& world, std::uint32_t colour,
                            const qhgl::S_ORIENTED_BOX& cullBox) = 0;
    // A mesh drawn from the caller's per-frame vertices: submission answers the number of draw entries the
    // views made (0 when no view took it); each entry then receives its vertex stream (positions and
    // normals, 3 floats each) and the world matrix.
    virtual std::uint32_t BeginMeshVertices(CObject* mesh, const qhgl::S_ORIENTED_BOX& cullBox) = 0;
    virtual void WriteMeshVertices(std::uint32_t entry, const qhgl::S_MATRIX& world, const float* positions,
                                   const float* normals, std::uint32_t vertexCount) = 0;
    // A draw item at a placement (the Point kind's bounding figure with display flag bit 19).
    virtual void RegisterDrawItem(const qhgl::S_VECTOR4& position, const qhgl::S_QUATERNION& rotation) = 0;
};

} // namespace wexo::impl_qhgl
