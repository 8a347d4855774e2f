// Model posing host functions: actions, motions, pose copies, full-body IK, rigs and animation steps.
#include "engine/script/scenehost/model_motion_functions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/framework/list_container.h"
#include "engine/framework/object.h"
#include "engine/script/host/parameter_access.h"
#include "engine/script/scenehost/camera_functions.h"
#include "engine/script/scenehost/model_simulation_functions.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"

namespace wexo {

namespace impl_qhgl {

std::int32_t LengthInFrames(float length, float rate) {
    return static_cast<std::int32_t>(std::floor(length * rate + 0.5f));
}

} // namespace impl_qhgl

namespace placeable::model {

namespace {

using impl_qhgl::ISceneModel;
using impl_qhgl::MotionApplyParams;
using impl_qhgl::RootMotionAdjust;
using impl_qhgl::S_IK_EFFECTOR;
using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;
using impl_qhgl::script::PassesKindTest;

constexpr std::uint32_t kNormalStepHash = TypeHash("Normal");

impl_qhgl::ISceneObjectServices* Services() {
    return impl_qhgl::GetSceneObjectServices();
}

ISceneModel* AsModel(const CSceneHostCall& call, CObject* object) {
    return object != nullptr && Services() != nullptr &&
                   PassesKindTest(object, call.Engine(), impl_qhgl::kModelPlaceableKindHash,
                                  E_KIND_TEST::KIND_OR_EXACTLY)
               ? Services()->FindModel(call.Engine(), object)
               : nullptr;
}

ISceneModel* ModelAt(const CSceneHostCall& call, int k, CObject** object = nullptr) {
    CObject* o = call.Object(k);
    if (object != nullptr) {
        *object = o;
    }
    return AsModel(call, o);
}

CObject* CameraAt(const CSceneHostCall& call, int k) {
    return call.Object(k, impl_qhgl::script::kCameraCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
}

// The action time: the frame as an unsigned 32-bit value over the rate.
float ActionTime(std::int32_t frame, float rate) {
    return static_cast<float>(static_cast<std::uint32_t>(frame)) / rate;
}

// What every action function gives: the model, its object, camera and light container, the adjustment.
struct S_ACTION {
    std::int32_t model = 0;   // object argument slot, or -1 for a model named by hash
    std::int32_t camera = -1; // slot of the camera argument
    std::int32_t action = 0;  // slots of the values
    std::int32_t container = -1;
    std::int32_t frame = 0;
    std::int32_t adjustJoint = -1;
    std::int32_t adjustHeight = -1;
    std::int32_t rate = 0;
    bool loop = false;
};

struct S_ACTION_CALL {
    ISceneModel* model = nullptr;
    CObject* modelObject = nullptr;
    MotionApplyParams params;
    RootMotionAdjust adjust;
    float time = 0.0f;
    float rate = 1.0f;
    std::uint32_t action = 0;
};

// Resolves the objects and builds the apply parameters; false (nothing applied) on a missing object.
bool PrepareAction(CSceneHostCall& call, const S_ACTION& a, S_ACTION_CALL* out,
                   const CNamedSceneObject* container, const CNamedSceneObject* named) {
    if (a.model >= 0) {
        out->model = ModelAt(call, a.model, &out->modelObject);
    } else if (named != nullptr) {
        out->modelObject = named->Get();
        out->model = AsModel(call, out->modelObject);
    }
    if (out->model == nullptr) {
        return false;
    }
    CObject* camera = nullptr;
    if (a.camera >= 0) {
        camera = CameraAt(call, a.camera);
        if (camera == nullptr) {
            return false;
        }
    }
    out->action = static_cast<std::uint32_t>(call.Integer(a.action));
    // A call of four values carries no rate: one frame per second.
    out->rate = call.Has(a.rate) ? static_cast<float>(call.Integer(a.rate)) : 1.0f;
    out->time = ActionTime(call.Integer(a.frame), out->rate);
    out->params.flags |= impl_qhgl::MOTION_APPLY_TARGETS;
    out->params.targets.model = out->modelObject;
    out->params.targets.camera = camera;
    if (container != nullptr && container->Get() != nullptr) {
        out->params.targets.listContents = container->Get()->m_instance;
    }
    if (a.loop) {
        out->params.flags |= impl_qhgl::MOTION_APPLY_LOOP;
        out->params.loop = -1.0f;
    }
    if (a.adjustJoint >= 0) {
        out->adjust.joint = call.Integer(a.adjustJoint);
        out->adjust.height = call.Decimal(a.adjustHeight);
        out->params.adjust = &out->adjust;
    }
    return true;
}

std::uint16_t RunAction(zop::CHostCallContext* context, const S_ACTION& a) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject container(
        call, a.container >= 0 ? static_cast<std::uint32_t>(call.Integer(a.container)) : 0);
    const CNamedSceneObject named(call, a.model < 0 ? static_cast<std::uint32_t>(call.Integer(0)) : 0);
    S_ACTION_CALL c;
    if (!PrepareAction(call, a, &c, &container, &named)) {
        return call.Push(a.model < 0 ? call.Integer(a.frame) : -1);
    }
    float length = 0.0f;
    c.model->ApplyAction(nullptr, call.Engine(), c.action, c.time, c.params, &length);
    return call.Push(impl_qhgl::LengthInFrames(length, c.rate));
}

std::uint16_t RunActionToEnd(zop::CHostCallContext* context, const S_ACTION& a) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const bool withCamera = a.camera >= 0;
    const CNamedSceneObject container(
        call, a.container >= 0 ? static_cast<std::uint32_t>(call.Integer(a.container)) : 0);
    S_ACTION_CALL c;
    if (!PrepareAction(call, a, &c, &container, nullptr) || (withCamera && !c.model->HasPose())) {
        return withCamera ? static_cast<std::uint16_t>(call.Push(true) + call.Push(false)) : call.Push(false);
    }
    bool ended = true;
    float length = 0.0f;
    std::int32_t report = 0;
    c.model->ApplyActionToEnd(call.Engine(), c.action, c.time, 1.0f / c.rate, &ended, c.params, &length,
                              &report);
    if (!withCamera) {
        return call.Push(ended);
    }
    return static_cast<std::uint16_t>(call.Push(ended) + call.Push((report & 1) != 0));
}

// Sets a link object's two descriptors as effectors of the joint.
void SetLinkEffectors(const CSceneHostCall& call, ISceneModel* model, CObject* link, std::int32_t joint,
                      bool isJoint) {
    S_IK_EFFECTOR first, second;
    std::int32_t mode = 0;
    if (Services()->GetFullBodyIKLinkDescriptors(call.Engine(), link, &first, &second, &mode)) {
        model->SetIKEffector(call.Engine(), joint, first, mode, isJoint);
        model->SetIKEffector(call.Engine(), joint, second, mode, isJoint);
    }
}

void RunRig(const CSceneHostCall& call, ISceneModel* model, CObject* modelObject, CObject* camera) {
    CObject* rig = model->GetRigObject();
    if (rig == nullptr) {
        return;
    }
    if (PassesKindTest(rig, call.Engine(), impl_qhgl::kConstraintKindHash, E_KIND_TEST::KIND_OR_EXACTLY)) {
        rig = Services()->GetConstraintTarget(call.Engine(), rig);
    }
    if (rig != nullptr) {
        Services()->CallUpdatePoseOperatorWithScript(call.Engine(), rig, modelObject, camera);
    }
}

} // namespace

std::uint16_t ApplyAction(zop::CHostCallContext* context) {
    S_ACTION a;
    a.action = 2;
    a.frame = 3;
    a.rate = 4;
    return RunAction(context, a);
}

std::uint16_t ApplyActionWithLoop(zop::CHostCallContext* context) {
    return RunAction(context, S_ACTION{0, -1, 2, -1, 3, 4, 5, 6, true});
}

std::uint16_t ApplyActionWithLightContainerWithLoop(zop::CHostCallContext* context) {
    return RunAction(context, S_ACTION{0, -1, 2, 3, 4, 5, 6, 7, true});
}

std::uint16_t ApplyActionWithHash(zop::CHostCallContext* context) {
    // Model hash 0; action 1; frame 2; joint 3; flag 4 (ignored); height 5; rate 6.
    return RunAction(context, S_ACTION{-1, -1, 1, -1, 2, 3, 5, 6, false});
}

std::uint16_t ApplyActionToEnd(zop::CHostCallContext* context) {
    return RunActionToEnd(context, S_ACTION{0, -1, 2, -1, 3, 4, 5, 6, false});
}

std::uint16_t ApplyActionWithLightContainerToEnd(zop::CHostCallContext* context) {
    return RunActionToEnd(context, S_ACTION{0, -1, 2, 3, 4, 5, 6, 7, false});
}

std::uint16_t ApplyActionWithCameraToEnd(zop::CHostCallContext* context) {
    return RunActionToEnd(context, S_ACTION{0, 2, 4, -1, 5, 6, 7, 8, false});
}

std::uint16_t ApplyActionWithCameraAndLightContainerToEnd(zop::CHostCallContext* context) {
    return RunActionToEnd(context, S_ACTION{0, 2, 4, 5, 6, 7, 8, 9, false});
}

std::uint16_t ApplyMotion(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* modelObject = nullptr;
    ISceneModel* model = ModelAt(call, 0, &modelObject);
    if (model == nullptr) {
        return 0;
    }
    const float time =
        static_cast<float>(static_cast<double>(call.Integer(4)) / static_cast<double>(call.Integer(3)));
    {
        const CNamedSceneObject motion(call, static_cast<std::uint32_t>(call.Integer(2)));
        CObject* m = motion.Get();
        if (m != nullptr && m->IsBuildComplete() && model->HasPose()) {
            if (PassesKindTest(m, call.Engine(), impl_qhgl::kModelMotionDataHash,
                               E_KIND_TEST::KIND_OR_EXACTLY)) {
                MotionApplyParams params;
                const bool mirror = model->GetPoseMirror();
                params.flags |= impl_qhgl::MOTION_APPLY_TARGETS;
                params.integer = mirror ? 1 : 0;
                params.targets.model = modelObject;
                params.targets.flags = mirror ? 1u : 0u;
                bool applied = false;
                model->ApplyMotionData(call.Engine(), m, time, params, &applied);
            } else if (PassesKindTest(m, call.Engine(), impl_qhgl::kShapeMotionDataHash,
                                      E_KIND_TEST::KIND_OR_EXACTLY)) {
                model->ApplyShapeMotion(call.Engine(), m, time);
            }
        }
    }
    model->NotifyPoseChanged();
    return 0;
}

std::uint16_t ApplyMotionWithHandle(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    // Model 0-1; camera 2-3; light array 4, start 5, count 6; list 7-8; motion 9-10; rate 11; frame 12;
    // flag 13.
    CObject* modelObject = nullptr;
    ISceneModel* model = ModelAt(call, 0, &modelObject);
    CObject* camera = call.Integer(2) != 0 ? CameraAt(call, 2) : nullptr;
    if (model == nullptr || camera == nullptr) {
        return call.Push(false);
    }
    const std::int32_t lightCount = call.Integer(6);
    std::vector<CObject*> lights;
    if (lightCount > 0) {
        const std::int32_t start = call.Integer(5);
        for (std::int32_t i = 0; i < lightCount; ++i) {
            CObject* light =
                call.ObjectAt(call.Integer(4), start + i, impl_qhgl::kLightKindHash, E_KIND_TEST::KIND_OF);
            if (light == nullptr || !light->IsBuildComplete()) {
                return call.Push(false);
            }
            lights.push_back(light);
        }
    }
    CObject* list = call.Object(7);
    if (list != nullptr &&
        (!list->IsBuildComplete() ||
         !PassesKindTest(list, call.Engine(), impl_qhgl::script::kListCategoryHash, E_KIND_TEST::KIND_OF))) {
        return 0;
    }
    CObject* motion = call.Object(9, impl_qhgl::kModelMotionDataHash, E_KIND_TEST::KIND_OR_EXACTLY);
    if (motion == nullptr) {
        return call.Push(false);
    }
    bool applied = false;
    if (model->HasPose()) {
        const bool mirror = model->GetPoseMirror();
        MotionApplyParams params;
        params.flags |= impl_qhgl::MOTION_APPLY_TARGETS;
        params.integer = mirror ? 1 : 0;
        params.targets.lightCount = static_cast<std::uint32_t>(lights.size());
        params.targets.flags = (mirror ? 1u : 0u) | (call.Boolean(13) ? 0u : 2u);
        params.targets.listContents = list != nullptr ? list->m_instance : nullptr;
        params.targets.camera = camera;
        params.targets.model = modelObject;
        params.targets.lights = lights.empty() ? nullptr : lights.data();
        const float time =
            static_cast<float>(static_cast<double>(call.Integer(12)) / static_cast<double>(call.Integer(11)));
        model->ApplyMotionData(call.Engine(), motion, time, params, &applied);
        model->NotifyPoseChanged();
    }
    return call.Push(applied);
}

std::uint16_t ApplyMotionReference(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* targetObject = nullptr;
    ISceneModel* target = ModelAt(call, 0, &targetObject);
    CObject* sourceObject = call.ObjectAt(call.Integer(0), call.Integer(2));
    ISceneModel* source = AsModel(call, sourceObject);
    if (target == nullptr || source == nullptr) {
        return 0;
    }
    const std::int32_t joint = target->CopyPoseFromModel(call.Engine(), source);
    impl_qhgl::S_JOINT_TRANSFORM transform;
    if (joint == -1) {
        if (impl_qhgl::IScenePlaceable* placeable = Services()->FindPlaceable(call.Engine(), sourceObject)) {
            placeable->GetWorldScale(&transform.scale);
            placeable->GetWorldRotation(&transform.rotation);
            placeable->GetWorldPosition(&transform.translation);
        }
    } else if (!source->GetJointWorldTransform(joint, &transform)) {
        transform = impl_qhgl::S_JOINT_TRANSFORM{};
    }
    if (impl_qhgl::IScenePlaceable* placeable = Services()->FindPlaceable(call.Engine(), targetObject)) {
        placeable->SetSecondaryAttach(call.Engine(), -1, 0, &transform.scale, false);
    }
    return 0;
}

std::uint16_t ApplyDefaultMotion(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        if (ISceneModel* model = ModelAt(call, 0)) {
            model->ResetPoseLocalTransforms();
        }
    }
    return 0;
}

