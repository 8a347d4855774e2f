// Easing curves, ground-plane geometry, bit helpers, comb sort and minute date-times.
#include "app/application/shell_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/application/rand_util.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/vector.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float Cubic(float x) {
    return x * x * x;
}
float Quartic(float x) {
    return x * x * x * x;
}
float Quintic(float x) {
    return x * x * x * x * x;
}

float Ratio(int32_t i, int32_t n) {
    return n != 0 ? static_cast<float>(i) / static_cast<float>(n) : 0.0f;
}

float LengthXYZ(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
int32_t LerpInt(int32_t a, int32_t b, int32_t i, int32_t n) {
    return n != 0 ? a + (b - a) * i / n : a;
}
float EaseInSine(float a, float b, float t) {
    return a + (b - a) * (1.0f - qhgl::ScalarCos(t * kPi / 2.0f));
}
float EaseInOutCos(float a, float b, float t) {
    return a + (b - a) * (1.0f - qhgl::ScalarCos(t * kPi)) / 2.0f;
}
float EaseOutInCos(float a, float b, float t) {
    return a + (b - a) * (1.0f - qhgl::ScalarCos(t * kPi + kPi)) / 2.0f;
}
float EaseOutSine(float a, float b, float t) {
    return a + (b - a) * qhgl::ScalarSin(t * kPi / 2.0f);
}

int32_t EaseInSineInt(int32_t a, int32_t b, int32_t i, int32_t n) {
    return static_cast<int32_t>(EaseInSine(static_cast<float>(a), static_cast<float>(b), Ratio(i, n)));
}
int32_t EaseInOutCosInt(int32_t a, int32_t b, int32_t i, int32_t n) {
    return static_cast<int32_t>(EaseInOutCos(static_cast<float>(a), static_cast<float>(b), Ratio(i, n)));
}
int32_t EaseOutInCosInt(int32_t a, int32_t b, int32_t i, int32_t n) {
    return static_cast<int32_t>(EaseOutInCos(static_cast<float>(a), static_cast<float>(b), Ratio(i, n)));
}
int32_t EaseOutSineInt(int32_t a, int32_t b, int32_t i, int32_t n) {
    return static_cast<int32_t>(EaseOutSine(static_cast<float>(a), static_cast<float>(b), Ratio(i, n)));
}

void LerpPoint(S_VECTOR4* out, const S_VECTOR4& from, const S_VECTOR4& to, float t) {
    *out = {Lerp(from.x, to.x, t), Lerp(from.y, to.y, t), Lerp(from.z, to.z, t), from.w};
}

void CatmullRomPoint(S_VECTOR4* out, const S_VECTOR4& p0, const S_VECTOR4& p1, const S_VECTOR4& p2,
                     const S_VECTOR4& p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    for (int lane = 0; lane < 3; ++lane) {
        const float m1 = (p2[lane] - p0[lane]) / 2.0f;
        const float m2 = (p3[lane] - p1[lane]) / 2.0f;
        (*out)[lane] = p1[lane] + t3 * (m1 + 2.0f * p1[lane] - 2.0f * p2[lane] + m2) +
                       t2 * (-3.0f * p1[lane] + 3.0f * p2[lane] - 2.0f * m1 - m2) + t * m1;
    }
    out->w = 1.0f;
}

void QuadraticBezierPoint(S_VECTOR4* out, const S_VECTOR4& p0, const S_VECTOR4& p1, const S_VECTOR4& p2,
                          float t) {
    const float u = 1.0f - t;
    for (int lane = 0; lane < 3; ++lane) {
        (*out)[lane] = u * u * p0[lane] + 2.0f * t * u * p1[lane] + t * t * p2[lane];
    }
    out->w = 1.0f;
}

float EaseValue(float a, float b, float t, int32_t curve) {
    if (curve >= 20 || curve < 0) {
        return b;
    }
    if (!(t < 1.0f)) {
        t = 1.0f; // 1 or more, and not a number
    } else if (t < 0.0f) {
        t = 0.0f;
    }
    const float d = b - a;
    const float s = 2.0f * t;
    switch (curve) {
    case 0:
        return a + d * t;
    case 1:
        return a + d * t * t;
    case 2:
        return a - d * t * (t - 2.0f);
    case 3: {
        if (s < 1.0f) {
            return a + d / 2.0f * s * s;
        }
        const float h = s - 1.0f;
        return a - d / 2.0f * ((h - 2.0f) * h - 1.0f);
    }
    case 4:
        return a + d * Cubic(t);
    case 5:
        return a + d * (Cubic(t - 1.0f) + 1.0f);
    case 6:
        return s < 1.0f ? a + d / 2.0f * Cubic(s) : a + d / 2.0f * (Cubic(s - 2.0f) + 2.0f);
    case 7:
        return a + d * Quartic(t);
    case 8:
        return a - d * (Quartic(t - 1.0f) - 1.0f);
    case 9:
        return s < 1.0f ? a + d / 2.0f * Quartic(s) : a - d / 2.0f * (Quartic(s - 2.0f) - 2.0f);
    case 10:
        return a + d * Quintic(t);
    case 11:
        return a + d * (Quintic(t - 1.0f) + 1.0f);
    case 12:
        return s < 1.0f ? a + d / 2.0f * Quintic(s) : a + d / 2.0f * (Quintic(s - 2.0f) + 2.0f);
    case 13:
        return a + d - d * qhgl::ScalarCos(t * kPi / 2.0f);
    case 14:
        return a + d * qhgl::ScalarSin(t * kPi / 2.0f);
    case 15:
        return a - d / 2.0f * (qhgl::ScalarCos(t * kPi) - 1.0f);
    case 16:
        return a + d * std::pow(2.0f, 10.0f * (t - 1.0f));
    case 17:
        return a + d * (1.0f - std::pow(2.0f, -10.0f * t));
    case 18:
        return s < 1.0f ? a + d / 2.0f * std::pow(2.0f, 10.0f * (s - 1.0f))
                        : a + d / 2.0f * (2.0f - std::pow(2.0f, -10.0f * (s - 1.0f)));
    default:
        return b;
    }
}

float InterpolateForward(float a, float b, float t, int32_t curve) {
    return EaseValue(a, b, t, curve);
}

void EaseVector(S_VECTOR4* out, const S_VECTOR4& a, const S_VECTOR4& b, float t, int32_t curve) {
    for (int lane = 0; lane < 4; ++lane) {
        (*out)[lane] = EaseValue(a[lane], b[lane], t, curve);
    }
}

void EaseVectorXYZ(S_VECTOR4* out, const S_VECTOR4& a, const S_VECTOR4& b, float t, int32_t curve) {
    for (int lane = 0; lane < 3; ++lane) {
        (*out)[lane] = EaseValue(a[lane], b[lane], t, curve);
    }
    out->w = a.w;
}

const S_VECTOR4& EasedVector::Evaluate(float t) {
    return Evaluate(t, curve);
}

const S_VECTOR4& EasedVector::Evaluate(float t, int32_t curveType) {
    EaseVectorXYZ(&current, from, to, t, curveType);
    return current;
}

void OffsetByYaw(S_VECTOR4* out, const S_VECTOR4& base, float yaw, float distance) {
    *out = {base.x + qhgl::ScalarSin(yaw) * distance, base.y, base.z + qhgl::ScalarCos(yaw) * distance, 1.0f};
}

void OffsetByYawXZ(float* outX, float* outZ, float x, float z, float yaw, float distance) {
    *outX = x + qhgl::ScalarSin(yaw) * distance;
    *outZ = z + qhgl::ScalarCos(yaw) * distance;
}

void MovePointTowards(S_VECTOR4* out, const S_VECTOR4& from, const S_VECTOR4& to, float distance) {
    float dx = to.x - from.x;
    float dy = to.y - from.y;
    float dz = to.z - from.z;
    const float length = LengthXYZ(dx, dy, dz);
    if (length * length < kShellEpsilon || length == 0.0f) {
        dx = 0.0f;
        dy = 0.0f;
        dz = 1.0f;
    } else {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    *out = {from.x + dx * distance, from.y + dy * distance, from.z + dz * distance, from.w};
}

void CalcPitchYawToTarget(float* pitch, float* yaw, const S_VECTOR4& from, const S_VECTOR4& to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    const float length = LengthXYZ(dx, dy, dz);
    float ratio = length > 0.0f ? dy / length : 0.0f;
    ratio = ratio < -1.0f ? -1.0f : (ratio > 1.0f ? 1.0f : ratio);
    *pitch = -std::asin(ratio);
    *yaw = qhgl::Atan2Wrapped(dx, dz);
}

float YawPitchFromDirection(float* yaw, float* pitch, const S_VECTOR4& direction) {
    const float x = direction.x;
    const float z = direction.z;
    if (std::fabs(x) < kShellEpsilon && std::fabs(z) < kShellEpsilon) {
        *yaw = 0.0f;
    } else {
        const float c = -z / std::sqrt(x * x + z * z);
        if (c == 0.0f) {
            *yaw = x < 0.0f ? kPi / 2.0f : -kPi / 2.0f;
        } else {
            *yaw = qhgl::ArcCos(c);
            if (x >= 0.0f) {
                *yaw = -*yaw;
            }
        }
    }
    float y = -direction.y;
    y = y < -1.0f ? -1.0f : (y > 1.0f ? 1.0f : y);
    *pitch = std::asin(y);
    return *pitch;
}

void NormalizeOrDefault(S_VECTOR4* out, const S_VECTOR4& v, const S_VECTOR4* fallback) {
    const float length = LengthXYZ(v.x, v.y, v.z);
    if (length * length >= kShellEpsilon) {
        *out = {v.x / length, v.y / length, v.z / length, v.w / length};
    } else {
        *out = fallback != nullptr ? *fallback : S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
    }
}

void NegateXYZ(S_VECTOR4* v) {
    v->x = -v->x;
    v->y = -v->y;
    v->z = -v->z;
}

void CopyNegatedXYZ(S_VECTOR4* out, const S_VECTOR4& v) {
    *out = {-v.x, -v.y, -v.z, v.w};
}

bool IntersectSegmentsXZ(S_VECTOR4* out, const S_VECTOR4& p0, const S_VECTOR4& p1, const S_VECTOR4& q0,
                         const S_VECTOR4& q1) {
    const float dpx = p1.x - p0.x;
    const float dpz = p1.z - p0.z;
    const float dqx = q1.x - q0.x;
    const float dqz = q1.z - q0.z;
    const float den = dqz * dpx - dqx * dpz;
    if (std::fabs(den) < kShellEpsilon) {
        return false;
    }
    const float t = (dqz * (q0.x - p0.x) - dqx * (q0.z - p0.z)) / den;
    const float u = (dpz * (q0.x - p0.x) - dpx * (q0.z - p0.z)) / den;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) {
        return false;
    }
    *out = {p0.x + dpx * t, p0.y, p0.z + dpz * t, 1.0f};
    return true;
}

bool IntersectRectangleEdgesXZ(S_VECTOR4* out, const S_VECTOR4& from, const S_VECTOR4& to,
                               const S_VECTOR4& centre, uint32_t width, uint32_t depth) {
    const float hw = static_cast<float>(width) / 2.0f;
    const float hd = static_cast<float>(depth) / 2.0f;
    const S_VECTOR4 corners[4] = {{centre.x - hw, 0.0f, centre.z - hd, 1.0f},
                                  {centre.x + hw, 0.0f, centre.z - hd, 1.0f},
                                  {centre.x + hw, 0.0f, centre.z + hd, 1.0f},
                                  {centre.x - hw, 0.0f, centre.z + hd, 1.0f}};
    bool found = false;
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
        S_VECTOR4 hit;
        if (IntersectSegmentsXZ(&hit, from, to, corners[i], corners[(i + 1) % 4])) {
            const float distance = LengthXYZ(hit.x - from.x, hit.y - from.y, hit.z - from.z);
            if (!found || distance < best) {
                best = distance;
                *out = hit;
                found = true;
            }
        }
    }
    return found;
}

