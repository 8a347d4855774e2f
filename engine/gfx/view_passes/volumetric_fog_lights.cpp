// Fog light records: counts, the parallel light's shadow matrix or cascades, the point and spot shadows,
// and the scatter block of each light.
#include "engine/gfx/view_passes/volumetric_fog_lights.h"

#include <algorithm>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_item_list.h"
#include "engine/gfx/view/view_kind_support.h"

namespace wexo::impl_qhgl {

namespace {

constexpr float kNoTableShadowValue = 80.0f;
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Cascade tables: the first for shadow kinds 0 and 9 to 11, the second for 1 and 6 to 8.
const S_FOG_CASCADE_TABLE* SelectCascadeTable(const S_VOLUMETRIC_FOG_VIEW& view) {
    const std::int32_t kind = view.parallelShadowKind;
    if (kind == 0 || (kind >= 9 && kind <= 11)) {
        return view.cascadeTables[0];
    }
    if (kind == 1 || (kind >= 6 && kind <= 8)) {
        return view.cascadeTables[1];
    }
    return nullptr;
}

void Begin(S_FOG_LIGHT_RECORD& record, const S_VOLUMETRIC_FOG_VIEW& view) {
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.matrix, kIdentity, sizeof(kIdentity));
    record.shadowIndex = -1;
    record.frameFlag = view.frameFlag;
    record.shadowValue = kNoTableShadowValue;
}

void LocalScatter(S_FOG_LIGHT_RECORD& record, const S_VOLUMETRIC_FOG_VIEW& view, std::int32_t kind) {
    record.kind = kind;
    for (float& value : record.intensity) {
        value = view.fogLightIntensity;
    }
    record.factor = 0.5f;
    record.shadowTexture = nullptr;
}

} // namespace

void ConvertClipToTextureMatrix(const float in[16], float offsetX, float offsetY, float out[16]) {
    bool onlyLast = in[15] == 1.0f;
    for (int i = 0; i < 15 && onlyLast; ++i) {
        onlyLast = in[i] == 0.0f;
    }
    if (onlyLast) {
        std::memcpy(out, in, sizeof(float) * 16);
        return;
    }
    for (int row = 0; row < 4; ++row) {
        const float* r = in + row * 4;
        float* o = out + row * 4;
        const float x = r[0];
        const float y = r[1];
        const float w = r[3];
        o[0] = 0.5f * x + (0.5f + offsetX) * w;
        o[1] = -0.5f * y + (0.5f + offsetY) * w;
        o[2] = r[2];
        o[3] = w;
    }
}

