// Frame contexts: set-up of the windows, grids and pools, and the end, commit and release of a frame.
#include "engine/gfx/view/render_graph_context.h"

#include <cmath>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_kind_support.h"
#include "engine/gfx/view/view_release.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<FrameReleaseHook> g_frameReleaseHook{nullptr};
std::atomic<ITargetRecordFactory*> g_targetFactory{nullptr};

// Empties a render-target record pool, handing both resources of each record to the deferred release.
void ReleaseTargetRecords(CEngine* engine, std::uint32_t* lock, S_TARGET_RECORD*& head,
                          S_TARGET_RECORD*& cursor) {
    qhgl::SpinLockAcquireBits(lock, 1);
    S_TARGET_RECORD* record = head;
    head = cursor = nullptr;
    qhgl::SpinLockReleaseBits(lock, 1);
    ITargetRecordFactory* factory = g_targetFactory.load(std::memory_order_acquire);
    while (record != nullptr) {
        S_TARGET_RECORD* next = record->next;
        for (qhgl::CResource* object : {record->texture, record->stateObject}) {
            if (factory != nullptr) {
                factory->ReleaseDeferred(engine, object);
            } else {
                object->Release();
            }
        }
        engine->GetObjectAllocator()->Free(record);
        record = next;
    }
}

std::uint32_t RoundUp16(std::uint64_t value) {
    return static_cast<std::uint32_t>((value + 15u) & ~std::uint64_t{15});
}

std::uint32_t RendererPoolCapacity(std::int32_t setting, std::uint32_t negativeMeans) {
    if (setting < 0) {
        return negativeMeans;
    }
    return static_cast<std::uint32_t>(setting);
}

} // namespace

void SetTargetRecordFactory(ITargetRecordFactory* factory) {
    g_targetFactory.store(factory, std::memory_order_release);
}

void SetFrameReleaseHook(FrameReleaseHook hook) {
    g_frameReleaseHook.store(hook, std::memory_order_release);
}

std::uint8_t* S_FRAME_WINDOW::Take(std::uint32_t size) {
    if (base == nullptr) {
        return nullptr;
    }
    std::int32_t current = used.load(std::memory_order_relaxed);
    for (;;) {
        const std::int64_t next = static_cast<std::int64_t>(current) + size;
        if (next > capacity) {
            return nullptr;
        }
        if (used.compare_exchange_weak(current, static_cast<std::int32_t>(next), std::memory_order_acq_rel)) {
            return base + current;
        }
    }
}

std::uint32_t ComputeCellCount(std::uint32_t pixels, std::uint32_t cellSize) {
    if (cellSize == 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::ceil(static_cast<float>(pixels) / static_cast<float>(cellSize)));
}

