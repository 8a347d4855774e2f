// Shadow-map pools, the cascade shadow map of a view camera and the per-frame steps of a shadow-map object.
#include "engine/gfx/view/shadow_map_pool.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/gfx/view/view_kind_support.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<ShadowMapFactory> g_factory{nullptr};

// Cascades of a "ShadowmapType" on path A (1, 6, 7, 8) or C (0, 9, 10, 11); 0 for any other type.
std::uint32_t CascadeCount(std::int32_t type, bool pathA) {
    static constexpr std::int32_t kPathA[4] = {1, 6, 7, 8};
    static constexpr std::int32_t kPathC[4] = {0, 9, 10, 11};
    const std::int32_t* types = pathA ? kPathA : kPathC;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (types[i] == type) {
            return i + 1;
        }
    }
    return 0;
}

// A split at `start` unless the erase distance comes first; never below the previous split.
float Split(float eraseFar, float start, float previous) {
    return eraseFar <= start ? eraseFar : std::max(previous, start);
}

} // namespace

void SetShadowMapFactory(ShadowMapFactory factory) {
    g_factory.store(factory, std::memory_order_release);
}

std::int32_t GetShadowMapPoolKind(std::uint32_t pool) {
    switch (pool) {
    case SHADOW_POOL_CASCADE_A:
        return 8;
    case SHADOW_POOL_CASCADE_C:
        return 11;
    case SHADOW_POOL_TARGET_SET:
        return 2;
    case SHADOW_POOL_FOG:
        return 1;
    default:
        return 0;
    }
}

S_SHADOW_MAP_NODE* CShadowMapPool::Acquire(CEngine* engine) {
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    S_SHADOW_MAP_NODE* node = m_cursor;
    if (node != nullptr) {
        m_cursor = node->next;
    } else if (ShadowMapFactory factory = g_factory.load(std::memory_order_acquire);
               factory != nullptr && engine != nullptr) {
        CViewShadowMapObject* object = factory(engine, m_pool);
        if (object != nullptr) {
            node = static_cast<S_SHADOW_MAP_NODE*>(
                engine->GetObjectAllocator()->Allocate(sizeof(S_SHADOW_MAP_NODE), &kViewAllocationTag));
            if (node == nullptr) {
                object->Release();
            } else {
                *node = S_SHADOW_MAP_NODE{object, m_head, GetShadowMapPoolKind(m_pool), 0, nullptr, 0, 0};
                m_head = node;
            }
        }
    }
    qhgl::SpinLockReleaseBits(&m_lock, 1);
    return node;
}

void CShadowMapPool::ReleaseAll(CEngine* engine) {
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    S_SHADOW_MAP_NODE* node = m_head;
    m_head = m_cursor = nullptr;
    qhgl::SpinLockReleaseBits(&m_lock, 1);
    while (node != nullptr) {
        S_SHADOW_MAP_NODE* next = node->next;
        if (node->object != nullptr) {
            node->object->Release();
        }
        engine->GetObjectAllocator()->Free(node);
        node = next;
    }
}

S_SHADOW_MAP_NODE* AcquireCascadeShadowMap(CShadowMapPool& pool, CEngine* engine, const CWEXOCamera& camera,
                                           bool pathA) {
    S_SHADOW_MAP_NODE* node = pool.Acquire(engine);
    if (node == nullptr) {
        return nullptr;
    }
    const CameraParameterBlock& c = camera.Params;
    const std::uint32_t cascades = CascadeCount(c.ShadowmapType, pathA);
    if (cascades == 0) {
        // The node stays taken for the frame.
        return nullptr;
    }
    const float f = c.ShadowEraseFarEnd;
    const float s1 = Split(f, c.ShadowCascadeStart, 0.0f);
    const float s2 = Split(f, c.ShadowCascade2Start, s1);
    const float s3 = Split(f, c.ShadowCascade3Start, s2);
    float splits[4] = {f, f, f, f};
    const float ordered[3] = {s1, s2, s3};
    for (std::uint32_t i = 0; i + 1 < cascades; ++i) {
        splits[i] = ordered[i];
    }
    CViewShadowMapObject& object = *node->object;
    StoreRunningMaximum(object.m_splits, cascades, splits);
    object.m_cascadeCount = cascades;
    object.m_cascadeMask = (1u << cascades) + 0x7FFFFFFFu;
    object.m_clearWord = 0;
    if (object.m_customRectangles == 0) {
        object.LayoutDefaultCascadeRectangles(cascades);
    }
    object.Update();
    if (c.ShadowCascadeRectResolveType != 0) {
        if (object.m_rectangleLock == 0) {
            object.m_clearWord = 0;
            object.m_customRectangles = 1;
            const float rectangles[4][4] = {
                {static_cast<float>(c.ShadowCascadeRectLeft), static_cast<float>(c.ShadowCascadeRectTop),
                 static_cast<float>(c.ShadowCascadeRectWidth), static_cast<float>(c.ShadowCascadeRectHeight)},
                {static_cast<float>(c.ShadowCascade1RectLeft), static_cast<float>(c.ShadowCascade1RectTop),
                 static_cast<float>(c.ShadowCascade1RectWidth),
                 static_cast<float>(c.ShadowCascade1RectHeight)},
                {static_cast<float>(c.ShadowCascade2RectLeft), static_cast<float>(c.ShadowCascade2RectTop),
                 static_cast<float>(c.ShadowCascade2RectWidth),
                 static_cast<float>(c.ShadowCascade2RectHeight)},
                {static_cast<float>(c.ShadowCascade3RectLeft), static_cast<float>(c.ShadowCascade3RectTop),
                 static_cast<float>(c.ShadowCascade3RectWidth),
                 static_cast<float>(c.ShadowCascade3RectHeight)}};
            const std::uint32_t count = std::min<std::uint32_t>(object.m_rectangleCount, 4);
            std::memcpy(object.m_rectangles, rectangles, sizeof(float) * 4 * count);
        }
    } else {
        object.m_customRectangles = 0;
    }
    object.m_maxSampleRadius = c.ShadowMaxSampleRadius > 0.0f ? c.ShadowMaxSampleRadius : camera.FarDistance;
    return node;
}

bool PrepareShadowMapFrame(CViewShadowMapObject* object, void* frameData, std::uint64_t capacity) {
    if (object == nullptr) {
        return false;
    }
    object->m_frameRecords[0] = object->GetFrameRecord(object->m_viewIndex, frameData, capacity);
    object->m_frameRecords[1] = object->GetSecondFrameRecord(object->m_viewIndex);
    object->m_pending = nullptr;
    return object->m_frameRecords[0] != nullptr && object->m_frameRecords[1] != nullptr;
}

bool BeginShadowMapCascade(CViewShadowMapObject* object, qhgl::CGraphicsDevice* device,
                           std::int32_t cascade) {
    if (object == nullptr) {
        return false;
    }
    if (object->m_beginCount == 0 && !object->Begin(device, cascade)) {
        return false;
    }
    ++object->m_beginCount;
    if (object->m_currentSlot != nullptr) {
        *object->m_currentSlot = object;
    }
    return true;
}

} // namespace wexo::impl_qhgl
