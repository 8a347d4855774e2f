// Plain records of the engine maths: 16-byte vectors, row-vector 4x4 matrices, quaternions and
// scale-rotation-translation transforms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhgl {

struct S_VECTOR2 {
    float x;
    float y;
};

struct S_VECTOR3 {
    float x;
    float y;
    float z;
};

// Four floats on a 16-byte boundary. Points carry w = 1, directions w = 0.
struct alignas(16) S_VECTOR4 {
    float x;
    float y;
    float z;
    float w;

    // Lane access by index (0 = x ... 3 = w). Chosen member by member: stepping a pointer from x to the
    // other lanes is not defined for separate members, and constant indexes fold to the member anyway.
    float& operator[](int lane) {
        switch (lane) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            return w;
        }
    }
    float operator[](int lane) const { return const_cast<S_VECTOR4&>(*this)[lane]; }
};

// Quaternions are stored (x, y, z, w) in the same 16 bytes as a vector.
using S_QUATERNION = S_VECTOR4;

// A 4x4 matrix as four rows used with row vectors: v' = v * M = x*r[0] + y*r[1] + z*r[2] + w*r[3].
// Rows 0-2 are the axes, row 3 the translation; the product A * B applies A first.
struct alignas(16) S_MATRIX {
    S_VECTOR4 r[4];

    S_VECTOR4& operator[](int row) { return r[row]; }
    const S_VECTOR4& operator[](int row) const { return r[row]; }
};

// A transform as position (w 0 or 1), rotation quaternion and scale (w 1), in this order.
struct alignas(16) S_SRT {
    S_VECTOR4 position;
    S_QUATERNION rotation;
    S_VECTOR4 scale;
};

static_assert(sizeof(S_VECTOR2) == 8);
static_assert(sizeof(S_VECTOR3) == 12);
static_assert(sizeof(S_VECTOR4) == 16 && alignof(S_VECTOR4) == 16);
static_assert(offsetof(S_VECTOR4, w) == 12);
static_assert(sizeof(S_MATRIX) == 64 && alignof(S_MATRIX) == 16);
static_assert(sizeof(S_SRT) == 48);
static_assert(offsetof(S_SRT, rotation) == 16 && offsetof(S_SRT, scale) == 32);

} // namespace qhgl
