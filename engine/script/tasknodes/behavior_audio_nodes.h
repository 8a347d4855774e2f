// The "Update" kinds of the "Behavior", "AnimationPlayer" and "Audio" categories and the audio "Test" kind:
// behaviour objects of list elements updated per frame (split across workers), a placeholder animation
// player, and the sound manager's update with the frame delta.
#pragma once

#include <cstdint>

#include "engine/script/host/script_call_arena.h"
#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kBehaviorUpdateNodeHash = TypeHash("TypeInfo::TaskNode::Behavior::Update");
constexpr std::uint32_t kAnimationPlayerUpdateNodeHash =
    TypeHash("TypeInfo::TaskNode::AnimationPlayer::Update");
constexpr std::uint32_t kAudioUpdateNodeHash = TypeHash("TypeInfo::TaskNode::Audio::Update");
constexpr std::uint32_t kAudioTestNodeHash = TypeHash("TypeInfo::TaskNode::Audio::Test");

// What the nodes reach of the behaviour objects and the sound manager, which lie with the scene and sound
// layers. A null member stands for an absent service: its update is skipped.
struct S_BEHAVIOR_AUDIO_NODE_SERVICES {
    // The update of a behaviour object (the built creation child of a list element, with contents).
    void (*updateBehavior)(CTask* task, CEngine* engine, CObject* behavior, CObject* element,
                           std::uint32_t rate, const S_SCRIPT_ARRAY_REF* arguments) = nullptr;
    // The engine sound manager's frame update.
    void (*updateSound)(CTask* task, CEngine* engine, float delta) = nullptr;
};
void SetBehaviorAudioNodeServices(const S_BEHAVIOR_AUDIO_NODE_SERVICES& services);

// The rate a behaviour update receives: the frame's rate while the frame advances (a NaN delta counts as
// advancing), 0 on a paused frame.
std::uint32_t BehaviorUpdateRate(float delta, std::uint32_t framePerSecond);

class CBehaviorUpdateTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_parallel = nullptr;
    CObject* m_frameParam = nullptr;
    CObject* m_list = nullptr;
    CObject** m_arguments = nullptr;
    std::uint32_t m_argumentCount = 0;
};

class CAnimationPlayerUpdateTaskNode final : public ITaskNode {
public:
    void Execute(CTask*) override {}
    ResultWord Prepare(CTask*, CEngine*, bool*) override { return MakeResult(true); }
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
};

class CAudioUpdateTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_frameParam = nullptr;
};

// Holds the sound test data named by its six properties; slots 2 and 6 have no property and stay empty.
class CAudioTestTaskNode final : public ITaskNode {
public:
    static constexpr std::uint32_t kSlots = 8;
    void Execute(CTask*) override {}
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_held[kSlots] = {};
    std::uint32_t m_reserved = 0;
};

class CBehaviorAudioNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    enum E_KIND : std::uint8_t { BEHAVIOR_UPDATE, ANIMATION_PLAYER_UPDATE, AUDIO_UPDATE, AUDIO_TEST };
    explicit CBehaviorAudioNodeTypeInfo(E_KIND kind);
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;

private:
    E_KIND m_kind;
};

} // namespace wexo