void SegmentLengthWeights(float* weights, const S_VECTOR4* points, int32_t segments) {
    if (weights == nullptr || points == nullptr || segments <= 0) {
        return;
    }
    float total = 0.0f;
    for (int32_t i = 0; i < segments; ++i) {
        weights[i] = LengthXYZ(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y,
                               points[i + 1].z - points[i].z);
        total += weights[i];
    }
    if (total == 0.0f) {
        for (int32_t i = 0; i < segments; ++i) {
            weights[i] = 0.0f;
        }
        return;
    }
    float sum = 0.0f;
    for (int32_t i = 0; i < segments; ++i) {
        weights[i] /= total;
        sum += weights[i];
    }
    weights[segments - 1] += 1.0f - sum;
}

uint32_t PopCount8(uint32_t x) {
    uint32_t count = 0;
    for (x &= 0xFF; x != 0; x &= x - 1) {
        ++count;
    }
    return count;
}
uint32_t PopCount16(uint32_t x) {
    return PopCount8(x) + PopCount8(x >> 8);
}
uint32_t PopCount32(uint32_t x) {
    return PopCount16(x) + PopCount16(x >> 16);
}
uint32_t TrailingZeros8(uint32_t x) {
    return PopCount8(((x & (0u - x)) - 1) & 0xFF);
}
uint32_t TrailingZeros16(uint32_t x) {
    return PopCount16(((x & (0u - x)) - 1) & 0xFFFF);
}
uint32_t TrailingZeros32(uint32_t x) {
    return PopCount32((x & (0u - x)) - 1);
}

