// Publication of a view's local-light shadows, shadow levels and area-light buffers to the material features.
#include "engine/gfx/view_passes/view_shadow_publication.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/core/resource.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view_passes/render_state_helpers.h"
#include "engine/gfx/view_passes/volumetric_fog_lights.h"

namespace wexo::impl_qhgl {

namespace {

// Installed once at start-up by the material features, the frame set-up and the nature kind.
S_LIGHT_FEATURE_RECORDS g_records;
std::atomic<ViewLightPublicationFunction> g_publication{nullptr};
std::atomic<NatureShadowLevelReader> g_natureReader{nullptr};

constexpr std::uint8_t kPublishShadow = 1u << 4;
constexpr std::uint8_t kBakedShadow = 1u << 5;

const S_VIEW_LIGHT_PUBLICATION* Publication(const CRenderGraphContext* context, std::uint32_t viewIndex) {
    ViewLightPublicationFunction function = g_publication.load(std::memory_order_acquire);
    return function != nullptr ? function(context, viewIndex) : nullptr;
}

const CViewFrame* Frame(const CRenderGraphContext* context, std::uint32_t viewIndex) {
    return context != nullptr && viewIndex < kViewSlotCount ? context->m_views[viewIndex] : nullptr;
}

struct S_Listed {
    const IViewLocalLightShadow* shadow;
    bool baked;
    std::uint16_t bakedIndex;
};

// The lights of `kind` to publish, in list order; answers their number and whether every strength is 0 or
// below.
std::uint32_t CollectLights(const S_VIEW_LIGHT_PUBLICATION* publication, std::uint32_t kind,
                            S_Listed (&out)[kLightShadowTableCapacity], bool* allZero) {
    std::uint32_t n = 0;
    *allZero = true;
    for (const S_VIEW_LOCAL_LIGHT* node = publication != nullptr ? publication->localLights : nullptr;
         node != nullptr && n < kLightShadowTableCapacity; node = node->next) {
        if (node->kind != kind || (node->shadowFlags & kPublishShadow) == 0 || node->shadow == nullptr) {
            continue;
        }
        out[n++] = S_Listed{node->shadow, (node->shadowFlags & kBakedShadow) != 0, node->bakedIndex};
        *allZero = *allZero && !(node->shadow->GetStrength() > 0.0f);
    }
    return n;
}

// The baked pages of the view's baked-shadow texture (entries per page and the extra-data kind tag).
struct S_Page {
    const std::uint8_t* data;
    std::uint32_t bytes;
};
std::uint32_t CollectPages(const S_VIEW_LIGHT_PUBLICATION* publication, std::uint32_t shift,
                           std::uint32_t limit, std::uint32_t tagKind, S_Page (&pages)[32]) {
    const IBakedShadowTexture* texture = publication != nullptr ? publication->bakedShadows : nullptr;
    if (texture == nullptr || texture->GetElementCount() == 0) {
        return 0;
    }
    const std::uint32_t count = std::min(((texture->GetElementCount() - 1) >> shift) + 1, limit);
    for (std::uint32_t j = 0; j < count; ++j) {
        pages[j] = S_Page{nullptr, 0};
        texture->FindExtraData(j * 256 + tagKind, &pages[j].data, &pages[j].bytes);
    }
    return count;
}

// The baked entry of index `o` when its page holds it wholly, else null.
const std::uint8_t* BakedEntry(const S_Page (&pages)[32], std::uint32_t pageCount, std::uint32_t perPage,
                               std::uint32_t entryBytes, std::uint32_t o) {
    const std::uint32_t page = o / perPage;
    if (page >= pageCount || pages[page].data == nullptr) {
        return nullptr;
    }
    const std::uint32_t offset = (o % perPage) * entryBytes;
    return offset + entryBytes <= pages[page].bytes ? pages[page].data + offset : nullptr;
}

void BindAreaLights(S_AREA_LIGHT_FEATURE_RECORD* record, qhgl::CResource* buffer, qhgl::CResource* culling) {
    record->value = 0;
    if (buffer != nullptr) {
        SetReferencedSlot(record->first, buffer);
        SetReferencedSlot(record->second, culling);
        return;
    }
    SetReferencedSlot(record->first, static_cast<qhgl::CResource*>(nullptr));
    SetReferencedSlot(record->second, static_cast<qhgl::CResource*>(nullptr));
}

} // namespace

void SetLightFeatureRecords(const S_LIGHT_FEATURE_RECORDS& records) {
    g_records = records;
}
S_POINT_LIGHT_SHADOW_TABLE* GetSubPointLightShadowMap() {
    return g_records.pointShadows;
}
S_SPOT_LIGHT_SHADOW_TABLE* GetSubSpotLightShadowMap() {
    return g_records.spotShadows;
}
void SetViewLightPublicationFunction(ViewLightPublicationFunction function) {
    g_publication.store(function, std::memory_order_release);
}
void SetNatureShadowLevelReader(NatureShadowLevelReader reader) {
    g_natureReader.store(reader, std::memory_order_release);
}

std::uint32_t GetShadowTableMode(std::int32_t mainLightShadowMode, bool allStrengthsZero) {
    const std::int32_t c = mainLightShadowMode == 0 ? 1 : mainLightShadowMode;
    if (c == 108 || c == 9) {
        return 8;
    }
    if (c == 8 && allStrengthsZero) {
        return 1;
    }
    return static_cast<std::uint32_t>(c);
}

void ApplyViewSettingStep1(CRenderGraphContext* context, std::uint32_t viewIndex) {
    S_POINT_LIGHT_SHADOW_TABLE* table = GetSubPointLightShadowMap();
    const CViewFrame* frame = Frame(context, viewIndex);
    if (table == nullptr || frame == nullptr) {
        return;
    }
    const S_VIEW_LIGHT_PUBLICATION* publication = Publication(context, viewIndex);
    const std::int32_t mainMode = publication != nullptr && publication->mainLightShadowMode >= 0
                                      ? publication->mainLightShadowMode
                                      : 8;
    std::memset(table->entries, 0, sizeof(table->entries));
    table->count = 0;
    table->maxLevel = 0;
    S_Listed lights[kLightShadowTableCapacity];
    bool allZero = true;
    const std::uint32_t n = CollectLights(publication, 2, lights, &allZero);
    if (n == 0) {
        return;
    }
    S_Page pages[32];
    const std::uint32_t pageCount = CollectPages(publication, 4, 16, 9, pages);
    table->mode = GetShadowTableMode(mainMode, allZero);
    table->count = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        S_POINT_LIGHT_SHADOW_TABLE::S_ENTRY& entry = table->entries[i];
        const std::uint8_t* baked =
            lights[i].baked ? BakedEntry(pages, pageCount, 16, 36, lights[i].bakedIndex) : nullptr;
        if (baked != nullptr) {
            std::memcpy(entry.first, baked, 16);
            std::memcpy(entry.second, baked + 16, 16);
            std::memcpy(&entry.value, baked + 32, 4);
        } else {
            float scale = 0.0f;
            lights[i].shadow->GetPointShadow(entry.first, entry.second, &scale);
            // A zero scale would send an infinite value to the shaders.
            entry.value = scale != 0.0f ? lights[i].shadow->GetStrength() / scale : 0.0f;
        }
        table->maxLevel = std::max(table->maxLevel, lights[i].shadow->GetLevel());
    }
}

