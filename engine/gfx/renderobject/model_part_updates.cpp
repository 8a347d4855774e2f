// The pose operator's call-in and the per-frame update of a placeable's part models.
#include "engine/gfx/renderobject/model_part_updates.h"

#include <atomic>

#include "engine/core/math/matrix.h"
#include "engine/framework/object.h"
#include "engine/framework/task_scheduler.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/renderobject/kind_tests.h"
#include "engine/gfx/renderobject/model_resource_views.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<IModelPlaceableFrame*> g_frame{nullptr};

void* InstanceOf(const CObject* object) {
    return object != nullptr ? object->m_instance : nullptr;
}

// The scheduler's task for one part's frame update; its memory belongs to the scheduler.
class CPartUpdateTask final : public CTask {
public:
    CPartUpdateTask(IModelPlaceableFrame* frame, void* instance, CEngine* engine, CObject* target,
                    std::uint32_t argument, bool flag)
        : m_frame(frame), m_instance(instance), m_engine(engine), m_target(target), m_argument(argument),
          m_flag(flag) {}
    void Execute(CWorkerContext*) override {
        if (m_instance != nullptr && m_frame->GetModel(m_instance) != nullptr) {
            m_frame->UpdateFrame(m_instance, m_engine, m_target, m_argument, m_flag);
        }
    }

private:
    IModelPlaceableFrame* m_frame;
    void* m_instance;
    CEngine* m_engine;
    CObject* m_target;
    std::uint32_t m_argument;
    bool m_flag;
};

void FillMatrices(qhgl::S_MATRIX* out, const S_MODEL_JOINT* joints, std::uint32_t count) {
    for (std::uint32_t j = 0; joints != nullptr && j < count; ++j) {
        const S_MODEL_JOINT& joint = joints[j];
        qhgl::S_VECTOR4 scale, rotation, translation;
        for (int k = 0; k < 4; ++k) {
            scale[k] = joint.scale[k];
            rotation[k] = joint.rotation[k];
            translation[k] = joint.translation[k];
        }
        qhgl::MatrixFromScaleQuaternionTranslation(&out[j], &scale, &rotation, &translation);
    }
}

} // namespace

void SetModelPlaceableFrame(IModelPlaceableFrame* frame) {
    g_frame.store(frame, std::memory_order_release);
}

IModelPlaceableFrame* GetModelPlaceableFrame() {
    return g_frame.load(std::memory_order_acquire);
}

bool CallUpdatePoseOperatorWithScript(const S_POSE_OPERATOR* op, CEngine* engine, CObject* caller,
                                      CObject* target, CObject* extra) {
    IModelPlaceableFrame* frame = GetModelPlaceableFrame();
    if (frame == nullptr || op == nullptr) {
        return true;
    }
    if (target != nullptr && target->m_typeInfo != nullptr &&
        (IsExactlyKind(target->m_typeInfo, kWorldPQTypeHash) ||
         DerivesFromKind(target->m_typeInfo, engine, kWorldPQTypeHash))) {
        frame->ApplyMotion(target->m_instance, op->motion, extra);
    }
    if (op->scriptHolder != nullptr) {
        void* model = frame->GetModel(InstanceOf(target));
        std::uint32_t joints = 0;
        float* rows = model != nullptr ? frame->GetPoseRows(model, &joints) : nullptr;
        if (rows != nullptr) {
            const std::uint32_t n = 3 * (joints & 0xffffu);
            const auto* holder = static_cast<const PoseCallback*>(InstanceOf(op->nativeCallback));
            if (holder != nullptr && *holder != nullptr) {
                (*holder)(rows, frame->GetHostContext(engine),
                          op->userData != nullptr ? *op->userData : nullptr);
            } else {
                CObject* objects[2] = {op->scriptHolder, caller};
                const S_SCRIPT_ARGUMENT arguments[3] = {{objects, kPoseArgumentObjects},
                                                        {rows, kPoseArgumentRowsOut + n},
                                                        {rows, kPoseArgumentRows + n}};
                frame->InvokeScript(engine, op->scriptHolder, kPoseOperatorScriptFunction,
                                    kPoseOperatorScriptSignature, arguments);
            }
        }
    }
    if (op->followUp != nullptr) {
        CObject* objects[1] = {target};
        frame->RunFollowUp(op->followUp, engine, caller, 60,
                           S_SCRIPT_ARGUMENT{objects, kFollowUpArgumentObject});
    }
    return true;
}

void UpdateParts(S_MODEL_PART_ENTRY* parts, std::uint32_t count, CTask* task, CEngine* engine,
                 CObject* target, std::uint32_t argument, qhgl::S_MATRIX* matrices, std::uint8_t flag) {
    IModelPlaceableFrame* frame = GetModelPlaceableFrame();
    if (frame == nullptr || parts == nullptr) {
        return;
    }
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    CTaskScheduler* scheduler = context != nullptr ? context->m_scheduler : nullptr;
    if (scheduler != nullptr) {
        task->m_pendingChildren.exchange(count + 1, std::memory_order_acq_rel);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto* update = scheduler->AllocateTask<CPartUpdateTask>(S_TASK_DESCRIPTION{task, 1}, frame,
                                                                    InstanceOf(parts[i].object), engine,
                                                                    target, argument, flag != 0);
            if (update == nullptr) {
                // Not updated this frame, and no longer awaited.
                task->m_pendingChildren.fetch_sub(1, std::memory_order_acq_rel);
                continue;
            }
            scheduler->PushReadyTask(update);
        }
        scheduler->WaitForChildTasks(context, task);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            void* instance = InstanceOf(parts[i].object);
            if (instance != nullptr && frame->GetModel(instance) != nullptr) {
                frame->UpdateFrame(instance, engine, target, argument, flag != 0);
            }
        }
    }

    std::uint64_t c = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        S_MODEL_PART_ENTRY& part = parts[i];
        void* instance = InstanceOf(part.object);
        void* model = instance != nullptr ? frame->GetModel(instance) : nullptr;
        if (model == nullptr) {
            continue;
        }
        const std::uint32_t d = frame->GetLocalPoseCount(model);
        part.first = {model, matrices + c, d, part.stateExtra};
        FillMatrices(part.first.matrices, frame->GetLocalPose(model, false), d);
        c += d;
        S_JOINT_MATRIX_BLOCK* second = nullptr;
        if ((part.flags & S_MODEL_PART_ENTRY::kSecondMatrixSet) != 0) {
            part.second = {model, matrices + c, d, part.stateExtra};
            FillMatrices(part.second.matrices, frame->GetLocalPose(model, true), d);
            second = &part.second;
            c += d;
        }
        bool resultA = false, resultB = false;
        frame->PostUpdate(instance, &part.first, second, part.state, part.arguments, &resultA, &resultB);
        part.flags |= (resultA ? S_MODEL_PART_ENTRY::kFirstResult : 0u) |
                      (resultB ? S_MODEL_PART_ENTRY::kSecondResult : 0u);
    }
}

} // namespace wexo::impl_qhgl
