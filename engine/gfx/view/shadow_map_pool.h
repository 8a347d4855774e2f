// The shadow-map pools of a frame context: nodes holding shadow-map objects, handed out once per frame and
// recycled at its end; the cascade shadow map of a view camera; the frame preparation and cascade begin of a
// shadow-map object.
#pragma once

#include <cstdint>

#include "engine/gfx/view/view_services.h"

namespace qhgl {
class CGraphicsDevice;
}
namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
struct CWEXOCamera;

// A shadow-map object as the view passes configure it; the shadow-map kinds implement its operations.
class CViewShadowMapObject {
public:
    virtual ~CViewShadowMapObject() = default;
    // Drops one reference (the object destroys itself at 0).
    virtual void Release() = 0;
    virtual void LayoutDefaultCascadeRectangles(std::uint32_t count) = 0;
    virtual void Update() = 0;
    virtual bool Begin(qhgl::CGraphicsDevice* device, std::int32_t cascade) = 0;
    virtual void* GetFrameRecord(std::int32_t viewIndex, void* frameData, std::uint64_t capacity) = 0;
    virtual void* GetSecondFrameRecord(std::int32_t viewIndex) = 0;

    std::uint32_t m_cascadeCount = 0;
    std::uint32_t m_cascadeMask = 0;
    std::uint32_t m_clearWord = 0;
    S_RUNNING_MAXIMUM m_splits;
    std::uint8_t m_customRectangles = 0;
    std::uint8_t m_rectangleLock = 0;
    std::uint32_t m_rectangleCount = 0;
    float m_rectangles[4][4] = {};
    float m_maxSampleRadius = 0.0f;
    std::uint32_t m_beginCount = 0;
    CViewShadowMapObject** m_currentSlot = nullptr;
    std::int32_t m_viewIndex = 0;
    void* m_frameRecords[2] = {nullptr, nullptr};
    void* m_pending = nullptr;
};

struct S_SHADOW_MAP_NODE {
    CViewShadowMapObject* object;
    S_SHADOW_MAP_NODE* next;
    std::int32_t kind;
    std::uint32_t reserved;
    void* frameData;
    std::uint64_t frameCount;
    std::uint64_t spare;
};
static_assert(sizeof(S_SHADOW_MAP_NODE) == 48);

// The pools of a frame context, in context order.
enum E_SHADOW_MAP_POOL : std::uint32_t {
    SHADOW_POOL_CASCADE_A,
    SHADOW_POOL_CASCADE_C,
    SHADOW_POOL_LOCAL_LIGHT,
    SHADOW_POOL_TARGET_SET,
    SHADOW_POOL_SECOND,
    SHADOW_POOL_SUB0,
    SHADOW_POOL_SUB4 = SHADOW_POOL_SUB0 + 4,
    SHADOW_POOL_FOG = SHADOW_POOL_SUB0 + 8,
    kShadowMapPoolCount
};
static_assert(kShadowMapPoolCount == 14);

// Makes the object of a pool's nodes (one reference, held by the node).
using ShadowMapFactory = CViewShadowMapObject* (*)(CEngine* engine, std::uint32_t pool);
// The shadow-map kinds install the factory; without one every pool answers null.
void SetShadowMapFactory(ShadowMapFactory factory);
// The kind tag of a pool: 8 cascade A, 11 cascade C, 2 target sets, 1 fog, 0 the others.
std::int32_t GetShadowMapPoolKind(std::uint32_t pool);

class CShadowMapPool {
public:
    // The next free node, or a new one with a new object; null when the object or node cannot be made.
    S_SHADOW_MAP_NODE* Acquire(CEngine* engine);
    // Every node is free again (the frame ended).
    void Recycle() { m_cursor = m_head; }
    // Releases every object and frees every node.
    void ReleaseAll(CEngine* engine);

    std::uint32_t m_lock = 0;
    S_SHADOW_MAP_NODE* m_head = nullptr;
    S_SHADOW_MAP_NODE* m_cursor = nullptr;
    std::uint32_t m_pool = 0;
};

// A node of cascade pool A ("ShadowmapType" 1, 6, 7, 8) or C (0, 9, 10, 11) configured from the camera:
// cascade count, splits, mask, rectangles, maximum sample radius. Null without a node or for another type.
S_SHADOW_MAP_NODE* AcquireCascadeShadowMap(CShadowMapPool& pool, CEngine* engine, const CWEXOCamera& camera,
                                           bool pathA);

// Asks the object for its two per-frame records; true only when both exist.
bool PrepareShadowMapFrame(CViewShadowMapObject* object, void* frameData, std::uint64_t capacity);
// Begins the object on its first cascade begin of the frame; false when that begin fails.
bool BeginShadowMapCascade(CViewShadowMapObject* object, qhgl::CGraphicsDevice* device, std::int32_t cascade);

} // namespace wexo::impl_qhgl
