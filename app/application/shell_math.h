// Maths, easing and small helpers shared by the game's actor, camera, stage and sequence code. Vectors are
// four floats with y up; the ground plane is XZ; yaw 0 faces +Z and positive yaw turns toward +X.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/platform/save_file_io.h"
#include "engine/core/math/math_types.h"

using qhgl::S_VECTOR4;

inline constexpr float kShellEpsilon = 1.1920929e-5f;

float Lerp(float a, float b, float t);
int32_t LerpInt(int32_t a, int32_t b, int32_t i, int32_t n);
float EaseInSine(float a, float b, float t);
float EaseInOutCos(float a, float b, float t);
float EaseOutInCos(float a, float b, float t);
float EaseOutSine(float a, float b, float t);
int32_t EaseInSineInt(int32_t a, int32_t b, int32_t i, int32_t n);
int32_t EaseInOutCosInt(int32_t a, int32_t b, int32_t i, int32_t n);
int32_t EaseOutInCosInt(int32_t a, int32_t b, int32_t i, int32_t n);
int32_t EaseOutSineInt(int32_t a, int32_t b, int32_t i, int32_t n);
void LerpPoint(S_VECTOR4* out, const S_VECTOR4& from, const S_VECTOR4& to, float t);
void CatmullRomPoint(S_VECTOR4* out, const S_VECTOR4& p0, const S_VECTOR4& p1, const S_VECTOR4& p2,
                     const S_VECTOR4& p3, float t);
void QuadraticBezierPoint(S_VECTOR4* out, const S_VECTOR4& p0, const S_VECTOR4& p1, const S_VECTOR4& p2,
                          float t);

// Twenty easing curves (0 linear ... 18 exponential in-out, 19 and above: b); t is clamped to [0, 1] and
// a t that is not a number counts as 1.
float EaseValue(float a, float b, float t, int32_t curve);
float InterpolateForward(float a, float b, float t, int32_t curve);
void EaseVector(S_VECTOR4* out, const S_VECTOR4& a, const S_VECTOR4& b, float t, int32_t curve);
void EaseVectorXYZ(S_VECTOR4* out, const S_VECTOR4& a, const S_VECTOR4& b, float t, int32_t curve);

struct EasedVector {
    S_VECTOR4 from{};
    S_VECTOR4 to{};
    S_VECTOR4 current{};
    int32_t curve = 0;
    const S_VECTOR4& Evaluate(float t);
    const S_VECTOR4& Evaluate(float t, int32_t curveType);
};

void OffsetByYaw(S_VECTOR4* out, const S_VECTOR4& base, float yaw, float distance);
void OffsetByYawXZ(float* outX, float* outZ, float x, float z, float yaw, float distance);
void OffsetByYaw3(float* out, const float* base, float yaw, float distance);
void MovePointTowards(S_VECTOR4* out, const S_VECTOR4& from, const S_VECTOR4& to, float distance);
void CalcPitchYawToTarget(float* pitch, float* yaw, const S_VECTOR4& from, const S_VECTOR4& to);
float YawPitchFromDirection(float* yaw, float* pitch, const S_VECTOR4& direction);
// The yaw and pitch, in degrees, of the quaternion's forward (+Z) direction, in the camera's convention
// (yaw turned half a circle, pitch negated).
void QuaternionToYawPitchDegrees(float* yaw, float* pitch, const qhgl::S_QUATERNION& rotation);
void DirectionFromQuaternion(S_VECTOR4* out, const qhgl::S_QUATERNION& rotation);
void NormalizeOrDefault(S_VECTOR4* out, const S_VECTOR4& v, const S_VECTOR4* fallback);
void NegateXYZ(S_VECTOR4* v);
void CopyNegatedXYZ(S_VECTOR4* out, const S_VECTOR4& v);

// Rotations about a centre by Euler angles (radians, the engine's XYZ rotation).
void RotatePointAround(S_VECTOR4* out, const S_VECTOR4& point, const S_VECTOR4& centre,
                       const S_VECTOR4& rotation);