bool CRenderGraphContext::InitializeContext(CWorkerContext* /*context*/, CEngine* engine,
                                            const S_VIEW_FRAME_PARAMETERS& p, std::uint8_t* arenaBase,
                                            std::uint32_t arenaSize) {
    m_engine = engine;
    m_effectParallelLightNum = p.effectParallelLightNum;
    for (std::uint32_t i = 0; i < kShadowMapPoolCount; ++i) {
        m_shadowMapPools[i].m_pool = i;
    }
    for (std::uint32_t i = 0; i < kItemListPoolCount; ++i) {
        m_pools[i].m_kind = i;
    }
    // The GPU temporary buffers are the renderer's device's; they are created when the renderer uploads
    // the frame (see docs/views.md).

    auto makeGrid = [&p](S_CLUSTER_GRID& grid, std::uint32_t cellWidth, std::uint32_t cellHeight,
                         std::uint32_t slices) {
        grid.cellWidth = cellWidth;
        grid.cellHeight = cellHeight;
        grid.cellsAcross = ComputeCellCount(p.renderWidth, cellWidth);
        grid.cellsDown = ComputeCellCount(p.renderHeight, cellHeight);
        grid.slices = slices;
    };

    if (p.cullingType == 1 || p.cullingType == 2) {
        const std::uint32_t slices = p.cullingType == 1 ? 16u : 1u;
        if (p.lightCellWidth != 0 && p.lightCellHeight != 0 && slices != 0 && p.lightIndexNum != 0) {
            if (p.lightMax != 0) {
                m_pools[POOL_POINT_LIGHTS].SetCapacity(engine, p.lightMax);
            }
            if (p.spotLightMax != 0) {
                m_pools[POOL_SPOT_LIGHTS].SetCapacity(engine, p.spotLightMax);
            }
            if (p.lightMax != 0 || p.spotLightMax != 0) {
                makeGrid(m_lightGrid, p.lightCellWidth, p.lightCellHeight, slices);
                m_lightIndexElementSize = (p.lightMax > 65535 || p.spotLightMax > 65535) ? 4u : 2u;
                m_lightIndexBufferBytes = m_lightIndexElementSize *
                                          (p.lightIndexNum + m_lightGrid.cellsAcross * m_lightGrid.cellsDown *
                                                                 slices * (8u / m_lightIndexElementSize));
            }
            m_lightGrid.cellWidth = p.lightCellWidth;
            m_lightGrid.cellHeight = p.lightCellHeight;
        }
    }

    if (p.cullingType == 1) {
        const std::uint32_t decalSlices = p.decalSlices;
        // Decal set 0 and the refraction decals share the first grid.
        if (p.decalCellWidth[0] != 0 && p.decalCellHeight[0] != 0 && decalSlices != 0 &&
            p.decalIndexNum != 0 && (p.decalMax[0] != 0 || p.refractionDecalMax != 0)) {
            makeGrid(m_decalGrids[0], p.decalCellWidth[0], p.decalCellHeight[0], decalSlices);
            const std::uint32_t grid[3] = {m_decalGrids[0].cellsAcross, m_decalGrids[0].cellsDown,
                                           decalSlices};
            if (p.decalMax[0] != 0) {
                m_pools[POOL_DECALS].SetCapacity(engine, p.decalMax[0], 0, grid);
            }
            if (p.refractionDecalMax != 0) {
                m_pools[POOL_REFRACTION_DECALS].SetCapacity(engine, p.refractionDecalMax, 0, grid);
            }
        }
        static constexpr std::uint32_t kSecondPools[2] = {POOL_LOCAL_AMBIENT_SPECULAR, POOL_DOUBLE_GRID};
        for (std::uint32_t g = 1; g < 3; ++g) {
            if (p.decalCellWidth[g] != 0 && p.decalCellHeight[g] != 0 && decalSlices != 0 &&
                p.decalIndexNum != 0) {
                if (p.decalMax[g] != 0) {
                    const std::uint32_t grid[3] = {p.decalCellWidth[g], p.decalCellHeight[g], decalSlices};
                    m_pools[kSecondPools[g - 1]].SetCapacity(engine, p.decalMax[g], 0, grid);
                }
                makeGrid(m_decalGrids[g], p.decalCellWidth[g], p.decalCellHeight[g], decalSlices);
            }
        }
        if (p.sdfCellWidth != 0 && p.sdfCellHeight != 0 && p.sdfSlices != 0 && p.sdfIndexNum != 0 &&
            p.sdfMax != 0) {
            makeGrid(m_sdfGrid, p.sdfCellWidth, p.sdfCellHeight, p.sdfSlices);
            const std::uint32_t grid[3] = {m_sdfGrid.cellsAcross, m_sdfGrid.cellsDown, p.sdfSlices};
            m_pools[POOL_DISTANCE_FIELDS].SetCapacity(engine, p.sdfMax, p.sdfInstanceCount, grid);
        }
        if (p.rendererPool5[0] != 0 || p.rendererPool5[1] > 0) {
            m_pools[POOL_GRASS_BODIES].SetCapacity(
                engine, static_cast<std::uint32_t>(p.rendererPool5[0] > 0 ? p.rendererPool5[0] : 0),
                static_cast<std::uint32_t>(p.rendererPool5[1] > 0 ? p.rendererPool5[1] : 0));
        }
        if (p.rendererPool6 > 0) {
            m_pools[POOL_GRASS_SPHERES].SetCapacity(engine, static_cast<std::uint32_t>(p.rendererPool6));
        }
        if (p.polyCellWidth != 0 && p.polyCellHeight != 0 && p.polySlices != 0 && p.polyLightMax != 0) {
            m_pools[POOL_POLYGON_LIGHTS].SetCapacity(engine, p.polyLightMax);
            m_pools[POOL_LINEAR_LIGHTS].SetCapacity(engine, p.polyLightMax);
            makeGrid(m_polyGrid, p.polyCellWidth, p.polyCellHeight, p.polySlices);
        }
    }

    if (p.grassSphereMax != 0) {
        m_pools[POOL_GRASS_COLLIDERS].SetCapacity(engine, p.grassSphereMax);
    }
    static constexpr std::uint32_t kWindPools[3] = {POOL_POINT_WINDS, POOL_SPOT_WINDS, POOL_AREA_WINDS};
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (p.rendererPool[i] != 0) {
            m_pools[kWindPools[i]].SetCapacity(engine, RendererPoolCapacity(p.rendererPool[i], 128));
        }
    }
    if (p.projectionMapMax != 0) {
        m_pools[POOL_PROJECTION_MAPS].SetCapacity(engine, p.projectionMapMax);
    }
    m_pools[POOL_TREE_WINDS].SetCapacity(engine, RendererPoolCapacity(p.rendererPool[3], 10));

    for (CViewFrame*& view : m_views) {
        view = nullptr;
    }
    // Carve the arena: object list, hair window, the two small windows, the rest is the frame arena.
    const std::uint32_t objectBytes = RoundUp16(static_cast<std::uint64_t>(p.maxDisplaysetNum) * 8u);
    const std::uint64_t hairBytes = static_cast<std::uint64_t>(p.maxHairNum) * kHairRecordBytes;
    const std::uint64_t aBytes = static_cast<std::uint64_t>(p.fixedCountA) * 32u;
    const std::uint64_t bBytes = static_cast<std::uint64_t>(p.fixedCountB) * 32u;
    std::uint64_t offset = 0;
    auto carve = [&](S_FRAME_WINDOW& window, std::uint64_t bytes) {
        if (arenaBase == nullptr || offset + bytes > arenaSize) {
            window.Open(nullptr, 0);
            return;
        }
        window.Open(arenaBase + offset, static_cast<std::int32_t>(bytes));
        offset += bytes;
    };
    carve(m_objectList, objectBytes);
    carve(m_hairWindow, hairBytes);
    carve(m_windowA, aBytes);
    carve(m_windowB, bBytes);
    carve(m_arena, arenaSize > offset ? arenaSize - offset : 0);
    return true;
}

