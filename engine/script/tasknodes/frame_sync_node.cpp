// The frame synchronisation node: creation from its properties, preparation and the per-frame work.
#include "engine/script/tasknodes/frame_sync_node.h"

#include "engine/script/tasknodes/application_callback_node.h"

#include <cstring>
#include <new>

#include "engine/core/clock.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/object_arguments.h"
#include "platform/kernel/clock.h"

namespace wexo {

namespace {

constexpr std::uint32_t kClearListArrayCount = CFrameSyncTaskNode::kClearListSlots;

const S_PROPERTY_DESCRIPTOR kFrameSyncProperties[] = {
    NodeProperty(kNodeFlagProperty, "Flag"),
    NodeProperty(kNodeHashProperty, "UserInterfaceManagerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "FrameParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ViewObjectNameHash"),
    NodeProperty(MakePropertyTypeCode(E_PROPERTY_U32, kClearListArrayCount),
                 "ClearListContainerObjectNameHashArray"),
    NodeProperty(kNodeHashProperty, "ObjectStackObjectNameHash"),
    NodeProperty(kNodeHashArrayProperty, "EventArgumentObjectNameHashArray"),
    NodeProperty(kNodeHashProperty, "EventPlayCommandObjectNameHash"),
    NodeProperty(kNodeHashArrayProperty, "GMLOArgumentObjectNameHashArray"),
    NodeProperty(kNodeHashArrayProperty, "ClearListContainerForOfsRenderObjectNameHashArray"),
    NodeProperty(kNodeHashArrayProperty, "ClearListContainerForTerrainDeformObjectNameHashArray"),
};
constexpr std::uint32_t kFrameSyncPropertyCount =
    sizeof(kFrameSyncProperties) / sizeof(kFrameSyncProperties[0]);

// The variable arrays in the order they are resolved and laid out behind the node record.
constexpr std::uint32_t kArrayProperties[] = {
    TypeHash("EventArgumentObjectNameHashArray"),
    TypeHash("GMLOArgumentObjectNameHashArray"),
    TypeHash("ClearListContainerForOfsRenderObjectNameHashArray"),
    TypeHash("ClearListContainerForTerrainDeformObjectNameHashArray"),
};

void ClearList(CTask* task, CEngine* engine, CObject* list) {
    if (CListContainer* contents = GetListContents(list); contents != nullptr) {
        contents->Clear(task != nullptr ? task->m_context : nullptr, engine);
    }
}

void ReleaseFrameSyncObjects(CWorkerContext* context, CEngine* engine, CFrameSyncTaskNode* node) {
    CObject** singles[] = {&node->m_userInterfaceManager, &node->m_frameParam,    &node->m_view,
                           &node->m_objectStack,          &node->m_deltaReceiver, &node->m_layoutProvider};
    for (CObject** single : singles) {
        ReleaseHeldObject(context, engine, *single);
        *single = nullptr;
    }
    ReleaseHeldObjects(context, engine, node->m_clearLists, node->m_clearListCount);
    node->m_clearListCount = 0;
    ReleaseHeldObjects(context, engine, node->m_eventArguments, node->m_eventArgumentCount);
    ReleaseHeldObjects(context, engine, node->m_gmloArguments, node->m_gmloArgumentCount);
    ReleaseHeldObjects(context, engine, node->m_offscreenClearLists, node->m_offscreenClearListCount);
    ReleaseHeldObjects(context, engine, node->m_terrainClearLists, node->m_terrainClearListCount);
    node->m_eventArgumentCount = node->m_gmloArgumentCount = 0;
    node->m_offscreenClearListCount = node->m_terrainClearListCount = 0;
}

} // namespace

void RecordFrameStatistics(S_FRAME_STATISTICS* statistics, std::uint64_t sample) {
    qhgl::SpinLockAcquire(&statistics->lock);
    const std::uint64_t slot = statistics->sampleCount % 10;
    statistics->samples[slot] = sample;
    if (sample > statistics->maximum) {
        statistics->maximum = sample;
    }
    if (sample < statistics->minimum) {
        statistics->minimum = sample;
    }
    ++statistics->sampleCount;
    if (slot == 0) {
        const std::uint64_t held = statistics->sampleCount < 10 ? statistics->sampleCount : 10;
        double sum = 0.0;
        for (std::uint64_t i = 0; i < held; ++i) {
            sum += static_cast<double>(statistics->samples[i]);
        }
        statistics->average = sum / static_cast<double>(held);
    }
    qhgl::AtomicTakeFlag(&statistics->lock);
}

void QueryFrameWind(qhgl::S_VECTOR4* result, const qhgl::S_VECTOR4* position, void* context) {
    const auto* wind = static_cast<const S_WIND_QUERY_CONTEXT*>(context);
    if (wind == nullptr || wind->engine == nullptr || wind->view == nullptr) {
        return;
    }
    std::uint32_t writeIndex = 0;
    const float* history = wind->view->GetWindHistory(&writeIndex);
    qhgl::S_VECTOR4 value{0.0f, 0.0f, 0.0f, 0.0f};
    if (history != nullptr && writeIndex < kWindHistorySamples) {
        value = qhgl::S_VECTOR4{history[writeIndex * 3], history[writeIndex * 3 + 1],
                                history[writeIndex * 3 + 2], 0.0f};
    }
    wind->view->AddLocalWind(*position, &value);
    const float scale = wind->view->GetWindScale();
    *result = qhgl::S_VECTOR4{value.x * scale, value.y * scale, value.z * scale, value.w * scale};
}

namespace {

float WrapHour(float time) {
    while (time > 3600.0f) {
        time -= 3600.0f;
    }
    return time;
}

} // namespace

void CFrameSyncTaskNode::StepEvent(CTask* task, CEngine* engine, impl_qhgl::S_VIEW_CLOCK* clock, bool paused,
                                   float unpausedDelta) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    CObject* event = ResolveHeldObject(context, engine, m_eventPlayCommandHash);
    base::internal::S_PARAMETER status;
    if (event == nullptr || !base::internal::FindParameter(event, TypeHash("Status"), &status) ||
        status.m_count < static_cast<std::int32_t>(EVENT_STATUS_COUNT) || status.m_kind > E_PROPERTY_U32 ||
        GetPropertyElementSize(MakePropertyTypeCode(status.m_kind, 1)) != 4) {
        ReleaseHeldObject(context, engine, event);
        return;
    }
    std::int32_t values[EVENT_STATUS_COUNT];
    for (std::uint32_t i = 0; i < EVENT_STATUS_COUNT; ++i) {
        std::memcpy(&values[i], status.At(i), 4);
    }
    base::internal::S_PARAMETER parameters;
    const bool hasSpeed = base::internal::FindParameter(event, TypeHash("Parameters"), &parameters) &&
                          parameters.m_kind == E_PROPERTY_F32;
    float speed = 0.0f;
    if (hasSpeed) {
        std::memcpy(&speed, parameters.At(0), 4);
    }
    const std::int32_t remaining = values[EVENT_REMAINING_COUNT];
    if (remaining < 1) {
        ReleaseHeldObject(context, engine, event);
        return;
    }
    const std::int32_t current = values[EVENT_CURRENT_FRAME];
    const std::int32_t from =
        current < values[EVENT_LOOP_START] && remaining > 1 ? values[EVENT_LOOP_START] : current;

