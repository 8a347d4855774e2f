// The task-graph node frame: node creation helpers, held objects, kind tests and range splitting.
#include "engine/script/tasknodes/task_node.h"

#include <cstring>

#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/framework/object.h"
#include "platform/kernel/clock.h"

namespace wexo {

void ITaskNode::Execute(CWorkerContext* context, CEngine* engine) {
    CTaskNodeTask task(context, engine);
    Execute(&task);
}

ResultWord ITaskNode::Prepare(CWorkerContext* context, CEngine* engine, bool* failed) {
    CTaskNodeTask task(context, engine);
    return Prepare(&task, engine, failed);
}

CEngine* GetTaskEngine(const CTask* task) {
    if (task == nullptr) {
        return nullptr;
    }
    if (const auto* nodeTask = dynamic_cast<const CTaskNodeTask*>(task); nodeTask != nullptr) {
        return nodeTask->m_engine;
    }
    return task->m_context != nullptr ? task->m_context->m_engine : nullptr;
}

CTaskScheduler* GetTaskScheduler(const CTask* task) {
    return task != nullptr && task->m_context != nullptr ? task->m_context->m_scheduler : nullptr;
}

std::int32_t GetTaskWorkerIndex(const CTask* task) {
    if (task == nullptr || task->m_context == nullptr || task->m_context->m_workerIndex < 0) {
        return 0;
    }
    return task->m_context->m_workerIndex;
}

std::uint32_t ITaskNodeTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                     std::uint32_t first) const {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; written < count && i < m_propertyCount; ++i) {
        out[written++] = m_properties[i];
    }
    return written;
}

IGraphNode* ITaskNodeTypeInfo::CreateNode(CEngine* engine, const CParameterList* list) {
    CTaskNodeTask task(nullptr, engine);
    return CreateNode(&task, engine, list);
}

void ITaskNodeTypeInfo::ReleaseNode(CEngine* engine, IGraphNode* node) {
    CTaskNodeTask task(nullptr, engine);
    ReleaseNode(&task, engine, static_cast<ITaskNode*>(node));
}

S_PROPERTY_DESCRIPTOR NodeProperty(std::uint32_t typeCode, const char* name) {
    return S_PROPERTY_DESCRIPTOR{typeCode, TypeHash(name), name, reinterpret_cast<std::uint64_t>("")};
}

std::uint32_t CopyNodePropertyValues(const ITypeInfo* info, void* const* destinations,
                                     const std::uint32_t* sizes, std::uint32_t count,
                                     const CParameterList* list) {
    std::uint32_t copied = 0;
    for (std::uint32_t i = 0; info != nullptr && i < count; ++i) {
        S_PROPERTY_DESCRIPTOR descriptor{kEmptyPropertyTypeCode, 0, nullptr, 0};
        if (info->EnumerateProperties(&descriptor, 1, i) == 0) {
            break;
        }
        if (destinations[i] == nullptr || sizes[i] == 0 || GetPropertyValueSize(descriptor.typeCode) == 0 ||
            list == nullptr || list->m_records == nullptr) {
            continue;
        }
        for (std::uint32_t r = 0; r < list->m_count; ++r) {
            const S_PARAMETER_RECORD& record = list->m_records[r];
            if (record.typeCode == descriptor.typeCode && record.nameHash == descriptor.nameHash) {
                if (record.value != nullptr) {
                    const std::uint64_t available = GetPropertyValueSize(record.typeCode);
                    const std::uint64_t n = sizes[i] < available ? sizes[i] : available;
                    std::memcpy(destinations[i], record.value, static_cast<std::size_t>(n));
                    ++copied;
                }
                break;
            }
        }
    }
    return copied;
}

void HelpOrYield(CTask* task) {
    CTaskScheduler* scheduler = GetTaskScheduler(task);
    if (scheduler == nullptr || !scheduler->RunOneTask(task->m_context)) {
        plat::YieldThread();
    }
}

