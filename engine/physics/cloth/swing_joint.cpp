// Swing joints: record decoding, binding, and the follow, pendulum and spring-in-box motion kinds.
#include "engine/physics/cloth/swing_joint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "engine/core/math/math.h"
#include "engine/core/math/vector.h"
#include "engine/physics/cloth/cloth_noise.h"

namespace qhgl {

namespace {

constexpr float kEpsilon = 1.1920929e-5f;
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

float ReadFloat(const u8* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

u16 ReadU16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}

S_VECTOR4 NormalRow(const S_MATRIX& m, int row) {
    S_VECTOR4 r = m.r[row];
    r.w = 0.0f;
    const float length = Vector3Length(r);
    return length > 0.0f ? Vector4Scale(r, 1.0f / length) : r;
}

bool Limited(float degrees) {
    return degrees >= 0.0f && degrees < 180.0f;
}

float WindReference(float length) {
    return length > 0.0f ? length : 1.0f;
}

bool MatricesDiffer(const S_MATRIX& a, const S_MATRIX& b) {
    for (int i = 0; i < 4; ++i) {
        const float limit = i < 3 ? 0.0001f : 0.001f;
        for (int j = 0; j < 3; ++j) {
            if (std::fabs(a.r[i][j] - b.r[i][j]) > limit) {
                return true;
            }
        }
    }
    return false;
}

S_MATRIX InverseOrIdentity(const S_MATRIX& m) {
    S_MATRIX out = MatrixIdentity();
    if (!MatrixInverseAffine(&out, &m)) {
        out = MatrixIdentity();
    }
    return out;
}

} // namespace

ESwingRecordError ReadSwingJointRecord(const u8* bytes, size_t size, S_SWING_JOINT_PARAM* out) {
    if (bytes == nullptr || size < kSwingJointRecordSize) {
        return ESwingRecordError::Short;
    }
    S_SWING_JOINT_PARAM p{};
    p.id = ReadU16(bytes);
    p.joint = ReadU16(bytes + 2);
    p.angleLimitPosY = ReadFloat(bytes + 4);
    p.angleLimitNegY = ReadFloat(bytes + 8);
    p.angleLimitPosZ = ReadFloat(bytes + 12);
    p.angleLimitNegZ = ReadFloat(bytes + 16);
    for (int i = 0; i < 6; ++i) {
        p.boxLimit[i] = ReadFloat(bytes + 20 + 4 * i);
    }
    p.delay = ReadFloat(bytes + 44);
    p.windMode = bytes[48];
    p.windReferenceLength = ReadFloat(bytes + 52);
    p.windAttenuation = ReadFloat(bytes + 56);
    p.noiseSpeed = ReadFloat(bytes + 60);
    p.weight = bytes[64];
    p.gravity = static_cast<s8>(bytes[65]);
    p.kind = bytes[66];
    p.group = bytes[67];
    p.tipWeight = bytes[68];
    p.softness = bytes[69];
    p.dampingPercent = bytes[70];
    p.flags = bytes[71];
    const float numbers[] = {p.angleLimitPosY,  p.angleLimitNegY, p.angleLimitPosZ, p.angleLimitNegZ,
                             p.boxLimit[0],     p.boxLimit[1],    p.boxLimit[2],    p.boxLimit[3],
                             p.boxLimit[4],     p.boxLimit[5],    p.delay,          p.windReferenceLength,
                             p.windAttenuation, p.noiseSpeed};
    for (const float f : numbers) {
        if (!std::isfinite(f)) {
            return ESwingRecordError::BadNumber;
        }
    }
    if (p.kind > 9) {
        return ESwingRecordError::BadKind;
    }
    *out = p;
    return ESwingRecordError::None;
}

void CSwingMotion::SetParam(const S_SWING_JOINT_PARAM& p) {
    angleLimitPosY = p.angleLimitPosY;
    angleLimitNegY = p.angleLimitNegY;
    angleLimitPosZ = p.angleLimitPosZ;
    angleLimitNegZ = p.angleLimitNegZ;
    boxLimitPosX = p.boxLimit[0];
    boxLimitNegX = p.boxLimit[1];
    boxLimitPosY = p.boxLimit[2];
    boxLimitNegY = p.boxLimit[3];
    boxLimitPosZ = p.boxLimit[4];
    boxLimitNegZ = p.boxLimit[5];
    windAttenuation = p.windAttenuation;
    noiseSpeed = p.noiseSpeed;
    weight = p.weight;
    tipWeight = p.tipWeight;
    gravity = p.gravity;
    kind = p.kind;
    group = p.group;
    softness = p.softness;
    dampingPercent = p.dampingPercent;
    flags = p.flags;
    windReferenceLength = p.windReferenceLength;
    windMode = p.windMode;
    // Truncated toward zero; a value beyond the ring selects no entry (see AdvanceWind).
    delayFrames = p.delay >= -2.0e9f && p.delay <= 2.0e9f ? static_cast<s32>(p.delay) : -1;
}

float CSwingMotion::WindScale(float dt) const {
    return windPercent * 0.01f * std::clamp(1.0f - windAttenuation, 0.0f, 1.0f) * forceScale * dt;
}

void CSwingMotion::AdvanceWind(float dt, const S_VECTOR4& d) {
    const float frames = (dt + 0.001f) * 60.0f;
    if (windRing != nullptr && windRingSize > 0) {
        const s64 n = frames > 0.0f ? static_cast<s64>(std::min(frames, 1.0e9f)) : 0;
        windReadIndex = static_cast<s32>((windReadIndex + n % windRingSize) % windRingSize);
        // A delay of the ring's length or more (or a negative one) would name an entry the ring does not
        // have at that lag: such a joint feels no wind.
        if (delayFrames >= 0 && delayFrames < windRingSize) {
            s32 slot = windReadIndex - delayFrames;
            if (slot < 0) {
                slot += windRingSize;
            }
            windEntry = &windRing[slot];
        } else {
            windEntry = nullptr;
        }
    }
    if (noiseSpeed > 0.0f) {
        float e = 1.0f;
        if (windMode == 1) {
            const float ref = WindReference(windReferenceLength);
            const S_VECTOR4 wind = windEntry != nullptr ? *windEntry : S_VECTOR4{};
            const S_VECTOR4 motion = Vector4Add(Vector4Scale(wind, WindScale(dt)), d);
            e = Vector3Length(motion) / (2.0f * ref * forceScale * 0.02f * dt);
        }
        double step = std::trunc(static_cast<double>(noiseSpeed) * e);
        if (!std::isfinite(step)) {
            step = 0.0;
        }
        noisePhase = static_cast<s32>((noisePhase + static_cast<s64>(std::fmod(step, 256000.0))) % 256000);
    }
}

void CSwingMotion::ApplyExternalForce(S_VECTOR4* p, float dt) const {
    if (windRing != nullptr && windEntry != nullptr) {
        const float k = windPercent * std::clamp(1.0f - windAttenuation, 0.0f, 1.0f) * dt;
        p->x -= windEntry->x * k;
        p->y -= windEntry->y * k;
        p->z -= windEntry->z * k;
    }
    if (forceCallback != nullptr) {
        float out[3] = {0.0f, 0.0f, 0.0f};
        forceCallback(forceUserData, *p, out);
        p->x += out[0] * dt;
        p->y += out[1] * dt;
        p->z += out[2] * dt;
    }
}

float CSwingMotion::ApplyNoiseToWeight(float w, float dt, const S_VECTOR4& d) const {
    if (!(noiseSpeed > 0.0f)) {
        return w;
    }
    float n = ClothGradientNoise(noiseSeed * 100.0f, 0.456f, static_cast<float>(noisePhase) / 1000.0f);
    if (windMode == 1) {
        const float ref = WindReference(windReferenceLength);
        const S_VECTOR4 wind = windEntry != nullptr ? *windEntry : S_VECTOR4{};
        const S_VECTOR4 motion = Vector4Add(Vector4Scale(wind, WindScale(dt)), d);
        float f = Vector3Length(motion) / (forceScale * 0.01f * 2.0f * ref * dt);
        if (std::isnan(f)) {
            f = 0.0f;
        }
        n *= std::clamp(f, -10.0f, 10.0f);
    }
    return w * (1.0f + n);
}

void CSwingMotion::ClampToBox(float* x, float* y, float* z) const {
    float* components[3] = {x, y, z};
    const float scale = forceScale * 0.01f;
    for (int axis = 0; axis < 3; ++axis) {
        float& c = *components[axis];
        const float limits[3][2] = {
            {boxLimitPosX, boxLimitNegX}, {boxLimitPosY, boxLimitNegY}, {boxLimitPosZ, boxLimitNegZ}};
        const float positive = limits[axis][0];
        const float negative = limits[axis][1];
        if (c > kEpsilon && positive >= 0.0f) {
            c = std::min(c, positive * scale);
        } else if (c < -kEpsilon && negative >= 0.0f) {
            c = std::max(c, -(negative * scale));
        }
    }
}

void CSwingMotion::LimitAngles(float* x, float* y, float* z, float r) {
    const float s = static_cast<float>(softness);
    const auto contact = [&](float t, float a) {
        if (std::fabs(std::fabs(t) - a) < 0.0001f) {
            contactCounter += s;
        }
    };
    const auto softPositive = [&](float a, float remembered) {
        return s == 0.0f ? a : (remembered > 0.0f ? (remembered + a) * 0.5f : a * 0.5f);
    };
    const auto softNegative = [&](float a, float remembered) {
        return s == 0.0f ? a : (remembered < 0.0f ? (a - remembered) * 0.5f : a * 0.5f);
    };
    float xy = std::sqrt(*x * *x + *y * *y);
    float c = xy > 0.0f ? *x / xy : 1.0f;
    float m = std::sqrt(std::max(0.0f, r * r - *z * *z));
    if (*y > kEpsilon && Limited(angleLimitPosY)) {
        const float a = angleLimitPosY * kDegrees;
        const float t = softPositive(a, limitAngleY);
        if (c < std::cos(t)) {
            *x = std::cos(t) * m;
            *y = std::sin(t) * m;
            limitAngleY = t;
            contact(t, a);
        } else {
            limitAngleY = std::acos(std::clamp(c, -1.0f, 1.0f));
        }
    } else if (*y < -kEpsilon && Limited(angleLimitNegY)) {
        const float a = angleLimitNegY * kDegrees;
        const float t = softNegative(a, limitAngleY);
        if (c < std::cos(t)) {
            *x = std::cos(t) * m;
            *y = -std::sin(t) * m;
            limitAngleY = -t;
            contact(-t, a);
        } else {
            limitAngleY = -std::acos(std::clamp(c, -1.0f, 1.0f));
        }
    }
    const float xz = std::sqrt(*x * *x + *z * *z);
    c = xz > 0.0f ? *x / xz : 1.0f;
    m = std::sqrt(std::max(0.0f, r * r - *y * *y));
    if (*z > kEpsilon && Limited(angleLimitPosZ)) {
        const float a = angleLimitPosZ * kDegrees;
        const float t = softPositive(a, limitAngleZ);
        if (c < std::cos(t)) {
            *x = std::max(std::cos(t) * m, *x);
            *z = std::sin(t) * m;
            limitAngleZ = t;
            contact(t, a);
        } else {
            limitAngleZ = std::acos(std::clamp(c, -1.0f, 1.0f));
        }
    } else if (*z < -kEpsilon && Limited(angleLimitNegZ)) {
        const float a = angleLimitNegZ * kDegrees;
        const float t = softNegative(a, limitAngleZ);
        if (c < std::cos(t)) {
            *x = std::max(std::cos(t) * m, *x);
            *z = -std::sin(t) * m;
            limitAngleZ = -t;
            contact(-t, a);
        } else {
            limitAngleZ = -std::acos(std::clamp(c, -1.0f, 1.0f));
        }
    }
    contactCounter = std::min(contactCounter, 5.0f * s);
}

void CSwingMotion::Update(float dt, float gravityFactor, bool reset, S_MATRIX* joint, const S_MATRIX& parent,
                          S_VECTOR4* previousPosition, const S_VECTOR4& restOffset, S_VECTOR4* velocity,
                          bool resetPending, const S_MATRIX& restLocal) {
    if (rebasePending) {
        *previousPosition = Vector4Transform(*previousPosition, &parent);
        *velocity = Vector4Transform(*velocity, &parent);
        tipPosition = Vector4Transform(tipPosition, &parent);
        tipVelocity = Vector4Transform(tipVelocity, &parent);
        rebasePending = false;
    }
    if (dt > 0.0f && (flags & 0x2u) != 0 && !reset && !resetPending && rootDelta != nullptr) {
        *previousPosition = Vector4Transform(*previousPosition, rootDelta);
        tipPosition = Vector4Transform(tipPosition, rootDelta);
    }
    const float g = GetGravity() * std::sqrt(std::max(gravityFactor, 0.0f)) * forceScale;
    const S_VECTOR4 target = Vector4Transform(restOffset, &parent);
    const bool startOver = reset || resetPending;
    switch (kind) {
    case 0:
        FollowPoint(dt, reset, joint, target, previousPosition, velocity);
        break;
    case 1:
    case 2:
        Pendulum(dt, g, startOver, joint, parent, target, previousPosition, velocity);
        break;
    case 3:
    case 8:
        SpringInBox(dt, g, startOver, joint, parent, MatrixMultiply(restLocal, &parent), target,
                    previousPosition, velocity);
        break;
    case 4:
    case 7:
        AimingTip(dt, g, startOver, joint, parent, MatrixMultiply(restLocal, &parent), target,
                  previousPosition, velocity);
        break;
    case 6:
    case 9:
        SpringInBoxWithTip(dt, g, startOver, joint, parent, MatrixMultiply(restLocal, &parent), target,
                           previousPosition, velocity);
        break;
    default:
        // Kind 5 follows its animation.
        break;
    }
}

void CSwingMotion::FollowPoint(float dt, bool reset, S_MATRIX* joint, const S_VECTOR4& target,
                               S_VECTOR4* previousPosition, S_VECTOR4* velocity) {
    const S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    if (std::memcmp(previousPosition, &zero, sizeof zero) == 0 || reset) {
        *previousPosition = joint->r[3];
        return;
    }
    if (dt > 0.0f) {
        S_VECTOR4 d = Vector4Subtract(target, *previousPosition);
        const float length = Vector3Length(d);
        if (length > 2.5f) {
            d = Vector4Scale(d, 2.5f / length);
            *previousPosition = Vector4Subtract(joint->r[3], d);
        }
        const S_VECTOR4 pull = Vector4Add(Vector4Scale(d, GetWeight()), S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f});
        *velocity = Vector4Scale(Vector4Add(*velocity, Vector4Scale(pull, 0.1f)), 0.1f);
        *previousPosition = Vector4Add(*previousPosition, *velocity);
    }
    joint->r[3] = *previousPosition;
}

