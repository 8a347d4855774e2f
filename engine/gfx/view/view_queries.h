// Read-only queries on a frame context and its view frames for the render graph and the passes, light
// colours, occlusion and bounds queries, and the small copy and release services of the view unit.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {
class CResource;
}
namespace wexo {
class CEngine;
class CObjectReference;
} // namespace wexo

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;
struct S_BOUNDS_BOX;
struct S_COMMON_VIEW_SETTING;
struct S_FRAME_LIGHT_RECORD;
struct S_FRAME_MATRIX_BLOCK;
struct S_FRAME_WINDOW;

// View slot `index` of the context (0 to 31); a missing frame or record answers 0, false or null.
std::uint32_t GetFrameRecordCountA(const CRenderGraphContext* context, std::uint32_t index);
std::uint32_t GetFrameRecordCountB(const CRenderGraphContext* context, std::uint32_t index);
std::uint32_t GetFrameTargetCountA(const CRenderGraphContext* context, std::uint32_t index);
std::uint32_t GetFrameTargetCountB(const CRenderGraphContext* context, std::uint32_t index);
// Both buffer records exist and each has its three buffers.
bool HasFrameTargets(const CRenderGraphContext* context, std::uint32_t index);
std::uint32_t GetFrameValue(const CRenderGraphContext* context, std::uint32_t index);
// False without settings; otherwise "HeightFogType" 3 or 5, the fog value of the active culling type (1 the
// clustered value, any other the tiled one) positive, and the fog extent beyond the camera value.
bool NeedsVolumetricFogPass(const CViewFrame* frame, std::uint32_t activeCullingType,
                            const S_COMMON_VIEW_SETTING* settings);
// The same with the settings snapshot of the context.
bool NeedsVolumetricFogPass(const CRenderGraphContext* context, std::uint32_t index,
                            std::uint32_t activeCullingType);
bool CopyFrameMatrixBlock(const CRenderGraphContext* context, std::uint32_t index, S_FRAME_MATRIX_BLOCK* out);
// The first resource of the frame's list when it has one and the frame is not withheld from `mask`.
void* GetFrameListResource(const CRenderGraphContext* context, std::uint32_t index, std::uint32_t mask);
// The object (the draw record's data) of draw item `index` when the item's kind is 1.
void* GetFrameEntryObject(const CViewFrame* frame, std::uint32_t index);
// The runtime object of the referenced object, or null.
void* GetReferenceInstance(const CObjectReference* reference);

// A light's colours and intensity.
struct S_LIGHT_COLOUR_VALUES {
    float colour[3];
    float colour2[3];
    float intensity;
};
// Colour times intensity, each channel clamped to [0, 1] (a NaN channel becomes 0).
void GetClampedLightColor(float out[3], const S_LIGHT_COLOUR_VALUES& light);
void GetClampedLightColor2(float out[3], const S_LIGHT_COLOUR_VALUES& light);

// A test object answering, for an oriented box, a bit mask over its entries, each with a 32-bit value.
class IOccluderTestObject {
public:
    virtual std::uint32_t TestBox(const S_BOUNDS_BOX& box) = 0;
    virtual std::uint32_t GetEntryCount() const = 0;
    virtual std::uint32_t GetEntryValue(std::uint32_t entry) const = 0;

protected:
    ~IOccluderTestObject() = default;
};
struct S_OCCLUDER_TEST_HOLDER {
    std::uint32_t lock = 0;
    IOccluderTestObject* test = nullptr;
};
// mask AND the test's answer for the bounds' box; with a non-zero answer `values[i]` receives entry i's
// value where bit i is set, else 0 (at most `valueCount` and 32 entries). 0 without a test object.
std::uint32_t TestOccludersVisible(S_OCCLUDER_TEST_HOLDER& holder, const qhgl::S_VECTOR4& minimum,
                                   const qhgl::S_VECTOR4& maximum, std::uint32_t* values,
                                   std::uint32_t valueCount, std::uint32_t mask);
using BoundsCallback = std::uint32_t (*)(const S_BOUNDS_BOX& box, void* user);
struct S_BOUNDS_CALLBACK_HOLDER {
    BoundsCallback callback = nullptr;
    void* user = nullptr;
};
std::uint32_t TestBoundsCallback(const S_BOUNDS_CALLBACK_HOLDER& holder, const qhgl::S_VECTOR4& minimum,
                                 const qhgl::S_VECTOR4& maximum, std::uint32_t mask);

// A terrain draw record: 267 blocks of 128 bytes, then 80 bytes whose first twelve hold the pointer to its
// extra data and the data's size.
struct S_TERRAIN_DRAW_RECORD {
    std::uint8_t blocks[267][128];
    const void* extra;
    std::uint32_t extraBytes;
    std::uint8_t tail[68];
};
static_assert(sizeof(S_TERRAIN_DRAW_RECORD) == 267 * 128 + 80);
// Copies the source record into the entry and its extra data into frame memory (the size rounded up to 16),
// the entry pointing at the copy; false when the window has no room for it (the entry then has no extra
// data).
bool CopyTerrainDrawEntry(S_TERRAIN_DRAW_RECORD* entry, const S_TERRAIN_DRAW_RECORD& source,
                          S_FRAME_WINDOW& window);

// Copies a non-empty text into an engine block owned by the context (replacing any previous copy).
bool CopyTextToContext(CRenderGraphContext* context, CEngine* engine, const char* text);

// Hands four render resources to `release` in the order fourth, third, first, second, and clears them.
using DeferredReleaseFunction = void (*)(CEngine* engine, qhgl::CResource* resource);
void ReleaseFrameResources4(qhgl::CResource* (&resources)[4], CEngine* engine,
                            DeferredReleaseFunction release);

// The setter that takes a frame's light record and a parameter part.
class IFrameRecordTarget {
public:
    virtual void SetRecordPair(const S_FRAME_LIGHT_RECORD* record, const float* parameters) = 0;

protected:
    ~IFrameRecordTarget() = default;
};
bool IsFrameLightRecordEmpty(const S_FRAME_LIGHT_RECORD& record);
// The primary record (else the secondary one) and the secondary record's parameters unless it is empty.
void BindFrameRecordPair(const CViewFrame& frame, IFrameRecordTarget& target);

// An effect object's elements, each reporting whether it has pending work.
class IEffectElement {
public:
    virtual bool HasPendingWork() const = 0;

protected:
    ~IEffectElement() = default;
};
bool AnyElementPending(IEffectElement* const* elements, std::uint32_t count);

// A six-face capture: begin, faces 0 to 5 in order, end.
class ICubeFaceRenderer {
public:
    virtual void BeginCapture() = 0;
    virtual void RenderFace(std::uint32_t face) = 0;
    virtual void EndCapture() = 0;

protected:
    ~ICubeFaceRenderer() = default;
};
std::uint32_t RenderCubeFaces(ICubeFaceRenderer& renderer);

} // namespace wexo::impl_qhgl