void CRenderGraphContext::RefreshPools(CEngine* engine) {
    for (CViewItemListPool& pool : m_pools) {
        pool.ReleaseLists(engine);
    }
    for (CShadowMapPool& pool : m_shadowMapPools) {
        pool.ReleaseAll(engine);
    }
    ReleaseTargetRecords(engine, &m_targetLock, m_targetHead, m_targetCursor);
}

S_TARGET_RECORD* CRenderGraphContext::AcquireTargetRecord(CEngine* engine, std::uint32_t width,
                                                          std::uint32_t height, std::uint32_t format0,
                                                          std::uint32_t format1, std::uint32_t textureKind,
                                                          std::uint32_t stateMode) {
    qhgl::SpinLockAcquireBits(&m_targetLock, 1);
    S_TARGET_RECORD* record = m_targetCursor;
    if (record != nullptr) {
        m_targetCursor = record->next;
    } else if (ITargetRecordFactory* factory = g_targetFactory.load(std::memory_order_acquire);
               factory != nullptr && engine != nullptr) {
        qhgl::CResource* texture =
            factory->CreateTexture(engine, textureKind, width, height, 1, format0, format1);
        qhgl::CResource* state = factory->CreateStateObject(engine, (stateMode & 15u) | 0x8000u);
        if (texture != nullptr && state != nullptr) {
            record = static_cast<S_TARGET_RECORD*>(
                engine->GetObjectAllocator()->Allocate(sizeof(S_TARGET_RECORD), &kViewAllocationTag));
        }
        if (record != nullptr) {
            *record = S_TARGET_RECORD{texture, m_targetHead, state};
            m_targetHead = record;
        } else {
            // Nothing half-made stays alive: neither object was handed to the GPU yet.
            if (texture != nullptr) {
                texture->Release();
            }
            if (state != nullptr) {
                state->Release();
            }
        }
    }
    qhgl::SpinLockReleaseBits(&m_targetLock, 1);
    return record;
}

void CRenderGraphContext::ReleaseRenderState(CEngine* engine) {
    for (CViewItemListPool& pool : m_pools) {
        pool.SetCapacity(engine, 0);
    }
    for (CShadowMapPool& pool : m_shadowMapPools) {
        pool.ReleaseAll(engine);
    }
    ReleaseTargetRecords(engine, &m_targetLock, m_targetHead, m_targetCursor);
    m_layoutContexts.ReleaseAll(engine);
}

S_SHADOW_MAP_NODE* CRenderGraphContext::AcquireCascadeShadowMapA(CEngine* engine, const CWEXOCamera& camera) {
    return AcquireCascadeShadowMap(m_shadowMapPools[SHADOW_POOL_CASCADE_A], engine, camera, true);
}

S_SHADOW_MAP_NODE* CRenderGraphContext::AcquireCascadeShadowMapC(CEngine* engine, const CWEXOCamera& camera) {
    return AcquireCascadeShadowMap(m_shadowMapPools[SHADOW_POOL_CASCADE_C], engine, camera, false);
}

