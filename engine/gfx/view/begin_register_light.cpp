// The opening of a View's frame: claiming a frame context, the settings snapshot, and per requested view the
// prepared camera, the previous camera, the wind history, the item lists and the view frame.
#include <cmath>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/task_scheduler.h"
#include "engine/gfx/view/culling_objects.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_object.h"
#include "engine/gfx/view/view_param.h"
#include "engine/scene/camera/camera_interface.h"
#include "engine/scene/camera/camera_requests.h"
#include "engine/scene/camera/framework_camera.h"
#include "engine/scene/occluder_set.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kMainViewMask = (1u << 0) | (1u << 6);
// Views 0, 3, 4 and 6 always take the point- and spot-light lists.
constexpr std::uint32_t kLightListViewMask = 0x59u;

std::uint32_t RoundUp16(std::uint32_t value) {
    return (value + 15u) & ~15u;
}

// The camera's timed-effect requests come from the allocator the camera kind frees them with.
qhgl::IMemoryAllocator* RequestAllocator(CEngine* engine) {
    if (engine == nullptr) {
        return nullptr;
    }
    qhgl::IMemoryAllocator* second = engine->GetSecondAllocator();
    return second != nullptr ? second : engine->GetObjectAllocator();
}

// The three timed-effect queues of a camera, stepped on the view's copy of the camera.
void StepFadeQueue(ICameraObject& camera, qhgl::IMemoryAllocator* allocator, float dt, CWEXOCamera& view) {
    if (allocator != nullptr && camera.GetLightGroupFadeQueue() != nullptr) {
        ApplyLightGroupFadeRequest(*camera.GetLightGroupFadeQueue(), *allocator, dt, view);
    }
}
void StepEffectQueue(ICameraObject& camera, qhgl::IMemoryAllocator* allocator, float dt, CWEXOCamera& view) {
    if (allocator != nullptr && camera.GetRadialBlurRequestSlot() != nullptr) {
        ApplyRadialBlurRequest(*camera.GetRadialBlurRequestSlot(), *allocator, dt, view);
    }
}
void StepLensQueue(ICameraObject& camera, qhgl::IMemoryAllocator* allocator, float dt, CWEXOCamera& view) {
    if (allocator != nullptr && camera.GetLensFocusQueue() != nullptr) {
        ApplyLensFocusRequest(*camera.GetLensFocusQueue(), *allocator, dt, view);
    }
}

} // namespace

std::uint32_t CViewObject::AcquireFrameContext(CWorkerContext* context, float shaderTime, float timeStep) {
    CRenderGraphContext* frame = nullptr;
    std::uint32_t previous = 0;
    for (std::uint32_t index = 0;; index = (index + 1) % kViewContextCount) {
        CRenderGraphContext& candidate = m_contexts[index];
        std::uint32_t word = candidate.m_busy.load(std::memory_order_acquire);
        if (word == 0 &&
            candidate.m_busy.compare_exchange_strong(word, kContextInUseBit, std::memory_order_acq_rel)) {
            frame = &candidate;
            previous = word;
            break;
        }
        if (index == kViewContextCount - 1) {
            // All four are in flight: help the scheduler or give the processor away until one is freed.
            CTaskScheduler* scheduler =
                m_contexts[0].m_engine != nullptr ? m_contexts[0].m_engine->GetTaskScheduler() : nullptr;
            static constexpr std::uint8_t kRunOne = 1;
            if (context == nullptr || scheduler == nullptr) {
                qhgl::YieldThread();
            } else {
                scheduler->ExecutePendingOrYield(context, &kRunOne, 0);
            }
        }
    }
    frame->m_tempBuffers = nullptr;
    for (TempBufferSet& set : m_tempBufferSets) {
        CRenderGraphContext* expected = nullptr;
        if (set.owner.compare_exchange_strong(expected, frame, std::memory_order_acq_rel)) {
            for (S_TEMP_BUFFER& buffer : set.buffers) {
                buffer.used.store(0, std::memory_order_release);
            }
            frame->m_tempBuffers = &set;
            break;
        }
    }
    frame->m_shaderTime = shaderTime;
    frame->m_timeStep = timeStep;
    frame->m_link = 0;
    m_current = frame;
    return previous;
}

