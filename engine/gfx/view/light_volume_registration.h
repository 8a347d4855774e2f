// The light registrations that do not go through the renderer's point and spot light lists: light volumes
// with cube or plane shadow maps, lights whose shadow-map size comes from the view camera, the closing of a
// view's light registration (sort, main lights, index lists) and the defaults of a light parameter record.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;
class CViewObject;

// ---- Light parameter record defaults -----------------------------------------------------------------

inline constexpr std::uint32_t kLightRecordBytes = 4216;
inline constexpr std::uint32_t kLightRecordMaterialScaleOffset = 432;

// Writes the defaults of a light parameter record of kLightRecordBytes (the material-scale block at 432
// neutral but for its value at block offset 3120, which is 1; its mask words untouched). The defaults are
// the same in every render mode.
void SetLightRecordDefaults(std::uint8_t* record, std::uint32_t renderMode);
// The indexed-ramp defaults inside a material-scale block, for the light kinds that build the block
// themselves.
void SetIndexedRampDefaults(std::uint8_t* materialScaleBlock);

// ---- Light volumes -----------------------------------------------------------------------------------

// The draw item a light volume registers with one view.
struct S_LIGHT_VOLUME_ITEM {
    std::uint32_t itemBytes; // 208 point, 240 spot
    std::uint32_t itemType;  // 2 point, 3 spot
    std::int32_t shadowWidth;
    std::int32_t shadowHeight;
    float values[2];
    std::uint32_t option;
    float value;
    const void* bounds; // the 32-byte sphere or 48-byte cone record; null when the arena was full
    std::uint32_t shadowSelector;
};

// A point or spot light as the volume loops see it; the light kinds implement it.
class IViewLightVolume {
public:
    // Once per call, before the first view registers: the frame parameters from the context and view 0.
    virtual void PrepareFrameParameters(CRenderGraphContext* context, CViewFrame* firstView) = 0;
    virtual bool RegisterDrawItem(CViewFrame* frame, CRenderGraphContext* context,
                                  const S_LIGHT_VOLUME_ITEM& item) = 0;

protected:
    ~IViewLightVolume() = default;
};

struct S_POINT_LIGHT_SHAPE {
    float centre[3];
    float squaredRange;
};
struct S_SPOT_LIGHT_SHAPE {
    float apex[3];
    float axis[3]; // unit
    float range;
    float coneAngle; // full angle, radians
};
// The cone record: axis-segment centre (x, y, z, 0), unit axis (x, y, z, 0), half range, radius.
struct S_CONE_RECORD {
    float centre[4];
    float axis[4];
    float halfRange;
    float radius;
    float unused[2];
};
static_assert(sizeof(S_CONE_RECORD) == 48);

void BuildSpotLightCone(const S_SPOT_LIGHT_SHAPE& shape, S_CONE_RECORD* cone);
// True when the capped cone's bounding cylinder lies wholly outside one of the frame's six planes.
bool IsConeHidden(const CViewFrame& frame, const S_CONE_RECORD& cone);

// Shadow selector: points 12 (option bit 6) or 6 (option bit 2), spots 2 or 1, when the view's light group
// index is positive; else 0.
std::uint32_t GetLightVolumeShadowSelector(bool spot, std::uint32_t option, std::int32_t lightGroupIndex);

std::uint32_t RegisterPointLightVolumeToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                              IViewLightVolume* light, const S_POINT_LIGHT_SHAPE& shape,
                                              const float values[2], std::uint32_t option, float value);
std::uint32_t RegisterSpotLightVolumeToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                             IViewLightVolume* light, const S_SPOT_LIGHT_SHAPE& shape,
                                             const float values[2], std::uint32_t option, float value);

// ---- Lights with a camera-sized shadow map -----------------------------------------------------------