void CRenderGraphContext::KeepObject(CObject* object) {
    if (object == nullptr) {
        return;
    }
    object->AddRef();
    std::uint8_t* slot = m_objectList.Take(8);
    if (slot == nullptr) {
        // A full list must not lose the reference it took: it is given back at once and the object is
        // counted as dropped (its owner keeps it alive beyond the frame, or it goes now).
        m_droppedObjects.fetch_add(1, std::memory_order_relaxed);
        object->Release(nullptr, m_engine);
        return;
    }
    *reinterpret_cast<CObject**>(slot) = object;
}

CObject* CRenderGraphContext::GetKeptObject(std::uint32_t index) const {
    if (index >= GetKeptObjectCount()) {
        return nullptr;
    }
    return reinterpret_cast<CObject* const*>(m_objectList.base)[index];
}

void CRenderGraphContext::EndFrame(CWorkerContext* context, CEngine* /*engine*/) {
    // The shadow-map nodes come back for the next frame.
    for (CShadowMapPool& pool : m_shadowMapPools) {
        pool.Recycle();
    }
    {
        qhgl::SpinLockAcquireBits(&m_targetLock, 1);
        m_targetCursor = m_targetHead;
        qhgl::SpinLockReleaseBits(&m_targetLock, 1);
    }
    m_layoutContexts.Recycle();
    for (S_EFFECT_MANAGER_GROUP& group : m_effectGroups) {
        group = S_EFFECT_MANAGER_GROUP{};
    }
    for (CViewFrame*& view : m_views) {
        if (view != nullptr) {
            ResetFrameContext(*view);
            view->~CViewFrame();
            view = nullptr;
        }
    }
    for (CViewItemListPool& pool : m_pools) {
        pool.RecycleAll();
    }
    // The settings snapshot lives in the arena.
    m_settings = nullptr;
    m_arena.used.store(0, std::memory_order_release);
    m_busy.fetch_or(kContextEndedBit, std::memory_order_acq_rel);
    if (context != nullptr) {
        if (m_references.load(std::memory_order_acquire) == 0) {
            OnFrameReleased();
        }
        return;
    }
    AddRef();
    const FrameReleaseHook hook = g_frameReleaseHook.load(std::memory_order_acquire);
    if (hook != nullptr) {
        hook(m_engine, this);
    } else {
        Release();
    }
}

std::uint32_t CRenderGraphContext::Release() {
    const std::uint32_t left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        OnFrameReleased();
    }
    return left;
}

void CRenderGraphContext::CompleteFrame() {
    std::uint32_t word = m_busy.load(std::memory_order_acquire);
    do {
        if ((word & kContextCommittedBit) != 0) {
            return;
        }
    } while (!m_busy.compare_exchange_weak(word, word | kContextCommittedBit, std::memory_order_acq_rel));
    // The upload of the temporary buffers and the finalisation of the views go to the renderer's device,
    // which is not reachable from here yet. The pools write their lists into the GPU buffers the lists hold
    // (the light lists have their own upload).
    for (std::uint32_t pool = 0; pool < kItemListPoolCount; ++pool) {
        if (pool != POOL_POINT_LIGHTS && pool != POOL_SPOT_LIGHTS) {
            CommitPool(m_pools[pool]);
        }
    }
    ++m_commitCount;
}

void CRenderGraphContext::OnFrameReleased() {
    m_hairWindow.used.store(0, std::memory_order_relaxed);
    m_windowA.used.store(0, std::memory_order_relaxed);
    m_windowB.used.store(0, std::memory_order_relaxed);
    const std::uint32_t kept = GetKeptObjectCount();
    for (std::uint32_t i = 0; i < kept; ++i) {
        CObject* object = reinterpret_cast<CObject**>(m_objectList.base)[i];
        if (object != nullptr) {
            object->Release(nullptr, m_engine);
        }
    }
    m_objectList.used.store(0, std::memory_order_relaxed);
    m_droppedObjects.store(0, std::memory_order_relaxed);
    if (m_physicsText != nullptr && m_engine != nullptr) {
        m_engine->GetObjectAllocator()->Free(m_physicsText);
    }
    m_physicsText = nullptr;
    if (m_tempBuffers != nullptr) {
        m_tempBuffers->owner.store(nullptr, std::memory_order_release);
        m_tempBuffers = nullptr;
    }
    for (CViewItemListPool& pool : m_pools) {
        pool.ResetPoolWindows();
    }
    CompleteFrame();
    m_busy.store(0, std::memory_order_release);
}

} // namespace wexo::impl_qhgl
