// Quaternion operations of the engine maths. Quaternions are (x, y, z, w); the rotation of the
// product p x q applies q first, then p. No routine normalises unless it says so.
#pragma once

#include "engine/core/math/math_types.h"

namespace qhgl {

inline S_QUATERNION QuaternionIdentity() {
    return S_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f};
}

// Hamilton product p x q. out may be p or q. Returns out.
S_QUATERNION* QuaternionMultiply(S_QUATERNION* out, const S_QUATERNION* p, const S_QUATERNION* q);

// q times 1 / sqrt(x² + y² + z² + w²); a zero quaternion gives NaN. out may be q.
S_QUATERNION* QuaternionNormalize(S_QUATERNION* out, const S_QUATERNION* q);

// (-x, -y, -z, w). out may be q.
S_QUATERNION* QuaternionConjugate(S_QUATERNION* out, const S_QUATERNION* q);
// Conjugate over the squared length; a zero quaternion gives NaN. out may be q.
S_QUATERNION* QuaternionInverse(S_QUATERNION* out, const S_QUATERNION* q);

// v's x, y, z turned by the unit quaternion q (q v q^-1); w copied from v. out may be v.
S_VECTOR4* QuaternionRotateVector(S_VECTOR4* out, const S_QUATERNION* q, const S_VECTOR4* v);

// Spherical interpolation from p (t = 0) to q (t = 1) along the shorter arc, with polynomial
// arc cosine and sine ratios when |p.q| < 0.9 and linear weights otherwise. Not normalised.
// out may be p or q.
S_QUATERNION* QuaternionSlerp(S_QUATERNION* out, const S_QUATERNION* p, const S_QUATERNION* q, float t);

// Rotation quaternion of the 3x3 part of m (trace method). Not normalised.
S_QUATERNION* QuaternionFromMatrix(S_QUATERNION* out, const S_MATRIX* m);

// Shortest rotation taking the unit vector u to the unit vector v (x, y, z lanes are used).
S_QUATERNION* QuaternionFromTwoVectors(S_QUATERNION* out, const S_VECTOR4* u, const S_VECTOR4* v);
S_QUATERNION* QuaternionFromTwoVectors(S_QUATERNION* out, const S_VECTOR3* u, const S_VECTOR3* v);

// For a unit quaternion, the rotation about the same axis by exponent times the angle. out may be q.
S_QUATERNION* QuaternionPow(S_QUATERNION* out, const S_QUATERNION* q, float exponent);

// Axis (unit) and angle in radians of q; (1, 0, 0) and 0 when |xyz| < 1e-14. The axis w is 0.
void QuaternionToAxisAngle(const S_QUATERNION* q, S_VECTOR4* outAxis, float* outAngle);
// Axis-angle in one vector (unit axis in x, y, z, angle in radians in w) by another rule: q is normalised
// by 1/|q|, w clamped to [-1, 1], half = acos(w), h = ScalarSin(half); (0, 0, 1, 0) when |h| <= 0.0011920929,
// else (x/h, y/h, z/h, 2 half). out may be q.
S_VECTOR4* QuaternionToAxisAngle(S_VECTOR4* out, const S_QUATERNION* q);

// (axis * sin(angle / 2), cos(angle / 2)); the axis is used as given (not normalised).
S_QUATERNION* QuaternionFromAxisAngle(S_QUATERNION* out, const S_VECTOR4* axis, float angle);

// Rotation about X, then Y, then Z (radians): qz x qy x qx from half-angle sines and cosines.
S_QUATERNION* QuaternionFromEulerXYZ(S_QUATERNION* out, const S_VECTOR4* angles);

} // namespace qhgl