bool BuildVolumetricFogLightRecords(CEngine* engine, IVolumetricFogObject* fog,
                                    const S_VOLUMETRIC_FOG_VIEW* view, std::uint32_t shadowWidth,
                                    std::uint32_t shadowHeight, std::uint32_t* parallelCount,
                                    std::uint32_t* pointCount, std::uint32_t* spotCount,
                                    S_FOG_LIGHT_RECORD** records) {
    *parallelCount = *pointCount = *spotCount = 0;
    *records = nullptr;
    if (view == nullptr || fog == nullptr || engine == nullptr) {
        return false;
    }
    const S_VOLUMETRIC_FOG_VIEW& v = *view;
    const bool parallelIntensity = v.fogParallelIntensity[0] > 0.0f || v.fogParallelIntensity[1] > 0.0f ||
                                   v.fogParallelIntensity[2] > 0.0f;
    *parallelCount = v.hasParallelShadow && parallelIntensity ? 1u : 0u;
    if (v.fogLightIntensity > 0.0f) {
        *pointCount = v.pointLightCount;
        *spotCount = v.spotLightCount;
    }
    const std::uint64_t total = std::uint64_t{*parallelCount} + *pointCount + *spotCount;
    if (total == 0) {
        return false;
    }
    auto* array = static_cast<S_FOG_LIGHT_RECORD*>(
        engine->GetObjectAllocator()->Allocate(total * sizeof(S_FOG_LIGHT_RECORD), &kViewAllocationTag));
    if (array == nullptr) {
        *parallelCount = *pointCount = *spotCount = 0;
        return false;
    }
    const float halfTexelX = shadowWidth != 0 ? 0.5f / static_cast<float>(shadowWidth) : 0.0f;
    const float halfTexelY = shadowHeight != 0 ? 0.5f / static_cast<float>(shadowHeight) : 0.0f;
    S_FOG_LIGHT_RECORD* record = array;

    if (*parallelCount != 0) {
        Begin(*record, v);
        const S_FOG_CASCADE_TABLE* table = SelectCascadeTable(v);
        if (v.specialParallelShadow) {
            ConvertClipToTextureMatrix(v.specialViewProjection, halfTexelX, halfTexelY, record->matrix);
            record->shadowIndex = 0;
        } else if (table != nullptr && table->count != 0) {
            const std::uint32_t cascades = std::min<std::uint32_t>(table->count, 4);
            for (std::uint32_t c = 0; c < cascades; ++c) {
                ConvertClipToTextureMatrix(table->matrices[c], 0.0f, 0.0f, record->cascadeMatrices[c]);
                record->cascadeSplits[c] = table->splits[c];
                std::memcpy(record->cascadeExtra[c], table->extra[c], sizeof(record->cascadeExtra[c]));
            }
            record->cascadeCount = static_cast<std::int32_t>(cascades);
            record->shadowIndex = 0;
            record->shadowValue = v.parallelShadowValue;
        }
        record->kind = FOG_LIGHT_PARALLEL;
        std::memcpy(record->intensity, v.fogParallelIntensity, sizeof(v.fogParallelIntensity));
        record->intensity[3] = 1.0f;
        record->factor = std::clamp(v.fogParallelFactor, 0.0f, 0.999f);
        record->shadowTexture = v.parallelShadowTexture;
        ++record;
    }
    for (std::uint32_t i = 0; i < *pointCount; ++i, ++record) {
        Begin(*record, v);
        if (i < v.pointShadowCount && v.pointShadows != nullptr) {
            record->matrix[0] = v.pointShadows[i].placement[0];
            record->matrix[1] = v.pointShadows[i].placement[1];
            record->shadowIndex = static_cast<std::int32_t>(i);
            record->shadowValue = v.hasShadowTable ? v.pointShadows[i].value : kNoTableShadowValue;
        }
        LocalScatter(*record, v, FOG_LIGHT_POINT);
    }
    for (std::uint32_t i = 0; i < *spotCount; ++i, ++record) {
        Begin(*record, v);
        if (i < v.spotShadowCount && v.spotShadows != nullptr) {
            ConvertClipToTextureMatrix(v.spotShadows[i].matrix, halfTexelX, halfTexelY, record->matrix);
            record->shadowIndex = static_cast<std::int32_t>(i);
            record->shadowValue = v.hasShadowTable ? v.spotShadows[i].value : kNoTableShadowValue;
        }
        LocalScatter(*record, v, FOG_LIGHT_SPOT);
    }

    if (!fog->AcceptLightRecords(array, static_cast<std::uint32_t>(total))) {
        engine->GetObjectAllocator()->Free(array);
        return false;
    }
    *records = array;
    return true;
}

void FreeVolumetricFogLightRecords(CEngine* engine, S_FOG_LIGHT_RECORD* records) {
    if (engine != nullptr && records != nullptr) {
        engine->GetObjectAllocator()->Free(records);
    }
}

bool BindVolumetricFogShadowLists(const CRenderGraphContext* context, std::uint32_t viewIndex,
                                  IVolumetricFogObject* fog) {
    if (context == nullptr || fog == nullptr || viewIndex >= kViewSlotCount ||
        context->m_views[viewIndex] == nullptr) {
        return false;
    }
    const CViewFrame& view = *context->m_views[viewIndex];
    const CViewItemList* points = view.GetList(POOL_POINT_LIGHTS);
    const CViewItemList* spots = view.GetList(POOL_SPOT_LIGHTS);
    // The shadow list is each light list's fourth buffer.
    fog->SetShadowLists(points != nullptr ? points->m_gpuBuffers[3] : nullptr,
                        spots != nullptr ? spots->m_gpuBuffers[3] : nullptr);
    return true;
}

} // namespace wexo::impl_qhgl
