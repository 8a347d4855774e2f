// Cloth joint controllers: creation, linking, the set's update forms and the scale-preserving step.
#include "engine/script/tasknodes/cloth_joint_controller.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "engine/core/engine_heap.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"

namespace qhgl {

namespace {

constexpr AllocationTag kControllerTag{8};
constexpr float kMinimumAxisLength = 0.0011920929f;

std::atomic<ClothJointStep> g_step{nullptr};
std::atomic<ClothJointInitialiser> g_definitionReader{nullptr};

float RowLength(const S_VECTOR4& r) {
    return std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
}

// The cloth kinds 4, 5 and 7 keep no last translation.
bool KeepsTranslation(std::uint8_t type) {
    return type != 4 && type != 5 && type != 7;
}

} // namespace

void SetClothJointStep(ClothJointStep step) {
    g_step.store(step, std::memory_order_release);
}

void SetClothJointDefinitionReader(ClothJointInitialiser reader) {
    g_definitionReader.store(reader, std::memory_order_release);
}

S_MATRIX ClothMatrixFromRecord(const S_CLOTH_SRT& record) {
    S_MATRIX m{};
    MatrixFromScaleQuaternionTranslation(&m, &record.scale, &record.rotation, &record.translation);
    return m;
}

S_CLOTH_SRT ClothRecordFromMatrix(const S_MATRIX& matrix) {
    S_CLOTH_SRT record;
    S_MATRIX axes = matrix;
    float lengths[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = RowLength(matrix.r[i]);
        const float d = lengths[i] > 0.0f ? lengths[i] : 1.0f;
        axes.r[i] = S_VECTOR4{matrix.r[i].x / d, matrix.r[i].y / d, matrix.r[i].z / d, 0.0f};
    }
    record.scale = S_VECTOR4{lengths[0], lengths[1], lengths[2], 0.0f};
    QuaternionFromMatrix(&record.rotation, &axes);
    QuaternionNormalize(&record.rotation, &record.rotation);
    record.translation = S_VECTOR4{matrix.r[3].x, matrix.r[3].y, matrix.r[3].z, 1.0f};
    return record;
}

// ---------------------------------------------------------------- controller

CClothJointController::CClothJointController() {
    m_part.firstValue = 1.0f;
    m_part.secondValue = 100.0f;
}

std::int32_t CClothJointController::MappedJoint(const S_CLOTH_SKELETON* skeleton) const {
    if (skeleton == nullptr || m_joint < 0 || m_joint >= skeleton->mapCount || skeleton->map == nullptr) {
        return -1;
    }
    const std::int32_t joint = skeleton->map[m_joint];
    return joint >= 0 && joint < skeleton->jointCount ? joint : -1;
}

void CClothJointController::Step(float dt, S_MATRIX* joint, const S_MATRIX* parent, float weight,
                                 std::uint8_t flag) {
    float before[3] = {};
    if (m_preserveScale != 0) {
        for (int i = 0; i < 3; ++i) {
            before[i] = RowLength(joint->r[i]);
        }
    }
    if (ClothJointStep step = g_step.load(std::memory_order_acquire)) {
        step(&m_part, dt, joint, parent, weight, flag);
    }
    if (m_preserveScale != 0) {
        for (int i = 0; i < 3; ++i) {
            const float k = before[i] / std::max(RowLength(joint->r[i]), kMinimumAxisLength);
            joint->r[i] =
                S_VECTOR4{joint->r[i].x * k, joint->r[i].y * k, joint->r[i].z * k, joint->r[i].w * k};
        }
    }
}

void CClothJointController::Finish(const S_MATRIX& joint) {
    m_firstUpdate = 0;
    if (KeepsTranslation(m_part.type)) {
        m_lastTranslation = joint.r[3];
    }
}

void CClothJointController::UpdateInPlace(float dt, float weight, std::uint8_t flag) {
    CClothControllerSet* set = m_owner;
    const std::int32_t joint = set != nullptr ? MappedJoint(set->m_poseSkeleton) : -1;
    if (m_enabled == 0 || joint < 0) {
        return;
    }
    if (m_matricesFromOwner != 0) {
        S_MATRIX matrix{}, source{};
        if (set->m_matrixOwner == nullptr || !set->m_matrixOwner->GetJointWorldMatrix(joint, &matrix) ||
            !set->m_matrixOwner->GetJointWorldMatrix(m_sourceJoint, &source)) {
            return;
        }
        Step(dt, &matrix, &source, weight, flag);
        set->m_matrixOwner->SetPoseMatrix(joint, matrix);
        Finish(matrix);
        return;
    }
    if (set->m_poseMatrices == nullptr) {
        return;
    }
    const std::int32_t parent =
        set->m_poseSkeleton->parents != nullptr ? set->m_poseSkeleton->parents[joint] : -1;
    S_MATRIX* matrix = &set->m_poseMatrices[joint];
    Step(dt, matrix, parent >= 0 ? &set->m_poseMatrices[parent] : nullptr, weight, flag);
    Finish(*matrix);
}

void CClothJointController::UpdateMatrices(float dt, S_MATRIX* matrices, const S_CLOTH_SKELETON* skeleton,
                                           float weight, std::uint8_t flag) {
    const std::int32_t joint = MappedJoint(skeleton);
    const std::int32_t parent = joint >= 0 && skeleton->parents != nullptr ? skeleton->parents[joint] : -1;
    // A mapped joint without a parent has no parent matrix to step against: not supported, skipped.
    if (m_enabled == 0 || joint < 0 || parent < 0 || matrices == nullptr) {
        return;
    }
    S_MATRIX matrix = matrices[joint];
    Step(dt, &matrix, &matrices[parent], weight, flag);
    matrices[joint] = matrix;
    Finish(matrix);
}

void CClothJointController::UpdateRecords(float dt, S_CLOTH_SRT* records, const S_CLOTH_SKELETON* skeleton,
                                          float weight, std::uint8_t flag) {
    const std::int32_t joint = MappedJoint(skeleton);
    const std::int32_t parent = joint >= 0 && skeleton->parents != nullptr ? skeleton->parents[joint] : -1;
    if (m_enabled == 0 || joint < 0 || parent < 0 || records == nullptr) {
        return;
    }
    S_MATRIX matrix = ClothMatrixFromRecord(records[joint]);
    const S_MATRIX parentMatrix = ClothMatrixFromRecord(records[parent]);
    Step(dt, &matrix, &parentMatrix, weight, flag);
    Finish(matrix);
    records[joint] = ClothRecordFromMatrix(matrix);
}

// ---------------------------------------------------------------- creation and lookups

CClothJointController* CreateClothJointControllers(const S_CLOTH_JOINT_DEFINITION* definition,
                                                   const S_CLOTH_SKELETON* skeleton, std::int32_t* count,
                                                   IMemoryAllocator* allocator,
                                                   ClothJointInitialiser initialiser, void* data) {
    if (count != nullptr) {
        *count = 0;
    }
    ClothJointInitialiser init =
        initialiser != nullptr ? initialiser : g_definitionReader.load(std::memory_order_acquire);
    if (definition == nullptr || definition->count <= 0 || init == nullptr) {
        return nullptr;
    }
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    const auto n = static_cast<std::uint64_t>(definition->count);
    void* block = owner->AllocateAligned(n * sizeof(CClothJointController), alignof(CClothJointController),
                                         &kControllerTag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* controllers = static_cast<CClothJointController*>(block);
    for (std::uint64_t i = 0; i < n; ++i) {
        new (&controllers[i]) CClothJointController();
    }
    for (std::int32_t i = 0; i < definition->count; ++i) {
        if (!init(&controllers[i], definition, skeleton, i, data)) {
            DestroyClothJointControllers(controllers, definition->count, owner);
            return nullptr;
        }
    }
    if (count != nullptr) {
        *count = definition->count;
    }
    return controllers;
}

void DestroyClothJointControllers(CClothJointController* controllers, std::int32_t count,
                                  IMemoryAllocator* allocator) {
    if (controllers == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        controllers[i].~CClothJointController();
    }
    (allocator != nullptr ? allocator : &CEngineHeap::Get())->Free(controllers);
}

std::int32_t FindControllerByJoint(const CClothControllerSet* set, const S_CLOTH_SKELETON* skeleton,
                                   std::int32_t joint) {
    for (std::int32_t i = 0; set != nullptr && joint >= 0 && i < set->m_count; ++i) {
        if (set->m_controllers[i].MappedJoint(skeleton) == joint) {
            return i;
        }
    }
    return -1;
}

std::int32_t FindParentController(const CClothControllerSet* set, const S_CLOTH_SKELETON* skeleton,
                                  std::int32_t joint) {
    if (skeleton == nullptr || skeleton->parents == nullptr || joint < 0 || joint >= skeleton->jointCount) {
        return -1;
    }
    return FindControllerByJoint(set, skeleton, skeleton->parents[joint]);
}

void LinkClothJointControllers(CClothControllerSet* set, const S_CLOTH_SKELETON* skeleton) {
    if (set == nullptr || skeleton == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < set->m_count; ++i) {
        set->m_controllers[i].m_linked = 0;
    }
    // Parents come before children in the joint numbering, so the linked state spreads down each chain.
    for (std::int32_t joint = 0; joint < skeleton->jointCount; ++joint) {
        const std::int32_t child = FindControllerByJoint(set, skeleton, joint);
        if (child < 0) {
            continue;
        }
        const std::int32_t parent = FindParentController(set, skeleton, joint);
        if (parent < 0) {
            continue;
        }
        CClothJointController& c = set->m_controllers[child];
        const CClothJointController& p = set->m_controllers[parent];
        c.m_parent = parent;
        if (p.m_linked != 0 || p.m_part.linked != 0) {
            c.m_linked = 1;
        }
    }
}

// ---------------------------------------------------------------- set updates

void CClothControllerSet::BeginUpdate() {
    m_rootValid = false;
    for (std::int32_t i = 0; i < m_count; ++i) {
        m_controllers[i].m_owner = this;
    }
}

void CClothControllerSet::RelinkFor(const S_CLOTH_SKELETON* skeleton) {
    if (m_relink != 0 && skeleton != m_skeleton) {
        LinkClothJointControllers(this, skeleton);
    }
    m_skeleton = skeleton;
}

void CClothControllerSet::UpdateInPlace(float dt, float weight, std::uint8_t flag) {
    BeginUpdate();
    if (m_baseSource != nullptr) {
        m_base = *m_baseSource;
    }
    for (std::int32_t i = 0; i < m_count; ++i) {
        m_controllers[i].UpdateInPlace(dt, weight, flag);
    }
    m_previousBase = m_base;
}

void CClothControllerSet::UpdateMatrices(float dt, const S_MATRIX& base, S_MATRIX* matrices,
                                         const S_CLOTH_SKELETON* skeleton, float weight, std::uint8_t flag) {
    BeginUpdate();
    m_base = base;
    RelinkFor(skeleton);
    for (std::int32_t i = 0; i < m_count; ++i) {
        m_controllers[i].UpdateMatrices(dt, matrices, skeleton, weight, flag);
    }
    m_previousBase = m_base;
}

void CClothControllerSet::UpdateRecords(float dt, const S_CLOTH_SRT& base, S_CLOTH_SRT* records,
                                        const S_CLOTH_SKELETON* skeleton, float weight, std::uint8_t flag) {
    BeginUpdate();
    m_base = ClothMatrixFromRecord(base);
    RelinkFor(skeleton);
    for (std::int32_t i = 0; i < m_count; ++i) {
        m_controllers[i].UpdateRecords(dt, records, skeleton, weight, flag);
    }
    m_previousBase = m_base;
}

const S_MATRIX& CClothControllerSet::GetRootMatrix() {
    if (!m_rootValid) {
        const S_MATRIX local = ClothMatrixFromRecord(m_rootValues);
        MatrixMultiply(&m_root, &local, &m_base);
        m_rootValid = true;
    }
    return m_root;
}

} // namespace qhgl
