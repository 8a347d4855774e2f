// Oriented-box pair tests by separating axes and the box-box contact record.
#include "engine/physics/figure/box_pair_queries.h"

#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "engine/physics/figure/closest_point_kernels.h"
#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/segment_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {

float Half(const S_ORIENTED_BOX* b, int i) {
    return b->halfExtents[i];
}

} // namespace

#if defined(__SSE2__)

// The 15 axes four lanes at a time: every lane runs the scalar form's operations in the scalar form's order
// (IEEE products, sums, square roots and quotients round the same in a lane as alone), so the answers are
// the same bits.
namespace {

__m128 Splat(__m128 v, int lane) {
    switch (lane) {
    case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    }
}
// (v1, v2, v0) and (v2, v0, v1): lane j gets v[(j + 1) % 3] and v[(j + 2) % 3].
__m128 RotateOne(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
}
__m128 RotateTwo(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2));
}
__m128 Abs(__m128 v) {
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}
// (x * vx + y * vy) + z * vz with x, y, z taken from p's lanes: Vector3Dot(p, column) in every lane.
__m128 DotColumns(__m128 p, __m128 vx, __m128 vy, __m128 vz) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(Splat(p, 0), vx), _mm_mul_ps(Splat(p, 1), vy)),
                      _mm_mul_ps(Splat(p, 2), vz));
}
// Lanes 0-2 of v all at least 0 (a NaN fails).
bool AllNonNegative3(__m128 v) {
    return (_mm_movemask_ps(_mm_cmpge_ps(v, _mm_setzero_ps())) & 7) == 7;
}
// Three floats into lanes 0-2 (lane 3 zero), reading nothing past them.
__m128 Load3(const float* p) {
    return _mm_set_ps(0.0f, p[2], p[1], p[0]);
}
void Store3(float* out, __m128 v) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    out[0] = lanes[0];
    out[1] = lanes[1];
    out[2] = lanes[2];
}

} // namespace

bool TestBoxSeparatingAxes(S_BOX_SEPARATION* sep, const S_VECTOR4* tv) {
    const S_ORIENTED_BOX* A = sep->boxA;
    const S_ORIENTED_BOX* B = sep->boxB;
    const __m128 T = _mm_loadu_ps(&tv->x);
    // The axes as columns: ax = (A0.x, A1.x, A2.x, 0) and so on.
    __m128 ax = _mm_loadu_ps(&A->axis[0].x), ay = _mm_loadu_ps(&A->axis[1].x),
           az = _mm_loadu_ps(&A->axis[2].x), aw = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(ax, ay, az, aw);
    __m128 bx = _mm_loadu_ps(&B->axis[0].x), by = _mm_loadu_ps(&B->axis[1].x),
           bz = _mm_loadu_ps(&B->axis[2].x), bw = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(bx, by, bz, bw);
    // row[i] lane j = col[j] lane i = r[i][j] = A axis i . B axis j.
    __m128 row[3], absRow[3], absCol[3];
    for (int i = 0; i < 3; ++i) {
        row[i] = DotColumns(_mm_loadu_ps(&A->axis[i].x), bx, by, bz);
        absRow[i] = Abs(row[i]);
        absCol[i] = Abs(DotColumns(_mm_loadu_ps(&B->axis[i].x), ax, ay, az));
        Store3(sep->r[i], row[i]);
        Store3(sep->absR[i], absRow[i]);
    }
    const __m128 tA = DotColumns(T, ax, ay, az);
    const __m128 tB = DotColumns(T, bx, by, bz);
    const __m128 hA = _mm_loadu_ps(&A->halfExtents.x), hB = _mm_loadu_ps(&B->halfExtents.x);
    sep->tInA = V4(0, 0, 0, 0);
    Store3(&sep->tInA.x, tA);
    // Face axes of A (lane i) and of B (lane j).
    const __m128 faceA = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(hA, _mm_mul_ps(Splat(hB, 0), absCol[0])),
                                                          _mm_mul_ps(Splat(hB, 1), absCol[1])),
                                               _mm_mul_ps(Splat(hB, 2), absCol[2])),
                                    Abs(tA));
    const __m128 faceB = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(hB, _mm_mul_ps(Splat(hA, 0), absRow[0])),
                                                          _mm_mul_ps(Splat(hA, 1), absRow[1])),
                                               _mm_mul_ps(Splat(hA, 2), absRow[2])),
                                    Abs(tB));
    Store3(&sep->separation[0], faceA);
    Store3(&sep->separation[3], faceB);
    bool separated = !AllNonNegative3(faceA) || !AllNonNegative3(faceB);
    // Edge axes A i x B j (lane j); k, l the other axes of A, m, n those of B.
    const __m128 tolerance = _mm_set1_ps(kCoincident);
    const __m128 hBm = RotateOne(hB), hBn = RotateTwo(hB);
    for (int i = 0; i < 3; ++i) {
        const int k = (i + 1) % 3, l = (i + 2) % 3;
        const __m128 proj = _mm_sub_ps(_mm_mul_ps(Splat(tA, l), row[k]), _mm_mul_ps(Splat(tA, k), row[l]));
        const __m128 rA =
            _mm_add_ps(_mm_mul_ps(Splat(hA, k), absRow[l]), _mm_mul_ps(Splat(hA, l), absRow[k]));
        const __m128 rB =
            _mm_add_ps(_mm_mul_ps(hBm, RotateTwo(absRow[i])), _mm_mul_ps(hBn, RotateOne(absRow[i])));
        __m128 edge = _mm_sub_ps(_mm_add_ps(rA, rB), Abs(proj));
        // An axis from nearly parallel edges is left out.
        const __m128 parallel =
            _mm_or_ps(_mm_cmple_ps(absRow[k], tolerance), _mm_cmple_ps(absRow[l], tolerance));
        edge = _mm_or_ps(_mm_and_ps(parallel, _mm_set1_ps(kFltMax)), _mm_andnot_ps(parallel, edge));
        Store3(&sep->separation[6 + 3 * i], edge);
        separated = separated || !AllNonNegative3(edge);
    }
    return !separated;
}

