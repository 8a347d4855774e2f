// Fillers of a model's named shader parameters: object properties and the current joint poses written into
// frame-owned copies of the values of one entry's named-parameter list, never into the model's own data.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"

namespace wexo::impl_qhgl {

struct SDrawParameterContext;

// A joint pose: scale, a spare word, rotation quaternion (x, y, z, w), translation (x, y, z, w).
struct S_JOINT_POSE {
    float scale[3];
    std::uint32_t spare;
    float rotation[4];
    float translation[4];
};
static_assert(sizeof(S_JOINT_POSE) == 48);

// The model as the fillers read it: its attach table (attach index -> joint) and the two pose buffers, bit 0
// of the flag word selecting the current one (set: the first).
struct S_FILLER_MODEL {
    const std::int32_t* attachTable = nullptr;
    std::uint32_t attachCount = 0;
    const S_JOINT_POSE* poses[2] = {nullptr, nullptr};
    std::uint32_t jointCount = 0;
    std::uint32_t flags = 0;
};

// The current pose of the joint an attach index names (a float component truncated), or null when the index
// or its joint is out of range.
const S_JOINT_POSE* FindAttachedJoint(const S_FILLER_MODEL& model, float attachIndex);

// The index of the first parameter with `hash` in entry e's named-parameter list, or -1.
std::int32_t FindNamedParameter(const SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                std::uint32_t hash);

// Each answers low byte 1 on success; a missing parameter, an entry beyond the table, a value the resource
// does not hold or a failed frame allocation fails and changes nothing.
ResultWord SetParameterWordsTransposed(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                       std::uint32_t hash, const std::uint32_t* values, std::uint32_t count);
ResultWord SetJointRotatedVector(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                 const S_FILLER_MODEL& model, std::uint32_t hash, const float vector[4]);
ResultWord SetJointPosition(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                            const S_FILLER_MODEL& model, std::uint32_t hash);
ResultWord SetJointUpDirection(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                               const S_FILLER_MODEL& model);
ResultWord SetJointForwardDirection(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                    const S_FILLER_MODEL& model);
ResultWord SetIllustrationCenter(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                 const S_FILLER_MODEL& model);
ResultWord SetSnowCenter(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                         const S_FILLER_MODEL& model);
ResultWord SetJointHeights(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                           const S_FILLER_MODEL& model);
// `fallback` (a quaternion) serves when the resource's first component names no joint.
ResultWord SetJointTiltAngles(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                              const S_FILLER_MODEL& model, const float fallback[4]);
ResultWord SetDitherAlphas(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                           const float* alphas, std::uint32_t count);
ResultWord SetFloat3Array(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                          std::uint32_t hash, const float* triples, std::uint32_t count);
ResultWord SetFloatArrayKeepNegative(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                     std::uint32_t hash, const float* values, std::uint32_t count);
// The tag parameter: the three integers and 0 in the first four words.
ResultWord SetFourWords(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry, std::uint32_t a,
                        std::uint32_t b, std::uint32_t c);
ResultWord SetSliceCount(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                         std::uint32_t slices);

// A tree's wind record as the tree wind parameters read it.
struct S_TREE_WIND_RECORD {
    float windDirection[4];
    float windPower;
    float boxOffset;
    float heightOffset;
    float phase[4];
    float attribute1[4];
    float attribute2[4];
    float leafCardDirection[4];
};
ResultWord SetTreeWindParameters(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                 const S_TREE_WIND_RECORD& wind);

} // namespace wexo::impl_qhgl