uint32_t ClampU32(uint32_t value, uint32_t low, uint32_t high) {
    const uint32_t raised = value > low ? value : low;
    return high < raised ? high : raised;
}

bool InRange(int32_t value, int32_t a, int32_t b) {
    const int32_t low = a < b ? a : b;
    const int32_t high = a < b ? b : a;
    return value >= low && value <= high;
}

bool CombSort(CombCompare compare, void** items, int32_t count, bool descending) {
    if (items == nullptr || count < 1 || compare == nullptr) {
        return false;
    }
    int32_t gap = count * 10 / 13;
    while (true) {
        if (gap <= 0) {
            gap = 1;
        } else if (gap == 9 || gap == 10) {
            gap = 11;
        }
        int32_t lastSwap = 0;
        for (int32_t i = 0; i + gap < count; ++i) {
            if (compare(items[i], items[i + gap]) != descending) {
                void* held = items[i];
                items[i] = items[i + gap];
                items[i + gap] = held;
                lastSwap = i;
            }
        }
        gap = gap * 10 / 13;
        if (gap <= 0 && lastSwap == 0) {
            return true;
        }
    }
}

void MinuteDateTime::ToDateTime(S_DATE_TIME* out) const {
    out->year = static_cast<uint16_t>(year);
    out->month = static_cast<uint16_t>(month);
    out->day = static_cast<uint16_t>(day);
    out->hour = static_cast<uint16_t>(hour);
    out->minute = static_cast<uint16_t>(minute);
    out->second = 0;
    out->subSecond = 0;
}