CObject* ResolveHeldObject(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash, bool* found) {
    CObjectReference* reference = engine->FindObjectByNameHash(context, nameHash);
    if (found != nullptr) {
        *found = reference != nullptr;
    }
    if (reference == nullptr) {
        return nullptr;
    }
    CObject* object = CObjectReference::Get(reference);
    if (object != nullptr) {
        object->AddRef();
    }
    CObjectReference::Release(reference, context, engine);
    return object;
}

void ReleaseHeldObject(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

void ReleaseHeldObjects(CWorkerContext* context, CEngine* engine, CObject** objects, std::uint32_t count) {
    for (std::uint32_t i = 0; objects != nullptr && i < count; ++i) {
        if (objects[i] != nullptr) {
            ReleaseHeldObject(context, engine, objects[i]);
            objects[i] = nullptr;
        }
    }
}

bool ResolveRequiredObjects(CWorkerContext* context, CEngine* engine, const std::uint32_t* hashes,
                            CObject** out, std::uint32_t count, const bool* optional) {
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (optional != nullptr && optional[i] && hashes[i] == 0) {
            continue;
        }
        out[i] = ResolveHeldObject(context, engine, hashes[i]);
        if (out[i] == nullptr) {
            ReleaseHeldObjects(context, engine, out, i);
            return false;
        }
    }
    return true;
}

std::uint32_t GetHashArrayCount(const CParameterList* list, std::uint32_t nameHash) {
    const S_PARAMETER_RECORD* record = CParameterList::Find(list, nameHash, E_PROPERTY_U32);
    return record != nullptr && record->value != nullptr ? GetPropertyCount(record->typeCode) : 0;
}

bool ResolveHeldObjectArray(CWorkerContext* context, CEngine* engine, const CParameterList* list,
                            std::uint32_t nameHash, CObject** out, std::uint32_t n) {
    const S_PARAMETER_RECORD* record = CParameterList::Find(list, nameHash, E_PROPERTY_U32);
    for (std::uint32_t i = 0; i < n; ++i) {
        out[i] = nullptr;
    }
    if (record == nullptr || record->value == nullptr || n == 0) {
        return true;
    }
    const std::uint32_t stride = GetPropertyElementSize(record->typeCode);
    const auto* bytes = static_cast<const std::uint8_t*>(record->value);
    bool ok = true;
    // Hashes are copied out of the parameter value in batches before each lookup.
    constexpr std::uint32_t kBatch = 16;
    for (std::uint32_t first = 0; first < n; first += kBatch) {
        std::uint32_t batch[kBatch];
        const std::uint32_t size = n - first < kBatch ? n - first : kBatch;
        for (std::uint32_t k = 0; k < size; ++k) {
            std::memcpy(&batch[k], bytes + static_cast<std::size_t>(first + k) * stride,
                        sizeof(std::uint32_t));
        }
        for (std::uint32_t k = 0; k < size; ++k) {
            bool found = false;
            CObject* object = ResolveHeldObject(context, engine, batch[k], &found);
            if (!found) {
                continue; // an unknown name is a null element
            }
            if (object == nullptr || object->m_instance == nullptr) {
                ReleaseHeldObject(context, engine, object);
                ok = false;
                continue;
            }
            out[first + k] = object;
        }
    }
    if (!ok) {
        ReleaseHeldObjects(context, engine, out, n);
    }
    return ok;
}

ResultWord PrepareHeldObjects(CTask* task, CEngine* engine, CObject* const* objects, std::uint32_t count,
                              bool* failed) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        CObject* object = objects[i];
        if (object == nullptr) {
            continue;
        }
        if (!IsSuccess(object->Build(context, engine))) {
            return MakeResult(false);
        }
        if (object->m_instance == nullptr) {
            *failed = true;
            return MakeResult(true);
        }
    }
    return MakeResult(true);
}

