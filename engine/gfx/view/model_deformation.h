// The deformation data a frame keeps of each drawn model: joint-pose snapshots deduplicated by joint,
// soft-body vertex copies and deformation references, appended to the frame context's chained windows.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/framework/result.h"
#include "engine/scene/camera/camera.h"

namespace wexo::impl_qhgl {

class CRenderGraphContext;

// One joint pose as the model keeps it: scale, a spare word (the joint index in a snapshot), rotation,
// translation.
struct S_JOINT_POSE {
    float scale[3];
    std::uint32_t word;
    float rotation[4];
    float translation[4];
};
static_assert(sizeof(S_JOINT_POSE) == 48);

struct S_JOINT_SET {
    std::int32_t jointIndex;
    std::uint32_t count;
    const std::uint32_t* attachedParts; // indexes into the attached-part table
};
struct S_SKIN_MESH {
    const S_JOINT_SET* joints;
};
struct S_SKIN_BINDING {
    const S_SKIN_MESH* const* meshes;
    std::uint32_t meshCount;
};
struct S_SKIN_HOLDER {
    const S_SKIN_BINDING* binding;
    float value;
};
struct S_SOFT_BODY {
    const std::uint8_t* data;
    std::uint32_t bytesPerFrame;
    std::uint32_t currentFrame;
};
struct S_SOFT_BODY_SET {
    const S_SOFT_BODY* bodies;
    std::uint32_t count;
};
// An attached part: n part records of 112 bytes whose second 32-bit word is the joint the part follows.
struct S_ATTACHED_PART {
    std::uint32_t count;
    const std::uint8_t* records;
};
struct S_ATTACHED_PART_TABLE {
    std::uint32_t count;
    const S_ATTACHED_PART* parts;
};
inline constexpr std::uint32_t kAttachedPartRecordBytes = 112;

// What the deformation registration reads of a model.
struct S_MODEL_DEFORMATION_SOURCE {
    const S_JOINT_POSE* poses[2];
    std::uint32_t flags; // bit 0: the first pose buffer is current; bit 1: the secondary pointer is valid
    const S_SKIN_HOLDER* skin;
    const S_SOFT_BODY_SET* softBodies;
    const void* deformation;
    const void* secondary;
};

// The snapshot of a model's joints for one frame; other code attached to the joints reads the frame's joint
// matrices from it.
class CPoseSnapshot final : public qhgl::IModelAttachment {
public:
    CPoseSnapshot(std::int32_t count, float value, S_JOINT_POSE* poses, const S_SKIN_BINDING* binding)
        : m_count(count), m_value(value), m_poses(poses), m_binding(binding) {}
    // No match leaves the output untouched.
    int GetAttachMatrix(int index, qhgl::S_MATRIX* out) const override;
    void GetAttachInverseMatrix(int index, qhgl::S_MATRIX* out) const override;
    void TransformByAttachMatrix(int index, qhgl::S_VECTOR4* out, const qhgl::S_VECTOR4* in) const override;
    int ComputeAttachMatrix(int index, qhgl::S_MATRIX* out) const override {
        return GetAttachMatrix(index, out);
    }
    const qhgl::S_MATRIX* GetAttachMatrixPointer(int) const override { return nullptr; }

    const S_JOINT_POSE* Find(int jointIndex) const;

    std::int32_t m_count;
    float m_value;
    float m_rate = 1.0f / 60.0f;
    S_JOINT_POSE* m_poses;
    const S_SKIN_BINDING* m_binding;
    CPoseSnapshot* m_next = nullptr;
};

struct S_SOFT_BODY_RECORD {
    std::uint32_t bits; // bits 0-7 the body's index in the model
    const std::uint8_t* copy;
    const S_SOFT_BODY_SET* set;
    S_SOFT_BODY_RECORD* next;
};
static_assert(sizeof(S_SOFT_BODY_RECORD) == 32);

struct S_DEFORMATION_REFERENCE {
    std::uint32_t zero;
    const void* deformation;
    const void* secondary;
    S_DEFORMATION_REFERENCE* next;
};
static_assert(sizeof(S_DEFORMATION_REFERENCE) == 32);

// Low byte 1 when the model has deformation data of any kind (whether or not every record fitted).
ResultWord RegisterModelDeformation(CRenderGraphContext* context, const S_MODEL_DEFORMATION_SOURCE& model,
                                    const S_ATTACHED_PART_TABLE* parts);

} // namespace wexo::impl_qhgl
