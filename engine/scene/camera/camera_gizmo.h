// What a camera draws of itself for inspection: an orientation indicator, a wire model of its view volume
// and the view volume as a lit shape. The geometry is built here; the drawing goes through the view layer's
// `ICameraGizmoDrawer`.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {
struct S_CAMERA;
}

namespace wexo::impl_qhgl {

struct CWEXOCamera;

// Name hashes of the framework objects the two drawings use.
constexpr std::uint32_t kCameraShapeObjectNameHash = 0x3940A05Eu;
constexpr std::uint32_t kCameraWireObjectNameHash = 0xC09C84BDu;
// View settings flag bits that ask for the overlays.
constexpr std::uint32_t kGizmoFlagWireModel = 1u << 18;
constexpr std::uint32_t kGizmoFlagIndicator = 1u << 31;
constexpr std::uint32_t kGizmoColour = 0xBBBB55u;
constexpr std::uint32_t kIndicatorColour = 0xC864FF64u;
constexpr std::uint32_t kGizmoSortKey = 0x7FFFFFFFu;

constexpr std::uint32_t kWireVertexCount = 46;
struct SCameraWireModel {
    float vertices[kWireVertexCount * 3]; // a line list, three floats per vertex, world space
    qhgl::S_AABB cullBox;
};
// The four rectangles (near at the indicator size, far, the indicator size's distance, near), the
// eye-to-target segment, the eye-to-corner segments of the third rectangle and the far rectangle's
// diagonals; the culling box holds the view volume's corners.
void BuildCameraWireModel(const qhgl::S_CAMERA& camera, SCameraWireModel* out);

constexpr std::uint32_t kShapeVertexCount = 32;
constexpr std::uint32_t kShapeFaceVertexCount = 24;
constexpr std::uint32_t kShapeEdgeVertexCount = 8;
struct SCameraShapeVertex {
    qhgl::S_VECTOR4 position;
    qhgl::S_VECTOR4 normal;
};
struct SCameraShape {
    SCameraShapeVertex vertices[kShapeVertexCount]; // six quads, then four far-corner-to-eye edges
    qhgl::S_ORIENTED_BOX cullBox;
};
// The committed view volume as six faces in world space with view-space face normals carried to world
// space, and its four far-corner edges to the eye. False when the volume is flat along an axis.
bool BuildCameraShape(const qhgl::S_CAMERA& camera, SCameraShape* out);

struct SOrientationIndicator {
    qhgl::S_VECTOR4 position;
    qhgl::S_QUATERNION rotation;
    float size;
    float angle;
};
// The indicator sits in the lower left of view 0 and turns along the first row of the indicator matrix.
// False when its rotation comes out far from a unit quaternion (nothing is drawn then).
bool BuildOrientationIndicator(const qhgl::S_CAMERA& view0, const qhgl::S_MATRIX& indicatorMatrix,
                               SOrientationIndicator* out);

// The three view masks the framework's placeable drawing hands every placeable object.
struct SGizmoViewMasks {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
};

// The view layer's draw services for the camera drawings. Each submission answers false when the object of
// the name hash is absent or no view took the draw.
class ICameraGizmoDrawer {
public:
    virtual ~ICameraGizmoDrawer() = default;
    // View 0's settings flag word; false without view 0 or its settings record.
    virtual bool GetViewSettingsFlags(std::uint32_t* flags) const = 0;
    // View 0's camera; null without one.
    virtual const qhgl::S_CAMERA* GetViewCamera() const = 0;
    // The rolled view matrix of the renderer's indicator camera; false without one.
    virtual bool GetIndicatorMatrix(qhgl::S_MATRIX* matrix) const = 0;
    virtual void DrawFigureBox(const SOrientationIndicator& figure, std::uint32_t colour,
                               const SGizmoViewMasks& masks) = 0;
    virtual void RegisterDrawItem(const SGizmoViewMasks& masks, const qhgl::S_VECTOR4& position,
                                  const qhgl::S_QUATERNION& rotation) = 0;
    virtual bool DrawLineList(std::uint32_t objectNameHash, const SGizmoViewMasks& masks,
                              const qhgl::S_AABB& cullBox, const float* vertices, std::uint32_t vertexCount,
                              std::uint32_t colour, std::uint32_t sortKey) = 0;
    virtual bool DrawShape(std::uint32_t objectNameHash, const SGizmoViewMasks& masks,
                           const qhgl::S_ORIENTED_BOX& cullBox, const SCameraShapeVertex* vertices,
                           std::uint32_t faceVertexCount, std::uint32_t edgeVertexCount, std::uint32_t colour,
                           std::uint32_t sortKey) = 0;
};

// What a location's inspection drawing needs of the view layer: the view's settings, box submission and
// draw-item registration.
class IPlaceableDebugDrawer {
public:
    virtual ~IPlaceableDebugDrawer() = default;
    // The view settings' display mode and flag word; false without settings.
    virtual bool GetViewSettings(std::uint32_t* displayMode, std::uint32_t* flags) const = 0;
    // Submits an oriented box; `debugDrawKey` asks for the debug draw key pair {0x7FFFFFFF, 2}.
    virtual void SubmitObjectDrawEntries(const qhgl::S_ORIENTED_BOX& box, std::uint32_t colour,
                                         bool debugDrawKey) = 0;
    virtual void RegisterDrawItem(const qhgl::S_VECTOR4& position, const qhgl::S_QUATERNION& rotation) = 0;
};
constexpr std::uint32_t kLocationOverlayDisplayMode = 2;
constexpr std::uint32_t kLocationOverlayColour = 0x40FF9696u;
constexpr std::uint32_t kLocationDrawItemFlag = 1u << 19;

// The overlays of view 0's settings: indicator (flag bit 31) and this camera's wire model (bit 18). Nothing
// without a drawer, with mask a 0, or without view 0's settings.
void DrawCameraDebugOverlays(const CWEXOCamera& committed, ICameraGizmoDrawer* drawer,
                             const SGizmoViewMasks& masks);
// The committed view volume as a shape; nothing without a drawer or for a flat volume.
void DrawCameraShape(const CWEXOCamera& committed, ICameraGizmoDrawer* drawer, const SGizmoViewMasks& masks);

} // namespace wexo::impl_qhgl
