// Model parameter fillers: each replaces one named parameter of an entry by a frame-owned value and fills it
// from the joint poses, the caller's values or a tree's wind.
#include "engine/gfx/view_passes/model_parameter_fillers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/hash.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/gfx/view/frame_parameters.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kKindFloat = 1;
constexpr std::uint32_t kKindFloat3 = 3;
constexpr std::uint32_t kKindFloat4 = 4;
constexpr std::uint32_t kTagParameterHash = 0x7A61D5C3u;

SParameterValue* NamedList(const SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry) {
    SParameterEntry* e = draw != nullptr ? draw->CurrentEntry(set, entry) : nullptr;
    return e != nullptr ? e->slots[SLOT_NAMED_PARAMETERS] : nullptr;
}

// The resource value of parameter i (null when absent).
const SParameterValue* ParameterValue(const SDrawParameterContext* draw, std::uint32_t set,
                                      std::uint32_t entry, std::int32_t parameter) {
    const SParameterValue* list = NamedList(draw, set, entry);
    if (list == nullptr || parameter < 0 || static_cast<std::uint32_t>(parameter) + 2 >= list->Count()) {
        return nullptr;
    }
    return static_cast<SParameterValue* const*>(list->data)[parameter + 2];
}

// Replaces parameter `hash` by a frame value of `kind`: the resource's count plus `extra` elements (`extra`
// alone without a value). The resource's bytes are copied into the new value where they fit, so components a
// filler leaves alone keep the resource's values.
struct S_Replaced {
    void* data = nullptr;
    const void* old = nullptr;
    std::uint32_t count = 0;    // elements of the new value
    std::uint32_t resource = 0; // elements of the resource value
};
bool Replace(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry, std::uint32_t hash,
             std::uint32_t kind, std::int32_t extra, bool needsValue, S_Replaced* out) {
    const std::int32_t parameter = FindNamedParameter(draw, set, entry, hash);
    if (parameter < 0) {
        return false;
    }
    const SParameterValue* value = ParameterValue(draw, set, entry, parameter);
    if (needsValue && (value == nullptr || value->Count() == 0)) {
        return false;
    }
    const std::uint32_t resourceCount = value != nullptr ? value->Count() : 0u;
    const std::uint32_t resourceKind = value != nullptr ? value->Kind() : kind;
    std::int32_t count = 0;
    void* fresh = nullptr;
    void* old = nullptr;
    if (!IsSuccess(AllocateFrameParameterValue(draw, set, entry, static_cast<std::uint32_t>(parameter), kind,
                                               &count, extra, &fresh, &old))) {
        return false;
    }
    const std::int64_t total = static_cast<std::int64_t>(resourceCount) + extra;
    out->data = fresh;
    out->old = old;
    out->count = static_cast<std::uint32_t>(total > 0 ? total : 0);
    out->resource = resourceCount;
    const std::uint64_t newBytes = std::uint64_t{GetValueKindSize(kind)} * out->count;
    const std::uint64_t oldBytes = std::uint64_t{GetValueKindSize(resourceKind)} * resourceCount;
    std::memset(fresh, 0, newBytes);
    if (old != nullptr) {
        std::memcpy(fresh, old, std::min(newBytes, oldBytes));
    }
    return true;
}

float* Floats(const S_Replaced& r) {
    return static_cast<float*>(r.data);
}
const float* OldFloats(const S_Replaced& r) {
    return static_cast<const float*>(r.old);
}

void RotateByQuaternion(const float q[4], const float v[4], float out[3]) {
    const qhgl::S_QUATERNION quaternion{q[0], q[1], q[2], q[3]};
    const qhgl::S_VECTOR4 vector{v[0], v[1], v[2], 0.0f};
    qhgl::S_VECTOR4 rotated;
    qhgl::QuaternionRotateVector(&rotated, &quaternion, &vector);
    out[0] = rotated[0];
    out[1] = rotated[1];
    out[2] = rotated[2];
}

} // namespace

const S_JOINT_POSE* FindAttachedJoint(const S_FILLER_MODEL& model, float attachIndex) {
    if (!(attachIndex > -1.0f) || !(attachIndex < static_cast<float>(model.attachCount)) ||
        model.attachTable == nullptr) {
        return nullptr;
    }
    const auto index = static_cast<std::int32_t>(attachIndex);
    if (index < 0 || static_cast<std::uint32_t>(index) >= model.attachCount) {
        return nullptr;
    }
    const std::int32_t joint = model.attachTable[index];
    const S_JOINT_POSE* poses = model.poses[(model.flags & 1u) != 0 ? 0 : 1];
    if (joint < 0 || static_cast<std::uint32_t>(joint) >= model.jointCount || poses == nullptr) {
        return nullptr;
    }
    return &poses[joint];
}