void CSwingMotion::Pendulum(float dt, float g, bool startOver, S_MATRIX* joint, const S_MATRIX& parent,
                            const S_VECTOR4& target, S_VECTOR4* previousPosition, S_VECTOR4* velocity) {
    if (startOver) {
        joint->r[3] = target;
        *velocity = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    velocity->y += g * dt;
    *velocity = Vector4Add(*velocity, Vector4Scale(Vector4Subtract(target, *previousPosition), GetWeight()));
    const S_VECTOR4& origin = parent.r[3];
    S_VECTOR4 rel = Vector4Subtract(Vector4Add(*previousPosition, Vector4Scale(*velocity, dt)), origin);
    rel.w = 0.0f;
    const S_VECTOR4 axes[3] = {NormalRow(parent, 0), NormalRow(parent, 1), NormalRow(parent, 2)};
    float q = Vector3Dot(rel, axes[0]);
    float p = Vector3Dot(rel, axes[1]);
    float s = Vector3Dot(rel, axes[2]);
    const float r = Vector3Length(rel);
    if (kind == 2) {
        LimitAngles(&q, &p, &s, r);
    } else {
        if ((angleLimitNegZ + angleLimitPosZ > 180.0f) != (angleLimitNegY + angleLimitPosY > 180.0f)) {
            return;
        }
        const float qp = std::sqrt(p * p + q * q);
        const float c = qp > 0.0f ? q / qp : 1.0f;
        const float w = std::sqrt(std::max(0.0f, r * r - s * s));
        if (p > kEpsilon && Limited(angleLimitPosY) && c < std::cos(angleLimitPosY * kDegrees)) {
            q = std::cos(angleLimitPosY * kDegrees) * w;
            p = std::sin(angleLimitPosY * kDegrees) * w;
        } else if (p < -kEpsilon && Limited(angleLimitNegY) && c < std::cos(angleLimitNegY * kDegrees)) {
            q = std::cos(angleLimitNegY * kDegrees) * w;
            p = -std::sin(angleLimitNegY * kDegrees) * w;
        }
        const float qs = std::sqrt(q * q + s * s);
        const float c2 = qs > 0.0f ? q / qs : 1.0f;
        const float x = std::sqrt(std::max(0.0f, r * r - p * p));
        if (s > kEpsilon && Limited(angleLimitPosZ) && c2 < std::cos(angleLimitPosZ * kDegrees)) {
            q = std::max(std::cos(angleLimitPosZ * kDegrees) * x, q);
            s = std::sin(angleLimitPosZ * kDegrees) * x;
        } else if (s < -kEpsilon && Limited(angleLimitNegZ) && c2 < std::cos(angleLimitNegZ * kDegrees)) {
            q = std::max(std::cos(angleLimitNegZ * kDegrees) * x, q);
            s = -std::sin(angleLimitNegZ * kDegrees) * x;
        }
    }
    // The limited offset replaces the free one: the point sits on the limit, at the rest distance.
    S_VECTOR4 offset =
        Vector4Add(Vector4Add(Vector4Scale(axes[0], q), Vector4Scale(axes[1], p)), Vector4Scale(axes[2], s));
    const float length = Vector3Length(offset);
    const float restLength = Vector3Length(Vector4Subtract(target, origin));
    if (length > 0.0f) {
        offset = Vector4Scale(offset, restLength / length);
    }
    S_VECTOR4 moved = Vector4Add(origin, offset);
    moved.w = origin.w;
    *velocity = Vector4Subtract(moved, *previousPosition);
    velocity->w = moved.w;
    joint->r[3] = moved;
}

void AimAtTip(const S_VECTOR4& tip, const S_MATRIX& rest, S_MATRIX* out) {
    const S_MATRIX inverse = InverseOrIdentity(rest);
    S_VECTOR4 local = Vector4Transform(S_VECTOR4{tip.x, tip.y, tip.z, 1.0f}, &inverse);
    local.w = 0.0f;
    const float length = Vector3Length(local);
    if (!(length > 0.0f)) {
        *out = rest;
        return;
    }
    local = Vector4Scale(local, 1.0f / length);
    const S_VECTOR4 xAxis{1.0f, 0.0f, 0.0f, 0.0f};
    S_QUATERNION q;
    QuaternionFromTwoVectors(&q, &xAxis, &local);
    S_MATRIX turn;
    MatrixFromQuaternion(&turn, &q);
    *out = MatrixMultiply(turn, &rest);
    out->r[3] = rest.r[3];
}

void CSwingMotion::AimingTip(float dt, float g, bool startOver, S_MATRIX* joint, const S_MATRIX& parent,
                             const S_MATRIX& rest, const S_VECTOR4& target, S_VECTOR4* previousPosition,
                             S_VECTOR4* velocity) {
    const float ref = windReferenceLength > 0.0f ? windReferenceLength : 1.0f;
    const float tipLength = ref * 0.2f * forceScale;
    S_VECTOR4 tipRest = Vector4Add(target, Vector4Scale(rest.r[0], tipLength));
    tipRest.w = target.w;
    const float w = fileVersion >= 14 ? static_cast<float>(tipWeight) : GetWeight();
    if (startOver) {
        *previousPosition = tipRest;
        *velocity = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
        previousTarget = target;
        previousParentMatrix = parent;
        return;
    }
    velocity->y += g * dt;
    if (dt > 0.0f) {
        const S_VECTOR4 motion = Vector4Subtract(target, previousTarget);
        AdvanceWind(dt, motion);
        S_VECTOR4 p = *previousPosition;
        ApplyExternalForce(&p, dt);
        const float weighted = ApplyNoiseToWeight(w, dt, motion);
        const float k = std::max(contactCounter, 1.0f) * weighted;
        S_VECTOR4 spring = Vector4Scale(Vector4Subtract(tipRest, *previousPosition), k);
        if (kind == 7) {
            spring = Vector4Scale(spring, dt);
        }
        *velocity = Vector4Add(*velocity, spring);
        contactCounter = contactCounter > 1.0f ? contactCounter - 0.25f : 1.0f;
        if (weighted == 0.0f) {
            contactCounter = 1.0f;
        }
        joint->r[3] = target;
        const S_VECTOR4 pos = Vector4Add(p, Vector4Scale(*velocity, dt));
        const S_VECTOR4 axes[3] = {NormalRow(rest, 0), NormalRow(rest, 1), NormalRow(rest, 2)};
        const S_VECTOR4 d = Vector4Subtract(pos, target);
        float x = Vector3Dot(d, axes[0]);
        float y = Vector3Dot(d, axes[1]);
        float z = Vector3Dot(d, axes[2]);
        LimitAngles(&x, &y, &z, std::sqrt(x * x + y * y + z * z));
        S_VECTOR4 offset = Vector4Add(Vector4Add(Vector4Scale(axes[0], x), Vector4Scale(axes[1], y)),
                                      Vector4Scale(axes[2], z));
        const float length = Vector3Length(offset);
        if (length > 0.0f) {
            offset = Vector4Scale(offset, tipLength / length);
        }
        S_VECTOR4 moved = Vector4Add(target, offset);
        moved.w = length > 0.0f ? target.w : 1.0f;
        *velocity = Vector4Subtract(moved, *previousPosition);
        velocity->w = moved.w;
        if (kind == 7) {
            *velocity = Vector4Scale(*velocity, 1.001f / dt);
            *velocity = Vector4Scale(*velocity,
                                     std::max(0.0f, (100.0f - static_cast<float>(dampingPercent)) / 100.0f));
        }
        AimAtTip(moved, rest, joint);
        previousTarget = target;
        *previousPosition = moved;
    } else {
        AimAtTip(*previousPosition, rest, joint);
        previousTarget = target;
    }
    previousParentMatrix = parent;
}

void CSwingMotion::SpringInBox(float dt, float g, bool startOver, S_MATRIX* joint, const S_MATRIX& parent,
                               const S_MATRIX& rest, const S_VECTOR4& target, S_VECTOR4* previousPosition,
                               S_VECTOR4* velocity) {
    if (startOver) {
        *previousPosition = target;
        previousPosition->w = rest.r[3].w;
        *velocity = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
        previousTarget = target;
    } else if (dt > 0.0f) {
        const S_VECTOR4 motion = Vector4Subtract(target, previousTarget);
        velocity->y += g * dt;
        AdvanceWind(dt, motion);
        S_VECTOR4 p = *previousPosition;
        ApplyExternalForce(&p, dt);
        const float weighted = ApplyNoiseToWeight(GetWeight(), dt, motion);
        *velocity = Vector4Add(*velocity, Vector4Scale(Vector4Subtract(target, *previousPosition), weighted));
        const S_VECTOR4 pos = Vector4Add(p, Vector4Scale(*velocity, dt));
        for (int i = 0; i < 3; ++i) {
            joint->r[i] = rest.r[i];
        }
        const S_VECTOR4 axes[3] = {NormalRow(rest, 0), NormalRow(rest, 1), NormalRow(rest, 2)};
        const S_VECTOR4 d = Vector4Subtract(pos, target);
        float x = Vector3Dot(d, axes[0]);
        float y = Vector3Dot(d, axes[1]);
        float z = Vector3Dot(d, axes[2]);
        ClampToBox(&x, &y, &z);
        S_VECTOR4 moved =
            Vector4Add(target, Vector4Add(Vector4Add(Vector4Scale(axes[0], x), Vector4Scale(axes[1], y)),
                                          Vector4Scale(axes[2], z)));
        moved.w = 1.0f;
        *velocity = Vector4Subtract(moved, *previousPosition);
        velocity->w = 1.0f;
        if (kind == 8) {
            *velocity = Vector4Scale(*velocity, 1.001f / dt);
            *velocity = Vector4Scale(*velocity,
                                     std::max(0.0f, (100.0f - static_cast<float>(dampingPercent)) / 100.0f));
        }
        previousTarget = target;
        *previousPosition = moved;
        joint->r[3] = moved;
    } else {
        if (MatricesDiffer(previousParentMatrix, parent)) {
            const S_MATRIX oldInverse = InverseOrIdentity(previousParentMatrix);
            *previousPosition = Vector4Transform(Vector4Transform(*previousPosition, &oldInverse), &parent);
        }
        previousTarget = target;
        joint->r[3] = *previousPosition;
    }
    previousParentMatrix = parent;
}

void CSwingMotion::SpringInBoxWithTip(float dt, float g, bool startOver, S_MATRIX* joint,
                                      const S_MATRIX& parent, const S_MATRIX& rest, const S_VECTOR4& target,
                                      S_VECTOR4* previousPosition, S_VECTOR4* velocity) {
    const float tipLength = WindReference(windReferenceLength) * 0.2f * forceScale;
    S_VECTOR4 tipRest = Vector4Add(target, Vector4Scale(rest.r[0], tipLength));
    tipRest.w = target.w;
    const S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    if (startOver) {
        *previousPosition = target;
        tipPosition = tipRest;
        *velocity = zero;
        tipVelocity = zero;
        previousTarget = target;
        previousParentMatrix = parent;
        return;
    }
    const S_VECTOR4 axes[3] = {NormalRow(rest, 0), NormalRow(rest, 1), NormalRow(rest, 2)};
    if (dt > 0.0f) {
        // The base moves as a spring in a box.
        velocity->y += g * dt;
        const S_VECTOR4 motion = Vector4Subtract(target, previousTarget);
        AdvanceWind(dt, motion);
        S_VECTOR4 p = *previousPosition;
        ApplyExternalForce(&p, dt);
        const float weighted = ApplyNoiseToWeight(GetWeight(), dt, motion);
        *velocity = Vector4Add(*velocity, Vector4Scale(Vector4Subtract(target, *previousPosition), weighted));
        const S_VECTOR4 pos = Vector4Add(p, Vector4Scale(*velocity, dt));
        // The tip is pulled towards its rest point, without gravity.
        const S_VECTOR4 oldTip = tipPosition;
        ApplyExternalForce(&tipPosition, dt);
        const float tipWeighted = ApplyNoiseToWeight(static_cast<float>(tipWeight), dt, motion);
        tipVelocity =
            Vector4Add(tipVelocity, Vector4Scale(Vector4Subtract(tipRest, tipPosition), tipWeighted));
        tipPosition = Vector4Add(tipPosition, Vector4Scale(tipVelocity, dt));

        const S_VECTOR4 d = Vector4Subtract(pos, target);
        float x = Vector3Dot(d, axes[0]);
        float y = Vector3Dot(d, axes[1]);
        float z = Vector3Dot(d, axes[2]);
        ClampToBox(&x, &y, &z);
        S_VECTOR4 base =
            Vector4Add(target, Vector4Add(Vector4Add(Vector4Scale(axes[0], x), Vector4Scale(axes[1], y)),
                                          Vector4Scale(axes[2], z)));
        base.w = 1.0f;
        *velocity = Vector4Subtract(base, *previousPosition);
        velocity->w = 1.0f;
        *previousPosition = base;
        joint->r[3] = base;

        const S_VECTOR4 t = Vector4Subtract(tipPosition, target);
        float tx = Vector3Dot(t, axes[0]);
        float ty = Vector3Dot(t, axes[1]);
        float tz = Vector3Dot(t, axes[2]);
        LimitAngles(&tx, &ty, &tz, std::sqrt(tx * tx + ty * ty + tz * tz));
        S_VECTOR4 offset = Vector4Add(Vector4Add(Vector4Scale(axes[0], tx), Vector4Scale(axes[1], ty)),
                                      Vector4Scale(axes[2], tz));
        const float length = Vector3Length(offset);
        if (length > 0.0f) {
            offset = Vector4Scale(offset, tipLength / length);
        }
        tipPosition = Vector4Add(target, offset);
        tipPosition.w = target.w;
        // The tip's move over the update, with the sign of the base's velocity: the next update adds it.
        tipVelocity = Vector4Subtract(tipPosition, oldTip);
        if (kind == 9) {
            const float damping = std::max(0.0f, (100.0f - static_cast<float>(dampingPercent)) / 100.0f);
            *velocity = Vector4Scale(Vector4Scale(*velocity, 1.001f / dt), damping);
            tipVelocity = Vector4Scale(Vector4Scale(tipVelocity, 1.001f / dt), damping);
        }
    } else if (MatricesDiffer(previousParentMatrix, parent)) {
        const S_MATRIX oldInverse = InverseOrIdentity(previousParentMatrix);
        const S_MATRIX carry = MatrixMultiply(oldInverse, &parent);
        tipPosition = Vector4Transform(tipPosition, &carry);
        *previousPosition = Vector4Transform(*previousPosition, &carry);
        joint->r[3] = *previousPosition;
    }
    const S_VECTOR4 base = joint->r[3];
    AimAtTip(tipPosition, rest, joint);
    joint->r[3] = base;
    previousTarget = target;
    previousParentMatrix = parent;
}

void CSwingJoint::InitFromRecord(const S_SWING_JOINT_PARAM& param) {
    motion.SetParam(param);
    id = param.id;
    motion.noiseSeed += ClothGradientNoise(0.345f, 0.789f, static_cast<float>(id) / 1000.0f);
    motion.windEntry = nullptr;
    resetPending = true;
    enabled = true;
    previousPosition = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}

void CSwingJoint::BindToPalette(const S_MATRIX& joint, const S_MATRIX& parent) {
    const S_MATRIX parentInverse = InverseOrIdentity(parent);
    restLocal = MatrixMultiply(joint, &parentInverse);
    restOffset = restLocal.r[3];
}

void CSwingMotion::Rebase(S_VECTOR4* previousPosition, S_VECTOR4* velocity, const S_MATRIX& parent) {
    if (rebasePending) {
        return;
    }
    rebasePending = true;
    const S_MATRIX inverse = InverseOrIdentity(parent);
    *previousPosition = Vector4Transform(*previousPosition, &inverse);
    *velocity = Vector4Transform(*velocity, &inverse);
    tipPosition = Vector4Transform(tipPosition, &inverse);
    tipVelocity = Vector4Transform(tipVelocity, &inverse);
}

void CSwingJoint::CopyJointState(CSwingJoint* destination, const CSwingJoint& source) {
    const u16 parentJointId = destination->parentJointId;
    const bool useModelMatrices = destination->useModelMatrices;
    const bool preserveScale = destination->preserveScale;
    *destination = source;
    destination->parentJointId = parentJointId;
    destination->useModelMatrices = useModelMatrices;
    destination->preserveScale = preserveScale;
}

void CSwingJoint::ResetMotion() {
    resetPending = true;
    velocity = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}

void CSwingJoint::Update(float dt, float gravityFactor, bool reset, S_MATRIX* joint, const S_MATRIX& parent) {
    if (!enabled) {
        return;
    }
    motion.Update(dt, gravityFactor, reset, joint, parent, &previousPosition, restOffset, &velocity,
                  resetPending, restLocal);
    resetPending = false;
    const u8 kind = motion.kind;
    if (kind != 4 && kind != 5 && kind != 7) {
        previousPosition = joint->r[3];
    }
}

S_MATRIX SwingLocalTransformMatrix(const S_SWING_LOCAL_TRANSFORM& transform) {
    S_MATRIX m;
    MatrixFromScaleQuaternionTranslation(&m, &transform.scale, &transform.rotation, &transform.translation);
    return m;
}

namespace {

// Rescales the axis rows of `m` to the lengths of those of `reference`.
void KeepRowLengths(S_MATRIX* m, const S_MATRIX& reference) {
    for (int r = 0; r < 3; ++r) {
        const float want = Vector3Length(reference.r[r]);
        const float have = Vector3Length(m->r[r]);
        if (have > 1e-12f) {
            const float w = m->r[r].w;
            m->r[r] = Vector4Scale(m->r[r], want / have);
            m->r[r].w = w;
        }
    }
}

} // namespace

bool CSwingJoint::Slots(const S_SWING_PART_TABLE& part, s32* slot, s32* parentSlot) const {
    *slot = -1;
    *parentSlot = -1;
    if (part.jointToSlot == nullptr || jointIndex >= part.jointCount || part.slotParent == nullptr) {
        return false;
    }
    const s32 s = part.jointToSlot[jointIndex];
    if (s < 0 || static_cast<u32>(s) >= part.slotCount) {
        return false;
    }
    *slot = s;
    *parentSlot = part.slotParent[s];
    return *parentSlot >= 0 && static_cast<u32>(*parentSlot) < part.slotCount;
}

void CSwingJoint::BindToPalette(const S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part) {
    s32 slot = -1;
    s32 parentSlot = -1;
    if (Slots(part, &slot, &parentSlot)) {
        BindToPalette(jointMatrices[slot], jointMatrices[parentSlot]);
    }
}

void CSwingJoint::BindToLocalTransforms(const S_SWING_LOCAL_TRANSFORM* transforms,
                                        const S_SWING_PART_TABLE& part) {
    s32 slot = -1;
    s32 parentSlot = -1;
    if (Slots(part, &slot, &parentSlot)) {
        BindToPalette(SwingLocalTransformMatrix(transforms[slot]),
                      SwingLocalTransformMatrix(transforms[parentSlot]));
    }
}

void CSwingJoint::RebaseFromPalette(const S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part) {
    s32 slot = -1;
    s32 parentSlot = -1;
    if (Slots(part, &slot, &parentSlot)) {
        Rebase(jointMatrices[parentSlot]);
    }
}

void CSwingJoint::RebaseFromLocalTransforms(const S_SWING_LOCAL_TRANSFORM* transforms,
                                            const S_SWING_PART_TABLE& part) {
    s32 slot = -1;
    s32 parentSlot = -1;
    if (Slots(part, &slot, &parentSlot)) {
        Rebase(SwingLocalTransformMatrix(transforms[parentSlot]));
    }
}

void CSwingJoint::UpdateFromPalette(float dt, S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part,
                                    float gravityFactor, bool reset) {
    s32 slot = -1;
    s32 parentSlot = -1;
    if (!Slots(part, &slot, &parentSlot)) {
        return;
    }
    // The joint's matrix under its parent's current one, then moved by its motion kind.
    S_MATRIX m = MatrixMultiply(restLocal, &jointMatrices[parentSlot]);
    const S_MATRIX before = m;
    Update(dt, gravityFactor, reset, &m, jointMatrices[parentSlot]);
    if (enabled) {
        if (preserveScale) {
            KeepRowLengths(&m, before);
        }
        jointMatrices[slot] = m;
    }
}

void CSwingJoint::UpdateFromLocalTransforms(float dt, S_SWING_LOCAL_TRANSFORM* transforms,
                                            const S_SWING_PART_TABLE& part, float gravityFactor, bool reset) {
    s32 slot = -1;
    s32 parentSlot = -1;
    if (!Slots(part, &slot, &parentSlot)) {
        return;
    }
    const S_MATRIX parent = SwingLocalTransformMatrix(transforms[parentSlot]);
    S_MATRIX m = MatrixMultiply(restLocal, &parent);
    const S_MATRIX before = m;
    Update(dt, gravityFactor, reset, &m, parent);
    if (enabled) {
        if (preserveScale) {
            KeepRowLengths(&m, before);
        }
        S_SWING_LOCAL_TRANSFORM& out = transforms[slot];
        S_VECTOR4 scale;
        DecomposeMatrix(&out.translation, &out.rotation, &scale, &m);
        out.scale = S_VECTOR4{scale.x, scale.y, scale.z, out.scale.w};
    }
}

void CSwingJoint::BindToModel(const ISwingModel* model) {
    modelObject = model;
    const S_SWING_PART_TABLE* part = model != nullptr ? model->GetCurrentPartTable() : nullptr;
    S_MATRIX* matrices = model != nullptr ? model->GetJointMatrices() : nullptr;
    if (part != nullptr && matrices != nullptr) {
        BindToPalette(matrices, *part);
    }
}

void CSwingJoint::RebaseFromModel() {
    const S_SWING_PART_TABLE* part = modelObject != nullptr ? modelObject->GetCurrentPartTable() : nullptr;
    S_MATRIX* matrices = modelObject != nullptr ? modelObject->GetJointMatrices() : nullptr;
    if (part != nullptr && matrices != nullptr) {
        RebaseFromPalette(matrices, *part);
    }
}

void CSwingJoint::UpdateFromModel(float dt, float gravityFactor, bool reset) {
    const S_SWING_PART_TABLE* part = modelObject != nullptr ? modelObject->GetCurrentPartTable() : nullptr;
    S_MATRIX* matrices = modelObject != nullptr ? modelObject->GetJointMatrices() : nullptr;
    if (part != nullptr && matrices != nullptr) {
        UpdateFromPalette(dt, matrices, *part, gravityFactor, reset);
    }
}

} // namespace qhgl