void MinuteDateTime::FromDateTime(const S_DATE_TIME& in) {
    year = in.year;
    month = in.month;
    day = in.day;
    hour = in.hour;
    minute = in.minute;
}

int32_t FormatDate(const MinuteDateTime& record, char* buffer, size_t size) {
    return std::snprintf(buffer, size, "%04d/%02d/%02d", record.year, record.month, record.day);
}

int32_t FormatTime(const MinuteDateTime& record, char* buffer, size_t size) {
    return std::snprintf(buffer, size, "%02d:%02d", record.hour, record.minute);
}

void GetLocalMinuteDateTime(MinuteDateTime* record) {
    S_DATE_TIME now;
    GetLocalDateTime(&now);
    record->FromDateTime(now);
}

void OffsetByYaw3(float* out, const float* base, float yaw, float distance) {
    out[0] = base[0] + std::sin(yaw) * distance;
    out[1] = base[1];
    out[2] = base[2] + std::cos(yaw) * distance;
}

void QuaternionToYawPitchDegrees(float* yaw, float* pitch, const qhgl::S_QUATERNION& rotation) {
    constexpr float kDegrees = 57.29578f;
    qhgl::S_QUATERNION q;
    qhgl::QuaternionNormalize(&q, &rotation);
    const S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    S_VECTOR4 d;
    qhgl::QuaternionRotateVector(&d, &q, &forward);
    const float f = d.x, g = d.z;
    float y = 0.0f, p = 0.0f;
    if (f != 0.0f || g != 0.0f) {
        const float flat = std::sqrt(f * f + g * g);
        y = std::acos(std::clamp(g / flat, -1.0f, 1.0f));
        if (f < 0.0f) {
            y = -y;
        }
        const float along = (f / flat) * d.x + (g / flat) * d.z;
        p = std::acos(std::clamp(along, -1.0f, 1.0f));
        if (d.y < 0.0f) {
            p = -p;
        }
    } else {
        p = d.y < 0.0f ? -1.5707964f : 1.5707964f;
    }
    y *= kDegrees;
    p *= kDegrees;
    if (y > 0.0f) {
        y -= 180.0f;
    } else if (y < 0.0f) {
        y += 180.0f;
    }
    if (p != 0.0f) {
        p = -p;
    }
    *yaw = y;
    *pitch = p;
}