void RotatePointAroundY(S_VECTOR4* out, const S_VECTOR4& point, const S_VECTOR4& centre, float yaw);
// The rotation applied in a frame turned by the yaw about the vertical: turned back, rotated, turned again.
void RotatePointInYawFrame(S_VECTOR4* out, const S_VECTOR4& point, const S_VECTOR4& centre,
                           const S_VECTOR4& rotation, float yaw);
// The same in the frame of the point's bearing from the centre.
void RotatePointInBearingFrame(S_VECTOR4* out, const S_VECTOR4& point, const S_VECTOR4& centre,
                               const S_VECTOR4& rotation);
// A random point at a distance between min and max from the centre, on an arc of the given degrees
// (-1: the whole circle) centred on +Z (the XZ form, then rotated) or +Y (the XY form, turned by the yaw).
void RandomPointAroundXZ(S_VECTOR4* out, int32_t stream, const S_VECTOR4& centre, const S_VECTOR4& rotation,
                         float minDistance, float maxDistance, float arcDegrees);
void RandomPointAroundXY(S_VECTOR4* out, int32_t stream, const S_VECTOR4& centre, const float* yaw,
                         float minDistance, float maxDistance, float arcDegrees);

bool IntersectSegmentsXZ(S_VECTOR4* out, const S_VECTOR4& p0, const S_VECTOR4& p1, const S_VECTOR4& q0,
                         const S_VECTOR4& q1);
bool IntersectRectangleEdgesXZ(S_VECTOR4* out, const S_VECTOR4& from, const S_VECTOR4& to,
                               const S_VECTOR4& centre, uint32_t width, uint32_t depth);
void SegmentLengthWeights(float* weights, const S_VECTOR4* points, int32_t segments);
struct S_VECTOR2F {
    float x = 0.0f;
    float y = 0.0f;
};
S_VECTOR2F Subtract2(const S_VECTOR2F& a, const S_VECTOR2F& b);

// Rows 0-2 rotation and scale, row 3 translation: the scale of each row, the normalised rotation and the
// translation.
void DecomposeTransform(S_VECTOR4* scale, qhgl::S_QUATERNION* rotation, S_VECTOR4* translation,
                        const qhgl::S_MATRIX& matrix);
void GetMatrixTranslation(float* out, const qhgl::S_MATRIX& matrix);
void GetMatrixRow3(S_VECTOR4* out, const qhgl::S_MATRIX& matrix);

uint32_t PopCount8(uint32_t x);
uint32_t PopCount16(uint32_t x);
uint32_t PopCount32(uint32_t x);
uint32_t TrailingZeros8(uint32_t x);
uint32_t TrailingZeros16(uint32_t x);
uint32_t TrailingZeros32(uint32_t x);
uint32_t ClampU32(uint32_t value, uint32_t low, uint32_t high);
bool InRange(int32_t value, int32_t a, int32_t b);
using CombCompare = bool (*)(const void* a, const void* b);
// Comb sort of an array of pointers; false for a null array or a count below 1.
bool CombSort(CombCompare compare, void** items, int32_t count, bool descending);

struct MinuteDateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    void ToDateTime(S_DATE_TIME* out) const;
    void FromDateTime(const S_DATE_TIME& in);
};
// "%04d/%02d/%02d" and "%02d:%02d"; both return the length.
int32_t FormatDate(const MinuteDateTime& record, char* buffer, size_t size);
int32_t FormatTime(const MinuteDateTime& record, char* buffer, size_t size);
void GetLocalMinuteDateTime(MinuteDateTime* record);
// A file time (UTC, 100 ns units) as local time to the minute.
void MinuteDateTimeFromFileTime(MinuteDateTime* record, uint64_t fileTime);
// The record as a file time divided by 1,000,000 (units of 0.1 s); 0 when it is no valid date.
uint64_t FileTimeFromMinuteDateTime(const MinuteDateTime& record);
bool DateTimeFromFileTimeOk(uint64_t fileTime, S_DATE_TIME* out);
bool FileTimeFromDateTimeOk(const S_DATE_TIME& dateTime, uint64_t* out);
