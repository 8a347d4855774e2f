// Two pieces of a model placeable's frame work: the pose operator's call-in, which lets a native callback or
// a script function rewrite a model's joint pose, and the per-frame update of a placeable's part models
// (fanned out to the task scheduler or run inline) followed by the build of their joint matrices.
#pragma once

#include <cstdint>

namespace qhgl {
struct S_MATRIX;
}

namespace wexo {
class CEngine;
class CObject;
class CTask;
} // namespace wexo

namespace wexo::impl_qhgl {

struct S_MODEL_JOINT;

inline constexpr std::uint32_t kWorldPQTypeHash = 0xC4B9B28Du;
inline constexpr const char* kPoseOperatorScriptFunction = "zop::from_wexohost::UpdatePoseOperatorWithScript";
inline constexpr const char* kPoseOperatorScriptSignature = "AAA_";
// Type words of the script call's three arguments (the row count is added to the last two).
inline constexpr std::uint32_t kPoseArgumentObjects = 0x01000002u;
inline constexpr std::uint32_t kPoseArgumentRowsOut = 0x83000000u;
inline constexpr std::uint32_t kPoseArgumentRows = 0x03000000u;
inline constexpr std::uint32_t kFollowUpArgumentObject = 0x01000001u;

// A pose operator: the object carrying its script, an optional follow-up object, the motion object a
// world-placed target applies, the value handed to the native callback and the native callback's holder
// (whose instance is a `PoseCallback` slot).
using PoseCallback = void (*)(float* poseRows, void* hostContext, void* userValue);
struct S_POSE_OPERATOR {
    CObject* scriptHolder;
    CObject* followUp;
    CObject* motion;
    void** userData;
    CObject* nativeCallback;
};

// One argument of a script call: its data and type word.
struct S_SCRIPT_ARGUMENT {
    const void* data;
    std::uint32_t type;
};

// One joint-matrix block handed to a part's post-update.
struct S_JOINT_MATRIX_BLOCK {
    void* model;
    qhgl::S_MATRIX* matrices;
    std::uint32_t jointCount;
    std::uint64_t extra;
};

// What the call-in and the part updates need of the model placeable, of its follow-up objects and of the
// script host. The model placeable kind and the script host install it; without it the call-in only
// answers true and no part is updated or built.
class IModelPlaceableFrame {
public:
    virtual ~IModelPlaceableFrame() = default;
    // The model of a placeable instance, or null.
    virtual void* GetModel(void* instance) = 0;
    // The model's pose buffer (three four-float rows per joint) and its joint count.
    virtual float* GetPoseRows(void* model, std::uint32_t* jointCount) = 0;
    // The model's local-pose count and its current or alternate local-pose buffer.
    virtual std::uint32_t GetLocalPoseCount(void* model) = 0;
    virtual const S_MODEL_JOINT* GetLocalPose(void* model, bool current) = 0;
    // A world-placed target applies the operator's motion object with the extra object.
    virtual void ApplyMotion(void* targetInstance, CObject* motion, CObject* extra) = 0;
    virtual void* GetHostContext(CEngine* engine) = 0;
    // Calls the named function of the script module on `scriptHolder`'s instance.
    virtual void InvokeScript(CEngine* engine, CObject* scriptHolder, const char* name, const char* signature,
                              const S_SCRIPT_ARGUMENT arguments[3]) = 0;
    // Operation 0 of the follow-up object's instance.
    virtual void RunFollowUp(CObject* followUp, CEngine* engine, CObject* caller, std::uint32_t value,
                             const S_SCRIPT_ARGUMENT& objects) = 0;
    // The part's frame update and its post-update, which reports two results.
    virtual void UpdateFrame(void* instance, CEngine* engine, CObject* target, std::uint32_t argument,
                             bool flag) = 0;
    virtual void PostUpdate(void* instance, S_JOINT_MATRIX_BLOCK* first, S_JOINT_MATRIX_BLOCK* second,
                            void* state, void* arguments, bool* resultA, bool* resultB) = 0;
};
void SetModelPlaceableFrame(IModelPlaceableFrame* frame);
IModelPlaceableFrame* GetModelPlaceableFrame();

// Lets the pose operator rewrite the target's model pose; always answers true.
bool CallUpdatePoseOperatorWithScript(const S_POSE_OPERATOR* op, CEngine* engine, CObject* caller,
                                      CObject* target, CObject* extra);

// One part of a placeable: its object, its joint-matrix blocks, its state record (whose extra value goes
// into the blocks), its update arguments and its flags.
struct S_MODEL_PART_ENTRY {
    static constexpr std::uint32_t kSecondMatrixSet = 0x1;
    static constexpr std::uint32_t kFirstResult = 0x2;
    static constexpr std::uint32_t kSecondResult = 0x4;
    CObject* object;
    S_JOINT_MATRIX_BLOCK first;
    S_JOINT_MATRIX_BLOCK second;
    void* state;
    std::uint64_t stateExtra;
    void* arguments;
    std::uint32_t flags;
};

// Runs every part's frame update (as child tasks of `task` when given, else inline), then fills the parts'
// joint-matrix blocks from the shared matrix array and runs their post-updates. `matrices` must hold every
// part's sets: its local-pose count, twice where the part asks for a second set.
void UpdateParts(S_MODEL_PART_ENTRY* parts, std::uint32_t count, CTask* task, CEngine* engine,
                 CObject* target, std::uint32_t argument, qhgl::S_MATRIX* matrices, std::uint8_t flag);

} // namespace wexo::impl_qhgl