void ApplyViewSettingStep2(CRenderGraphContext* context, std::uint32_t viewIndex) {
    S_SPOT_LIGHT_SHADOW_TABLE* table = GetSubSpotLightShadowMap();
    const CViewFrame* frame = Frame(context, viewIndex);
    if (table == nullptr || frame == nullptr) {
        return;
    }
    const S_VIEW_LIGHT_PUBLICATION* publication = Publication(context, viewIndex);
    const std::int32_t mainMode = publication != nullptr && publication->mainLightShadowMode >= 0
                                      ? publication->mainLightShadowMode
                                      : 8;
    std::memset(table->entries, 0, sizeof(table->entries));
    table->count = 0;
    table->maxLevel = 0;
    S_Listed lights[kLightShadowTableCapacity];
    bool allZero = true;
    const std::uint32_t n = CollectLights(publication, 3, lights, &allZero);
    if (n == 0) {
        return;
    }
    S_Page pages[32];
    const std::uint32_t pageCount = CollectPages(publication, 3, 32, 10, pages);
    table->mode = GetShadowTableMode(mainMode, allZero);
    table->count = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        S_SPOT_LIGHT_SHADOW_TABLE::S_ENTRY& entry = table->entries[i];
        const std::uint8_t* baked =
            lights[i].baked ? BakedEntry(pages, pageCount, 8, 80, lights[i].bakedIndex) : nullptr;
        if (baked != nullptr) {
            std::memcpy(entry.matrix, baked, 64);
            std::memcpy(entry.vector, baked + 64, 16);
        } else {
            float camera[16];
            float p[4];
            float q[4];
            float floats[2];
            lights[i].shadow->GetSpotShadow(camera, p, q, floats);
            ConvertClipToTextureMatrix(camera, 0.0f, 0.0f, entry.matrix);
            qhgl::S_MATRIX m;
            std::memcpy(&m, entry.matrix, sizeof(m));
            const qhgl::S_VECTOR4 pv{p[0], p[1], p[2], p[3]};
            const qhgl::S_VECTOR4 qv{q[0], q[1], q[2], q[3]};
            qhgl::S_VECTOR4 tp;
            qhgl::S_VECTOR4 tq;
            qhgl::TransformVector4(&tp, &m, &pv);
            qhgl::TransformVector4(&tq, &m, &qv);
            if (std::fabs(tp[0]) > std::fabs(tp[1])) {
                entry.vector[0] = tp[0];
                entry.vector[1] = tq[1];
            } else {
                entry.vector[0] = tq[0];
                entry.vector[1] = tp[1];
            }
            entry.vector[2] = floats[0];
            entry.vector[3] = floats[1];
        }
        table->maxLevel = std::max(table->maxLevel, lights[i].shadow->GetLevel());
    }
}

