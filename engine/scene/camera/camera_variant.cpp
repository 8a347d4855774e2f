// Camera variant selection: explicit entries, pair blends, locations, map regions and the time-weather
// grid of a camera's list container.
#include "engine/scene/camera/camera_variant.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/framework/object.h"
#include "engine/framework/region_grid.h"
#include "engine/framework/type_info.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/camera/camera_property_list.h"
#include "engine/scene/camera/camera_type_info.h"
#include "engine/scene/camera/location.h"
#include "engine/scene/camera/reference_camera.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kFloatElementKind = 8;

std::atomic<VariantMapAccessor> g_mapAccessor{nullptr};

// A byte range of the working block and whether it holds floats; built once from both kinds' property
// lists (every block field either kind publishes).
struct SBlendField {
    std::uint32_t offset;
    std::uint32_t bytes;
    bool numbers;
};

const std::vector<SBlendField>& BlendFields() {
    static const std::vector<SBlendField> fields = [] {
        std::vector<SBlendField> out;
        std::vector<bool> seen(sizeof(CameraParameterBlock), false);
        for (bool perspective : {false, true}) {
            for (const S_CAMERA_PROPERTY& p : GetCameraPropertyList(perspective)) {
                if (p.target != CAMERA_PROPERTY_BLOCK_FIELD ||
                    p.blockOffset >= sizeof(CameraParameterBlock) || seen[p.blockOffset]) {
                    continue;
                }
                const std::uint32_t kind = (p.typeCode >> 24) & 0xFu;
                const std::uint32_t count = p.typeCode & 0xFFFFFFu;
                static constexpr std::uint32_t kSizes[16] = {1, 1, 2,  2,  4, 4,  8, 8,
                                                             4, 8, 16, 64, 8, 12, 0, 0};
                const std::uint32_t bytes = kSizes[kind] * count;
                if (bytes == 0 || p.blockOffset + bytes > sizeof(CameraParameterBlock)) {
                    continue;
                }
                seen[p.blockOffset] = true;
                out.push_back(SBlendField{p.blockOffset, bytes, kind == kFloatElementKind});
            }
        }
        return out;
    }();
    return fields;
}

CListContainer* ListOf(const CCameraObject* camera, const CEngine* engine) {
    const CObject* list = camera->m_held[CAMERA_ROW_ListContainerObjectNameHash];
    if (list == nullptr || list->m_instance == nullptr || list->m_typeInfo == nullptr ||
        !IsOrIsKindOf(list->m_typeInfo, engine, CObjectTypeInfo::kArrayHash)) {
        return nullptr;
    }
    return static_cast<CListContainer*>(list->m_instance);
}

// The camera of entry `index` (null when the entry, its instance or its camera is missing).
ICameraObject* EntryCamera(CListContainer* list, const CEngine* engine, std::uint32_t index) {
    return GetCameraInterface(list->GetEntry(index), engine);
}

// Blends need the camera body itself; an entry that only forwards (a "Reference") counts as missing.
CCameraObject* EntryBody(CListContainer* list, const CEngine* engine, std::uint32_t index) {
    return dynamic_cast<CCameraObject*>(EntryCamera(list, engine, index));
}

ICameraObject* Finish(CCameraObject* base, const CEngine* engine, CCameraObject* output) {
    base->FinishBlendedCamera(engine, *output);
    return output;
}

ICameraObject* LocationPath(CCameraObject* base, const CEngine* engine, CListContainer* list, std::uint32_t n,
                            const float position[4], CCameraObject* output) {
    const CObject* manager = base->GetLocationManagerObject();
    if (manager->m_instance == nullptr || manager->m_typeInfo == nullptr ||
        !IsOrIsKindOf(manager->m_typeInfo, engine, kLocationManagerTypeHash)) {
        return base;
    }
    LocationHit best{-1, 0.0f};
    LocationHit second{-1, 0.0f};
    if (!static_cast<const LocationManagerRecord*>(manager->m_instance)
             ->QueryLocation(engine, &best, &second, position)) {
        return base;
    }
    if (best.locationIndex < 0 || std::uint32_t(best.locationIndex) >= n - 1) {
        return base;
    }
    ICameraObject* bestCamera = EntryCamera(list, engine, std::uint32_t(best.locationIndex) + 1);
    if (bestCamera == nullptr) {
        return base;
    }
    if (best.weight >= 1.0f) {
        return bestCamera;
    }
    auto* bestBody = dynamic_cast<CCameraObject*>(bestCamera);
    if (output == nullptr || bestBody == nullptr) {
        return base;
    }
    if (second.locationIndex >= 0 && std::uint32_t(second.locationIndex) < n - 1) {
        CCameraObject* secondBody = EntryBody(list, engine, std::uint32_t(second.locationIndex) + 1);
        if (secondBody == nullptr) {
            return bestCamera;
        }
        BlendCameras(*output, *secondBody, *bestBody, best.weight);
    } else {
        BlendCameras(*output, *base, *bestBody, best.weight);
    }
    return Finish(base, engine, output);
}