std::uint64_t SelectMinimumPenetrationAxis(S_BOX_SEPARATION* sep) {
    // Edge separations over the length of their unnormalised axis (lane j of row i), with a small bias
    // toward the face axes; axes left out keep kFltMax.
    for (int i = 0; i < 3; ++i) {
        const int k = (i + 1) % 3, l = (i + 2) % 3;
        const __m128 rk = Load3(sep->r[k]), rl = Load3(sep->r[l]);
        float* edges = &sep->separation[6 + 3 * i];
        const __m128 s = Load3(edges);
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(rk, rk), _mm_mul_ps(rl, rl)));
        const __m128 scaled = _mm_mul_ps(_mm_div_ps(s, length), _mm_set1_ps(1.0005f));
        const __m128 leftOut = _mm_cmpeq_ps(s, _mm_set1_ps(kFltMax));
        Store3(edges, _mm_or_ps(_mm_and_ps(leftOut, s), _mm_andnot_ps(leftOut, scaled)));
    }
    // The first smallest; the running minimum stays in a register rather than being reloaded by index.
    std::uint64_t best = 0;
    float bestSeparation = sep->separation[0];
    for (int a = 1; a < 15; ++a) {
        if (sep->separation[a] < bestSeparation) {
            best = static_cast<std::uint64_t>(a);
            bestSeparation = sep->separation[a];
        }
    }
    sep->selectedAxis = best;
    return best;
}

#else

namespace {
void EdgeIndices(int i, int j, int* k, int* l, int* m, int* n) {
    *k = (i + 1) % 3;
    *l = (i + 2) % 3;
    *m = (j + 1) % 3;
    *n = (j + 2) % 3;
}
} // namespace