void DisableShadowLevels() {
    if (g_records.shadowLevelMaps != nullptr) {
        for (int i = 0; i < 3; ++i) {
            g_records.shadowLevelMaps[i] = -1;
        }
    }
}

void PublishViewShadowLevels(CRenderGraphContext* context, std::uint32_t viewIndex) {
    const S_COMMON_VIEW_SETTING* settings = context != nullptr ? context->m_settings : nullptr;
    const CViewFrame* frame = Frame(context, viewIndex);
    NatureShadowLevelReader reader = g_natureReader.load(std::memory_order_acquire);
    if (settings == nullptr || settings->HeightFogType < 1 || settings->HeightFogType > 5 ||
        frame == nullptr || frame->m_natureStaticRecord == nullptr || reader == nullptr ||
        g_records.shadowLevels == nullptr || (settings->VisiblityFlag & (1 << 9)) == 0) {
        DisableShadowLevels();
        return;
    }
    const float height = frame->m_camera.Eye[1];
    for (std::uint32_t level = 0; level < 3; ++level) {
        S_SHADOW_LEVEL_VALUES values{};
        S_SHADOW_FEATURE_SLOT& slot = g_records.shadowLevels[level];
        if (!reader(frame->m_natureStaticRecord, level, &values)) {
            slot.level = -1;
            continue;
        }
        SetShadowFeatureParameters(slot, values.level, values.compareEnabled, values.nearDistance,
                                   values.farDistance, values.block, values.bias, values.cascades);
        slot.offset = height;
        if (g_records.shadowLevelMaps != nullptr) {
            g_records.shadowLevelMaps[level] = slot.level;
        }
    }
}

bool BindViewPolygonalLights(CRenderGraphContext* context, std::uint32_t viewIndex,
                             qhgl::CResource* culling) {
    if (Frame(context, viewIndex) == nullptr) {
        return false;
    }
    if (g_records.polygonalLights != nullptr) {
        const S_VIEW_LIGHT_PUBLICATION* publication = Publication(context, viewIndex);
        BindAreaLights(g_records.polygonalLights,
                       publication != nullptr ? publication->polygonalLightBuffer : nullptr, culling);
    }
    return true;
}

bool BindViewLinearLights(CRenderGraphContext* context, std::uint32_t viewIndex, qhgl::CResource* culling) {
    if (Frame(context, viewIndex) == nullptr) {
        return false;
    }
    if (g_records.linearLights != nullptr) {
        const S_VIEW_LIGHT_PUBLICATION* publication = Publication(context, viewIndex);
        BindAreaLights(g_records.linearLights,
                       publication != nullptr ? publication->linearLightBuffer : nullptr, culling);
    }
    return true;
}

bool HasTerrainDeformationBuffer(const CRenderGraphContext* context, const void* /*unused*/,
                                 std::uint32_t viewIndex) {
    const S_COMMON_VIEW_SETTING* settings = context != nullptr ? context->m_settings : nullptr;
    if (settings == nullptr || (settings->FlagEX & (1u << 20)) == 0) {
        return false;
    }
    const CViewFrame* frame = Frame(context, viewIndex);
    return frame != nullptr && (frame->m_camera.CameraFlags & 1u) == 0 &&
           frame->m_camera.Params.TerrainDeformBufferRange > 0.0f;
}

} // namespace wexo::impl_qhgl