ICameraObject* PairBlend(CCameraObject* base, const CEngine* engine, CListContainer* list, std::uint32_t n,
                         std::int32_t a, std::int32_t b, CCameraObject* output, float weight) {
    const auto body = [&](std::int32_t index) -> CCameraObject* {
        if (index < 1) {
            return base;
        }
        return std::uint32_t(index) < n ? EntryBody(list, engine, std::uint32_t(index)) : nullptr;
    };
    CCameraObject* first = body(a);
    CCameraObject* second = body(b);
    if (first == nullptr || second == nullptr || output == nullptr) {
        return base;
    }
    BlendCameras(*output, *first, *second, weight);
    return Finish(base, engine, output);
}

ICameraObject* GridPath(CCameraObject* base, const CEngine* engine, CListContainer* list, std::uint32_t n,
                        const SVariantMap& map, const float position[4], float timeOfDay, float weather,
                        CCameraObject* output) {
    const std::uint32_t m = map.timeKeyCount;
    const std::uint32_t w = map.weatherKeyCount;
    float ft = 0.0f;
    float fw = 0.0f;
    const std::int32_t it = FindKeyInterval(map.grid, timeOfDay, 0.0f, 24.0f, 0, m, &ft);
    if (it == -1) {
        return base;
    }
    const std::int32_t iw = FindKeyInterval(map.grid, weather, 0.0f, 1.0f, m, w, &fw);
    if (iw == -1) {
        return base;
    }
    const std::uint32_t pt = it > 0 ? std::uint32_t(it) - 1 : m - 1;
    const std::uint32_t pw = iw > 0 ? std::uint32_t(iw) - 1 : w - 1;
    const std::uint8_t region = FindMapRegion(map.grid, position[0], position[2]);
    const std::uint64_t slot = region == CRegionGrid::kOutside ? 0u : std::uint64_t(region) + 1;
    const std::uint64_t k = n / (std::uint64_t(m) * w + 1);
    const auto index = [&](std::uint64_t t, std::uint64_t wk) { return k + (t + slot * m) * w + wk; };
    const std::uint64_t corners[4] = {index(pt, pw), index(pt, std::uint32_t(iw)),
                                      index(std::uint32_t(it), pw),
                                      index(std::uint32_t(it), std::uint32_t(iw))};
    CCameraObject* c[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (corners[i] >= n) {
            return base;
        }
        c[i] = EntryBody(list, engine, std::uint32_t(corners[i]));
        if (c[i] == nullptr) {
            return base;
        }
    }
    const bool ortho = c[0]->IsOrthographic();
    for (const CCameraObject* camera : c) {
        if (camera->IsOrthographic() != ortho) {
            return base;
        }
    }
    CCameraObject* c00 = c[0];
    CCameraObject* c01 = c[1];
    CCameraObject* c10 = c[2];
    CCameraObject* c11 = c[3];
    if (fw <= 0.0f || fw >= 1.0f) {
        CCameraObject* low = fw <= 0.0f ? c00 : c01;
        CCameraObject* high = fw <= 0.0f ? c10 : c11;
        if (ft <= 0.0f) {
            return low;
        }
        if (ft >= 1.0f) {
            return high;
        }
        BlendCameras(*output, *low, *high, ft);
    } else if (ft <= 0.0f) {
        BlendCameras(*output, *c00, *c01, fw);
    } else if (ft >= 1.0f) {
        BlendCameras(*output, *c10, *c11, fw);
    } else {
        CCameraObject first(ortho);
        CCameraObject second(ortho);
        BlendCameras(first, *c00, *c01, fw);
        BlendCameras(second, *c10, *c11, fw);
        BlendCameras(*output, first, second, ft);
    }
    return Finish(base, engine, output);
}

} // namespace