    // The event's own view clock, from the values the frame left.
    const impl_qhgl::S_VIEW_CLOCK frameClock = clock != nullptr ? *clock : impl_qhgl::S_VIEW_CLOCK{};
    if (clock != nullptr) {
        if (speed > 0.0f) {
            clock->delta = 0.0f;
            clock->currentTime = clock->previousTime;
        } else if (remaining > 1 && paused) {
            clock->delta = unpausedDelta;
        }
        clock->currentTime = WrapHour(clock->previousTime + clock->delta);
    }

    // The timeline script: the first ten event arguments, the fifth replaced by the timeline context.
    std::int32_t to = from;
    CObject* timeline =
        ResolveHeldObject(context, engine, static_cast<std::uint32_t>(values[EVENT_TIMELINE_HASH]));
    if (timeline != nullptr && timeline->m_instance != nullptr) {
        CObject* timelineContext = ResolveHeldObject(context, engine, kEventTimelineContextNameHash);
        CObject* arguments[10] = {};
        for (std::uint32_t i = 0; i < 10 && i < m_eventArgumentCount; ++i) {
            arguments[i] = m_eventArguments[i];
        }
        arguments[4] = timelineContext;
        float second = 0.0f;
        to = CallScriptUpdateTimelineList(static_cast<CObject* const*>(timeline->m_instance), context, engine,
                                          from, arguments, 10, values[EVENT_LOOP_FLAG] != 0, &second, speed);
        ReleaseHeldObject(context, engine, timelineContext);
    }
    ReleaseHeldObject(context, engine, timeline);