bool TestBoxSeparatingAxes(S_BOX_SEPARATION* sep, const S_VECTOR4* tv) {
    const S_ORIENTED_BOX* A = sep->boxA;
    const S_ORIENTED_BOX* B = sep->boxB;
    const S_VECTOR4 T = *tv;
    float t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            sep->r[i][j] = Vector3Dot(A->axis[i], B->axis[j]);
            sep->absR[i][j] = std::fabs(sep->r[i][j]);
        }
        t[i] = Vector3Dot(T, A->axis[i]);
        sep->tInA[i] = t[i];
        const float s = Half(A, i) + Half(B, 0) * sep->absR[i][0] + Half(B, 1) * sep->absR[i][1] +
                        Half(B, 2) * sep->absR[i][2] - std::fabs(t[i]);
        sep->separation[i] = s;
        if (!(s >= 0.0f)) {
            return false;
        }
    }
    sep->tInA.w = 0.0f;
    for (int j = 0; j < 3; ++j) {
        const float s = Half(B, j) + Half(A, 0) * sep->absR[0][j] + Half(A, 1) * sep->absR[1][j] +
                        Half(A, 2) * sep->absR[2][j] - std::fabs(Vector3Dot(T, B->axis[j]));
        sep->separation[3 + j] = s;
        if (!(s >= 0.0f)) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int k, l, m, n;
            EdgeIndices(i, j, &k, &l, &m, &n);
            float& s = sep->separation[6 + 3 * i + j];
            const float rk = sep->r[k][j], rl = sep->r[l][j];
            if ((rk >= -kCoincident && rk <= kCoincident) || (rl >= -kCoincident && rl <= kCoincident)) {
                s = kFltMax;
                continue;
            }
            const float proj = t[l] * rk - t[k] * rl;
            const float rA = Half(A, k) * sep->absR[l][j] + Half(A, l) * sep->absR[k][j];
            const float rB = Half(B, m) * sep->absR[i][n] + Half(B, n) * sep->absR[i][m];
            s = rA + rB - std::fabs(proj);
            if (!(s >= 0.0f)) {
                return false;
            }
        }
    }
    return true;
}

std::uint64_t SelectMinimumPenetrationAxis(S_BOX_SEPARATION* sep) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float& s = sep->separation[6 + 3 * i + j];
            if (s == kFltMax) {
                continue;
            }
            int k, l, m, n;
            EdgeIndices(i, j, &k, &l, &m, &n);
            s = s / std::sqrt(sep->r[k][j] * sep->r[k][j] + sep->r[l][j] * sep->r[l][j]) * 1.0005f;
        }
    }
    std::uint64_t best = 0;
    for (int a = 1; a < 15; ++a) {
        if (sep->separation[a] < sep->separation[best]) {
            best = static_cast<std::uint64_t>(a);
        }
    }
    sep->selectedAxis = best;
    return best;
}

#endif

bool OverlapOrientedBoxes(const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b) {
    S_BOX_SEPARATION sep{};
    sep.boxA = a;
    sep.boxB = b;
    const S_VECTOR4 t = Vector4Subtract(b->centre, a->centre);
    return TestBoxSeparatingAxes(&sep, &t);
}

bool OverlapOrientedBoxAabb(const S_ORIENTED_BOX* box, const S_AABB* aabb) {
    S_ORIENTED_BOX other;
    MakeOrientedBoxFromAabb(aabb, &other);
    return OverlapOrientedBoxes(box, &other);
}

bool OverlapAabbOrientedBox(const S_AABB* aabb, const S_ORIENTED_BOX* box) {
    return OverlapOrientedBoxAabb(box, aabb);
}

bool FindClosestPointsBoxBox(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b) {
    S_BOX_SEPARATION sep{};
    sep.boxA = a;
    sep.boxB = b;
    const S_VECTOR4 t = Vector4Subtract(b->centre, a->centre);
    if (TestBoxSeparatingAxes(&sep, &t)) {
        return false;
    }
    S_VECTOR4 p, q;
    GetOrientedBoxSupport(a, &p, &t);
    for (int i = 0; i < 2; ++i) {
        CalcOrientedBoxSurfacePoint(b, &q, &p);
        CalcOrientedBoxSurfacePoint(a, &p, &q);
    }
    *pa = WithW(p, 1.0f);
    *pb = WithW(q, 1.0f);
    return true;
}