CViewFrame* CViewObject::AllocateViewFrame(CRenderGraphContext* frame, const CWEXOCamera& camera,
                                           float detailCullingRef, std::uint32_t maxLights,
                                           COcclusionCullingManagerObject* occlusionManager,
                                           CViewItemList* const* lists) {
    static_assert(alignof(CViewFrame) <= 16);
    std::uint8_t* memory = frame->m_arena.Take(RoundUp16(sizeof(CViewFrame)));
    if (memory == nullptr) {
        return nullptr;
    }
    // The light table comes from the same arena; without room the view keeps no lights.
    void** table = reinterpret_cast<void**>(frame->m_arena.Take(RoundUp16(maxLights * 8u)));
    if (occlusionManager != nullptr) {
        // The manager's occluders are built for this view's camera before the registrations test against
        // them.
        qhgl::S_OCCLUDER_CAMERA occluderCamera{};
        occluderCamera.eye = camera.Eye;
        occluderCamera.target = camera.At;
        occluderCamera.up = camera.Up;
        occluderCamera.viewProjection = camera.ViewProjectionMatrix;
        occluderCamera.flags = camera.CameraFlags;
        occlusionManager->BuildUnits(occluderCamera);
    }
    return new (memory) CViewFrame(camera, detailCullingRef, table, table != nullptr ? maxLights : 0, lists,
                                   occlusionManager);
}

