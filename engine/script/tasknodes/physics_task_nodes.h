// The "Physics" node kinds that drive the physics scene once per frame: actions applied to an entity list,
// entity updates split across the workers, the scene step and the broad-phase update.
#pragma once

#include <cstdint>

#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kPhysicsActionNodeHash = TypeHash("TypeInfo::TaskNode::Physics::Action");
constexpr std::uint32_t kPhysicsSimulateNodeHash = TypeHash("TypeInfo::TaskNode::Physics::Simulate");
constexpr std::uint32_t kPhysicsUpdateBPNodeHash = TypeHash("TypeInfo::TaskNode::Physics::UpdateBP");
constexpr std::uint32_t kPhysicsUpdateEntityNodeHash = TypeHash("TypeInfo::TaskNode::Physics::UpdateEntity");

namespace impl_qhgl {

// Takes a whole-word scene lock: while it is held elsewhere the task's worker runs pending tasks (a
// caller without a task sleeps 1 ms between attempts). Released with ReleasePhysicsSceneLock.
void AcquirePhysicsSceneLock(CTask* task, std::uint32_t* lock);
void ReleasePhysicsSceneLock(std::uint32_t* lock);

// The control words of a physics scene's contents and its steps, as the nodes drive them. The scene kind
// of the physics layer derives from this and supplies the three steps.
class CPhysicsSceneControl {
public:
    static constexpr std::uint32_t kModeFullSimulation = 1u << 0;
    static constexpr std::uint32_t kModeDisabled = 1u << 4;
    static constexpr std::uint32_t kBusyStepping = 1u << 2;
    static constexpr std::uint8_t kFlagCollisionOnlyStep = 1u << 0;

    // Full step: under the scene lock, applies the parameters (null: none), updates the collision world and
    // steps the rigid bodies.
    void FullStep(CTask* task, CEngine* engine, CObject* parameters);
    // Collision-only step: under the scene lock, updates the collision world only.
    void CollisionOnlyStep(CTask* task, CObject* parameters);

    std::uint32_t m_mode = 0;
    std::uint32_t m_busy = 0; // bit 2 is a spin-lock bit held for the length of one step
    std::uint8_t m_flags = 0;
    std::int32_t m_coreCounter = 0; // the collision-only step runs only while this is not above 0
    std::uint32_t m_sceneLock = 0;

protected:
    ~CPhysicsSceneControl() = default;
    virtual void RunFullStep(CTask* task, CEngine* engine, CObject* parameters) = 0;
    virtual void RunCollisionOnlyStep(CTask* task, CObject* parameters) = 0;

public:
    // The collision world's broad-phase update with its default flags; the caller holds the scene lock.
    virtual void UpdateBroadPhase() = 0;
};

} // namespace impl_qhgl

// What the nodes reach of the physics object kinds (scene, entities, actions), which lie with the physics
// layer. While none is installed the nodes find no scene and apply, update and step nothing.
class IPhysicsNodeServices {
public:
    // The scene object's contents as a scene control, or null.
    virtual impl_qhgl::CPhysicsSceneControl* FindScene(CEngine* engine, CObject* scene) = 0;
    // An entity's update in the scene (the entity has contents).
    virtual void UpdateEntityInScene(CEngine* engine, CObject* entity, impl_qhgl::CPhysicsSceneControl* scene,
                                     CObject* sceneObject) = 0;
    // Applies an action (with contents) to the entities of the list.
    virtual void ApplyAction(CEngine* engine, CObject* action, CListContainer* entities) = 0;

protected:
    ~IPhysicsNodeServices() = default;
};

void SetPhysicsNodeServices(IPhysicsNodeServices* services);
IPhysicsNodeServices* GetPhysicsNodeServices();

class CPhysicsActionTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_entityList = nullptr;
    CObject* m_actionList = nullptr;
};

class CPhysicsSimulateTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_scene = nullptr;
    CObject* m_parameters = nullptr; // may be null
};

class CPhysicsUpdateBPTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_scene = nullptr;
};

class CPhysicsUpdateEntityTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_parallel = nullptr;
    CObject* m_frameParam = nullptr;
    CObject* m_list = nullptr;
    CObject* m_scene = nullptr;
};

// One type info class for the four kinds; `kind` picks the node.
class CPhysicsNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    enum E_KIND : std::uint8_t { ACTION, SIMULATE, UPDATE_BP, UPDATE_ENTITY };
    explicit CPhysicsNodeTypeInfo(E_KIND kind);
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;

private:
    E_KIND m_kind;
};

} // namespace wexo
