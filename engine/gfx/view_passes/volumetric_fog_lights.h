// The light records the volumetric fog scatters: the view's parallel light with its shadow cascades, then
// its point and spot lights with their shadows, handed to the fog object; and the shadow lists it reads.
#pragma once

#include <cstdint>

namespace qhgl {
class CGPUBuffer;
}
namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;

enum E_FOG_LIGHT_KIND : std::int32_t { FOG_LIGHT_PARALLEL = 1, FOG_LIGHT_POINT = 2, FOG_LIGHT_SPOT = 3 };

// One light of the fog, in the order parallel, point, spot.
struct S_FOG_LIGHT_RECORD {
    // The shadow transform in texture space, or (point lights) the shadow's placement in the first row.
    float matrix[16];
    float cascadeMatrices[4][16];
    float cascadeSplits[4];
    float cascadeExtra[4][4];
    std::int32_t shadowIndex; // -1 without shadow
    std::uint8_t frameFlag;
    float shadowValue; // 80 without a shadow table
    std::int32_t cascadeCount;
    // The scatter block.
    std::int32_t kind;
    float intensity[4];
    float factor;
    const void* shadowTexture;
};

// A cascade table of the parallel shadow.
struct S_FOG_CASCADE_TABLE {
    std::uint32_t count = 0;
    float matrices[4][16] = {};
    float splits[4] = {};
    float extra[4][4] = {};
};
struct S_FOG_POINT_SHADOW {
    float placement[2];
    float value;
};
struct S_FOG_SPOT_SHADOW {
    float matrix[16];
    float value;
};

// What the renderer knows of one view for its fog lights.
struct S_VOLUMETRIC_FOG_VIEW {
    std::uint8_t frameFlag = 0;
    bool hasParallelShadow = false;
    float fogParallelIntensity[3] = {0.0f, 0.0f, 0.0f};
    float fogParallelFactor = 0.0f;
    float fogLightIntensity = 0.0f;
    std::uint32_t pointLightCount = 0; // registered counts of the frame context's lists
    std::uint32_t spotLightCount = 0;
    // The parallel shadow: a special one (its view-projection) or cascades from one of two tables chosen by
    // the shadow kind.
    bool specialParallelShadow = false;
    float specialViewProjection[16] = {};
    std::int32_t parallelShadowKind = 0;
    const S_FOG_CASCADE_TABLE* cascadeTables[2] = {nullptr, nullptr};
    float parallelShadowValue = 0.0f;
    const void* parallelShadowTexture = nullptr;
    // The renderer's shadow information table (false: the point and spot shadow states serve, and every
    // per-shadow value is 80).
    bool hasShadowTable = false;
    const S_FOG_POINT_SHADOW* pointShadows = nullptr;
    std::uint32_t pointShadowCount = 0;
    const S_FOG_SPOT_SHADOW* spotShadows = nullptr;
    std::uint32_t spotShadowCount = 0;
};

// The fog object: reads the records into its light buffers when it accepts them; takes the shadow lists.
class IVolumetricFogObject {
public:
    virtual bool AcceptLightRecords(S_FOG_LIGHT_RECORD* records, std::uint32_t count) = 0;
    virtual void SetShadowLists(qhgl::CGPUBuffer* pointShadows, qhgl::CGPUBuffer* spotShadows) = 0;

protected:
    ~IVolumetricFogObject() = default;
};

// Clip space to texture space per row: x' = 0.5 x + (0.5 + offsetX) w, y' = -0.5 y + (0.5 + offsetY) w; z and
// w unchanged. A matrix whose only non-zero element is the last one is returned as it is.
void ConvertClipToTextureMatrix(const float in[16], float offsetX, float offsetY, float out[16]);

// True when the fog object accepted the records; `records` then holds the array, which the caller frees with
// FreeVolumetricFogLightRecords. Without view or fog object, or with no light at all, every count is 0 and
// nothing is allocated; a refused array is freed and `records` cleared.
bool BuildVolumetricFogLightRecords(CEngine* engine, IVolumetricFogObject* fog,
                                    const S_VOLUMETRIC_FOG_VIEW* view, std::uint32_t shadowWidth,
                                    std::uint32_t shadowHeight, std::uint32_t* parallelCount,
                                    std::uint32_t* pointCount, std::uint32_t* spotCount,
                                    S_FOG_LIGHT_RECORD** records);

void FreeVolumetricFogLightRecords(CEngine* engine, S_FOG_LIGHT_RECORD* records);

// Hands the shadow lists of the view's point- and spot-light lists to the fog object; false without view or
// fog object.
bool BindVolumetricFogShadowLists(const CRenderGraphContext* context, std::uint32_t viewIndex,
                                  IVolumetricFogObject* fog);

} // namespace wexo::impl_qhgl