namespace {

// Deepest corner of the other box toward the reference face, clamped into the face and projected onto it.
void FaceContactPoints(const S_ORIENTED_BOX* ref, const S_ORIENTED_BOX* other, int axis, const S_VECTOR4& n,
                       S_VECTOR4* onRef, S_VECTOR4* onOther) {
    S_VECTOR4 v;
    const S_VECTOR4 negN = Neg3(n);
    GetOrientedBoxSupport(other, &v, &negN);
    const S_VECTOR4 rel = Vector4Subtract(v, ref->centre);
    S_VECTOR4 p = ref->centre;
    for (int k = 0; k < 3; ++k) {
        float c = Vector3Dot(rel, ref->axis[k]);
        if (k != axis) {
            const float h = Half(ref, k);
            c = c < -h ? -h : (c > h ? h : c);
        }
        p = Madd(p, ref->axis[k], c);
    }
    const float height = Vector3Dot(p, n) - Vector3Dot(Madd(ref->centre, n, Half(ref, axis)), n);
    *onOther = p;
    *onRef = height < -kParallel ? Madd(p, n, -height) : p;
}

// Walks from the centre toward dir; returns true with the edge when exactly the free axis stays.
bool BoxFeatureToward(const S_ORIENTED_BOX* box, const S_VECTOR4& dir, S_VECTOR4* corner, S_SEGMENT* edge) {
    S_VECTOR4 c = box->centre;
    int freeAxis = -1;
    for (int k = 0; k < 3; ++k) {
        const float d = Vector3Dot(box->axis[k], dir);
        if (d < -kCoincident || d > kCoincident) {
            c = Madd(c, box->axis[k], d > 0.0f ? Half(box, k) : -Half(box, k));
        } else {
            freeAxis = k;
        }
    }
    *corner = c;
    if (freeAxis < 0) {
        return false;
    }
    edge->start = Madd(c, box->axis[freeAxis], -Half(box, freeAxis));
    edge->end = Madd(c, box->axis[freeAxis], Half(box, freeAxis));
    return true;
}

} // namespace

bool FindPenetrationBoxBox(S_VECTOR4* pa, S_VECTOR4* pb, const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b,
                           S_VECTOR4* normal) {
    S_BOX_SEPARATION sep{};
    sep.boxA = a;
    sep.boxB = b;
    const S_VECTOR4 T = Vector4Subtract(b->centre, a->centre);
    if (!TestBoxSeparatingAxes(&sep, &T)) {
        return false;
    }
    const std::uint64_t axis = SelectMinimumPenetrationAxis(&sep);
    S_VECTOR4 n, pA, pB;
    if (axis < 6) {
        const bool refA = axis < 3;
        const int i = static_cast<int>(refA ? axis : axis - 3);
        const S_ORIENTED_BOX* ref = refA ? a : b;
        const S_ORIENTED_BOX* other = refA ? b : a;
        const S_VECTOR4 orient = refA ? T : Neg3(T);
        n = WithW(ref->axis[i], 0.0f);
        if (Vector3Dot(n, orient) < 0.0f) {
            n = Neg3(n);
        }
        S_VECTOR4 onRef, onOther;
        FaceContactPoints(ref, other, i, n, &onRef, &onOther);
        pA = refA ? onRef : onOther;
        pB = refA ? onOther : onRef;
    } else {
        const int i = static_cast<int>((axis - 6) / 3), j = static_cast<int>((axis - 6) % 3);
        n = Normalize3(Vector3Cross(a->axis[i], b->axis[j]));
        if (Vector3Dot(n, T) < 0.0f) {
            n = Neg3(n);
        }
        S_VECTOR4 cA, cB;
        S_SEGMENT eA, eB;
        const bool hasA = BoxFeatureToward(a, n, &cA, &eA);
        const bool hasB = BoxFeatureToward(b, Neg3(n), &cB, &eB);
        if (hasA && hasB) {
            ClosestPointsSegmentSegment(&pA, &pB, eA, eB, nullptr);
        } else if (hasA) {
            pB = cB;
            CalcClosestPointOnSegment(&eA, &pA, &cB);
        } else if (hasB) {
            pA = cA;
            CalcClosestPointOnSegment(&eB, &pB, &cA);
        } else {
            pA = cA;
            pB = cB;
        }
    }
    *pa = WithW(pA, 1.0f);
    *pb = WithW(pB, 1.0f);
    if (normal != nullptr) {
        if (Vector3Dot(n, T) < 0.0f) {
            n = Neg3(n);
        }
        *normal = WithW(n, 0.0f);
    }
    return true;
}

// ---- box-box contact record ----