std::int32_t FindNamedParameter(const SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                std::uint32_t hash) {
    const SParameterValue* list = NamedList(draw, set, entry);
    if (list == nullptr || list->Count() < 2 || list->data == nullptr) {
        return -1;
    }
    const SParameterValue* hashes = static_cast<SParameterValue* const*>(list->data)[1];
    if (hashes == nullptr || hashes->data == nullptr) {
        return -1;
    }
    const auto* words = static_cast<const std::uint32_t*>(hashes->data);
    for (std::uint32_t i = 0; i < hashes->Count(); ++i) {
        if (words[i] == hash) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

ResultWord SetParameterWordsTransposed(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                       std::uint32_t hash, const std::uint32_t* values, std::uint32_t count) {
    S_Replaced r;
    if (values == nullptr || !Replace(draw, set, entry, hash, kKindFloat4, 0, true, &r)) {
        return MakeResult(false);
    }
    auto* words = static_cast<std::uint32_t*>(r.data);
    for (std::uint32_t j = 0; j < count && j < 64; ++j) {
        const std::uint32_t element = j % 16;
        if (element < r.count) {
            words[element * 4 + j / 16] = values[j];
        }
    }
    return MakeResult(true);
}

ResultWord SetJointRotatedVector(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                 const S_FILLER_MODEL& model, std::uint32_t hash, const float vector[4]) {
    S_Replaced r;
    if (!Replace(draw, set, entry, hash, kKindFloat4, 0, true, &r)) {
        return MakeResult(false);
    }
    if (const S_JOINT_POSE* joint = FindAttachedJoint(model, OldFloats(r)[3])) {
        RotateByQuaternion(joint->rotation, vector, Floats(r));
    }
    return MakeResult(true);
}

ResultWord SetJointPosition(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                            const S_FILLER_MODEL& model, std::uint32_t hash) {
    S_Replaced r;
    if (!Replace(draw, set, entry, hash, kKindFloat4, 0, true, &r)) {
        return MakeResult(false);
    }
    if (const S_JOINT_POSE* joint = FindAttachedJoint(model, OldFloats(r)[3])) {
        std::memcpy(Floats(r), joint->translation, sizeof(float) * 3);
    }
    return MakeResult(true);
}

ResultWord SetJointUpDirection(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                               const S_FILLER_MODEL& model) {
    static constexpr float kUp[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    return SetJointRotatedVector(draw, set, entry, model, qhgl::ComputeNameHash("alr2HDir"), kUp);
}

ResultWord SetJointForwardDirection(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                    const S_FILLER_MODEL& model) {
    static constexpr float kForward[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    return SetJointRotatedVector(draw, set, entry, model, qhgl::ComputeNameHash("ocrBDir"), kForward);
}

ResultWord SetIllustrationCenter(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                 const S_FILLER_MODEL& model) {
    return SetJointPosition(draw, set, entry, model, qhgl::ComputeNameHash("ilaCenter"));
}

ResultWord SetSnowCenter(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                         const S_FILLER_MODEL& model) {
    return SetJointPosition(draw, set, entry, model, qhgl::ComputeNameHash("snCenter"));
}

ResultWord SetJointHeights(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                           const S_FILLER_MODEL& model) {
    S_Replaced r;
    if (!Replace(draw, set, entry, qhgl::ComputeNameHash("hamYPrms"), kKindFloat4, 0, true, &r)) {
        return MakeResult(false);
    }
    const S_JOINT_POSE* first = FindAttachedJoint(model, OldFloats(r)[2]);
    const S_JOINT_POSE* second = FindAttachedJoint(model, OldFloats(r)[3]);
    Floats(r)[0] = first != nullptr ? first->translation[1] : 0.0f;
    Floats(r)[1] = second != nullptr ? second->translation[1] : 0.0f;
    return MakeResult(true);
}

ResultWord SetJointTiltAngles(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                              const S_FILLER_MODEL& model, const float fallback[4]) {
    S_Replaced r;
    if (!Replace(draw, set, entry, qhgl::ComputeNameHash("wtTBPrms"), kKindFloat4, 0, true, &r)) {
        return MakeResult(false);
    }
    const S_JOINT_POSE* joint = FindAttachedJoint(model, OldFloats(r)[0]);
    const float* q = joint != nullptr ? joint->rotation : fallback;
    const qhgl::S_QUATERNION quaternion{q[0], q[1], q[2], q[3]};
    qhgl::S_MATRIX rotation;
    qhgl::MatrixFromQuaternion(&rotation, &quaternion);
    const float y = std::fmax(-1.0f, std::fmin(1.0f, rotation.r[2][1]));
    Floats(r)[1] = std::asin(y);
    Floats(r)[2] = std::atan2(rotation.r[2][0], rotation.r[2][2]);
    return MakeResult(true);
}

ResultWord SetDitherAlphas(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                           const float* alphas, std::uint32_t count) {
    S_Replaced r;
    if (!Replace(draw, set, entry, qhgl::ComputeNameHash("vDithAlp"), kKindFloat, 15, false, &r)) {
        return MakeResult(false);
    }
    std::memcpy(Floats(r), alphas, sizeof(float) * std::min(count, r.count));
    return MakeResult(true);
}

ResultWord SetFloat3Array(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                          std::uint32_t hash, const float* triples, std::uint32_t count) {
    S_Replaced r;
    if (count == 0 ||
        !Replace(draw, set, entry, hash, kKindFloat3, static_cast<std::int32_t>(count) - 1, false, &r)) {
        return MakeResult(false);
    }
    std::memcpy(Floats(r), triples, sizeof(float) * 3 * std::min(count, r.count));
    return MakeResult(true);
}

ResultWord SetFloatArrayKeepNegative(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                     std::uint32_t hash, const float* values, std::uint32_t count) {
    S_Replaced r;
    if (count == 0 ||
        !Replace(draw, set, entry, hash, kKindFloat, static_cast<std::int32_t>(count) - 1, false, &r)) {
        return MakeResult(false);
    }
    // A negative value keeps the resource's element (already copied).
    for (std::uint32_t i = 0; i < count && i < r.count; ++i) {
        if (!(values[i] < 0.0f)) {
            Floats(r)[i] = values[i];
        }
    }
    return MakeResult(true);
}

ResultWord SetFourWords(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry, std::uint32_t a,
                        std::uint32_t b, std::uint32_t c) {
    S_Replaced r;
    if (!Replace(draw, set, entry, kTagParameterHash, kKindFloat, 4, false, &r) || r.count < 4) {
        return MakeResult(false);
    }
    const std::uint32_t words[4] = {a, b, c, 0};
    std::memcpy(r.data, words, sizeof(words));
    return MakeResult(true);
}

ResultWord SetSliceCount(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                         std::uint32_t slices) {
    S_Replaced r;
    if (!Replace(draw, set, entry, qhgl::ComputeNameHash("nSlice"), kKindFloat, 0, true, &r)) {
        return MakeResult(false);
    }
    std::memcpy(r.data, &slices, 4);
    return MakeResult(true);
}

ResultWord SetTreeWindParameters(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                 const S_TREE_WIND_RECORD& wind) {
    static constexpr float kScale = 100.0f;
    struct S_TreeParameter {
        std::uint32_t hash;
        std::uint32_t kind;
        const float* source;
    };
    const S_TreeParameter table[] = {
        {qhgl::ComputeNameHash("tree_vWindDir"), kKindFloat4, wind.windDirection},
        {qhgl::ComputeNameHash("tree_fWindPower"), kKindFloat, &wind.windPower},
        {qhgl::ComputeNameHash("tree_fBoxOffset"), kKindFloat, &wind.boxOffset},
        {qhgl::ComputeNameHash("tree_fHeightOffset"), kKindFloat, &wind.heightOffset},
        {qhgl::ComputeNameHash("tree_vPhase"), kKindFloat4, wind.phase},
        {qhgl::ComputeNameHash("tree_vAttribute1"), kKindFloat4, wind.attribute1},
        {qhgl::ComputeNameHash("tree_vAttribute2"), kKindFloat4, wind.attribute2},
        {qhgl::ComputeNameHash("tree_vLeafCardDir"), kKindFloat4, wind.leafCardDirection},
        {qhgl::ComputeNameHash("tree_fScale"), kKindFloat, &kScale},
    };
    const SParameterValue* list = NamedList(draw, set, entry);
    const SParameterValue* hashes =
        list != nullptr && list->Count() >= 2 ? static_cast<SParameterValue* const*>(list->data)[1] : nullptr;
    if (hashes == nullptr) {
        return MakeResult(false);
    }
    const auto* words = static_cast<const std::uint32_t*>(hashes->data);
    for (std::uint32_t i = 0; i < hashes->Count(); ++i) {
        for (const S_TreeParameter& parameter : table) {
            if (parameter.hash != words[i]) {
                continue;
            }
            S_Replaced r;
            // The first parameter of the list with this hash is the one replaced, as everywhere else.
            if (!Replace(draw, set, entry, parameter.hash, parameter.kind, 0, true, &r)) {
                return MakeResult(false);
            }
            std::memcpy(r.data, parameter.source, GetValueKindSize(parameter.kind));
            break;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
