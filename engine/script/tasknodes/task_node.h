// The frame shared by every task-graph node kind: the node and node type-info interfaces, node properties,
// held objects, kind tests and the range tasks that split a list walk across the scheduler's workers.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/graph_node.h"
#include "engine/framework/task_scheduler.h"
#include "engine/framework/type_info.h"

namespace wexo {

class CListContainer;

// Categories of node kinds (each registered under the name hash of its type path).
constexpr std::uint32_t kTaskNodeCategoryHash = TypeHash("TypeInfo::TaskNode");
constexpr std::uint32_t kUtilCategoryHash = TypeHash("TypeInfo::TaskNode::Util");
constexpr std::uint32_t kPhysicsNodeCategoryHash = TypeHash("TypeInfo::TaskNode::Physics");
constexpr std::uint32_t kAnimationPlayerNodeCategoryHash = TypeHash("TypeInfo::TaskNode::AnimationPlayer");
constexpr std::uint32_t kBehaviorNodeCategoryHash = TypeHash("TypeInfo::TaskNode::Behavior");
constexpr std::uint32_t kAudioNodeCategoryHash = TypeHash("TypeInfo::TaskNode::Audio");

// Object kinds the node code tests.
constexpr std::uint32_t kFolderKindHash = TypeHash("TypeInfo::Object::Folder");
constexpr std::uint32_t kCodeObjectKindHash = TypeHash("TypeInfo::Object::Script::Code");
constexpr std::uint32_t kArrayKindHash = TypeHash("TypeInfo::Object::Container::List::Array");
constexpr std::uint32_t kCameraKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Camera");
constexpr std::uint32_t kWindKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Wind");
constexpr std::uint32_t kWorldPQKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Effect::WorldPQ");
constexpr std::uint32_t kOctreeKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Octree");

// Node objects and the blocks they own are allocated through the engine's object allocator with this tag.
inline constexpr qhgl::AllocationTag kTaskNodeTag{0x3069};

// Contents of the "Parallel" parameter object.
struct S_PARALLEL_PARAMETERS {
    std::uint32_t parallelUnitNum;
    std::int32_t parallelType;
};

// Contents of a "Folder" object: its children in order.
struct S_FOLDER_CONTENTS {
    std::uint32_t childCount;
    CObject** children;
};

// A node's per-run work receives the task it runs on. The graph object calls the framework's node
// interface; this frame turns that call into a task of its own so that a node can wait for the range tasks
// it spawns (the task's pending-children counter) while helping with other ready tasks.
class ITaskNode : public IGraphNode {
public:
    virtual void Execute(CTask* task) = 0;
    virtual ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) = 0;

    void Execute(CWorkerContext* context, CEngine* engine) final;
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) final;
};

// The task a node's Execute runs on: the worker context, the depth of the graph's node tasks and the node's
// pending-children counter.
class CTaskNodeTask final : public CTask {
public:
    CTaskNodeTask(CWorkerContext* context, CEngine* engine) : m_engine(engine) { m_context = context; }
    void Execute(CWorkerContext*) override {}
    CEngine* m_engine;
};

// The framework instance a task leads to (through its worker context), or null.
CEngine* GetTaskEngine(const CTask* task);
// The scheduler a task can spawn children on, or null when it runs outside the workers.
CTaskScheduler* GetTaskScheduler(const CTask* task);
// Runs one ready task of the task's worker, or gives the processor away when there is none (or no worker):
// the step of a wait that keeps the worker useful.
void HelpOrYield(CTask* task);
// The index of the executing worker, 0 when the task has no worker context.
std::int32_t GetTaskWorkerIndex(const CTask* task);

// Type info of a node kind: a kind name, its type hash, one base (its category), its properties in index
// order and the node's creation and release.
class ITaskNodeTypeInfo : public INodeTypeInfo {
public:
    ITaskNodeTypeInfo(const char* kindName, std::uint32_t typeHash, std::uint32_t categoryHash,
                      const S_PROPERTY_DESCRIPTOR* properties, std::uint32_t propertyCount)
        : m_kindName(kindName), m_typeHash(typeHash), m_categoryHash(categoryHash), m_properties(properties),
          m_propertyCount(propertyCount) {}

    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return m_kindName; }
    std::uint32_t GetTypeHash() const override { return m_typeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? m_categoryHash : 0;
    }

    virtual ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) = 0;
    virtual void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) = 0;

    IGraphNode* CreateNode(CEngine* engine, const CParameterList* list) final;
    void ReleaseNode(CEngine* engine, IGraphNode* node) final;

private:
    const char* m_kindName;
    std::uint32_t m_typeHash;
    std::uint32_t m_categoryHash;
    const S_PROPERTY_DESCRIPTOR* m_properties;
    std::uint32_t m_propertyCount;
};