namespace {

constexpr std::uint64_t kClassMask = 0xFFull;
constexpr std::uint64_t kBits8To21 = 0x3FFFull << 8;
constexpr std::uint64_t kBits8To36 = 0x1FFFFFFFull << 8;
constexpr std::uint64_t kBits22To36 = 0x7FFFull << 22;

ContactFeatureId FaceWord(ContactFeatureId w, std::uint64_t faceBit) {
    return (w & ~(kClassMask | kBits8To36)) | E_CONTACT_FEATURE_FACE | (faceBit << 8);
}

ContactFeatureId EdgeWord(ContactFeatureId w, BoxCornerCode c1, BoxCornerCode c2) {
    if (c1 > c2) {
        std::swap(c1, c2);
    }
    return (w & ~(kClassMask | kBits8To21 | kBits22To36)) | E_CONTACT_FEATURE_EDGE |
           ((c1 << 8) & kBits8To21) | ((c2 << 22) & kBits22To36);
}

ContactFeatureId VertexWord(ContactFeatureId w, BoxCornerCode c) {
    return (w & ~(kClassMask | kBits8To21)) | E_CONTACT_FEATURE_VERTEX | ((c << 8) & kBits8To21);
}

struct S_BOX_CONTACT_WORK {
    S_VECTOR4 pointA;
    S_VECTOR4 pointB;
    ContactFeatureId featureA;
    ContactFeatureId featureB;
};

// Reference face of box ref: normal n (out of ref), corners and corner codes in cyclic order.
struct S_REF_FACE {
    const S_ORIENTED_BOX* box;
    S_VECTOR4 n;
    std::uint64_t faceBit;
    S_VECTOR4 corners[4];
    BoxCornerCode codes[4];
};

void MakeRefFace(S_REF_FACE* f, const S_ORIENTED_BOX* box, int axis, const S_VECTOR4& n, bool plus) {
    f->box = box;
    f->n = n;
    f->faceBit = plus ? (8ull << axis) : (1ull << axis);
    for (auto& c : f->codes) {
        c = 0;
    }
    GetBoxFaceCornerCodes(f->codes, f->faceBit);
    ComputeBoxFaceCorners(f->corners, box, f->faceBit);
}

// Stores a point pair given as (reference, incident) into the record's A/B slots.
void StoreByBox(S_BOX_CONTACT_WORK* w, bool refIsA, const S_VECTOR4& onRef, const S_VECTOR4& onInc,
                ContactFeatureId fRef, ContactFeatureId fInc) {
    if (refIsA) {
        w->pointA = onRef;
        w->pointB = onInc;
        w->featureA = fRef;
        w->featureB = fInc;
    } else {
        w->pointA = onInc;
        w->pointB = onRef;
        w->featureA = fInc;
        w->featureB = fRef;
    }
}

void EdgeAgainstFace(S_BOX_CONTACT_WORK* w, bool refIsA, const S_REF_FACE& face, const S_VECTOR4* incident,
                     const BoxCornerCode* incCodes) {
    const ContactFeatureId baseRef = refIsA ? w->featureA : w->featureB;
    const ContactFeatureId baseInc = refIsA ? w->featureB : w->featureA;
    const S_VECTOR4 n = Normalize3(face.n);
    // 1. incident ends inside the reference box
    int vertex = -1;
    float bestA = 0.0f;
    for (int e = 0; e < 2; ++e) {
        if (!IsPointInOrientedBox(face.box, &incident[e])) {
            continue;
        }
        const float a = -std::fabs(Vector3Dot(n, Vector4Subtract(incident[e], face.corners[0])));
        if (vertex < 0 || a < bestA) {
            vertex = e;
            bestA = a;
        }
    }
    // 2. face edges against the incident edge
    const S_SEGMENT inc{incident[0], incident[1]};
    int bestEdge = -1;
    float bestLen = 0.0f;
    S_VECTOR4 us[4], vs[4];
    float parallel[4];
    for (int k = 0; k < 4; ++k) {
        const S_SEGMENT fe{face.corners[k], face.corners[(k + 1) % 4]};
        const bool apart = ClosestPointsSegmentSegment(&us[k], &vs[k], fe, inc, nullptr);
        bool candidate;
        if (!apart) {
            parallel[k] = 1.0f;
            candidate = true;
        } else {
            parallel[k] = std::fabs(Vector3Dot(Normalize3(Vector4Subtract(us[k], vs[k])), n));
            candidate = parallel[k] >= 0.99995f && parallel[k] <= 1.00005f;
        }
        if (candidate) {
            const float len = Vector3LengthSquared(Vector4Subtract(us[k], vs[k]));
            if (bestEdge < 0 || len > bestLen) {
                bestEdge = k;
                bestLen = len;
            }
        }
    }
    if (vertex >= 0 && (bestEdge < 0 ? 0.0f : bestLen) < bestA * bestA) {
        const S_VECTOR4& e = incident[vertex];
        const S_VECTOR4 onRef = Madd(e, n, -Vector3Dot(n, Vector4Subtract(e, face.corners[0])));
        StoreByBox(w, refIsA, onRef, e, FaceWord(baseRef, face.faceBit),
                   VertexWord(baseInc, incCodes[vertex]));
        return;
    }
    int k = bestEdge;
    if (k < 0) {
        k = parallel[1] > parallel[0] ? 1 : 0;
        for (int m = 2; m < 4; ++m) {
            if (parallel[m] >= parallel[k]) {
                k = m;
            }
        }
    }
    StoreByBox(w, refIsA, us[k], vs[k], EdgeWord(baseRef, face.codes[k], face.codes[(k + 1) % 4]),
               EdgeWord(baseInc, incCodes[0], incCodes[1]));
}

void CornerAgainstFace(S_BOX_CONTACT_WORK* w, bool refIsA, const S_REF_FACE& face, const S_VECTOR4& corner,
                       BoxCornerCode code) {
    const ContactFeatureId baseRef = refIsA ? w->featureA : w->featureB;
    const ContactFeatureId baseInc = refIsA ? w->featureB : w->featureA;
    const S_VECTOR4 n = Normalize3(face.n);
    S_VECTOR4 onRef = Madd(corner, n, -Vector3Dot(n, Vector4Subtract(corner, face.corners[0])));
    onRef.w = 0.0f;
    StoreByBox(w, refIsA, onRef, corner, FaceWord(baseRef, face.faceBit), VertexWord(baseInc, code));
}

} // namespace