class IViewShadowedLight {
public:
    // Registers the light with one view frame with a shadow map of the given size.
    virtual bool RegisterWithView(CViewFrame* frame, CRenderGraphContext* context, std::int32_t width,
                                  std::int32_t height) = 0;

protected:
    ~IViewShadowedLight() = default;
};
// Views of (mask AND the registered views) OR the request masks; a view where the camera's attached light
// already registered itself is skipped.
std::uint32_t RegisterShadowedLightToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                           IViewShadowedLight* light);

// ---- Closing a view's light registration -------------------------------------------------------------

// A light's state as the closing step and the shadow-map assignment read it: its 32-byte direction record
// (direction first), three alternate directions, the shadow resources it shares and its shadow flags.
struct S_VIEW_LIGHT_STATE {
    float directionRecord[8];
    float alternateDirections[3][8]; // the first four floats of each
    std::uint64_t shadowResources[4];
    std::uint8_t shadowFlags; // low four bits: a shadow-casting light
};

struct S_SHADOW_MAP_NODE;
// The shadow-map node slots of a group light, written anew every frame, and its caster capacities (0: no
// such shadow).
struct S_GROUP_LIGHT_SHADOWS {
    S_SHADOW_MAP_NODE* cascade;
    S_SHADOW_MAP_NODE* second;
    S_SHADOW_MAP_NODE* sub[4];
    S_SHADOW_MAP_NODE* fog;
    std::uint32_t cascadeCapacity;
    std::uint32_t subCapacity;
    std::uint32_t secondCapacity;
};

// A light in a view's light table; the light kinds implement it.
class IViewLight {
public:
    virtual std::uint64_t GetFirstWord() const = 0;
    virtual std::uint32_t GetGroupMask() const = 0;
    virtual S_VIEW_LIGHT_STATE* GetState() = 0;
    virtual S_GROUP_LIGHT_SHADOWS* GetShadowSlots() = 0;
    // Updates the light's state for the view camera: two camera angles, then two parameter angles (radians).
    virtual void UpdateForCamera(const float angles[4]) = 0;

protected:
    ~IViewLight() = default;
};

// A light table entry: bits 28 and up of the key the entry kind (1 parallel, 2 point, 3 spot), bits 0-19 the
// light's index count.
struct S_LIGHT_TABLE_ENTRY {
    std::uint64_t key;
    IViewLight* light;
};
static_assert(sizeof(S_LIGHT_TABLE_ENTRY) == 16);

// One cursor of a view's light index block: 8-byte entries, count word -1 while open.
struct S_LIGHT_INDEX_CURSOR {
    std::uint8_t* entries;
    std::uint32_t capacity;
    std::int32_t countWord;
};
static_assert(sizeof(S_LIGHT_INDEX_CURSOR) == 16);
inline constexpr std::uint32_t kLightIndexCursorCount = 11;

// The camera values the closing step reads; the camera kind installs the function that gives them.
struct S_VIEW_LIGHT_CAMERA_VALUES {
    float angles[2];              // asked only with the use-camera-angles flag
    float parameterAngles[2];     // degrees
    std::int32_t groupLightValue; // 0: the first group light is also the second
    std::int32_t bucketTest;      // negative: no bucket lists
    std::int32_t count;           // positive: the last list is sized
};
using ViewLightCameraValuesFunction = void (*)(const CViewFrame& frame, bool withAngles,
                                               S_VIEW_LIGHT_CAMERA_VALUES* out);
void SetViewLightCameraValuesFunction(ViewLightCameraValuesFunction function);

// Bytes of the index block for the four list sizes.
std::uint32_t GetLightIndexBlockBytes(std::uint32_t m, std::uint32_t p, std::uint32_t b, std::uint32_t u);

void FinishViewLightRegistration(CViewFrame* frame, CWorkerContext* context, CRenderGraphContext* arena,
                                 std::uint32_t sortOption, bool useCameraAngles, std::uint32_t firstGroupMask,
                                 std::int32_t mainGroupIndex);

} // namespace wexo::impl_qhgl