void CObjectBuildTask::Execute(CWorkerContext*) {
    // The attempt runs without a task: a step that would wait gives its turn back instead of helping.
    if (!IsSuccess(m_object->Build(nullptr, m_engine))) {
        m_pendingChildren.store(1, std::memory_order_release);
        m_flags |= kTaskFlagRequeue;
        return;
    }
    m_flags &= ~kTaskFlagRequeue;
    if (m_object->m_instance != nullptr) {
        m_pending->fetch_sub(1, std::memory_order_acq_rel);
    } else {
        m_pending->store(-1, std::memory_order_release);
    }
}

bool QueueObjectBuildTasks(CTaskScheduler* scheduler, CEngine* engine, CObject* const* objects,
                           std::uint32_t count, std::atomic<std::int32_t>* pending) {
    pending->store(static_cast<std::int32_t>(count), std::memory_order_release);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* task =
            scheduler->AllocateTask<CObjectBuildTask>(S_TASK_DESCRIPTION{}, engine, objects[i], pending);
        if (task == nullptr) {
            pending->store(-1, std::memory_order_release);
            return false;
        }
        scheduler->PushReadyTask(task);
    }
    return true;
}

bool IsNodeKindOf(const ITypeInfo* info, const CEngine* engine, std::uint32_t categoryHash) {
    return IsKindOf(info, engine, categoryHash);
}

bool IsKindOrExactly(const ITypeInfo* info, const CEngine* engine, std::uint32_t hash) {
    return IsOrIsKindOf(info, engine, hash);
}

bool IsObjectKindOrExactly(const CObject* object, const CEngine* engine, std::uint32_t hash) {
    return object != nullptr && object->m_typeInfo != nullptr &&
           IsKindOrExactly(object->m_typeInfo, engine, hash);
}

std::uint32_t GetParallelUnitNum(const CObject* parallel) {
    const auto* contents =
        parallel != nullptr ? static_cast<const S_PARALLEL_PARAMETERS*>(parallel->m_instance) : nullptr;
    return contents != nullptr ? contents->parallelUnitNum : 0;
}

CListContainer* GetListContents(const CObject* list) {
    return list != nullptr ? static_cast<CListContainer*>(list->m_instance) : nullptr;
}

void CListRangeTask::Execute(CWorkerContext* context) {
    CTaskScheduler* scheduler = context != nullptr ? context->m_scheduler : nullptr;
    if (m_end - m_begin > m_chunk && scheduler != nullptr) {
        const std::uint32_t middle = m_begin + (m_end - m_begin) / 2;
        CListRangeTask* first = m_maker(scheduler, this, m_work, m_begin, middle, m_chunk);
        CListRangeTask* second = m_maker(scheduler, this, m_work, middle, m_end, m_chunk);
        if (first != nullptr && second != nullptr) {
            m_pendingChildren.exchange(3, std::memory_order_acq_rel);
            scheduler->PushReadyTask(first);
            scheduler->PushReadyTask(second);
            scheduler->WaitForChildTasks(context, this);
            return;
        }
        // Out of task memory: this task walks its whole range.
        delete first;
        delete second;
    }
    for (std::uint32_t i = m_begin; i < m_end; ++i) {
        m_work->Run(this, i);
    }
}

void WalkListElements(CTask* task, IListElementWork* work, std::uint32_t count, std::uint32_t chunk,
                      ListRangeTaskMaker maker) {
    CTaskScheduler* scheduler = GetTaskScheduler(task);
    if (chunk != 0 && count > chunk && scheduler != nullptr) {
        CListRangeTask* range = maker(scheduler, task, work, 0u, count, chunk);
        if (range != nullptr) {
            task->m_pendingChildren.exchange(2, std::memory_order_acq_rel);
            scheduler->PushReadyTask(range);
            scheduler->WaitForChildTasks(task->m_context, task);
            return;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        work->Run(task, i);
    }
}

} // namespace wexo
