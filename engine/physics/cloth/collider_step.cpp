// Collider step records: building, per-sub-step rotation and advance, and re-basing onto another shape.
#include "engine/physics/cloth/collider_step.h"

#include <cmath>

#include "engine/core/math/math.h"

namespace qhgl {

namespace {

constexpr float kZeroLength = 1.1920929e-05f;

S_MATRIX InverseAffineOrIdentity(const S_MATRIX& m) {
    S_MATRIX out = MatrixIdentity();
    if (!MatrixInverseAffine(&out, &m)) {
        out = MatrixIdentity();
    }
    return out;
}

} // namespace

// Rows 0 and 1 rebuilt from row 2 (kept, normalised) and row 1, so a sheared or scaled frame becomes a
// rotation; the translation row is kept with w 1.
void FrameFromAxes(S_MATRIX* m) {
    S_VECTOR4 z = m->r[2];
    z.w = 0.0f;
    const float zl = Vector3Length(z);
    if (zl < kZeroLength) {
        return;
    }
    z = Vector4Scale(z, 1.0f / zl);
    S_VECTOR4 x = Vector3Cross(m->r[1], z);
    const float xl = Vector3Length(x);
    if (xl < kZeroLength) {
        return;
    }
    x = Vector4Scale(x, 1.0f / xl);
    x.w = 0.0f;
    S_VECTOR4 y = Vector3Cross(z, x);
    y.w = 0.0f;
    m->r[0] = x;
    m->r[1] = y;
    m->r[2] = z;
    m->r[3].w = 1.0f;
}

S_MATRIX* StepRotation(S_MATRIX* out, const S_MATRIX* relative, u32 steps, float inverseSteps) {
    S_MATRIX r = *relative;
    r.r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    FrameFromAxes(&r);
    S_QUATERNION q;
    QuaternionFromMatrix(&q, &r);
    const float b = q.x * q.x + q.y * q.y + q.z * q.z;
    if (!(b > 1e-6f)) {
        const S_QUATERNION identity{0.0f, 0.0f, 0.0f, 1.0f};
        return MatrixFromQuaternion(out, &identity);
    }
    if (!(1.0f - b > 0.0f)) {
        const float s = 1.0f / std::sqrt(b);
        q = S_QUATERNION{q.x * s, q.y * s, q.z * s, 0.0f};
    } else {
        // The same rotation with w >= 0, so the fraction taken is of the short way round.
        const float sign = q.w < 0.0f ? -1.0f : 1.0f;
        q = S_QUATERNION{q.x * sign, q.y * sign, q.z * sign, std::sqrt(1.0f - b)};
    }
    if (steps == 2) {
        const float g = std::sqrt((q.w + 1.0f) * 0.5f);
        const float k = 0.5f / g;
        q = S_QUATERNION{q.x * k, q.y * k, q.z * k, g};
    } else {
        const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
        if (s >= kZeroLength) {
            const float half = std::atan2(s, q.w);
            const float k = std::sin(half * inverseSteps) / s;
            q = S_QUATERNION{q.x * k, q.y * k, q.z * k, std::cos(half * inverseSteps)};
        }
    }
    return MatrixFromQuaternion(out, &q);
}

void InitColliderStep(S_CLOTH_COLLIDER_STATE* collider, u32 steps, float duration,
                      const S_MATRIX* rootInverse, const S_MATRIX* shapeWorld, u32 shapeKind,
                      S_CLOTH_COLLIDER_STEP* record) {
    record->stepsLeft = steps;
    record->currentBlock = 0;
    record->shapeKind = shapeKind;
    record->dimensions = collider->dimensions;
    S_MATRIX c = MatrixMultiply(*shapeWorld, rootInverse);
    if (shapeKind == kClothColliderOrthonormal) {
        FrameFromAxes(&c);
    }
    if (collider->enabled && steps > 0) {
        record->rate = static_cast<float>(steps) / duration;
        const S_MATRIX& p = collider->matrix;
        record->blocks[0].transform = p;
        record->blocks[0].inverse = InverseAffineOrIdentity(p);
        record->target = c;
        // The rotation taking P's axes onto C's: P x R = C on the 3x3 parts.
        S_MATRIX relative;
        MultiplyRotationMatrices(&relative, &c, &record->blocks[0].inverse);
        const S_VECTOR4 move = S_VECTOR4{c.r[3].x - p.r[3].x, c.r[3].y - p.r[3].y, c.r[3].z - p.r[3].z, 0.0f};
        if (steps > 1) {
            const float inverseSteps = 1.0f / static_cast<float>(steps);
            StepRotation(&record->stepRotation, &relative, steps, inverseSteps);
            record->stepTranslation = Vector4Scale(move, inverseSteps);
        } else {
            record->stepRotation = relative;
            record->stepTranslation = move;
        }
        record->rotationInverse = MatrixIdentity();
    } else {
        record->rate = -1.0f;
    }
    collider->matrix = c;
}

void InitColliderStepFromModel(S_CLOTH_COLLIDER_STATE* collider, u32 steps, float duration,
                               const S_MATRIX* rootInverse, const IModelAttachment* model,
                               const S_CLOTH_SHAPE_RECORD* shape, S_CLOTH_COLLIDER_STEP* record) {
    S_MATRIX shapeWorld = shape->local;
    if (model != nullptr) {
        model->MultiplyByJointMatrix(shape->joint, &shape->local, &shapeWorld);
    }
    InitColliderStep(collider, steps, duration, rootInverse, &shapeWorld, shape->kind, record);
}

void AdvanceColliderStep(S_CLOTH_COLLIDER_STEP* record) {
    const S_CLOTH_COLLIDER_BLOCK& previous = record->blocks[record->currentBlock];
    record->currentBlock ^= 1u;
    S_CLOTH_COLLIDER_BLOCK& current = record->blocks[record->currentBlock];
    if (record->stepsLeft == 1) {
        current.transform = record->target;
    } else {
        S_MATRIX turned;
        MultiplyRotationMatrices(&turned, &record->stepRotation, &previous.transform);
        turned.r[3] = Vector4Add(previous.transform.r[3], record->stepTranslation);
        turned.r[3].w = 1.0f;
        current.transform = turned;
    }
    current.inverse = InverseAffineOrIdentity(current.transform);
    S_MATRIX rotationInverse = current.inverse;
    rotationInverse.r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        rotationInverse.r[i].w = 0.0f;
    }
    MatrixTranspose4x4(&record->rotationInverse, &rotationInverse);
    if (record->stepsLeft > 0) {
        --record->stepsLeft;
    }
}

void RebaseCollider(S_CLOTH_COLLIDER_STATE* collider, const S_MATRIX* oldLocal, u32 oldKind,
                    const S_MATRIX* newLocal) {
    S_MATRIX oldInverse;
    if (oldKind == kClothColliderOrthonormal) {
        S_MATRIX o = *oldLocal;
        for (int i = 0; i < 3; ++i) {
            const float w = o.r[i].w;
            const float l = Vector3Length(o.r[i]);
            if (l >= kZeroLength) {
                o.r[i] = Vector4Scale(o.r[i], 1.0f / l);
            }
            o.r[i].w = w;
        }
        MatrixInverseRigid(&oldInverse, &o);
    } else {
        oldInverse = InverseAffineOrIdentity(*oldLocal);
    }
    const S_MATRIX shapeToNew = MatrixMultiply(*newLocal, &oldInverse);
    collider->matrix = MatrixMultiply(shapeToNew, &collider->matrix);
}

} // namespace qhgl