std::uint16_t ApplyDefaultMotionWithFbIKLinkObject(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    ISceneModel* model = ModelAt(call, 0);
    CObject* link = call.ObjectAt(call.Integer(0), call.Integer(2), impl_qhgl::kConstraintKindHash,
                                  E_KIND_TEST::KIND_OR_EXACTLY);
    if (model == nullptr || link == nullptr) {
        return 0;
    }
    SetLinkEffectors(call, model, link, call.Integer(3), true);
    model->ResetPoseLocalTransforms();
    return 0;
}

std::uint16_t SetEffector(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    ISceneModel* model = ModelAt(call, 0);
    CObject* link = call.Object(2, impl_qhgl::kConstraintKindHash, E_KIND_TEST::KIND_OF);
    if (model != nullptr && link != nullptr) {
        SetLinkEffectors(call, model, link, call.Integer(4), call.Boolean(5));
    }
    return 0;
}

std::uint16_t ApplyFullbodyIK(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const std::int32_t array = call.Integer(0);
    CObject* modelObject = call.ObjectAt(array, call.Integer(1));
    ISceneModel* model = AsModel(call, modelObject);
    CObject* link =
        call.ObjectAt(array, call.Integer(2), impl_qhgl::kConstraintKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    if (model == nullptr || link == nullptr) {
        return 0;
    }
    float weight = 1.0f;
    S_PROPERTY_DESCRIPTOR descriptor{};
    if (link->m_typeInfo != nullptr &&
        link->m_typeInfo->FindProperty(impl_qhgl::kFullBodyIKWeightHash, &descriptor)) {
        weight = std::clamp(ReadParameterElement32(link, &descriptor, 0), 0.0f, 1.0f);
    }
    for (int k = 4; k < call.ArgumentCount(); ++k) {
        const std::int32_t joint = call.Integer(k);
        S_IK_EFFECTOR pin;
        impl_qhgl::S_JOINT_TRANSFORM transform;
        if (model->GetJointWorldTransform(joint, &transform)) {
            pin.position = transform.translation;
            pin.rotation = transform.rotation;
        }
        model->SetIKEffector(call.Engine(), joint, pin, 1, true);
    }
    if (model->HasIKSolver()) {
        model->SolveIK(weight);
    }
    const S_IK_EFFECTOR identity;
    model->SetIKEffector(call.Engine(), call.Integer(3), identity, 0, true);
    for (int k = 4; k < call.ArgumentCount(); ++k) {
        model->SetIKEffector(call.Engine(), call.Integer(k), identity, 0, true);
    }
    return 0;
}

std::uint16_t SetForceRootBone(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    if (ISceneModel* model = ModelAt(call, 0)) {
        for (int k = 2; k < call.ArgumentCount(); ++k) {
            model->SetForceRootJoint(call.Integer(k));
        }
    }
    return 0;
}

std::uint16_t ApplyRealtimeRig(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* modelObject = nullptr;
    if (ISceneModel* model = ModelAt(call, 0, &modelObject)) {
        RunRig(call, model, modelObject, nullptr);
    }
    return 0;
}

std::uint16_t ApplyRealtimeRigAndAnimationRig(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* modelObject = nullptr;
    if (ISceneModel* model = ModelAt(call, 0, &modelObject)) {
        RunRig(call, model, modelObject, CameraAt(call, 2));
    }
    return 0;
}

std::uint16_t ApplyBlendShapeWeights(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    ISceneModel* model = ModelAt(call, 0);
    const auto hash = static_cast<std::uint32_t>(call.Integer(2));
    if (model != nullptr && hash != 0) {
        model->QueueBlendShapeWeights(call.Engine(), call.Integer(3), hash);
    }
    return 0;
}

std::uint16_t UpdateStep(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    if (ISceneModel* model = ModelAt(call, 0)) {
        model->UpdateStep(nullptr, call.Engine(), static_cast<float>(call.Integer(2)), kNormalStepHash);
    }
    return 0;
}

std::uint16_t UpdateStageModelAnimation(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* array = call.Object(0, impl_qhgl::script::kArrayObjectKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    auto* list = array != nullptr ? static_cast<CListContainer*>(array->m_instance) : nullptr;
    if (list == nullptr || Services() == nullptr) {
        return 0;
    }
    const float seconds = static_cast<float>(call.Integer(2)) / 60.0f;
    for (std::uint32_t i = 0; i < list->GetCount(); ++i) {
        CObject* element = list->GetEntry(i);
        if (PassesKindTest(element, call.Engine(), impl_qhgl::kStageModelAnimationParamHash,
                           E_KIND_TEST::KIND_OR_EXACTLY)) {
            Services()->UpdateStageModelAnimation(call.Engine(), element, seconds);
        }
    }
    return 0;
}

} // namespace placeable::model

} // namespace wexo