// Node property type codes (bit 31 clear: node properties are not stored in a parameter block).
constexpr std::uint32_t kNodeHashProperty = MakePropertyTypeCode(E_PROPERTY_U32, 1);
constexpr std::uint32_t kNodeHashArrayProperty = MakePropertyTypeCode(E_PROPERTY_U32, 0);
constexpr std::uint32_t kNodeFlagProperty = MakePropertyTypeCode(E_PROPERTY_U8, 1);
constexpr std::uint32_t kNodeNameProperty = MakePropertyTypeCode(E_PROPERTY_S8, 16);
// Node property descriptors carry the empty text as their description.
S_PROPERTY_DESCRIPTOR NodeProperty(std::uint32_t typeCode, const char* name);

// Copies, per property index in order, size[i] bytes of the parameter of equal type code and name hash into
// destination[i]; stops at the first index the kind does not know; skips null destinations, zero sizes and
// variable-length arrays. Answers the number of values copied.
std::uint32_t CopyNodePropertyValues(const ITypeInfo* info, void* const* destinations,
                                     const std::uint32_t* sizes, std::uint32_t count,
                                     const CParameterList* list);

// Looks the name hash up and keeps the object with one strong reference of its own; null when the name
// is unknown (*found false) or names no object (*found true).
CObject* ResolveHeldObject(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash,
                           bool* found = nullptr);
// Drops a held object's strong reference (through its holding reference when it has one). Null is ignored.
void ReleaseHeldObject(CWorkerContext* context, CEngine* engine, CObject* object);

// Resolves required single objects in order; on the first one missing, releases those already resolved,
// clears every output and answers false. An optional slot (optional[i] true) whose hash is 0 stays null.
bool ResolveRequiredObjects(CWorkerContext* context, CEngine* engine, const std::uint32_t* hashes,
                            CObject** out, std::uint32_t count, const bool* optional = nullptr);
void ReleaseHeldObjects(CWorkerContext* context, CEngine* engine, CObject** objects, std::uint32_t count);

// The element count of a variable-length hash array parameter (0 when absent).
std::uint32_t GetHashArrayCount(const CParameterList* list, std::uint32_t nameHash);
// Resolves a variable-length hash array parameter into out[0..n): unknown names leave null elements; a name
// that yields no object or an object without contents is an error, after which the rest is still resolved.
// On error every resolved element is released and cleared and false is answered.
bool ResolveHeldObjectArray(CWorkerContext* context, CEngine* engine, const CParameterList* list,
                            std::uint32_t nameHash, CObject** out, std::uint32_t n);

// Runs each object's staged build; low byte 0 while a build still waits; *failed when a build completed
// without contents. Null objects are skipped.
ResultWord PrepareHeldObjects(CTask* task, CEngine* engine, CObject* const* objects, std::uint32_t count,
                              bool* failed);

// Builds one referenced object in the background for an owner that waits on many: each attempt runs one
// step of the object's staged build; while the build waits the task asks the scheduler for another turn.
// The owner's shared counter starts at the number of objects: a build that completes with contents takes
// one off it, one that completes without contents sets it to -1. The owner reads 0 as all built, a negative
// value as failure and a positive one as "ask again later".
class CObjectBuildTask final : public CTask {
public:
    CObjectBuildTask(CEngine* engine, CObject* object, std::atomic<std::int32_t>* pending)
        : m_engine(engine), m_object(object), m_pending(pending) {}
    void Execute(CWorkerContext* context) override;

    CEngine* m_engine;
    CObject* m_object;
    std::atomic<std::int32_t>* m_pending;
};
// Sets the counter to `count` and queues one build task per object; false (counter -1) when a task cannot
// be allocated, in which case the tasks already queued still run.
bool QueueObjectBuildTasks(CTaskScheduler* scheduler, CEngine* engine, CObject* const* objects,
                           std::uint32_t count, std::atomic<std::int32_t>* pending);

// Kind tests: IsKindOf walks the bases (own hash excluded); IsKindOrExactly also accepts the own hash.
bool IsNodeKindOf(const ITypeInfo* info, const CEngine* engine, std::uint32_t categoryHash);
bool IsKindOrExactly(const ITypeInfo* info, const CEngine* engine, std::uint32_t hash);
// The object's type info tests IsKindOrExactly; false for null objects.
bool IsObjectKindOrExactly(const CObject* object, const CEngine* engine, std::uint32_t hash);

// "ParallelUnitNum" of a parallel-parameter object (0 when it has no contents).
std::uint32_t GetParallelUnitNum(const CObject* parallel);
// The list contents of a list-container object, or null.
CListContainer* GetListContents(const CObject* list);

// Work on one element of a list walk; the walker calls it once per element index.
class IListElementWork {
public:
    virtual void Run(CTask* task, std::uint32_t index) = 0;

protected:
    ~IListElementWork() = default;
};

