// What the standard material's shared features learn of a view before its objects are drawn: the shadowed
// point and spot lights (live or baked shadow data), the three shadow levels, the polygonal and linear light
// buffers; and the terrain-deformation test of the view.
#pragma once

#include <cstdint>

namespace qhgl {
class CResource;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
struct S_SHADOW_FEATURE_SLOT;

inline constexpr std::uint32_t kLightShadowTableCapacity = 256;

struct S_POINT_LIGHT_SHADOW_TABLE {
    struct S_ENTRY {
        float first[4];
        float second[4];
        float value;
    };
    S_ENTRY entries[kLightShadowTableCapacity];
    std::uint32_t count;
    std::uint32_t mode;
    std::int32_t maxLevel;
};
struct S_SPOT_LIGHT_SHADOW_TABLE {
    struct S_ENTRY {
        float matrix[16];
        float vector[4];
    };
    S_ENTRY entries[kLightShadowTableCapacity];
    std::uint32_t count;
    std::uint32_t mode;
    std::int32_t maxLevel;
};
// A feature record of the polygonal or linear lights: two counted references, a third pointer, a value word.
struct S_AREA_LIGHT_FEATURE_RECORD {
    qhgl::CResource* first;
    qhgl::CResource* second;
    void* third;
    std::uint64_t value;
};

// The material features' shared records; the features install them (null: that publication does nothing).
struct S_LIGHT_FEATURE_RECORDS {
    S_POINT_LIGHT_SHADOW_TABLE* pointShadows = nullptr;
    S_SPOT_LIGHT_SHADOW_TABLE* spotShadows = nullptr;
    std::int32_t* shadowLevelMaps = nullptr;       // three
    S_SHADOW_FEATURE_SLOT* shadowLevels = nullptr; // three
    S_AREA_LIGHT_FEATURE_RECORD* polygonalLights = nullptr;
    S_AREA_LIGHT_FEATURE_RECORD* linearLights = nullptr;
};
void SetLightFeatureRecords(const S_LIGHT_FEATURE_RECORDS& records);
S_POINT_LIGHT_SHADOW_TABLE* GetSubPointLightShadowMap();
S_SPOT_LIGHT_SHADOW_TABLE* GetSubSpotLightShadowMap();

// A local light's shadow object as the publication reads it; the light kinds implement it.
class IViewLocalLightShadow {
public:
    virtual std::int32_t GetLevel() const = 0;
    virtual float GetStrength() const = 0;
    // Point lights: two vectors and the scale the strength is divided by.
    virtual void GetPointShadow(float first[4], float second[4], float* scale) const = 0;
    // Spot lights: the light camera's matrix, two reference points and two shadow floats.
    virtual void GetSpotShadow(float matrix[16], float p[4], float q[4], float floats[2]) const = 0;

protected:
    ~IViewLocalLightShadow() = default;
};

// A node of a view frame's local-light list.
struct S_VIEW_LOCAL_LIGHT {
    std::uint32_t kind;       // 2 point, 3 spot
    std::uint8_t shadowFlags; // bit 4: publish to the shadow table; bit 5: baked data
    std::uint16_t bakedIndex;
    const IViewLocalLightShadow* shadow;
    const S_VIEW_LOCAL_LIGHT* next;
};

// The view camera's baked-shadow texture: its element count and its extra-data pages.
class IBakedShadowTexture {
public:
    virtual std::uint32_t GetElementCount() const = 0;
    virtual bool FindExtraData(std::uint32_t tag, const std::uint8_t** data, std::uint32_t* bytes) const = 0;

protected:
    ~IBakedShadowTexture() = default;
};

// What the view frame gives the publication; the frame set-up fills it (a frame without it publishes
// empty tables).
struct S_VIEW_LIGHT_PUBLICATION {
    const S_VIEW_LOCAL_LIGHT* localLights = nullptr;
    std::int32_t mainLightShadowMode = -1;             // -1: no main light
    const IBakedShadowTexture* bakedShadows = nullptr; // null: none or not ready
    qhgl::CResource* polygonalLightBuffer = nullptr;
    qhgl::CResource* linearLightBuffer = nullptr;
};
// The publication record of a view; the frame context's set-up installs a function that gives it.
using ViewLightPublicationFunction = const S_VIEW_LIGHT_PUBLICATION* (*)(const CRenderGraphContext* context,
                                                                         std::uint32_t viewIndex);
void SetViewLightPublicationFunction(ViewLightPublicationFunction function);

// The table mode of a main-light shadow mode (0 counts as 1; 108 and 9 give 8; 8 with every listed light at
// strength 0 or below gives 1).
std::uint32_t GetShadowTableMode(std::int32_t mainLightShadowMode, bool allStrengthsZero);

void ApplyViewSettingStep1(CRenderGraphContext* context, std::uint32_t viewIndex);
void ApplyViewSettingStep2(CRenderGraphContext* context, std::uint32_t viewIndex);
void DisableShadowLevels();
// One shadow level's values as a nature static record holds them.
struct S_SHADOW_LEVEL_VALUES {
    std::int32_t level;
    bool compareEnabled;
    float nearDistance;
    float farDistance;
    float block[4];
    float bias;
    float cascades[4][5];
};
// The nature kind reads a level's values out of its static record (without a reader the levels are switched
// off).
using NatureShadowLevelReader = bool (*)(const std::uint8_t* natureRecord, std::uint32_t level,
                                         S_SHADOW_LEVEL_VALUES* out);
void SetNatureShadowLevelReader(NatureShadowLevelReader reader);
void PublishViewShadowLevels(CRenderGraphContext* context, std::uint32_t viewIndex);
bool BindViewPolygonalLights(CRenderGraphContext* context, std::uint32_t viewIndex, qhgl::CResource* culling);
bool BindViewLinearLights(CRenderGraphContext* context, std::uint32_t viewIndex, qhgl::CResource* culling);
bool HasTerrainDeformationBuffer(const CRenderGraphContext* context, const void* unused,
                                 std::uint32_t viewIndex);

} // namespace wexo::impl_qhgl
