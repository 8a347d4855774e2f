// The physics world of a stage ("Scene"): the rigid-body scene and the collision world it shares with the
// stage's collision objects, stepped once per frame; the deferred commands by which other kinds create and
// destroy bodies and joints; its lock bits and the forwarding to the collision world.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/physics_kinds/phys_callbacks.h"
#include "engine/physics/physics_kinds/phys_scene_param.h"
#include "engine/physics/physics_kinds/phys_tracked_spheres.h"

namespace qhgl {
class CCollisionWorld;
class CFluidScene;
class CPhysEntity;
class CPhysJoint;
class CPhysScene;
struct S_PHYS_ENTITY_DESC;
struct S_PHYS_JOINT_DESC;
class IMemoryAllocator;
class ITaskGroup;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
} // namespace wexo

namespace wexo::impl_qhgl {

using qhgl::u64;

// Bits of the lock word.
enum EPhysSceneLock : u32 {
    kPhysSceneQueueLock = 0x1,  // the command queue
    kPhysSceneProcessing = 0x2, // held while the queue is processed
    kPhysSceneUseLock = 0x4,    // stepping or reading the scene's bodies
    kPhysSceneFluidLock = 0x8,  // fluid calls
    kPhysSceneStepTaskLock = 0x10,
    kPhysSceneStepDone = 0x20,
};

// Bits of the state flags.
enum EPhysSceneState : u32 {
    kPhysSceneSimulate = 0x1,         // full step; clear: only the collision world is updated
    kPhysSceneIgnoreParameters = 0x2, // the step copies no parameter record into the rigid-body scene
    kPhysSceneFluidStep = 0x8,
    kPhysScenePaused = 0x10,
    kPhysSceneStepQueued = 0x20,
};

// Bits of the scene flags.
enum EPhysSceneFlag : u32 {
    kPhysSceneHasWorld = 0x1,
    kPhysSceneParallelUpdate = 0x2,
};

// Command kinds, run in this order within one pass.
enum EPhysSceneCommandKind : u32 {
    kPhysCommandDestroyJoint = 1,
    kPhysCommandDestroyBody = 2,
    kPhysCommandBuildRigidBody = 4,
    kPhysCommandBuildJoint = 8,
    // 16 to 512: calls back the physics attachment of a model placeable.
};
inline constexpr u32 kPhysCommandLastOfBatch = 0x80000000u;

struct PhysSceneCommand {
    u32 kind;
    void* pointer;
};
static_assert(sizeof(PhysSceneCommand) == 16);

class CPhysSceneObject;
class CPhysPlaceableImpulseObject;

// A placeable told about each physics frame (the model placeables implement it).
class IPhysFrameListener {
public:
    virtual ~IPhysFrameListener() = default;
    virtual void OnPhysicsFrame(u64 a, u64 b) = 0;
};

// Runs the commands whose objects belong to other kinds (building rigid-body and joint placeables, the
// model placeables' attachments); answers true when the command completed, false for "not yet".
using PhysSceneCommandRunner = bool (*)(CPhysSceneObject* scene, CEngine* engine, u32 kind, void* pointer);
void SetPhysSceneCommandRunner(PhysSceneCommandRunner runner);

class CPhysSceneObject {
public:
    // Over a rigid-body scene and the collision world it uses; neither is owned (the kind's creation and
    // release own them). `allocator` serves the command queue (null: the system's default).
    CPhysSceneObject(qhgl::CPhysScene* scene, qhgl::CCollisionWorld* world, qhgl::IMemoryAllocator* allocator,
                     bool parallelUpdateAllowed);
    ~CPhysSceneObject();
    CPhysSceneObject(const CPhysSceneObject&) = delete;
    CPhysSceneObject& operator=(const CPhysSceneObject&) = delete;

    // ---- stepping ----
    // The full step under the step lock: parameters, the collision world's update and pair pass, the
    // rigid-body scene's step and the command queue. `taskContext` null: called outside a task.
    void Step(void* taskContext, CEngine* engine, const CPhysSceneParamObject* sceneParam);
    // Only the collision world's update and pair pass, under the step lock.
    void StepCollisionOnly(void* taskContext, const CPhysSceneParamObject* sceneParam);
    void UpdateCollisionWorld();
    void RunPairPass();
    void StepRigidBodies(CEngine* engine);
    void ProcessCommands(CEngine* engine);
    // What the step task and the simulate node run: the full step, or the collision-only step while the
    // scene has a world and no bodies; nothing while paused.
    void RunFrame(CEngine* engine, const CPhysSceneParamObject* sceneParam);

    // ---- locks ----
    void LockForUse();
    void UnlockForUse();
    void LockFluid();
    void UnlockFluid();

    // ---- commands ----
    // False (queue unchanged) when the queue cannot grow.
    bool EnqueueCommand(u32 kind, void* pointer);
    u32 GetCommandCount() const { return m_commandCount; }
    const PhysSceneCommand* GetCommands() const { return m_commands; }