class CListRangeTask;
// Makes one half of a split range as a child of `parent`, of the same range-task kind as the parent.
using ListRangeTaskMaker = CListRangeTask* (*)(CTaskScheduler* scheduler, CTask* parent,
                                               IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                                               std::uint32_t chunk);

// A range of a split list walk: halves itself while it holds more than `chunk` elements, else walks them.
// Each node kind walks its lists through its own named range-task kind below; the halves keep that kind.
class CListRangeTask : public CTask {
public:
    void Execute(CWorkerContext* context) final;
    std::uint32_t GetBegin() const { return m_begin; }
    std::uint32_t GetEnd() const { return m_end; }

    template <typename T>
    static CListRangeTask* MakeRange(CTaskScheduler* scheduler, CTask* parent, IListElementWork* work,
                                     std::uint32_t begin, std::uint32_t end, std::uint32_t chunk) {
        return scheduler->AllocateTask<T>(S_TASK_DESCRIPTION{parent, 1}, work, begin, end, chunk);
    }

protected:
    CListRangeTask(ListRangeTaskMaker maker, IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                   std::uint32_t chunk)
        : m_maker(maker), m_work(work), m_begin(begin), m_end(end), m_chunk(chunk) {}

private:
    ListRangeTaskMaker m_maker;
    IListElementWork* m_work;
    std::uint32_t m_begin;
    std::uint32_t m_end;
    std::uint32_t m_chunk;
};

// Generic list walks (no node kind of their own).
class CListWalkRangeTask final : public CListRangeTask {
public:
    CListWalkRangeTask(IListElementWork* work, std::uint32_t begin, std::uint32_t end, std::uint32_t chunk)
        : CListRangeTask(&MakeRange<CListWalkRangeTask>, work, begin, end, chunk) {}
};

// Script evaluation, one list element each.
class CEvaluateScriptRangeTask final : public CListRangeTask {
public:
    CEvaluateScriptRangeTask(IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                             std::uint32_t chunk)
        : CListRangeTask(&MakeRange<CEvaluateScriptRangeTask>, work, begin, end, chunk) {}
};

// Object updates with a script code object.
class CUpdateObjectWithScriptRangeTask final : public CListRangeTask {
public:
    CUpdateObjectWithScriptRangeTask(IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                                     std::uint32_t chunk)
        : CListRangeTask(&MakeRange<CUpdateObjectWithScriptRangeTask>, work, begin, end, chunk) {}
};

// Placeable (effect) updates.
class CUpdatePlaceableRangeTask final : public CListRangeTask {
public:
    CUpdatePlaceableRangeTask(IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                              std::uint32_t chunk)
        : CListRangeTask(&MakeRange<CUpdatePlaceableRangeTask>, work, begin, end, chunk) {}
};

// Physics entity updates.
class CPhysicsUpdateEntityRangeTask final : public CListRangeTask {
public:
    CPhysicsUpdateEntityRangeTask(IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                                  std::uint32_t chunk)
        : CListRangeTask(&MakeRange<CPhysicsUpdateEntityRangeTask>, work, begin, end, chunk) {}
};

// Behaviour updates.
class CBehaviorUpdateRangeTask final : public CListRangeTask {
public:
    CBehaviorUpdateRangeTask(IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                             std::uint32_t chunk)
        : CListRangeTask(&MakeRange<CBehaviorUpdateRangeTask>, work, begin, end, chunk) {}
};

// Light registration into a view.
class CRegisterLightRangeTask final : public CListRangeTask {
public:
    CRegisterLightRangeTask(IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                            std::uint32_t chunk)
        : CListRangeTask(&MakeRange<CRegisterLightRangeTask>, work, begin, end, chunk) {}
};

// Scene-placeable registration into a view (list or bucket ranges).
class CRegisterScenePlaceableRangeTask final : public CListRangeTask {
public:
    CRegisterScenePlaceableRangeTask(IListElementWork* work, std::uint32_t begin, std::uint32_t end,
                                     std::uint32_t chunk)
        : CListRangeTask(&MakeRange<CRegisterScenePlaceableRangeTask>, work, begin, end, chunk) {}
};

// Walks elements [0, count) of a list: on the node's own task when `chunk` is 0, when count <= chunk, or
// when the task cannot spawn children; otherwise one range task of `maker`'s kind covers [0, count) and
// ranges longer than `chunk` are halved into two child range tasks until each holds at most `chunk`
// elements. Returns when every element was handled; the node's task helps with ready tasks while it waits.
void WalkListElements(CTask* task, IListElementWork* work, std::uint32_t count, std::uint32_t chunk,
                      ListRangeTaskMaker maker);

// The same walk through range tasks of kind T.
template <typename T>
void WalkListElements(CTask* task, IListElementWork* work, std::uint32_t count, std::uint32_t chunk) {
    WalkListElements(task, work, count, chunk, &CListRangeTask::MakeRange<T>);
}

} // namespace wexo
