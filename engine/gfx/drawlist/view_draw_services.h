// What light registration and object submission reach beyond the draw lists: the view-side tests and
// writers of the view objects, the shadow volumes of the view passes and the frame record of the render
// graph. Each is an interface that the owning layer implements; where none is installed the draw lists
// answer as with an empty one (no fog, no profile, no face pass, no batch writer, no shadow set).
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"

namespace wexo::impl_qhgl {

class CViewDrawContext;
struct CDrawCommandBuffer;
struct SDrawRecord;

// Light kinds of light draw records.
constexpr std::uint32_t kLightRecordParallel = 1;
constexpr std::uint32_t kLightRecordPoint = 2;
constexpr std::uint32_t kLightRecordSpot = 3;

// The view objects' tests and writers used while lights register.
class IViewLightServices {
public:
    virtual ~IViewLightServices() = default;
    // Shadow cascade count of the view's camera.
    virtual std::uint32_t ShadowCascadeCount(const CViewDrawContext& view) const = 0;
    // Whether the view takes the light into its volumetric fog.
    virtual bool TakesVolumetricFog(const CViewDrawContext& view) const = 0;
    // Position of a light profile in the view's profile table: false when the view has no table (the
    // index word stays as it is); true with -1 when the profile is not in it.
    virtual bool FindProfileIndex(const CViewDrawContext& view, const void* profile, float* index) const = 0;
    // Renders the point (kind 2) or spot (kind 3) light's shadow faces into a face work record of the
    // render graph; the record, or null when no record is free or the faces cannot be drawn.
    virtual void* RenderShadowFaces(const CViewDrawContext& view, std::uint32_t kind,
                                    const std::uint8_t* payload, std::uint32_t casterCount,
                                    std::uint32_t faceWordA, std::uint32_t faceWordB) = 0;
    // Packs a point or spot light into the reserved batch streams.
    virtual void WriteBatchedLight(std::uint32_t kind, void* const streams[4], const std::uint8_t* payload,
                                   float value) = 0;
};

// A shadow set of a view pass (cascades, the second shadow set, a light's shadow faces): which of its
// sub-volumes a figure's bounding box reaches, with the figure's depth in each.
class IShadowVolumeSet {
public:
    virtual ~IShadowVolumeSet() = default;
    // Bit i set for each of the `count` sub-volumes starting at `first` (selected by `mask`) that the box
    // reaches, with depths[i] filled for those.
    virtual std::uint32_t Query(const qhgl::S_AABB& box, std::uint32_t first, std::uint32_t count,
                                std::uint32_t mask, float* depths) = 0;
    // Whether the set has its extra cascade volume.
    virtual bool HasExtraVolume() const { return false; }
};

// The occluders of a view: whether a figure is hidden.
class IViewOccluders {
public:
    virtual ~IViewOccluders() = default;
    virtual bool IsCapsuleHidden(const qhgl::S_CAPSULE& figure) = 0;
    virtual bool IsCylinderHidden(const qhgl::S_CYLINDER& figure) = 0;
    virtual bool IsSphereHidden(const qhgl::S_SPHERE& figure) = 0;
};

// Settings of the frame's render graph that submission reads.
struct SSubmissionSettings {
    std::uint32_t flags = 0; // bit 11: shadow-only submission allowed
    std::uint32_t extraGroupMask = 0;
    std::uint32_t defaultCullMode = 0;
    std::uint32_t volumetricMode = 0;
};
constexpr std::uint32_t kSubmissionShadowOnlyBit = 1u << 11;

// Receives the render objects that reached at least one view.
class ISubmittedObjectList {
public:
    virtual ~ISubmittedObjectList() = default;
    virtual void Add(void* renderObject) = 0;
};

constexpr std::uint32_t kMaxFrameViews = 32;

// The frame as submission sees it: its command buffer, the view draw contexts by slot, its settings and
// the views enabled for this submission.
struct SSubmissionFrame {
    CDrawCommandBuffer* buffer = nullptr;
    CViewDrawContext* views[kMaxFrameViews] = {};
    const SSubmissionSettings* settings = nullptr;
    ISubmittedObjectList* objects = nullptr;
    std::uint32_t enabledViews = 0;
};

} // namespace wexo::impl_qhgl