    // The impulse the step applies (ray length 10000) and disarms; null: none. The object stays the
    // caller's and must outlive its time as the pending impulse.
    void SetPendingImpulse(CPhysPlaceableImpulseObject* impulse) { m_pendingImpulse = impulse; }
    CPhysPlaceableImpulseObject* GetPendingImpulse() const { return m_pendingImpulse; }

    // ---- forwarding ----
    // A body of the rigid-body scene whose shape also joins the collision world (so rays and impulses
    // find it); null on failure.
    qhgl::CPhysEntity* CreateRigidBody(const qhgl::S_PHYS_ENTITY_DESC& description);
    // Takes the shape out of the collision world and destroys the body.
    void DestroyRigidBody(qhgl::CPhysEntity* body);
    // A joint of `type` (the rigid-body scene's joint types); null on failure or refusal.
    qhgl::CPhysJoint* CreateJoint(qhgl::s32 type, const qhgl::S_PHYS_JOINT_DESC& description);
    void DestroyJoint(qhgl::CPhysJoint* joint);
    // Rigid clusters and articulations of entity trees: the rigid-body scene of this build has neither, so
    // none is made and there is nothing to destroy or build.
    void* CreateArticulation() { return nullptr; }
    void* CreateRigidClusterFor(const void*, const void*, const qhgl::S_MATRIX*) { return nullptr; }
    void* CreateArticulationFor(const void*, const void*, const qhgl::S_MATRIX*) { return nullptr; }
    void DestroyRigidCluster(void*) {}
    void DestroyArticulation(void*) {}
    // False without an articulation (always, here).
    bool BuildArticulation(void*, u32, const qhgl::s32*, const void*, const void*, const qhgl::S_MATRIX*) {
        return false;
    }

    // ---- group lists of the collision world (a body stands for its shape) ----
    // Mode 0 lists are two-sided (the role is the side), mode 1 lists report all pairs, mode 2 lists are
    // exclusive; each operation answers false for a list of another mode.
    bool GroupListJoin(u32 list, qhgl::CPhysEntity* body, u32 role);
    bool GroupListJoinKind1(u32 list, qhgl::CPhysEntity* body);
    bool GroupListJoinKind2(u32 list, qhgl::CPhysEntity* body);
    bool GroupListSetGroup(u32 list, u32 group, u32 role);
    bool GroupListSetGroupKind1(u32 list, u32 group);
    bool GroupListSetGroupKind2(u32 list, u32 group);
    bool GroupListLeave(u32 list, qhgl::CPhysEntity* body);
    bool GroupListLeaveAll(qhgl::CPhysEntity* body);
    bool GroupListRemoveFromAll(qhgl::CPhysEntity* body) { return GroupListLeaveAll(body); }
    bool GroupListClearGroup(u32 list, u32 group);
    bool GroupListQuery(u32 list) const;

    // ---- body-pair listeners ----
    // Stores `owner` in the record and lets it hear, once per contact, the pairs of bodies that the group
    // lists made through `CreateGroupList` report (both objects must be bodies of this scene). A record is
    // listed once; false for a null record or when the list cannot grow.
    bool RegisterGroupListener(IPhysBodyPairListener* record, void* owner);
    void UnregisterGroupListener(IPhysBodyPairListener* record);
    u32 GetGroupListenerCount() const { return m_pairListenerCount; }
    // A group list of the collision world that reports to the registered listeners; -1 without a world or
    // when it refuses.
    qhgl::s32 CreateGroupList(const qhgl::S_COLLISION_GROUP_DESC* desc);
    // The body whose collision object is `shape`; null when none.
    qhgl::CPhysEntity* FindBodyOfShape(const qhgl::CCollisionObject* shape) const;

    // A framework object of the "Collision" kind (or one derived from it) joins or leaves the world with its
    // engine collision object; false for other objects or when the world refuses it.
    bool AddCollisionObject(CEngine* engine, CObject* object);
    void RemoveCollisionObject(CEngine* engine, CObject* object);

    // ---- particle fluid (none without a fluid scene: nothing configured, no particles, ready) ----
    void SetFluidScene(qhgl::CFluidScene* scene) { fluidScene = scene; }
    qhgl::CFluidScene* GetFluidScene() const { return fluidScene; }
    void ResetFluid();
    void ConfigureFluid(const void* parameters);
    void SetFluidBounds(float minX, float minY, float minZ, u32 maxX, u32 maxY, u32 maxZ);
    void AddFluidParticles(u32 count, const qhgl::S_VECTOR4* positions, const void* parameters);
    void SetFluidTimeStep(float value);
    void SetFluidUserData(void* data) { fluidUserData = data; }
    void* GetFluidUserData() const { return fluidUserData; }
    void AddFluidCollider(void* object);
    void UpdateFluidCollider(void* object);
    void CommitFluid();
    void SetFluidHeights(const float* samples, u32 count);
    // Render preparation runs only while a fluid configuration is active (state bit 3).
    void FluidPrepareRender();
    void FluidUpdateRenderData();
    bool FluidGetRenderBuffer(CEngine* engine, void* context, void** out);
    void* FluidGetRenderResource();
    bool FluidGetRenderCount(u32* out);
    u32 CountFluidParticles() const;
    bool FluidIsReady() const;
    void FluidDebugCall(void* pointer);
    void FluidCellCall(u32 row, u32 column);
    void FluidCall3(u64 a, u64 b, u64 c);
    void FluidCall3b(u64 a, u64 b, u64 c);