void SetVariantMapAccessor(VariantMapAccessor accessor) {
    g_mapAccessor.store(accessor, std::memory_order_release);
}

void BlendCameras(CCameraObject& output, const CCameraObject& first, const CCameraObject& second, float x) {
    auto* out = reinterpret_cast<std::uint8_t*>(&output.Working());
    const auto* a = reinterpret_cast<const std::uint8_t*>(&first.Working());
    const auto* b = reinterpret_cast<const std::uint8_t*>(&second.Working());
    for (const SBlendField& field : BlendFields()) {
        if (!field.numbers) {
            std::memcpy(out + field.offset, (x < 0.5f ? a : b) + field.offset, field.bytes);
            continue;
        }
        for (std::uint32_t at = field.offset; at < field.offset + field.bytes; at += 4) {
            float u = 0.0f;
            float v = 0.0f;
            std::memcpy(&u, a + at, 4);
            std::memcpy(&v, b + at, 4);
            const float blended = u * (1.0f - x) + v * x;
            std::memcpy(out + at, &blended, 4);
        }
    }
}

ICameraObject* GetListCamera(CCameraObject* camera, const CEngine* engine, std::uint32_t index) {
    CListContainer* list = ListOf(camera, engine);
    if (list == nullptr || list->GetCount() <= 1 || index == 0 || index >= list->GetCount()) {
        return camera;
    }
    const CObject* entry = list->GetEntry(index);
    if (entry == nullptr || entry->m_instance == nullptr || entry->m_typeInfo == nullptr ||
        !(IsOrIsKindOf(entry->m_typeInfo, engine, kPerspectiveCameraTypeHash) ||
          IsOrIsKindOf(entry->m_typeInfo, engine, kOrthoCameraTypeHash))) {
        return camera;
    }
    return static_cast<ICameraObject*>(entry->m_instance);
}

ICameraObject* SelectCameraVariant(CCameraObject* base, const CEngine* engine, const float position[4],
                                   float timeOfDay, float weather, std::int32_t explicitIndex,
                                   CCameraObject* output, std::int32_t selector, std::int32_t secondIndex,
                                   float pairWeight) {
    CListContainer* list = ListOf(base, engine);
    const std::uint32_t n = list != nullptr ? list->GetCount() : 0u;
    if (n <= 1) {
        return base;
    }
    if (explicitIndex > 0 && std::uint32_t(explicitIndex) < n) {
        ICameraObject* entry = EntryCamera(list, engine, std::uint32_t(explicitIndex));
        return entry != nullptr ? entry : base;
    }
    if (explicitIndex == 0 || (selector == 0 && secondIndex < 0)) {
        return base;
    }
    SVariantMap map{};
    const VariantMapAccessor accessor = g_mapAccessor.load(std::memory_order_acquire);
    const CObject* mapObject = list->GetEntry(0);
    if (mapObject == nullptr || accessor == nullptr || !accessor(mapObject, engine, &map)) {
        return base;
    }
    if (base->GetLocationManagerObject() != nullptr && selector < 0) {
        return LocationPath(base, engine, list, n, position, output);
    }
    if (selector >= 0 && secondIndex >= 0) {
        return PairBlend(base, engine, list, n, selector, secondIndex, output, pairWeight);
    }
    if (map.grid == nullptr) {
        return base;
    }
    if (timeOfDay >= 0.0f && timeOfDay <= 24.0f && weather >= 0.0f && weather <= 1.0f && output != nullptr &&
        selector <= 0) {
        return GridPath(base, engine, list, n, map, position, timeOfDay, weather, output);
    }
    const std::uint32_t region =
        selector > 0 ? std::uint32_t(selector - 1) % 256u : FindMapRegion(map.grid, position[0], position[2]);
    if (region < n - 1) {
        ICameraObject* entry = EntryCamera(list, engine, region + 1);
        return entry != nullptr ? entry : base;
    }
    return base;
}

} // namespace wexo::impl_qhgl
