// Registration entries of the task-node categories and kinds, in one ordered list of steps.
#include "engine/script/tasknodes/task_node_registration.h"

#include "engine/framework/engine.h"
#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/behavior_audio_nodes.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/physics_task_nodes.h"
#include "engine/script/tasknodes/print_task_node.h"
#include "engine/script/tasknodes/render_registration_nodes.h"
#include "engine/script/tasknodes/scene_update_nodes.h"
#include "engine/script/tasknodes/script_task_nodes.h"
#include "engine/script/tasknodes/wind_registration_node.h"

namespace wexo {

namespace {

using CKind = CRenderRegistrationNodeTypeInfo;

// A render-registration kind: one type info per kind, built from its kind code.
template <std::uint32_t Hash, CKind::E_KIND Kind> ResultWord RegisterRenderRegistrationNode(CEngine* engine) {
    return RegisterValuedType<Hash, CKind>(engine, Kind);
}

template <std::uint32_t Hash, CPhysicsNodeTypeInfo::E_KIND Kind>
ResultWord RegisterPhysicsNode(CEngine* engine) {
    return RegisterValuedType<Hash, CPhysicsNodeTypeInfo>(engine, Kind);
}

template <std::uint32_t Hash, CBehaviorAudioNodeTypeInfo::E_KIND Kind>
ResultWord RegisterUpdateNode(CEngine* engine) {
    return RegisterValuedType<Hash, CBehaviorAudioNodeTypeInfo>(engine, Kind);
}

template <std::uint32_t Hash, CSceneUpdateNodeTypeInfo::E_KIND Kind>
ResultWord RegisterSceneUpdateNode(CEngine* engine) {
    return RegisterValuedType<Hash, CSceneUpdateNodeTypeInfo>(engine, Kind);
}

ResultWord RegisterApplicationCallbackNode(CEngine* engine) {
    return engine->RegisterTypeInfo(kApplicationCallbackNodeHash, GetApplicationCallbackNodeTypeInfo());
}

ResultWord RegisterFrameSyncNode(CEngine* engine) {
    return engine->RegisterTypeInfo(kFrameSyncNodeHash, GetFrameSyncNodeTypeInfo());
}

} // namespace

CApplicationCallbackNodeTypeInfo* GetApplicationCallbackNodeTypeInfo() {
    static CApplicationCallbackNodeTypeInfo info;
    return &info;
}

CFrameSyncTaskNodeTypeInfo* GetFrameSyncNodeTypeInfo() {
    static CFrameSyncTaskNodeTypeInfo info;
    return &info;
}

const S_TYPE_REGISTRATION_STEP* GetTaskNodeRegistrationSteps(std::size_t* count) {
    static const S_TYPE_REGISTRATION_STEP kSteps[] = {
        NamedStep(&RegisterCategory<kTaskNodeCategoryHash, kTypeInfoRootHash>, "TaskNode"),
        NamedStep(&RegisterCategory<kUtilCategoryHash, kTaskNodeCategoryHash>, "Util"),
        NamedStep(&RegisterCategory<kPhysicsNodeCategoryHash, kTaskNodeCategoryHash>, "Physics"),
        NamedStep(&RegisterCategory<kAnimationPlayerNodeCategoryHash, kTaskNodeCategoryHash>,
                  "AnimationPlayer"),
        NamedStep(&RegisterCategory<kBehaviorNodeCategoryHash, kTaskNodeCategoryHash>, "Behavior"),
        NamedStep(&RegisterCategory<kAudioNodeCategoryHash, kTaskNodeCategoryHash>, "Audio"),
        PlainStep(&RegisterPlainType<kPrintNodeHash, CPrintTaskNodeTypeInfo>),
        PlainStep(&RegisterApplicationCallbackNode),
        PlainStep(&RegisterPlainType<kEvaluateScriptNodeHash, CEvaluateScriptTaskNodeTypeInfo>),
        PlainStep(
            &RegisterPlainType<kUpdateObjectWithScriptNodeHash, CUpdateObjectWithScriptTaskNodeTypeInfo>),
        PlainStep(&RegisterPlainType<kUpdateWithScriptNodeHash, CUpdateWithScriptTaskNodeTypeInfo>),
        PlainStep(&RegisterFrameSyncNode),
        NamedStep(&RegisterCategory<kViewNodeCategoryHash, kTaskNodeCategoryHash>, "View"),
        NamedStep(&RegisterCategory<kView3DNodeCategoryHash, kViewNodeCategoryHash>, "3D"),
        PlainStep(&RegisterRenderRegistrationNode<kBeginRegisterLightNodeHash, CKind::BEGIN_REGISTER_LIGHT>),
        PlainStep(&RegisterRenderRegistrationNode<kRegisterLightByListContainerNodeHash,
                                                  CKind::REGISTER_LIGHT_BY_LIST>),
        PlainStep(&RegisterRenderRegistrationNode<kEndRegisterLightAndBeginRegisterPrimitiveNodeHash,
                                                  CKind::END_LIGHT_BEGIN_PRIMITIVE>),
        PlainStep(&RegisterRenderRegistrationNode<kRegisterScenePlaceableByListContainerNodeHash,
                                                  CKind::REGISTER_PLACEABLE_BY_LIST>),
        PlainStep(&RegisterRenderRegistrationNode<kEndRegisterPrimitiveNodeHash, CKind::END_PRIMITIVE>),
        PlainStep(&RegisterRenderRegistrationNode<kCommitToNextRenderNodeHash, CKind::COMMIT>),
        PlainStep(&RegisterPhysicsNode<kPhysicsActionNodeHash, CPhysicsNodeTypeInfo::ACTION>),
        PlainStep(&RegisterPhysicsNode<kPhysicsSimulateNodeHash, CPhysicsNodeTypeInfo::SIMULATE>),
        PlainStep(&RegisterPhysicsNode<kPhysicsUpdateBPNodeHash, CPhysicsNodeTypeInfo::UPDATE_BP>),
        PlainStep(&RegisterPhysicsNode<kPhysicsUpdateEntityNodeHash, CPhysicsNodeTypeInfo::UPDATE_ENTITY>),
        PlainStep(&RegisterUpdateNode<kBehaviorUpdateNodeHash, CBehaviorAudioNodeTypeInfo::BEHAVIOR_UPDATE>),
        PlainStep(&RegisterUpdateNode<kAnimationPlayerUpdateNodeHash,
                                      CBehaviorAudioNodeTypeInfo::ANIMATION_PLAYER_UPDATE>),
        PlainStep(&RegisterUpdateNode<kAudioUpdateNodeHash, CBehaviorAudioNodeTypeInfo::AUDIO_UPDATE>),
        PlainStep(&RegisterUpdateNode<kAudioTestNodeHash, CBehaviorAudioNodeTypeInfo::AUDIO_TEST>),
        PlainStep(
            &RegisterSceneUpdateNode<kUpdatePlaceableNodeHash, CSceneUpdateNodeTypeInfo::UPDATE_PLACEABLE>),
        PlainStep(&RegisterSceneUpdateNode<kUpdateLevelEventNodeHash,
                                           CSceneUpdateNodeTypeInfo::UPDATE_LEVEL_EVENT>),
        PlainStep(&RegisterSceneUpdateNode<kSimpleCameraManipulateNodeHash,
                                           CSceneUpdateNodeTypeInfo::SIMPLE_CAMERA_MANIPULATE>),
        PlainStep(&RegisterPlainType<kRegisterWindByOctreeManagerNodeHash, CRegisterWindNodeTypeInfo>),
    };
    *count = sizeof(kSteps) / sizeof(kSteps[0]);
    return kSteps;
}

bool RegisterTaskNodeKinds(CEngine* engine) {
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = GetTaskNodeRegistrationSteps(&count);
    return RunTypeRegistrationSteps(engine, steps, count) == count;
}

} // namespace wexo