    // ---- instances and frame listeners ----
    // Lists an instance once; false when the list cannot grow.
    bool AddInstance(void* instance);
    void RemoveInstance(void* instance);
    u32 GetInstanceCount() const { return m_instanceCount; }
    void* GetInstance(u32 index) const { return index < m_instanceCount ? m_instances[index] : nullptr; }
    // The listener's slot (its existing one when listed already); -1 when the list cannot grow.
    qhgl::s32 AddFrameListener(IPhysFrameListener* listener);
    void ClearFrameListeners();
    // Calls every listener with a and listenerBase + b - listenerOffset.
    void NotifyFrameListeners(u64 a, u64 b);
    u32 GetFrameListenerCount() const { return m_listenerCount; }
    u64 listenerBase = 0;
    u64 listenerOffset = 0;
    // The body whose collision object a ray (start, direction) of length 5000 hits first; false and null
    // without a hit or when the object belongs to no body.
    bool FindBodyByRay(const qhgl::S_VECTOR4& origin, const qhgl::S_VECTOR4& direction,
                       qhgl::CPhysEntity** outBody);
    u64 GetStepCount() const { return m_stepCount; }

    // The worker pool of the parallel collision update (the engine's task group); null: none.
    void SetWorkerPool(qhgl::ITaskGroup* pool) { m_workerPool = pool; }

    qhgl::CPhysScene* GetPhysScene() const { return m_physScene; }
    qhgl::CCollisionWorld* GetCollisionWorld() const { return m_collisionWorld; }
    const S_PHYS_SCENE_SOLVER_VALUES& GetSolverValues() const { return m_solverValues; }
    u32* GetLockWord() { return &m_lockWord; }
    u32* GetStepLockWord() { return &m_stepLock; }

    CPhysTrackedSphereSet* GetTrackedSpheres() { return &trackedSpheres; }

    u32 stateFlags = kPhysSceneSimulate;
    u32 sceneFlags = 0;
    // The tracked contact spheres, in a second collision world of their own (set up by the kind's creation).
    CPhysTrackedSphereSet trackedSpheres;
    // The listener that answers for nobody.
    CPhysNullContactListener nullListener;
    // The pair and contact notifications of the stage's collision placeables in this scene's world.
    PhysContactCallbacks contactCallbacks;
    qhgl::CFluidScene* fluidScene = nullptr; // owned by the kind's creation and release
    void* fluidUserData = nullptr;

private:
    void TakeStepLock(void* taskContext);
    void UpdateWorld(const CPhysSceneParamObject* sceneParam);
    bool RunCommand(CEngine* engine, u32 kind, void* pointer);
    void SortCommands();

    qhgl::CPhysScene* m_physScene;
    qhgl::CCollisionWorld* m_collisionWorld;
    qhgl::IMemoryAllocator* m_allocator;
    qhgl::ITaskGroup* m_workerPool = nullptr;
    CPhysPlaceableImpulseObject* m_pendingImpulse = nullptr;
    u32 m_lockWord = 0;
    u32 m_stepLock = 0;
    void** m_instances = nullptr;
    u32 m_instanceCount = 0;
    u32 m_instanceCapacity = 0;
    IPhysFrameListener** m_listeners = nullptr;
    u32 m_listenerCount = 0;
    // Group reports of the scene's own lists go to the registered body-pair listeners.
    class CGroupListenerHub final : public qhgl::ICollisionGroupCallback {
    public:
        explicit CGroupListenerHub(CPhysSceneObject* scene) : m_scene(scene) {}
        void OnGroupPair(const qhgl::S_COLLISION_GROUP_LIST* list, qhgl::CCollisionObject* a,
                         qhgl::CCollisionObject* b, qhgl::s64 n, const void* output) override;

    private:
        CPhysSceneObject* m_scene;
    } m_groupHub{this};
    IPhysBodyPairListener** m_pairListeners = nullptr;
    u32 m_pairListenerCount = 0;
    PhysSceneCommand* m_commands = nullptr;
    u32 m_commandCount = 0;
    u64 m_commandCapacity = 0;
    u64 m_stepCount = 0;
    S_PHYS_SCENE_SOLVER_VALUES m_solverValues;
};

} // namespace wexo::impl_qhgl