    bool advanced = false;
    if (remaining > 1 && speed <= 0.0f) {
        if (from <= to && to < values[EVENT_LOOP_END]) {
            values[EVENT_CURRENT_FRAME] = from + 1;
            values[EVENT_REMAINING_COUNT] = remaining - 1;
            values[EVENT_LOOP_FLAG] = 0;
            advanced = true;
        } else {
            values[EVENT_CURRENT_FRAME] = values[EVENT_LOOP_START];
            values[EVENT_REMAINING_COUNT] = 2147483647;
        }
    }
    if (!advanced) {
        values[EVENT_LOOP_FLAG] = 0;
        if (clock != nullptr) {
            *clock = frameClock;
        }
    }
    for (std::uint32_t i = 0; i < EVENT_STATUS_COUNT; ++i) {
        std::memcpy(status.At(i), &values[i], 4);
    }
    if (hasSpeed && speed != 0.0f) {
        const float reversed = -speed;
        std::memcpy(parameters.At(0), &reversed, 4);
    }
    ReleaseHeldObject(context, engine, event);
}

namespace {

// Element i of a data object's property as a signed 32-bit value: 4-byte elements bit for bit, 1- and
// 2-byte integers widened; false when the property or the element is absent.
bool ReadElement32(CObject* object, std::uint32_t hash, std::uint32_t i, std::int32_t* out) {
    base::internal::S_PARAMETER p;
    if (object == nullptr || !base::internal::FindParameter(object, hash, &p) ||
        !p.ValidIndex(static_cast<std::int32_t>(i))) {
        return false;
    }
    const std::uint8_t* at = p.At(i);
    switch (GetPropertyElementSize(MakePropertyTypeCode(p.m_kind, 1))) {
    case 4:
        std::memcpy(out, at, 4);
        return true;
    case 2: {
        std::uint16_t v = 0;
        std::memcpy(&v, at, 2);
        *out = p.m_kind == E_PROPERTY_S16 ? std::int32_t(std::int16_t(v)) : std::int32_t(v);
        return true;
    }
    case 1:
        *out = p.m_kind == E_PROPERTY_S8 ? std::int32_t(std::int8_t(*at)) : std::int32_t(*at);
        return true;
    default:
        return false;
    }
}

std::uint32_t ReadHash(CObject* object, std::uint32_t hash, std::uint32_t i) {
    std::int32_t value = 0;
    return ReadElement32(object, hash, i, &value) ? static_cast<std::uint32_t>(value) : 0u;
}

} // namespace

void CFrameSyncTaskNode::StepField(CTask* task, CEngine* engine, impl_qhgl::IFrameSyncView* view,
                                   const impl_qhgl::S_FRAME_CAMERA_STATE* camera, float time) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    const auto resolve = [&](std::uint32_t hash) {
        return hash != 0 ? ResolveHeldObject(context, engine, hash) : nullptr;
    };
    CObject* fieldList = resolve(kFieldPlaceableListNameHash);
    // The second field list receives nothing: no entry names a list for it.
    CObject* secondList = resolve(kFieldSecondListNameHash);
    CObject* lights = resolve(kApplicationLightListNameHash);
    CObject* behaviorSwitch = resolve(kFieldBehaviorSwitchNameHash);
    CObject* table = resolve(kFieldTableNameHash);

    CObject* subject = resolve(kFieldSubjectNameHash);
    CObject* subjectList = resolve(kFieldSubjectListNameHash);
    if (subject != nullptr && subjectList != nullptr && GetListContents(subjectList) != nullptr) {
        GetListContents(subjectList)->AddOne(subject);
    }
    ReleaseHeldObject(context, engine, subjectList);
    ReleaseHeldObject(context, engine, subject);

