// Registration entries of the task-node categories and kinds.
#include "engine/script/tasknodes/task_node_registration.h"

#include "engine/framework/engine.h"
#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/print_task_node.h"
#include "engine/script/tasknodes/render_registration_nodes.h"
#include "engine/script/tasknodes/script_task_nodes.h"

namespace wexo {

namespace {
using CTaskNodeCategory = CNullTypeInfo<kTaskNodeCategoryHash, kTypeInfoRootHash, 0>;
template <std::uint32_t Hash> using CSubCategory = CNullTypeInfo<Hash, kTaskNodeCategoryHash, 0>;
} // namespace

CApplicationCallbackNodeTypeInfo* GetApplicationCallbackNodeTypeInfo() {
    static CApplicationCallbackNodeTypeInfo info;
    return &info;
}

CFrameSyncTaskNodeTypeInfo* GetFrameSyncNodeTypeInfo() {
    static CFrameSyncTaskNodeTypeInfo info;
    return &info;
}

const S_TASK_NODE_ENTRY* GetTaskNodeRegistrationList(std::size_t* count) {
    static CTaskNodeCategory taskNode("TaskNode", "");
    static CSubCategory<kUtilCategoryHash> util("Util", "");
    static CSubCategory<kPhysicsNodeCategoryHash> physics("Physics", "");
    static CSubCategory<kAnimationPlayerNodeCategoryHash> animationPlayer("AnimationPlayer", "");
    static CSubCategory<kBehaviorNodeCategoryHash> behavior("Behavior", "");
    static CSubCategory<kAudioNodeCategoryHash> audio("Audio", "");
    static CPrintTaskNodeTypeInfo print;
    static CEvaluateScriptTaskNodeTypeInfo evaluateScript;
    static CUpdateObjectWithScriptTaskNodeTypeInfo updateObjectWithScript;
    static CUpdateWithScriptTaskNodeTypeInfo updateWithScript;
    static CNullTypeInfo<kViewNodeCategoryHash, kTaskNodeCategoryHash, 0> view("View", "");
    static CNullTypeInfo<kView3DNodeCategoryHash, kViewNodeCategoryHash, 0> view3D("3D", "");
    using CKind = CRenderRegistrationNodeTypeInfo;
    static CKind beginRegisterLight(CKind::BEGIN_REGISTER_LIGHT);
    static CKind registerLight(CKind::REGISTER_LIGHT_BY_LIST);
    static CKind endRegisterLight(CKind::END_LIGHT_BEGIN_PRIMITIVE);
    static CKind registerPlaceable(CKind::REGISTER_PLACEABLE_BY_LIST);
    static CKind endRegisterPrimitive(CKind::END_PRIMITIVE);
    static CKind commit(CKind::COMMIT);
    static const S_TASK_NODE_ENTRY kEntries[] = {
        {kTaskNodeCategoryHash, &taskNode},
        {kUtilCategoryHash, &util},
        {kPhysicsNodeCategoryHash, &physics},
        {kAnimationPlayerNodeCategoryHash, &animationPlayer},
        {kBehaviorNodeCategoryHash, &behavior},
        {kAudioNodeCategoryHash, &audio},
        {kPrintNodeHash, &print},
        {kApplicationCallbackNodeHash, GetApplicationCallbackNodeTypeInfo()},
        {kEvaluateScriptNodeHash, &evaluateScript},
        {kUpdateObjectWithScriptNodeHash, &updateObjectWithScript},
        {kUpdateWithScriptNodeHash, &updateWithScript},
        {kFrameSyncNodeHash, GetFrameSyncNodeTypeInfo()},
        {kViewNodeCategoryHash, &view},
        {kView3DNodeCategoryHash, &view3D},
        {kBeginRegisterLightNodeHash, &beginRegisterLight},
        {kRegisterLightByListContainerNodeHash, &registerLight},
        {kEndRegisterLightAndBeginRegisterPrimitiveNodeHash, &endRegisterLight},
        {kRegisterScenePlaceableByListContainerNodeHash, &registerPlaceable},
        {kEndRegisterPrimitiveNodeHash, &endRegisterPrimitive},
        {kCommitToNextRenderNodeHash, &commit},
    };
    *count = sizeof(kEntries) / sizeof(kEntries[0]);
    return kEntries;
}

bool RegisterTaskNodeKinds(CEngine* engine) {
    std::size_t count = 0;
    const S_TASK_NODE_ENTRY* entries = GetTaskNodeRegistrationList(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsSuccess(engine->RegisterTypeInfo(entries[i].m_typeHash, entries[i].m_typeInfo))) {
            return false;
        }
    }
    return true;
}

} // namespace wexo