std::uint32_t CViewObject::RunBeginRegisterLightTask(CWorkerContext* context, CEngine* engine,
                                                     std::uint32_t targetViewMask, CObject* const* containers,
                                                     std::uint32_t containerCount) {
    // 1-2. The context and this frame's settings snapshot.
    AcquireFrameContext(context, NextBeginRegisterLightShaderTime, OneCycleDeltaTime);
    CRenderGraphContext* frame = m_current;
    frame->m_settings = nullptr;
    if (m_ownSettings != nullptr) {
        std::uint8_t* memory = frame->m_arena.Take(RoundUp16(sizeof(S_COMMON_VIEW_SETTING)));
        if (memory != nullptr) {
            auto* snapshot = new (memory) S_COMMON_VIEW_SETTING();
            CopyCommonViewSettings(snapshot, context, engine, m_ownSettings, nullptr);
            frame->m_settings = snapshot;
        }
    }
    // 3-4. The frame lock stays held until FinishFrameContext.
    qhgl::SpinLockAcquireBits(&m_lockWord, FrameLockBit);
    frame->m_frameFlag &= static_cast<std::uint8_t>(~1u);

    // 5. The views of this frame.
    std::uint32_t mask = targetViewMask | m_requestMasks[0] | m_requestMasks[1] | m_requestMasks[2];
    if (frame->m_settings != nullptr) {
        mask |= frame->m_settings->AdditionalViewMask;
    }
    mask &= EnabledViewMask.load(std::memory_order_acquire);

    const bool renderModeOne = (GetViewRendererSettings(engine).renderMode & 3u) == 1u;
    qhgl::IMemoryAllocator* requests = RequestAllocator(engine);
    const float dt = OneCycleDeltaTime * TimeScale;
    std::uint32_t result = 0;
    for (std::uint32_t n = 0; mask != 0 && n < kViewSlotCount; ++n) {
        const std::uint32_t bit = 1u << n;
        if ((mask & bit) == 0) {
            continue;
        }
        mask &= ~bit;
        CObject* cameraObject = m_slots[n].camera;
        CObject* viewParamObject = m_slots[n].viewParam;
        auto* camera =
            cameraObject != nullptr ? static_cast<ICameraObject*>(cameraObject->m_instance) : nullptr;
        auto* param = viewParamObject != nullptr
                          ? static_cast<const S_VIEW_PARAM*>(viewParamObject->m_instance)
                          : nullptr;
        if (camera == nullptr || param == nullptr) {
            // A slot whose objects lost their contents takes no part in the frame.
            continue;
        }
        // 7. The view's camera as the camera object last committed it.
        CWEXOCamera viewCamera;
        camera->GetLastCommitCamera(viewCamera);
        StepFadeQueue(*camera, requests, dt, viewCamera);

        CViewItemList* lists[kItemListPoolCount] = {};
        COcclusionCullingManagerObject* occlusionManager = nullptr;
        if ((bit & kMainViewMask) != 0) {
            // 9b. The previous camera, shared by views 0 and 6.
            const qhgl::S_CAMERA& current = viewCamera;
            frame->m_previousCamera =
                (m_flags & kViewFlagPreviousCameraValid) != 0 ? PreviousCameraRecord : current;
            m_flags |= kViewFlagPreviousCameraValid;
            PreviousCameraRecord = current;

            // 9c-d. Wind: without the gust generator the strength stays 0; the phase, the smoothed direction
            // and the history ring still advance so that the passes read a consistent (calm) wind.
            const float strength = 0.0f;
            m_windRingIndex = m_windRingIndex + 1 >= static_cast<std::int32_t>(kWindHistoryLength)
                                  ? 0
                                  : m_windRingIndex + 1;
            float* entry = WindHistoryRing[m_windRingIndex];
            entry[0] = strength * m_smoothedWindDirection[0];
            entry[1] = strength * m_smoothedWindDirection[1];
            entry[2] = strength * m_smoothedWindDirection[2];
            m_flags &= ~kViewFlagGustStarted;
            for (int i = 0; i < 3; ++i) {
                frame->m_windVector[i] = entry[i];
            }
            for (int i = 0; i < 4; ++i) {
                frame->m_windDirection[i] = m_smoothedWindDirection[i];
            }
            frame->m_windStrength = strength;
            frame->m_windPhase = m_windCycles * 3600.0f + m_windPhase;

            // 9e. The fifteen main-view lists (the decal sets with the render mode).
            for (std::uint32_t pool = POOL_DECALS; pool < kItemListPoolCount; ++pool) {
                lists[pool] =
                    frame->m_pools[pool].Acquire(engine, pool <= POOL_REFRACTION_DECALS && renderModeOne);
            }
            // 9f. The occlusion-culling manager of the slot.
            if (n < 16 && m_occlusionManagers[n] != nullptr &&
                m_occlusionManagers[n]->m_instance != nullptr && frame->m_settings != nullptr) {
                auto* manager =
                    static_cast<COcclusionCullingManagerObject*>(m_occlusionManagers[n]->m_instance);
                const std::uint32_t selected = frame->m_settings->SelectedObjectsVisiblityFlag;
                manager->m_counting = static_cast<std::uint8_t>((selected >> 7) & 1u);
                if ((selected & (1u << 6)) != 0) {
                    occlusionManager = manager;
                }
            }
            // 9g. The camera's per-frame values.
            camera->SetUpView(engine, viewCamera, OneCycleDeltaTime);
        }
        // 8 / 9h. The effect and lens queues (the main views after their per-frame values).
        StepEffectQueue(*camera, requests, dt, viewCamera);
        StepLensQueue(*camera, requests, dt, viewCamera);

        // 11. Point- and spot-light lists.
        bool wantsLights = (bit & kLightListViewMask) != 0;
        if (!wantsLights && n < containerCount && containers != nullptr && containers[n] != nullptr) {
            // The light-list container's query is the container kind's; a container that exists asks.
            wantsLights = containers[n]->m_instance != nullptr;
        }
        if (wantsLights) {
            lists[POOL_POINT_LIGHTS] = frame->m_pools[POOL_POINT_LIGHTS].Acquire(engine);
            lists[POOL_SPOT_LIGHTS] = frame->m_pools[POOL_SPOT_LIGHTS].Acquire(engine);
        }

        // 12. Clamp what the record needs to be well formed.
        if (!(viewCamera.FarDistance > 0.0f)) {
            viewCamera.FarDistance = 1.0f;
        }
        if (!(viewCamera.NearDistance > 0.0f)) {
            viewCamera.NearDistance = 1.0f;
        }

        // 13-14. The view frame.
        CViewFrame* view = AllocateViewFrame(frame, viewCamera, param->DetailCullingRef, param->MaxLightNum,
                                             occlusionManager, lists);
        if (view == nullptr) {
            continue;
        }
        result |= bit;
        frame->m_views[n] = view;
        for (CObject* referenced : view->m_camera.References) {
            if (referenced != nullptr) {
                KeepObjectForFrame(referenced);
            }
        }
    }
    // 15.
    RegisteredViewMask.store(result, std::memory_order_release);
    return result;
}

} // namespace wexo::impl_qhgl
