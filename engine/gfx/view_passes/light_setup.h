// The light set-up before a standard material draw: which light lights it, the light set the shader context
// reads, the light's shadow textures and the shadow selection, refreshed only where they changed.
#pragma once

#include <cstdint>

#include "engine/gfx/view/material_scale_masks.h"

namespace wexo::impl_qhgl {

struct CWEXOCamera;
struct SParameterValue;

struct S_LIGHT_DIRECTIONAL {
    float direction[4];
    float colour[4];
};
struct S_LIGHT_HEMISPHERE {
    float vector[4];
    float sky[4];
    float ground[4];
};

// The light's shadow textures and values, as the light keeps them and a draw samples them.
struct LightDrawRecord {
    const void* shadowTextureA;
    const void* depthTexture;
    const void* shadowTextureB;
    std::uint8_t values[144];
};
static_assert(sizeof(LightDrawRecord) == 168);

// The parts of a light's state the set-up reads.
struct S_LIGHT_STATE {
    S_LIGHT_DIRECTIONAL directional[7];
    float ambient[4];
    S_LIGHT_HEMISPHERE hemisphere[2];
    // The light-set vectors; the first 32-bit value of the second is the light set's mode.
    float lightSetVectors[6][4];
    std::uint8_t materialScaleBlock[kMaterialScaleBlockBytes];
    std::uint8_t shadowType;
    std::uint8_t shadowBias;
    LightDrawRecord shadowBlock;
    float lightSize;    // point and spot lights
    std::uint8_t flags; // point lights: bit 3 asks for the three-part shadow layout
};

// The record the shader context reads its lights from.
struct LightSetRecord {
    std::uint32_t parallelCount;
    std::uint32_t pointCount;
    std::uint32_t spotCount;
    std::uint32_t hemisphereFlag;
    const S_LIGHT_STATE* parallel;
    const S_LIGHT_STATE* point;
    const S_LIGHT_STATE* spot;
    const S_LIGHT_HEMISPHERE* hemisphere;
    float ambient[4];
    float lightSetVectors[6][4];
    const void* cameraLink;
    const void* shadowObject;
};
// With one vector per light kind (parallel, point, spot).
struct S_EXTENDED_LIGHT_SET_RECORD {
    LightSetRecord base;
    const float* kindVectors[3];
};

// Flags of the shadow selection.
inline constexpr std::uint32_t kShadowSelectionLowType = 0x100;
inline constexpr std::uint32_t kShadowSelectionInUse = 0x400;
inline constexpr std::uint32_t kShadowSelectionSoftType = 0x4000;

struct LightShadowSelection {
    std::uint32_t flags;
    std::uint32_t parallelCount;
    std::uint32_t pointCount;
    std::uint32_t spotCount;
    std::uint32_t hemisphereFlag;
    std::uint32_t kind; // 1 parallel, 2 point, 3 spot; 0 for a parallel light with no directional entry
    std::uint32_t mode;
    std::uint32_t modeClass; // 2 for mode 7, else 1
    std::uint32_t shadowType;
    std::uint32_t shadowLayout;
    std::uint32_t shadowBias;
    std::uint32_t last; // always 3
};

inline constexpr std::uint32_t kLightKindParallel = 1;
inline constexpr std::uint32_t kLightKindPoint = 2;
inline constexpr std::uint32_t kLightKindSpot = 3;
// The light state word before the first set-up of a sequence of draws.
inline constexpr std::uint32_t kNoLightYet = 5;

// A light a draw is lit by: its kind, its state, its shadow-map holder's object (null: no holder) and the
// 16-byte vector of a point or spot light.
struct S_DRAW_LIGHT {
    std::uint32_t kind;
    const S_LIGHT_STATE* state;
    const void* shadowHolder;
    const float* vector;
};

// The shader context's light state as the set-up drives it.
class ILightSetContext {
public:
    // Hands over the light set (extended: the record is an S_EXTENDED_LIGHT_SET_RECORD).
    virtual void SetLightSet(LightSetRecord* record, bool extended) = 0;
    virtual std::uint32_t GetShadowType() = 0;
    // Stores the type, refreshes the sample-mode state and its shader parameter.
    virtual void SetShadowType(std::uint32_t type) = 0;
    virtual std::uint32_t GetShadowBias() = 0;
    virtual void SetShadowBias(std::uint32_t bias) = 0;
    virtual void GetShadowEraseRange(float range[2]) = 0;
    // Stores the range and recomputes the shadow fade values.
    virtual void SetShadowEraseRange(const float range[2]) = 0;
    virtual void UpdateParallelCount(std::uint32_t count) = 0;
    // Shared parameter vector 0, and the lights flagged as changed.
    virtual void SetAmbient(const float colour[4]) = 0;
    virtual void UpdateHemisphereCount(std::uint32_t count) = 0;
    virtual void UpdatePointCount(std::uint32_t count) = 0;
    virtual void UpdateSpotCount(std::uint32_t count) = 0;

protected:
    ~ILightSetContext() = default;
};

// What the set-up reads of the view: its camera, flag word (bit 30: parallel shadows), shadow record's
// object, six default light-set vectors and camera data.
struct S_LIGHT_SETUP_VIEW {
    const CWEXOCamera* camera;
    std::uint32_t frameFlags;
    const void* shadowObject;
    const float (*defaultVectors)[4];
    const void* cameraLink;
};

struct S_LIGHT_SETUP_ARGS {
    LightDrawRecord* drawRecord;
    std::uint32_t* lightStateWord;
    bool clearConstants;
    LightSetRecord* lightSet;
    LightShadowSelection* selection;
    const SParameterValue* parameterValue; // may be null
    float* outputValue;
    const std::uint8_t** outputBlock;
    bool oneLight;
    const S_LIGHT_STATE** keyState;
    std::uint32_t directionalLimit;
    S_EXTENDED_LIGHT_SET_RECORD* extended; // may be null
    const std::uint8_t* blockOverride;     // may be null
    bool noAmbient;
    const S_DRAW_LIGHT* light; // null: no light
    bool noShadow;
};

void SetupLightForDraw(const S_LIGHT_SETUP_VIEW& view, ILightSetContext& context,
                       const S_LIGHT_SETUP_ARGS& args);

// The number of directional entries used below `limit`: trailing entries without a colour component above
// 0 are dropped, down to entry 1 (entry 0 always counts).
std::uint32_t CountLitDirectionalEntries(const S_LIGHT_STATE& state, std::uint32_t limit);

} // namespace wexo::impl_qhgl
