// Joint-pose snapshots, soft-body copies and deformation references of a frame.
#include "engine/gfx/view/model_deformation.h"

#include <cstring>
#include <new>

#include "engine/core/math/matrix.h"
#include "engine/core/spin_lock.h"
#include "engine/gfx/view/render_graph_context.h"

namespace wexo::impl_qhgl {

namespace {

// Walks the joints in the order the snapshot keeps them: each mesh's own joint, then the joints of its
// attached parts; `visit` gets each distinct joint once.
template <class Visit>
void ForEachDistinctJoint(const S_SKIN_BINDING& binding, const S_ATTACHED_PART_TABLE* parts, Visit&& visit) {
    std::uint32_t seen[8] = {};
    auto take = [&](std::int32_t joint) {
        if (joint < 0 || joint > 255) {
            return;
        }
        const auto j = static_cast<std::uint32_t>(joint);
        if ((seen[j >> 5] >> (j & 31)) & 1u) {
            return;
        }
        seen[j >> 5] |= 1u << (j & 31);
        visit(j);
    };
    for (std::uint32_t m = 0; m < binding.meshCount; ++m) {
        const S_SKIN_MESH* mesh = binding.meshes[m];
        if (mesh == nullptr || mesh->joints == nullptr) {
            continue;
        }
        const S_JOINT_SET& set = *mesh->joints;
        take(set.jointIndex);
        for (std::uint32_t i = 0; i < set.count && parts != nullptr; ++i) {
            const std::uint32_t part = set.attachedParts[i];
            if (part >= parts->count) {
                continue;
            }
            const S_ATTACHED_PART& attached = parts->parts[part];
            for (std::uint32_t r = 0; r < attached.count; ++r) {
                std::int32_t joint;
                std::memcpy(&joint, attached.records + r * kAttachedPartRecordBytes + 4, 4);
                take(joint);
            }
        }
    }
}

std::uint8_t* TakeRounded(S_FRAME_WINDOW& window, std::uint64_t bytes) {
    const std::uint64_t rounded = (bytes + 15u) & ~std::uint64_t{15};
    return rounded <= 0x7FFFFFFFu ? window.Take(static_cast<std::uint32_t>(rounded)) : nullptr;
}

// Links `record` at the end of the chain headed at the window's base.
template <class T> void LinkAtEnd(S_FRAME_WINDOW& window, T* record) {
    auto* head = reinterpret_cast<T*>(window.base);
    if (head == record) {
        return;
    }
    while (head->m_next != nullptr) {
        head = head->m_next;
    }
    head->m_next = record;
}
template <class T> void LinkRecordAtEnd(S_FRAME_WINDOW& window, T* record) {
    auto* head = reinterpret_cast<T*>(window.base);
    if (head == record) {
        return;
    }
    while (head->next != nullptr) {
        head = head->next;
    }
    head->next = record;
}

qhgl::S_MATRIX PoseMatrix(const S_JOINT_POSE& pose) {
    const qhgl::S_VECTOR4 scale{pose.scale[0], pose.scale[1], pose.scale[2], 0.0f};
    const qhgl::S_QUATERNION rotation{pose.rotation[0], pose.rotation[1], pose.rotation[2], pose.rotation[3]};
    const qhgl::S_VECTOR4 translation{pose.translation[0], pose.translation[1], pose.translation[2], 1.0f};
    qhgl::S_MATRIX m;
    qhgl::MatrixFromScaleQuaternionTranslation(&m, &scale, &rotation, &translation);
    return m;
}

} // namespace

const S_JOINT_POSE* CPoseSnapshot::Find(int jointIndex) const {
    for (std::int32_t i = 0; i < m_count; ++i) {
        if (static_cast<int>(m_poses[i].word) == jointIndex) {
            return &m_poses[i];
        }
    }
    return nullptr;
}

int CPoseSnapshot::GetAttachMatrix(int index, qhgl::S_MATRIX* out) const {
    const S_JOINT_POSE* pose = Find(index);
    if (pose == nullptr) {
        return 0;
    }
    *out = PoseMatrix(*pose);
    return 1;
}

void CPoseSnapshot::GetAttachInverseMatrix(int index, qhgl::S_MATRIX* out) const {
    const S_JOINT_POSE* pose = Find(index);
    if (pose != nullptr) {
        *out = qhgl::MatrixInverse(PoseMatrix(*pose));
    }
}

void CPoseSnapshot::TransformByAttachMatrix(int index, qhgl::S_VECTOR4* out,
                                            const qhgl::S_VECTOR4* in) const {
    const S_JOINT_POSE* pose = Find(index);
    if (pose == nullptr) {
        return;
    }
    const qhgl::S_MATRIX m = PoseMatrix(*pose);
    qhgl::S_VECTOR4 result{};
    for (int c = 0; c < 4; ++c) {
        result[c] = (*in)[0] * m.r[0][c] + (*in)[1] * m.r[1][c] + (*in)[2] * m.r[2][c] + (*in)[3] * m.r[3][c];
    }
    *out = result;
}

ResultWord RegisterModelDeformation(CRenderGraphContext* context, const S_MODEL_DEFORMATION_SOURCE& model,
                                    const S_ATTACHED_PART_TABLE* parts) {
    if (context == nullptr) {
        return MakeResult(false);
    }
    auto* busy = reinterpret_cast<std::uint32_t*>(&context->m_busy);
    static_assert(sizeof(context->m_busy) == sizeof(std::uint32_t));
    qhgl::SpinLockAcquireBits(busy, kContextRegistrationLockBit);

    std::uint32_t joints = 0;
    const S_SKIN_BINDING* binding = model.skin != nullptr ? model.skin->binding : nullptr;
    if (binding != nullptr) {
        ForEachDistinctJoint(*binding, parts, [&joints](std::uint32_t) { ++joints; });
        const S_JOINT_POSE* current = (model.flags & 1u) != 0 ? model.poses[0] : model.poses[1];
        std::uint8_t* memory =
            joints != 0 && current != nullptr
                ? TakeRounded(context->m_hairWindow,
                              static_cast<std::uint64_t>(joints) * sizeof(S_JOINT_POSE) + 48)
                : nullptr;
        if (memory != nullptr) {
            static_assert(sizeof(CPoseSnapshot) <= 48);
            auto* poses = reinterpret_cast<S_JOINT_POSE*>(memory + 48);
            auto* snapshot = new (memory)
                CPoseSnapshot(static_cast<std::int32_t>(joints), model.skin->value, poses, binding);
            std::uint32_t written = 0;
            ForEachDistinctJoint(*binding, parts, [&](std::uint32_t joint) {
                poses[written] = current[joint];
                poses[written].word = joint;
                ++written;
            });
            LinkAtEnd(context->m_hairWindow, snapshot);
        }
    }

    std::uint64_t softBytes = 0;
    if (model.softBodies != nullptr) {
        for (std::uint32_t i = 0; i < model.softBodies->count; ++i) {
            const S_SOFT_BODY& body = model.softBodies->bodies[i];
            softBytes += body.bytesPerFrame;
            // The copy first: a record once taken is always filled, so the chain from the window's base never
            // meets an unwritten record.
            std::uint8_t* copy = TakeRounded(context->m_arena, body.bytesPerFrame);
            auto* record = copy != nullptr
                               ? reinterpret_cast<S_SOFT_BODY_RECORD*>(context->m_windowA.Take(32))
                               : nullptr;
            if (record == nullptr) {
                continue;
            }
            std::memcpy(copy, body.data + static_cast<std::uint64_t>(body.bytesPerFrame) * body.currentFrame,
                        body.bytesPerFrame);
            *record = S_SOFT_BODY_RECORD{i & 0xFFu, copy, model.softBodies, nullptr};
            LinkRecordAtEnd(context->m_windowA, record);
        }
    }

    if (model.deformation != nullptr) {
        auto* reference = reinterpret_cast<S_DEFORMATION_REFERENCE*>(context->m_windowB.Take(32));
        if (reference != nullptr) {
            *reference = S_DEFORMATION_REFERENCE{
                0, model.deformation, (model.flags & 2u) != 0 ? model.secondary : nullptr, nullptr};
            LinkRecordAtEnd(context->m_windowB, reference);
        }
    }

    qhgl::SpinLockReleaseBits(busy, kContextRegistrationLockBit);
    return MakeResult(joints > 0 || softBytes > 0 || model.deformation != nullptr);
}

} // namespace wexo::impl_qhgl