    std::int32_t playStatus = 0;
    const bool behavior =
        ReadElement32(behaviorSwitch, kFieldPlayStatusHash, 0, &playStatus) && playStatus != 0;
    std::int32_t entries = 0;
    if (table != nullptr && ReadElement32(table, kFieldStatusHash, 0, &entries) && entries > 0) {
        CObject* listsB = resolve(kPerFrameListsBNameHash);
        const auto* b =
            listsB != nullptr ? static_cast<const S_PER_FRAME_LISTS_B*>(listsB->m_instance) : nullptr;
        CListContainer* octrees = b != nullptr ? b->octrees : nullptr;
        const std::uint32_t k = octrees != nullptr ? octrees->GetCount() : 0;
        CObject* updateLists = resolve(kFieldUpdateListsNameHash);
        CObject* cameraObject = view != nullptr ? view->GetCameraObject() : nullptr;
        CListContainer* fieldContents = GetListContents(fieldList);
        CListContainer* lightContents = GetListContents(lights);
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(entries); ++i) {
            if (ReadHash(table, kFieldVisibilityHash, i) == 0 || fieldList == nullptr || lights == nullptr) {
                continue;
            }
            CObject* play = resolve(ReadHash(table, kFieldPlayCommandHash, i));
            if (play == nullptr) {
                continue;
            }
            // a. The entry's time updates.
            if (behavior && updateLists != nullptr) {
                CObject* array = resolve(ReadHash(updateLists, kFieldUpdateListsHash, i));
                CListContainer* elements =
                    IsObjectKindOrExactly(array, engine, kArrayKindHash) ? GetListContents(array) : nullptr;
                for (std::uint32_t e = 0; elements != nullptr && e < elements->GetCount(); ++e) {
                    if (m_services.updateTime != nullptr && elements->GetEntry(e) != nullptr) {
                        m_services.updateTime(engine, elements->GetEntry(e), time);
                    }
                }
                ReleaseHeldObject(context, engine, array);
            }
            // b. The entry's placeables: into the field list, octrees into the octree list, then behaviours.
            CObject* placeables = resolve(ReadHash(table, kFieldPlaceablesHash, i));
            if (CListContainer* list = GetListContents(placeables)) {
                const std::uint32_t count = list->GetCount();
                for (std::uint32_t e = 0; fieldContents != nullptr && e < count; ++e) {
                    fieldContents->AddOne(list->GetEntry(e));
                }
                for (std::uint32_t e = 0; octrees != nullptr && e < count; ++e) {
                    CObject* element = list->GetEntry(e);
                    if (element == nullptr || element->m_typeInfo == nullptr ||
                        element->m_typeInfo->GetTypeHash() != kOctreeKindHash) {
                        continue;
                    }
                    bool present = false;
                    for (std::uint32_t j = 0; j < k && !present; ++j) {
                        present = octrees->GetEntry(j) == element;
                    }
                    if (!present) {
                        octrees->AddOne(element);
                    }
                    if (element->m_instance != nullptr && cameraObject != nullptr &&
                        m_services.resolveCameraViewFromObjects != nullptr &&
                        m_services.updateOctreeView != nullptr) {
                        m_services.updateOctreeView(
                            engine, element, m_services.resolveCameraViewFromObjects(engine, cameraObject));
                    }
                }
                for (std::uint32_t e = 0; behavior && e < count; ++e) {
                    CObject* element = list->GetEntry(e);
                    if (element == nullptr) {
                        continue;
                    }
                    if (element->m_typeInfo != nullptr &&
                        element->m_typeInfo->GetTypeHash() == kOctreeKindHash) {
                        if (m_services.updateOctreeBehavior != nullptr) {
                            m_services.updateOctreeBehavior(task, engine, camera, element, lights, time);
                        }
                    } else if (m_services.updatePlaceableBehavior != nullptr) {
                        m_services.updatePlaceableBehavior(engine, element, lights, time);
                    }
                }
            }
            ReleaseHeldObject(context, engine, placeables);
            // c. A lit condition adds the entry's lights to the light list.
            CObject* condition = resolve(ReadHash(table, kFieldConditionHash, i));
            std::int32_t lit = 0;
            if (ReadElement32(condition, kFieldLitStateHash, 0, &lit) && lit > 0 &&
                lightContents != nullptr) {
                CObject* entryLights = resolve(ReadHash(table, kFieldLightsHash, i));
                if (CListContainer* list = GetListContents(entryLights)) {
                    for (std::uint32_t e = 0; e < list->GetCount(); ++e) {
                        lightContents->AddOne(list->GetEntry(e));
                    }
                }
                ReleaseHeldObject(context, engine, entryLights);
            }
            ReleaseHeldObject(context, engine, condition);
            ReleaseHeldObject(context, engine, play);
        }
        ReleaseHeldObject(context, engine, updateLists);
        ReleaseHeldObject(context, engine, listsB);
    }
    for (CObject* held : {table, behaviorSwitch, lights, secondList, fieldList}) {
        ReleaseHeldObject(context, engine, held);
    }
}