void DirectionFromQuaternion(S_VECTOR4* out, const qhgl::S_QUATERNION& rotation) {
    float yaw = 0.0f, pitch = 0.0f;
    QuaternionToYawPitchDegrees(&yaw, &pitch, rotation);
    qhgl::DirectionFromYawPitchDegrees(out, yaw, pitch);
}

void RotatePointAround(S_VECTOR4* out, const S_VECTOR4& point, const S_VECTOR4& centre,
                       const S_VECTOR4& rotation) {
    qhgl::S_MATRIX r;
    qhgl::MatrixFromEulerAngles(&r, &rotation);
    const S_VECTOR4 offset{point.x - centre.x, point.y - centre.y, point.z - centre.z, point.w};
    const S_VECTOR4 turned = qhgl::Vector4Transform(offset, &r);
    *out = S_VECTOR4{centre.x + turned.x, centre.y + turned.y, centre.z + turned.z, centre.w};
}

void RotatePointAroundY(S_VECTOR4* out, const S_VECTOR4& point, const S_VECTOR4& centre, float yaw) {
    RotatePointAround(out, point, centre, S_VECTOR4{0.0f, yaw, 0.0f, 0.0f});
}

void RotatePointInYawFrame(S_VECTOR4* out, const S_VECTOR4& point, const S_VECTOR4& centre,
                           const S_VECTOR4& rotation, float yaw) {
    S_VECTOR4 p;
    RotatePointAroundY(&p, point, centre, -yaw);
    RotatePointAround(&p, p, centre, rotation);
    RotatePointAroundY(out, p, centre, yaw);
}

void RotatePointInBearingFrame(S_VECTOR4* out, const S_VECTOR4& point, const S_VECTOR4& centre,
                               const S_VECTOR4& rotation) {
    RotatePointInYawFrame(out, point, centre, rotation, std::atan2(point.x - centre.x, point.z - centre.z));
}