int GenerateContactPointsBoxBox(S_COLLISION_CONTACT_SET* set, const S_ORIENTED_BOX* a,
                                const S_ORIENTED_BOX* b) {
    S_BOX_SEPARATION sep{};
    sep.boxA = a;
    sep.boxB = b;
    const S_VECTOR4 T = Vector4Subtract(b->centre, a->centre);
    if (!TestBoxSeparatingAxes(&sep, &T)) {
        return 0;
    }
    S_COLLISION_CONTACT& rec = set->records[0];
    S_BOX_CONTACT_WORK w{V4(0, 0, 0), V4(0, 0, 0), rec.firstFeature, rec.secondFeature};
    const std::uint64_t axis = SelectMinimumPenetrationAxis(&sep);
    S_VECTOR4 recordNormal;

    auto faceCase = [&](bool refIsA, int i, const S_VECTOR4& orient) {
        const S_ORIENTED_BOX* ref = refIsA ? a : b;
        const S_ORIENTED_BOX* other = refIsA ? b : a;
        S_VECTOR4 n = Normalize3(ref->axis[i]);
        bool plus = true;
        if (!(Vector3Dot(n, orient) >= 0.0f)) {
            n = Neg3(n);
            plus = false;
        }
        recordNormal = Neg3(n);
        S_REF_FACE face;
        MakeRefFace(&face, ref, i, n, plus);
        S_VECTOR4 pts[4];
        BoxCornerCode codes[4] = {0, 0, 0, 0};
        const S_VECTOR4 negN = Neg3(n);
        const int count = FindBoxSupportFeature(pts, other, codes, &negN);
        if (count == 2) {
            EdgeAgainstFace(&w, refIsA, face, pts, codes);
        } else if (count == 1) {
            CornerAgainstFace(&w, refIsA, face, pts[0], codes[0]);
        } else {
            S_VECTOR4 onRef, onOther;
            FaceContactPoints(ref, other, i, n, &onRef, &onOther);
            const ContactFeatureId fr = FaceWord(refIsA ? w.featureA : w.featureB, face.faceBit);
            const ContactFeatureId fo = FaceWord(refIsA ? w.featureB : w.featureA, 0);
            StoreByBox(&w, refIsA, onRef, onOther, fr, fo);
        }
    };

    if (axis < 3) {
        faceCase(true, static_cast<int>(axis), T);
    } else if (axis < 6) {
        faceCase(false, static_cast<int>(axis - 3), Neg3(T));
    } else {
        const int i = static_cast<int>((axis - 6) / 3), j = static_cast<int>((axis - 6) % 3);
        S_VECTOR4 L = Normalize3(Vector3Cross(a->axis[i], b->axis[j]));
        if (Vector3Dot(L, T) < 0.0f) {
            L = Neg3(L);
        }
        recordNormal = Neg3(L);
        S_VECTOR4 ptsA[4], ptsB[4];
        BoxCornerCode codesA[4] = {0, 0, 0, 0}, codesB[4] = {0, 0, 0, 0};
        const S_VECTOR4 negL = Neg3(L);
        const int ca = FindBoxSupportFeature(ptsA, a, codesA, &L);
        const int cb = FindBoxSupportFeature(ptsB, b, codesB, &negL);
        auto refFaceOf = [&](S_REF_FACE* face, const S_ORIENTED_BOX* box, const S_VECTOR4& dir) {
            // The face of box whose axis is best aligned with dir (the axis the support feature named).
            int best = 0;
            float bestDot = std::fabs(Vector3Dot(box->axis[0], dir));
            for (int k = 1; k < 3; ++k) {
                const float d = std::fabs(Vector3Dot(box->axis[k], dir));
                if (d > bestDot) {
                    best = k;
                    bestDot = d;
                }
            }
            const bool plus = Vector3Dot(box->axis[best], dir) > 0.0f;
            const S_VECTOR4 n = plus ? WithW(box->axis[best], 0.0f) : Neg3(WithW(box->axis[best], 0.0f));
            MakeRefFace(face, box, best, n, plus);
        };
        if (ca == 2 && cb == 2) {
            const S_SEGMENT eA{ptsA[0], ptsA[1]}, eB{ptsB[0], ptsB[1]};
            ClosestPointsSegmentSegment(&w.pointA, &w.pointB, eA, eB, nullptr);
            w.featureA = EdgeWord(w.featureA, codesA[0], codesA[1]);
            w.featureB = EdgeWord(w.featureB, codesB[0], codesB[1]);
        } else if (ca == 2 && cb == 4) {
            S_REF_FACE face;
            refFaceOf(&face, b, negL);
            EdgeAgainstFace(&w, false, face, ptsA, codesA);
        } else if (ca == 4 && cb == 2) {
            S_REF_FACE face;
            refFaceOf(&face, a, L);
            EdgeAgainstFace(&w, true, face, ptsB, codesB);
        } else if (ca == 4 && cb == 1) {
            S_REF_FACE face;
            refFaceOf(&face, a, L);
            CornerAgainstFace(&w, true, face, ptsB[0], codesB[0]);
        } else if (ca == 4 && cb == 4) {
            // Face against face: the face case with A as reference through A's axis i.
            faceCase(true, i, T);
        } else {
            // Combinations the axis choice does not produce (a corner on A): fall back to the deepest points.
            FindPenetrationBoxBox(&w.pointA, &w.pointB, a, b, nullptr);
            w.featureA = 0;
            w.featureB = 0;
        }
    }

    w.pointA.w = 1.0f;
    w.pointB.w = 1.0f;
    S_VECTOR4 n = WithW(recordNormal, 0.0f);
    if (!ArePointsWithin(&w.pointA, &w.pointB, kCoincident)) {
        if (Vector3Dot(Vector4Subtract(w.pointA, w.pointB), n) < 0.0f) {
            n = Neg3(n);
        }
    } else if (Vector3Dot(T, n) < 0.0f) {
        n = Neg3(n);
    }
    const std::uint8_t ka = ContactFeatureClass(w.featureA), kb = ContactFeatureClass(w.featureB);
    const bool keep = (ka == E_CONTACT_FEATURE_FACE && kb == E_CONTACT_FEATURE_VERTEX) ||
                      (ka == E_CONTACT_FEATURE_VERTEX && kb == E_CONTACT_FEATURE_FACE) ||
                      (ka == E_CONTACT_FEATURE_EDGE && kb == E_CONTACT_FEATURE_EDGE);
    rec.pointOnFirst = w.pointA;
    rec.pointOnSecond = w.pointB;
    rec.normal = n;
    rec.firstFeature = keep ? w.featureA : 0;
    rec.secondFeature = keep ? w.featureB : 0;
    return 1;
}