std::uint64_t CFrameSyncTaskNode::ReadClock() const {
    if (m_services.clockCount != nullptr) {
        return m_services.clockCount(m_services.clockContext);
    }
    return static_cast<std::uint64_t>(qhgl::GetSystemClockCount());
}

void CFrameSyncTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    auto* frame =
        m_frameParam != nullptr ? static_cast<S_FRAME_PARAMETERS*>(m_frameParam->m_instance) : nullptr;
    if (engine == nullptr || frame == nullptr) {
        return;
    }
    impl_qhgl::IFrameSyncView* view =
        m_services.findView != nullptr ? m_services.findView(engine, m_view) : nullptr;

    // View and camera; then the current camera as the frame sees it.
    const impl_qhgl::S_FRAME_CAMERA_STATE* camera = nullptr;
    const impl_qhgl::S_FIXED_STEP* fixedStep = nullptr;
    const std::uint32_t* rateOverride = nullptr;
    if (view != nullptr) {
        view->BeginFrame(task, engine);
        camera = view->GetCurrentCamera();
        fixedStep = view->GetFixedStep();
        rateOverride = view->GetRateOverride();
    }

    // Frame-rate override: the configured rate is saved once and restored whenever no override is asked.
    if (rateOverride != nullptr) {
        if (m_savedFrameRate == 0) {
            m_savedFrameRate = frame->framePerSecond;
        }
        frame->framePerSecond = *rateOverride;
    } else if (m_savedFrameRate != 0) {
        frame->framePerSecond = m_savedFrameRate;
    }

    for (std::uint32_t i = 0; i < m_clearListCount; ++i) {
        ClearList(task, engine, m_clearLists[i]);
    }
    for (std::uint32_t i = 0; i < m_offscreenClearListCount; ++i) {
        ClearList(task, engine, m_offscreenClearLists[i]);
    }
    for (std::uint32_t i = 0; i < m_terrainClearListCount; ++i) {
        ClearList(task, engine, m_terrainClearLists[i]);
    }

    // History.
    const std::uint32_t rate = frame->framePerSecond > 1 ? frame->framePerSecond : 1;
    std::uint64_t frequency = m_services.clockFrequency != nullptr
                                  ? m_services.clockFrequency(m_services.clockContext)
                                  : qhgl::GetSystemClockFrequency();
    if (frequency == 0) {
        frequency = 1;
    }
    const std::uint64_t interval = frequency / rate;
    for (std::uint32_t i = 2; i > 0; --i) {
        frame->clockCount[i] = frame->clockCount[i - 1];
        frame->deltaTime[i] = frame->deltaTime[i - 1];
        frame->deltaTimeReal[i] = frame->deltaTimeReal[i - 1];
    }

    // Pacing: the worker helps with ready tasks until the interval since the previous sync has passed; a
    // clock that does not move past the previous sync ends the wait at once.
    const std::uint64_t last = frame->clockCount[1];
    const std::uint64_t arrive = ReadClock();
    std::uint64_t sync = arrive;
    if (arrive > last) {
        while (sync - last < interval) {
            HelpOrYield(task);
            sync = ReadClock();
            if (sync <= last) {
                break;
            }
        }
    }
    frame->clockCount[0] = sync;

    // Delta times. An arrival before the previous sync gives no real time rather than a wrapped count.
    const double realCounts = arrive > last ? static_cast<double>(arrive - last) : 0.0;
    const double syncCounts = sync > last ? static_cast<double>(sync - last) : 0.0;
    frame->deltaTimeReal[0] = static_cast<float>(realCounts / static_cast<double>(frequency));
    if (fixedStep != nullptr) {
        frame->deltaTime[0] = fixedStep->delta;
    } else if ((m_flag & 1) != 0) {
        frame->deltaTime[0] = 1.0f / static_cast<float>(rate);
    } else {
        frame->deltaTime[0] = static_cast<float>(syncCounts / static_cast<double>(frequency));
    }

    if (m_deltaReceiver != nullptr && m_deltaReceiver->m_instance != nullptr) {
        static_cast<S_FRAME_DELTA_RECEIVER*>(m_deltaReceiver->m_instance)->delta = frame->deltaTime[0];
    }

    const float unpausedDelta = frame->deltaTime[0];
    // Pause and view clock.
    const bool paused = camera != nullptr && (camera->state & impl_qhgl::kFrameCameraPausedBit) != 0;
    if (paused) {
        frame->deltaTime[0] = 0.0f;
    }
    if (impl_qhgl::S_VIEW_CLOCK* clock = view != nullptr ? view->GetClock() : nullptr; clock != nullptr) {
        const float old = clock->currentTime;
        float now = old;
        if (!paused) {
            now = old + frame->deltaTime[0];
            while (now > 3600.0f) {
                now -= 3600.0f;
            }
        }
        clock->previousTime = old;
        clock->currentTime = now;
        clock->delta = frame->deltaTime[0];
        clock->timeScale = 1.0f;
    }

    if (m_services.updateSound != nullptr) {
        m_services.updateSound(engine, frame->deltaTime[0]);
    }

    if (m_services.findStatistics != nullptr && last != 0) {
        std::uint32_t count = 0;
        S_FRAME_STATISTICS* table = m_services.findStatistics(engine, &count);
        if (table != nullptr && count > kFrameSyncStatisticsIndex) {
            RecordFrameStatistics(&table[kFrameSyncStatisticsIndex], arrive - last);
        }
    }

    if (m_services.updateUserInterface != nullptr && m_userInterfaceManager->m_instance != nullptr) {
        m_services.updateUserInterface(task, engine, m_userInterfaceManager);
    }

    // The object on top of the stack: its creation child is built to completion, helping meanwhile.
    auto* stack = m_objectStack != nullptr ? static_cast<CObjectStack*>(m_objectStack->m_instance) : nullptr;
    CObject* top = stack != nullptr ? stack->GetTop() : nullptr;
    if (top != nullptr && top->m_creationChild != nullptr) {
        CObject* child = top->m_creationChild;
        CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
        while (!IsSuccess(child->Build(context, engine))) {
            HelpOrYield(task);
        }
        if (child->m_instance != nullptr && m_services.updateStackTop != nullptr) {
            const S_SCRIPT_ARRAY_REF gmlo{m_gmloArguments,
                                          MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, m_gmloArgumentCount)};
            m_services.updateStackTop(task, engine, child, top, rate, &gmlo);
        }
    }

    // The context is complete before the hook can call the routine.
    if (m_services.installWindQuery != nullptr) {
        m_windContext.engine = engine;
        m_windContext.view = view;
        m_services.installWindQuery(engine, &QueryFrameWind, &m_windContext);
    }

    if (view != nullptr && camera != nullptr) {
        view->BeginTaskGraph(task, engine);
    }

    const impl_qhgl::S_VIEW_CLOCK* fieldClock = view != nullptr ? view->GetClock() : nullptr;
    StepField(task, engine, view, camera, fieldClock != nullptr ? fieldClock->currentTime : 0.0f);

    StepEvent(task, engine, view != nullptr ? view->GetClock() : nullptr, paused, unpausedDelta);
}

