// The cloth controller base: root tracking, colliders, frame records and the step clock.
#include "engine/physics/cloth/cloth_controller.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/core/allocator.h"
#include "engine/core/math/math.h"
#include "engine/core/system.h"

namespace qhgl {

namespace {

constexpr u32 kClothAllocationCategory = 8;
constexpr float kGravity = -980.0f; // centimetres per second squared along the up vector
// The engine's up vector. Model objects own the setting; until they are part of the build the cloth layer
// uses the default up.
constexpr S_VECTOR4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

S_MATRIX AsAffine(const S_MATRIX& m) {
    S_MATRIX out = m;
    out.r[0].w = 0.0f;
    out.r[1].w = 0.0f;
    out.r[2].w = 0.0f;
    out.r[3].w = 1.0f;
    return out;
}

S_MATRIX Inverse(const S_MATRIX& m) {
    S_MATRIX out = MatrixIdentity();
    if (!MatrixInverseAffine(&out, &m)) {
        out = MatrixIdentity();
    }
    return out;
}

// v.x * inv.row0 + v.y * inv.row1 + v.z * inv.row2, w copied: a world direction in the root's frame.
S_VECTOR4 IntoRootFrame(const S_VECTOR4& v, const S_MATRIX& inverse) {
    S_VECTOR4 out = Vector4Add(Vector4Add(Vector4Scale(inverse.r[0], v.x), Vector4Scale(inverse.r[1], v.y)),
                               Vector4Scale(inverse.r[2], v.z));
    out.w = v.w;
    return out;
}

float LengthSq3(const S_VECTOR4& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

} // namespace

S_VECTOR4 RotationVector(const S_MATRIX& m) {
    constexpr float kPi = std::numbers::pi_v<float>;
    const float t = m.r[0].x + m.r[1].y + m.r[2].z + 1.0f;
    const S_VECTOR4 v{m.r[1].z - m.r[2].y, m.r[2].x - m.r[0].z, m.r[0].y - m.r[1].x, 0.0f};
    if (t < 1e-6f) {
        const float lengthSq = LengthSq3(v);
        if (lengthSq > 1e-6f) {
            return Vector4Scale(v, kPi / std::sqrt(lengthSq));
        }
        return S_VECTOR4{v.x, kPi, v.z, 0.0f};
    }
    const float f = t < 2.478f ? (kPi - std::sqrt(t)) / std::sqrt((4.0f - t) * t) : 2.0f / t;
    return Vector4Scale(v, f);
}

u64 ClothStepCount(float stepRate, float dt, float* carry) {
    const float acc = dt + *carry;
    const double exact = std::floor(static_cast<double>(stepRate) * static_cast<double>(acc) + 0.5);
    if (!(exact > 0.0) || !(stepRate > 0.0f)) {
        // No whole step: the time stays carried (a non-finite clock is dropped rather than kept).
        *carry = std::isfinite(acc) ? acc : 0.0f;
        return 0;
    }
    const u64 steps = static_cast<u64>(exact);
    *carry = acc - static_cast<float>(static_cast<double>(steps) / static_cast<double>(stepRate));
    return steps;
}

void AdvanceInertia(S_CLOTH_INERTIA* inertia, float h) {
    inertia->wind = Vector4Subtract(inertia->wind, Vector4Scale(inertia->linearAcceleration, h));
    inertia->previousAngularVelocity =
        Vector4Add(inertia->previousAngularVelocity, Vector4Scale(inertia->angularAcceleration, h));
}

CClothController::CClothController(IMemoryAllocator* allocator, const IModelAttachment* modelObject,
                                   u32 rootJoint, bool locked)
    : m_allocator(ResolveAllocator(allocator)), m_modelObject(modelObject), m_rootJoint(rootJoint),
      m_locked(locked), m_rootMatrix(MatrixIdentity()), m_rootInverse(MatrixIdentity()) {
    SetReferenceCount(1);
    gravity = Vector4Scale(kUp, kGravity);
}

CClothController::~CClothController() {
    ClearColliders();
}

void CClothController::ChangeFlags(u32 set, u32 clear) {
    Enter();
    m_flags = (m_flags & ~clear) | set;
    Leave();
}

void CClothController::RequestSettle(u32 flag, float scale) {
    Enter();
    m_flags |= flag;
    settleScale = scale;
    Leave();
}

S_MATRIX CClothController::CurrentRootMatrix(const S_CLOTH_FRAME_INPUT* record) const {
    if (record != nullptr && record->rootMatrixAddress != nullptr) {
        return AsAffine(*record->rootMatrixAddress);
    }
    S_MATRIX m = MatrixIdentity();
    if (m_modelObject != nullptr) {
        m_modelObject->GetJointMatrix(m_rootJoint, &m);
    }
    return AsAffine(m);
}

S_MATRIX CClothController::BindPoseColliderMatrix(const S_CLOTH_COLLIDER& collider) const {
    S_MATRIX rootBind = MatrixIdentity();
    if (m_modelObject != nullptr) {
        m_modelObject->GetJointBindMatrix(m_rootJoint, &rootBind);
    }
    S_MATRIX jointBind = MatrixIdentity();
    if (collider.model != nullptr) {
        collider.model->GetJointBindMatrix(collider.shape->joint, &jointBind);
    }
    const S_MATRIX rootBindInverse = Inverse(rootBind);
    S_MATRIX m = MatrixMultiply(MatrixMultiply(collider.shape->local, &jointBind), &rootBindInverse);
    if (collider.shape->kind == kClothColliderOrthonormal) {
        S_VECTOR4 z = Vector3Normalize(m.r[2]);
        S_VECTOR4 x = Vector3Normalize(Vector3Cross(m.r[1], z));
        S_VECTOR4 y = Vector3Cross(z, x);
        x.w = y.w = z.w = 0.0f;
        m.r[0] = x;
        m.r[1] = y;
        m.r[2] = z;
        m.r[3].w = 1.0f;
    }
    return m;
}

bool CClothController::ReserveColliders(u32 n) {
    if (n <= m_colliderCapacity) {
        return true;
    }
    const u32 capacity = n > m_colliderCapacity * 2 ? n : m_colliderCapacity * 2;
    const u64 colliderBytes = static_cast<u64>(capacity) * sizeof(S_CLOTH_COLLIDER);
    const u64 addressBytes = (static_cast<u64>(capacity) * sizeof(const S_MATRIX*) + 15u) & ~u64{15};
    const AllocationTag tag(kClothAllocationCategory);
    if (m_allocator == nullptr) {
        return false;
    }
    void* block = m_allocator->AllocateAlignedCleared(colliderBytes + 2 * addressBytes, 16, &tag);
    if (block == nullptr) {
        return false;
    }
    auto* colliders = static_cast<S_CLOTH_COLLIDER*>(block);
    if (m_colliderCount > 0) {
        std::memcpy(static_cast<void*>(colliders), m_colliders, m_colliderCount * sizeof(S_CLOTH_COLLIDER));
    }
    auto* addresses = reinterpret_cast<const S_MATRIX**>(static_cast<unsigned char*>(block) + colliderBytes);
    for (int i = 0; i < 2; ++i) {
        auto* recordAddresses = reinterpret_cast<const S_MATRIX**>(
            reinterpret_cast<unsigned char*>(addresses) + static_cast<u64>(i) * addressBytes);
        if (m_records[i].colliderMatrixAddress != nullptr) {
            std::memcpy(static_cast<void*>(recordAddresses), m_records[i].colliderMatrixAddress,
                        m_records[i].colliderCount * sizeof(const S_MATRIX*));
        }
        m_records[i].colliderMatrixAddress = recordAddresses;
    }
    m_allocator->Free(m_colliders);
    m_colliders = colliders;
    m_colliderCapacity = capacity;
    return true;
}

bool CClothController::AddColliderUnlocked(const S_CLOTH_SHAPE_RECORD* shape, const IModelAttachment* model) {
    if (shape == nullptr || FindCollider(shape, model) != nullptr) {
        return false;
    }
    if (m_colliderCount == m_colliderCapacity) {
        const u32 grown = m_colliderCapacity * 2 > 16 ? m_colliderCapacity * 2 : 16;
        if (!ReserveColliders(grown)) {
            return false;
        }
    }
    S_CLOTH_COLLIDER& collider = m_colliders[m_colliderCount++];
    collider.shape = shape;
    collider.model = model;
    collider.enabled = 1;
    collider.matrix = MatrixIdentity();
    if ((m_flags & kClothResetPending) == 0) {
        collider.matrix = BindPoseColliderMatrix(collider);
    }
    return true;
}

S_CLOTH_COLLIDER* CClothController::AddCollider(const S_CLOTH_SHAPE_RECORD* shape,
                                                const IModelAttachment* model) {
    Enter();
    S_CLOTH_COLLIDER* added = nullptr;
    if (AddColliderUnlocked(shape, model)) {
        added = &m_colliders[m_colliderCount - 1];
        RefreshWriterRecord();
    }
    Leave();
    return added;
}

bool CClothController::AddColliders(const S_CLOTH_SHAPE_RECORD* shapes, u32 count,
                                    const IModelAttachment* model) {
    Enter();
    bool ok = ReserveColliders(m_colliderCount + count);
    for (u32 i = 0; ok && i < count; ++i) {
        // A shape already present is not an error; only a failed growth is.
        if (FindCollider(&shapes[i], model) == nullptr) {
            ok = AddColliderUnlocked(&shapes[i], model);
        }
    }
    RefreshWriterRecord();
    Leave();
    return ok;
}

void CClothController::SetGroupCollidersEnabled(const S_CLOTH_SHAPE_RECORD* shapes, u32 shapeCount,
                                                bool enabled) {
    Enter();
    for (u32 i = 0; i < m_colliderCount; ++i) {
        if (m_colliders[i].shape >= shapes && m_colliders[i].shape < shapes + shapeCount) {
            m_colliders[i].enabled = enabled ? 1 : 0;
        }
    }
    Leave();
}

void CClothController::ClearColliders() {
    Enter();
    if (m_allocator != nullptr) {
        m_allocator->Free(m_colliders);
    }
    m_colliders = nullptr;
    m_colliderCount = 0;
    m_colliderCapacity = 0;
    for (auto& record : m_records) {
        record.colliderCount = 0;
        record.colliderMatrixAddress = nullptr;
    }
    Leave();
}

void CClothController::RemoveIf(bool (*match)(const S_CLOTH_COLLIDER&, const void*), const void* key) {
    Enter();
    u32 kept = 0;
    for (u32 i = 0; i < m_colliderCount; ++i) {
        if (!match(m_colliders[i], key)) {
            if (kept != i) {
                m_colliders[kept] = m_colliders[i];
            }
            ++kept;
        }
    }
    m_colliderCount = kept;
    RefreshWriterRecord();
    Leave();
}

void CClothController::RemoveCollidersOfModel(const IModelAttachment* model) {
    RemoveIf([](const S_CLOTH_COLLIDER& c, const void* key) { return c.model == key; }, model);
}

void CClothController::RemoveCollidersOfShape(const S_CLOTH_SHAPE_RECORD* shape) {
    RemoveIf([](const S_CLOTH_COLLIDER& c, const void* key) { return c.shape == key; }, shape);
}

void CClothController::UpdateColliderTransforms() {
    Enter();
    for (u32 i = 0; i < m_colliderCount; ++i) {
        m_colliders[i].matrix = BindPoseColliderMatrix(m_colliders[i]);
    }
    Leave();
}

void CClothController::SetActive(bool active) {
    Enter();
    if (!active) {
        m_flags |= kClothSuspended;
    } else if ((m_flags & kClothSuspended) != 0) {
        if ((m_flags & kClothResetPending) == 0) {
            UpdateColliderTransforms();
        }
        m_flags &= ~kClothSuspended;
    }
    Leave();
}

S_CLOTH_COLLIDER* CClothController::FindCollider(const S_CLOTH_SHAPE_RECORD* shape,
                                                 const IModelAttachment* model) {
    for (u32 i = 0; i < m_colliderCount; ++i) {
        if (m_colliders[i].shape == shape && m_colliders[i].model == model) {
            return &m_colliders[i];
        }
    }
    return nullptr;
}

bool CClothController::HasEnabledCollider() const {
    if (m_colliderCount == 0 || collidersOn == 0) {
        return false;
    }
    for (u32 i = 0; i < m_colliderCount; ++i) {
        if (m_colliders[i].enabled != 0) {
            return true;
        }
    }
    return false;
}

void CClothController::RefreshWriterRecord() {
    // An unlocked controller has one record, written and read on one thread: publishing fills it.
    if (!m_locked) {
        return;
    }
    S_CLOTH_FRAME_INPUT& record = m_records[(m_recordIndex & 1u) ^ 1u];
    for (u32 i = 0; i < m_colliderCount; ++i) {
        const S_CLOTH_COLLIDER& c = m_colliders[i];
        record.colliderMatrixAddress[i] =
            c.model != nullptr ? c.model->GetJointMatrixPointer(c.shape->joint) : nullptr;
    }
    record.colliderCount = m_colliderCount;
}

bool FrameJointMatrix(const S_CLOTH_FRAME_INPUT& record, u32 joint, S_MATRIX* out) {
    const bool second = (joint & 0x80000000u) != 0;
    const S_MATRIX* matrices = second ? record.secondJointMatrices : record.jointMatrices;
    const s16* remap = second ? record.secondJointRemap : record.jointRemap;
    const s32 remapCount = second ? record.secondRemapCount : record.remapCount;
    const s32 paletteCount = second ? record.secondPaletteCount : record.paletteCount;
    const u32 index = joint & 0x7FFFFFFFu;
    if (matrices == nullptr || remap == nullptr || remapCount <= 0 || index >= static_cast<u32>(remapCount)) {
        return false;
    }
    const s32 slot = remap[index];
    if (slot < 0 || slot >= paletteCount) {
        return false;
    }
    *out = AsAffine(matrices[slot]);
    return true;
}

void CClothController::PublishFrameInput(const S_CLOTH_FRAME_SOURCE* source) {
    Enter();
    const u32 writer = m_locked ? (m_recordIndex & 1u) : 0u;
    if (m_locked) {
        m_recordIndex ^= 1u;
    }
    S_CLOTH_FRAME_INPUT& record = m_records[writer];
    const S_CLOTH_FRAME_SOURCE none{};
    const S_CLOTH_FRAME_SOURCE& from = source != nullptr ? *source : none;
    // Counts past the signed range are outside data: such a table is left out rather than read wrapped.
    const auto count = [](u32 n) { return n <= 0x7FFFFFFFu ? static_cast<s32>(n) : 0; };
    record.jointMatrices = from.jointMatrices;
    record.secondJointMatrices = from.secondJointMatrices;
    record.paletteCount = count(from.paletteCount);
    record.secondPaletteCount = from.secondJointMatrices != nullptr ? count(from.secondPaletteCount) : 0;
    record.jointRemap = from.jointRemap;
    record.secondJointRemap = from.secondJointRemap;
    record.remapCount = count(from.remapCount);
    record.secondRemapCount = from.secondJointRemap != nullptr ? count(from.secondRemapCount) : 0;
    record.rootMatrixAddress =
        m_modelObject != nullptr ? m_modelObject->GetJointMatrixPointer(m_rootJoint) : nullptr;
    for (u32 i = 0; i < m_colliderCount; ++i) {
        const S_CLOTH_COLLIDER& c = m_colliders[i];
        record.colliderMatrixAddress[i] =
            c.model != nullptr ? c.model->GetJointMatrixPointer(c.shape->joint) : nullptr;
    }
    record.colliderCount = m_colliderCount;
    Leave();
}

const S_CLOTH_FRAME_INPUT* CClothController::AcquireReadRecord() {
    Enter();
    const u32 reader = m_locked ? ((m_recordIndex >> 1) & 1u) : 0u;
    m_recordIndex ^= 2u;
    Leave();
    return &m_records[reader];
}

void CClothController::RestartRoot(const S_CLOTH_FRAME_INPUT* record) {
    ResetRoot(record);
    if ((GetFlags() & kClothResetPending) != 0) {
        UpdateColliderTransforms();
        ChangeFlags(0, kClothResetPending);
    }
}

void CClothController::ResetRoot(const S_CLOTH_FRAME_INPUT* record) {
    Enter();
    m_linearVelocity = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    m_angularVelocity = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    m_rootMatrix = CurrentRootMatrix(record);
    m_rootInverse = Inverse(m_rootMatrix);
    m_flags |= kClothZeroInertia;
    Leave();
}

bool CClothController::TrackRootMotion(S_CLOTH_INERTIA* out, float dt, float invDt,
                                       const S_CLOTH_FRAME_INPUT* record, u8* resetOut) {
    const S_MATRIX m = CurrentRootMatrix(record);
    *resetOut = 0;
    if ((m_flags & kClothReanchor) != 0) {
        ChangeFlags(0, kClothReanchor);
        m_rootMatrix = m;
        m_rootInverse = Inverse(m);
        *resetOut = 1;
    }
    const float invDtSq = invDt * invDt;
    S_VECTOR4 move = Vector4Scale(Vector4Subtract(m.r[3], m_rootMatrix.r[3]), translationScale);
    move.w = 0.0f;
    S_VECTOR4 linear = Vector4Scale(Vector4Subtract(move, Vector4Scale(m_linearVelocity, dt)), invDtSq);
    const S_VECTOR4 theta = RotationVector(MatrixMultiply(m, &m_rootInverse));
    S_VECTOR4 angular = Vector4Scale(Vector4Subtract(theta, Vector4Scale(m_angularVelocity, dt)), invDtSq);

    const S_VECTOR4 previousLinear = m_linearVelocity;
    const S_VECTOR4 previousAngular = m_angularVelocity;
    m_rootMatrix = m;
    m_rootInverse = Inverse(m);
    m_linearVelocity = Vector4Add(m_linearVelocity, Vector4Scale(linear, dt));
    m_angularVelocity = Vector4Add(m_angularVelocity, Vector4Scale(angular, dt));

    if ((m_flags & kClothZeroInertia) != 0) {
        ChangeFlags(0, kClothZeroInertia);
        linear = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
        angular = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    } else {
        const float linearSq = LengthSq3(linear);
        const float angularSq = LengthSq3(angular);
        // A non-finite acceleration counts as past the limit, so it becomes a reset and never reaches the
        // nodes.
        const bool linearBad = !(linearSq <= linearAccelFail);
        const bool angularBad = !(angularSq <= angularAccelFail);
        if ((m_flags & (kClothTeleportTest | kClothSettling)) == kClothTeleportTest &&
            (linearBad || angularBad)) {
            return false;
        }
        if (!std::isfinite(linearSq) || !std::isfinite(angularSq)) {
            return false;
        }
        if ((m_flags & kClothSoftAccelLimit) != 0) {
            linear = Vector4Scale(linear, 1.0f / (1.0f + std::sqrt(linearSq / linearAccelSoft)));
            angular = Vector4Scale(angular, 1.0f / (1.0f + std::sqrt(angularSq / angularAccelSoft)));
        }
    }
    const S_MATRIX& inverse = m_rootInverse;
    out->previousLinearVelocity = IntoRootFrame(previousLinear, inverse);
    out->linearAcceleration = IntoRootFrame(linear, inverse);
    out->previousAngularVelocity = IntoRootFrame(previousAngular, inverse);
    out->angularAcceleration = IntoRootFrame(angular, inverse);
    out->gravityLessAcceleration = IntoRootFrame(Vector4Subtract(gravity, linear), inverse);
    out->wind = IntoRootFrame(wind, inverse);
    return true;
}

void CClothController::TrackRootVelocity(float dt, const S_CLOTH_FRAME_INPUT* record) {
    const S_VECTOR4 p0 = m_rootMatrix.r[3];
    const S_MATRIX m = CurrentRootMatrix(record);
    if (dt > 0.0f) {
        S_VECTOR4 move = Vector4Scale(Vector4Subtract(m.r[3], p0), translationScale / dt);
        move.w = 0.0f;
        m_linearVelocity = move;
        m_angularVelocity = Vector4Scale(RotationVector(MatrixMultiply(m, &m_rootInverse)), 1.0f / dt);
        ChangeFlags(0, kClothZeroInertia);
    }
    m_rootMatrix = m;
    m_rootInverse = Inverse(m_rootMatrix);
}

void CClothController::BuildColliderSteps(S_CLOTH_COLLIDER_STEP* records, float duration, u32 steps,
                                          const S_CLOTH_FRAME_INPUT* record) {
    Enter();
    for (u32 i = 0; i < m_colliderCount; ++i) {
        S_CLOTH_COLLIDER& collider = m_colliders[i];
        const S_MATRIX* address = nullptr;
        if (record != nullptr && record->colliderMatrixAddress != nullptr && i < record->colliderCount) {
            address = record->colliderMatrixAddress[i];
        }
        S_CLOTH_COLLIDER_STATE state{collider.matrix, collider.shape->dimensions, collider.enabled != 0};
        if (address != nullptr) {
            const S_MATRIX shapeWorld = MatrixMultiply(collider.shape->local, address);
            InitColliderStep(&state, steps, duration, &m_rootInverse, &shapeWorld, collider.shape->kind,
                             &records[i]);
        } else {
            InitColliderStepFromModel(&state, steps, duration, &m_rootInverse, collider.model, collider.shape,
                                      &records[i]);
        }
        collider.matrix = state.matrix;
    }
    Leave();
}

bool CClothController::ShapeInGroup(const S_CLOTH_SHAPE_RECORD* shape, u32 groupId) const {
    if (m_modelData == nullptr || m_modelData->groups == nullptr) {
        return false;
    }
    for (u32 g = 0; g < m_modelData->groupCount; ++g) {
        const S_CLOTH_COLLISION_GROUP& group = m_modelData->groups[g];
        if (group.id == groupId && group.shapes != nullptr && shape >= group.shapes &&
            shape < group.shapes + group.shapeCount) {
            return true;
        }
    }
    return false;
}

void CClothController::SetGroupCollidersEnabled(u32 groupId, bool enabled) {
    Enter();
    for (u32 i = 0; i < m_colliderCount; ++i) {
        if (ShapeInGroup(m_colliders[i].shape, groupId)) {
            m_colliders[i].enabled = enabled ? 1 : 0;
        }
    }
    Leave();
}

bool CClothController::AddColliderGroup(const S_CLOTH_MODEL_PARTS* groups, const IModelAttachment* model,
                                        u32 groupId) {
    if (groups == nullptr || groups->groups == nullptr) {
        return true;
    }
    Enter();
    bool ok = true;
    for (u32 g = 0; ok && g < groups->groupCount; ++g) {
        const S_CLOTH_COLLISION_GROUP& group = groups->groups[g];
        if (group.id != groupId || group.shapes == nullptr) {
            continue;
        }
        ok = ReserveColliders(m_colliderCount + group.shapeCount);
        for (u32 i = 0; ok && i < group.shapeCount; ++i) {
            if (FindCollider(&group.shapes[i], model) == nullptr) {
                ok = AddColliderUnlocked(&group.shapes[i], model);
            }
        }
    }
    RefreshWriterRecord();
    Leave();
    return ok;
}

void CClothController::RemoveColliderGroup(u32 groupId) {
    Enter();
    u32 kept = 0;
    for (u32 i = 0; i < m_colliderCount; ++i) {
        if (!ShapeInGroup(m_colliders[i].shape, groupId)) {
            if (kept != i) {
                m_colliders[kept] = m_colliders[i];
            }
            ++kept;
        }
    }
    m_colliderCount = kept;
    RefreshWriterRecord();
    Leave();
}

void CClothController::SetForceCallback(ClothForceCallback callback, u64 userData) {
    Enter();
    forceCallback = callback;
    forceUserData = userData;
    if (callback != nullptr) {
        m_flags |= kClothForceCallback;
    } else {
        m_flags &= ~kClothForceCallback;
    }
    Leave();
}

void CClothController::SetSecondModelData(const S_CLOTH_MODEL_PARTS* secondModelData) {
    if (secondModelData == m_secondModelData) {
        return;
    }
    m_secondModelData = secondModelData;
    ChangeFlags(kClothResetPending, 0);
    Rebind();
}

void CClothController::RefreshShapeColliders(const S_CLOTH_SHAPE_RECORD* oldShape,
                                             const S_CLOTH_SHAPE_RECORD* newShape) {
    if (oldShape == nullptr || newShape == nullptr) {
        return;
    }
    Enter();
    for (u32 i = 0; i < m_colliderCount; ++i) {
        S_CLOTH_COLLIDER& collider = m_colliders[i];
        if (collider.shape != oldShape) {
            continue;
        }
        S_CLOTH_COLLIDER_STATE state{collider.matrix, oldShape->dimensions, collider.enabled != 0};
        RebaseCollider(&state, &oldShape->local, oldShape->kind, &newShape->local);
        collider.matrix = state.matrix;
        collider.shape = newShape;
    }
    Leave();
}

void CClothController::SetModelData(const S_CLOTH_MODEL_PARTS* modelData,
                                    const S_CLOTH_MODEL_PARTS* secondModelData) {
    m_modelData = modelData;
    m_secondModelData = secondModelData;
    Rebind();
}

bool CClothController::SetGroups(u32 count, const s32* indexes) {
    m_groupIndexCount = indexes != nullptr ? count : 0;
    m_groupIndexes = indexes;
    if (m_modelData == nullptr || m_modelData->groups == nullptr) {
        return true;
    }
    u64 shapes = 0;
    for (u32 i = 0; i < m_groupIndexCount; ++i) {
        const s32 g = m_groupIndexes[i];
        if (g >= 0 && static_cast<u32>(g) < m_modelData->groupCount) {
            shapes += m_modelData->groups[g].shapeCount;
        }
    }
    Enter();
    bool ok = shapes <= 0xFFFFFFFFu && ReserveColliders(static_cast<u32>(shapes));
    if (ok && m_modelObject != nullptr) {
        for (u32 i = 0; ok && i < m_groupIndexCount; ++i) {
            const s32 g = m_groupIndexes[i];
            if (g < 0 || static_cast<u32>(g) >= m_modelData->groupCount) {
                continue;
            }
            const S_CLOTH_COLLISION_GROUP& group = m_modelData->groups[g];
            for (u32 k = 0; ok && group.id == 1 && group.shapes != nullptr && k < group.shapeCount; ++k) {
                if (FindCollider(&group.shapes[k], m_modelObject) == nullptr) {
                    ok = AddColliderUnlocked(&group.shapes[k], m_modelObject);
                }
            }
        }
    }
    RefreshWriterRecord();
    Leave();
    return ok;
}

void CClothController::FlagMissingParts(u32 joint) {
    const S_CLOTH_MODEL_PARTS* data = (joint & kSecondModelJointBit) != 0 ? m_secondModelData : m_modelData;
    if (data == nullptr || data->parts == nullptr) {
        return;
    }
    const u32 index = joint & ~kSecondModelJointBit;
    for (u32 i = 0; i < data->partCount; ++i) {
        const S_CLOTH_MODEL_PART& part = data->parts[i];
        if (part.paletteSlots == nullptr || index >= part.jointCount || part.paletteSlots[index] < 0) {
            partMask |= 1u << (i % 32u);
        }
    }
}

void CClothController::Rebind() {
    partMask = 0;
    FlagMissingParts(m_rootJoint);
    if (m_modelData == nullptr || m_modelData->groups == nullptr) {
        return;
    }
    for (u32 i = 0; i < m_groupIndexCount; ++i) {
        const s32 g = m_groupIndexes[i];
        if (g < 0 || static_cast<u32>(g) >= m_modelData->groupCount) {
            continue;
        }
        const S_CLOTH_COLLISION_GROUP& group = m_modelData->groups[g];
        for (u32 k = 0; group.id == 1 && group.shapes != nullptr && k < group.shapeCount; ++k) {
            FlagMissingParts(group.shapes[k].joint);
        }
    }
}

} // namespace qhgl