// ---- axis-aligned boxes ----

bool FindClosestPointsBoxAabb(S_VECTOR4* pBox, S_VECTOR4* pAabb, const S_ORIENTED_BOX* box,
                              const S_AABB* aabb) {
    S_ORIENTED_BOX other;
    MakeOrientedBoxFromAabb(aabb, &other);
    return FindClosestPointsBoxBox(pBox, pAabb, box, &other);
}

bool FindClosestPointsAabbBox(S_VECTOR4* pAabb, S_VECTOR4* pBox, const S_AABB* aabb,
                              const S_ORIENTED_BOX* box) {
    return FindClosestPointsBoxAabb(pBox, pAabb, box, aabb);
}

bool FindPenetrationBoxAabb(S_VECTOR4* pBox, S_VECTOR4* pAabb, const S_ORIENTED_BOX* box, const S_AABB* aabb,
                            S_VECTOR4* normal) {
    S_ORIENTED_BOX other;
    MakeOrientedBoxFromAabb(aabb, &other);
    return FindPenetrationBoxBox(pBox, pAabb, box, &other, normal);
}

bool FindPenetrationAabbBox(S_VECTOR4* pAabb, S_VECTOR4* pBox, const S_AABB* aabb, const S_ORIENTED_BOX* box,
                            S_VECTOR4* normal) {
    const bool r = FindPenetrationBoxAabb(pBox, pAabb, box, aabb, normal);
    if (r && normal != nullptr) {
        *normal = Neg3(*normal);
    }
    return r;
}