namespace {

// The distance and the angle (radians) of a random point around a centre.
void DrawDistanceAndAngle(int32_t stream, float minDistance, float maxDistance, float arcDegrees,
                          float* distance, float* angle) {
    *distance = minDistance + CRandUtil::RandomFloat(stream, maxDistance - minDistance, 0);
    const float degrees = arcDegrees == -1.0f
                              ? CRandUtil::RandomFloat(stream, 360.0f, 0)
                              : CRandUtil::RandomFloat(stream, arcDegrees, 0) + 90.0f - arcDegrees / 2.0f;
    *angle = degrees * 0.017453292f;
}

} // namespace

void RandomPointAroundXZ(S_VECTOR4* out, int32_t stream, const S_VECTOR4& centre, const S_VECTOR4& rotation,
                         float minDistance, float maxDistance, float arcDegrees) {
    float distance = 0.0f, angle = 0.0f;
    DrawDistanceAndAngle(stream, minDistance, maxDistance, arcDegrees, &distance, &angle);
    S_VECTOR4 point = centre;
    point.x += std::cos(angle) * distance;
    point.z += std::sin(angle) * distance;
    RotatePointAround(out, point, centre, rotation);
}

void RandomPointAroundXY(S_VECTOR4* out, int32_t stream, const S_VECTOR4& centre, const float* yaw,
                         float minDistance, float maxDistance, float arcDegrees) {
    float distance = 0.0f, angle = 0.0f;
    DrawDistanceAndAngle(stream, minDistance, maxDistance, arcDegrees, &distance, &angle);
    S_VECTOR4 point = centre;
    point.x += std::cos(angle) * distance;
    point.y += std::sin(angle) * distance;
    RotatePointAround(out, point, centre, S_VECTOR4{0.0f, yaw != nullptr ? *yaw : 0.0f, 0.0f, 0.0f});
}

S_VECTOR2F Subtract2(const S_VECTOR2F& a, const S_VECTOR2F& b) {
    return S_VECTOR2F{a.x - b.x, a.y - b.y};
}

void DecomposeTransform(S_VECTOR4* scale, qhgl::S_QUATERNION* rotation, S_VECTOR4* translation,
                        const qhgl::S_MATRIX& matrix) {
    const auto rowLength = [&](int row) {
        const S_VECTOR4& r = matrix.r[row];
        return std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    };
    *scale = S_VECTOR4{rowLength(0), rowLength(1), rowLength(2), 0.0f};
    qhgl::S_QUATERNION q;
    qhgl::QuaternionFromMatrix(&q, &matrix);
    qhgl::QuaternionNormalize(rotation, &q);
    *translation = S_VECTOR4{matrix.r[3].x, matrix.r[3].y, matrix.r[3].z, 0.0f};
}

void GetMatrixTranslation(float* out, const qhgl::S_MATRIX& matrix) {
    out[0] = matrix.r[3].x;
    out[1] = matrix.r[3].y;
    out[2] = matrix.r[3].z;
}

void GetMatrixRow3(S_VECTOR4* out, const qhgl::S_MATRIX& matrix) {
    *out = matrix.r[3];
}

void MinuteDateTimeFromFileTime(MinuteDateTime* record, uint64_t fileTime) {
    uint64_t local = 0;
    S_DATE_TIME dateTime;
    if (FileTimeToLocal(&fileTime, &local) == 0 && FileTimeToDateTime(&dateTime, local) == 0) {
        record->FromDateTime(dateTime);
    }
}

uint64_t FileTimeFromMinuteDateTime(const MinuteDateTime& record) {
    S_DATE_TIME dateTime;
    record.ToDateTime(&dateTime);
    uint64_t fileTime = 0;
    return DateTimeToFileTime(&dateTime, &fileTime) == 0 ? fileTime / 1000000u : 0;
}

bool DateTimeFromFileTimeOk(uint64_t fileTime, S_DATE_TIME* out) {
    return FileTimeToDateTime(out, fileTime) == 0;
}

bool FileTimeFromDateTimeOk(const S_DATE_TIME& dateTime, uint64_t* out) {
    return DateTimeToFileTime(&dateTime, out) == 0;
}