ResultWord CFrameSyncTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const singles[] = {m_userInterfaceManager, m_frameParam, m_view};
    ResultWord result = PrepareHeldObjects(task, engine, singles, 3, failed);
    if (!IsSuccess(result) || *failed) {
        return result;
    }
    result = PrepareHeldObjects(task, engine, m_eventArguments, m_eventArgumentCount, failed);
    if (!IsSuccess(result) || *failed) {
        return result;
    }
    return PrepareHeldObjects(task, engine, m_gmloArguments, m_gmloArgumentCount, failed);
}

CFrameSyncTaskNodeTypeInfo::CFrameSyncTaskNodeTypeInfo()
    : ITaskNodeTypeInfo("FrameSync", kFrameSyncNodeHash, kUtilCategoryHash, kFrameSyncProperties,
                        kFrameSyncPropertyCount) {}

ITaskNode* CFrameSyncTaskNodeTypeInfo::CreateNode(CTask* task, CEngine* engine, const CParameterList* list) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    std::uint8_t flag = 0;
    std::uint32_t required[3] = {};
    std::uint32_t clearHashes[kClearListArrayCount] = {};
    std::uint32_t stackHash = 0;
    std::uint32_t eventPlayCommandHash = 0;
    void* destinations[kFrameSyncPropertyCount] = {&flag,        &required[0],         &required[1],
                                                   &required[2], clearHashes,          &stackHash,
                                                   nullptr,      &eventPlayCommandHash};
    const std::uint32_t sizes[kFrameSyncPropertyCount] = {1, 4, 4, 4, sizeof(clearHashes), 4, 0, 4};
    CopyNodePropertyValues(this, destinations, sizes, kFrameSyncPropertyCount, list);

    CObject* singles[3] = {};
    if (!ResolveRequiredObjects(context, engine, required, singles, 3)) {
        return nullptr;
    }
    // The non-zero clear-list hashes are expected at the front; each must name an object.
    CObject* clearLists[kClearListArrayCount] = {};
    std::uint32_t clearCount = 0;
    bool ok = true;
    for (std::uint32_t hash : clearHashes) {
        if (hash == 0) {
            continue;
        }
        clearLists[clearCount] = ResolveHeldObject(context, engine, hash);
        if (clearLists[clearCount] == nullptr) {
            ok = false;
            break;
        }
        ++clearCount;
    }
    CObject* stack = nullptr;
    if (ok && stackHash != 0) {
        stack = ResolveHeldObject(context, engine, stackHash);
        ok = stack != nullptr;
    }
    std::uint32_t counts[4] = {};
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        counts[i] = GetHashArrayCount(list, kArrayProperties[i]);
        total += counts[i];
    }
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    void* memory =
        ok ? allocator->AllocateCleared(sizeof(CFrameSyncTaskNode) + sizeof(CObject*) * total, &kTaskNodeTag)
           : nullptr;
    if (memory == nullptr) {
        ReleaseHeldObjects(context, engine, singles, 3);
        ReleaseHeldObjects(context, engine, clearLists, clearCount);
        ReleaseHeldObject(context, engine, stack);
        return nullptr;
    }
    auto* node = new (memory) CFrameSyncTaskNode;
    node->m_userInterfaceManager = singles[0];
    node->m_frameParam = singles[1];
    node->m_view = singles[2];
    node->m_objectStack = stack;
    for (std::uint32_t i = 0; i < clearCount; ++i) {
        node->m_clearLists[i] = clearLists[i];
    }
    node->m_clearListCount = clearCount;
    node->m_eventPlayCommandHash = eventPlayCommandHash;
    node->m_flag = flag;
    node->m_services = m_services;
    node->m_deltaReceiver = ResolveHeldObject(context, engine, kFrameDeltaReceiverNameHash);

    auto** block =
        reinterpret_cast<CObject**>(static_cast<std::uint8_t*>(memory) + sizeof(CFrameSyncTaskNode));
    CObject*** arrays[4] = {&node->m_eventArguments, &node->m_gmloArguments, &node->m_offscreenClearLists,
                            &node->m_terrainClearLists};
    std::uint32_t* arrayCounts[4] = {&node->m_eventArgumentCount, &node->m_gmloArgumentCount,
                                     &node->m_offscreenClearListCount, &node->m_terrainClearListCount};
    for (std::uint32_t i = 0; i < 4; ++i) {
        *arrays[i] = block;
        if (!ResolveHeldObjectArray(context, engine, list, kArrayProperties[i], block, counts[i])) {
            ReleaseNode(task, engine, node);
            return nullptr;
        }
        *arrayCounts[i] = counts[i];
        block += counts[i];
    }
    return node;
}

void CFrameSyncTaskNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* base) {
    auto* node = static_cast<CFrameSyncTaskNode*>(base);
    ReleaseFrameSyncObjects(task != nullptr ? task->m_context : nullptr, engine, node);
    node->~CFrameSyncTaskNode();
    engine->GetObjectAllocator()->Free(node);
}

} // namespace wexo