bool OverlapAabb(const S_AABB* a, const S_AABB* b) {
    for (int i = 0; i < 3; ++i) {
        if (a->min[i] > b->max[i] || b->min[i] > a->max[i]) {
            return false;
        }
    }
    return true;
}

namespace {
void AabbNearestPoints(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_AABB* b) {
    const S_VECTOR4 d = Vector4Subtract(Vector4Scale(Vector4Add(b->max, b->min), 0.5f),
                                        Vector4Scale(Vector4Add(a->max, a->min), 0.5f));
    S_VECTOR4 p, q;
    GetAabbSupport(a, &p, &d);
    CalcAabbSurfacePoint(b, &q, &p);
    q.w = 0.0f;
    CalcAabbSurfacePoint(a, &p, &q);
    *pa = WithW(p, 1.0f);
    *pb = WithW(q, 1.0f);
}
} // namespace

bool FindClosestPointsAabbAabb(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_AABB* b) {
    if (OverlapAabb(a, b)) {
        return false;
    }
    AabbNearestPoints(pa, pb, a, b);
    return true;
}

bool FindPenetrationAabbAabb(S_VECTOR4* pa, S_VECTOR4* pb, const S_AABB* a, const S_AABB* b,
                             S_VECTOR4* normal) {
    if (!OverlapAabb(a, b)) {
        return false;
    }
    const S_VECTOR4 d = Vector4Subtract(Vector4Scale(Vector4Add(b->max, b->min), 0.5f),
                                        Vector4Scale(Vector4Add(a->max, a->min), 0.5f));
    float o[3];
    for (int k = 0; k < 3; ++k) {
        o[k] = (a->max[k] - a->min[k] + b->max[k] - b->min[k]) / 2.0f - std::fabs(d[k]);
    }
    int axis;
    if (o[2] <= o[0] && o[2] <= o[1]) {
        axis = 2;
    } else {
        axis = o[0] <= o[1] ? 0 : 1;
    }
    S_VECTOR4 v = V4(0, 0, 0);
    v[axis] = o[axis];
    if (Vector3Dot(v, d) < 0.0f) {
        v = Neg3(v);
    }
    S_AABB moved{Vector4Add(b->max, v), Vector4Add(b->min, v)};
    InflateDegenerateAabb(&moved);
    AabbNearestPoints(pa, pb, a, &moved);
    *pb = WithW(Vector4Subtract(*pb, v), 1.0f);
    if (normal != nullptr) {
        *normal = Normalize3(v);
    }
    return true;
}

} // namespace qhgl
