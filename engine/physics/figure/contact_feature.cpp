// Contact feature words of boxes, capsules, cylinders and spheres.
#include "engine/physics/figure/contact_feature.h"

#include <utility>

#include "engine/physics/figure/closest_point_kernels.h"
#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

using namespace fig;

namespace {

constexpr float kTangentThreshold = 0.0175f;
constexpr std::uint64_t kMinusBit[3] = {1, 2, 4};
constexpr std::uint64_t kPlusBit[3] = {8, 16, 32};
constexpr std::uint64_t kBits8To21 = 0x3FFFull << 8;
constexpr std::uint64_t kBits8To36 = 0x1FFFFFFFull << 8;
constexpr std::uint64_t kBits22To36 = 0x7FFFull << 22;

struct S_FACE_ENTRY {
    std::uint64_t bit;
    BoxCornerCode corners[4];
};
// Priority order -X, +X, -Y, +Y, -Z, +Z; corners in the cyclic order of each face.
constexpr S_FACE_ENTRY kFaces[6] = {
    {1, {7, 35, 49, 21}},   {8, {42, 14, 28, 56}}, {2, {7, 14, 42, 35}},
    {16, {49, 56, 28, 21}}, {4, {14, 7, 21, 28}},  {32, {35, 42, 56, 49}},
};

const S_FACE_ENTRY* SelectFace(std::uint64_t faces) {
    for (const auto& f : kFaces) {
        if ((faces & f.bit) != 0) {
            return &f;
        }
    }
    return nullptr;
}

S_AABB LocalExtents(const S_ORIENTED_BOX* box) {
    S_AABB b{V4(box->halfExtents.x, box->halfExtents.y, box->halfExtents.z),
             V4(-box->halfExtents.x, -box->halfExtents.y, -box->halfExtents.z)};
    InflateDegenerateAabb(&b);
    return b;
}

ContactFeatureId SetClass(ContactFeatureId word, std::uint64_t cls) {
    return (word & ~0xFFull) | cls;
}

// The feature word of a capsule or cylinder at p for direction d: a whole side edge (class edge, second
// index 1) when the support toward d is one, otherwise the end cap or disc on p's side.
template <class T>
void AxisFigureFeature(ContactFeatureId* word, const T* fig, const S_VECTOR4* p, const S_VECTOR4* d,
                       std::uint64_t endClass) {
    if (!IsSideEdgeDirectionOnly(*fig, *d)) {
        const std::uint64_t end = Vector3Dot(Vector4Subtract(*p, fig->centre), fig->axis) > 0.0f ? 1 : 0;
        *word = endClass | (end << 8);
    } else {
        std::uint64_t w = SetClass(*word, E_CONTACT_FEATURE_EDGE);
        w &= ~(kBits8To21 | kBits22To36);
        w |= 1ull << 22;
        *word = w;
    }
}

} // namespace

void ClassifyBoxDirection(S_BOX_FEATURE_QUERY* query, const S_VECTOR4* d) {
    query->signMask = 0;
    query->tangentCount = 0;
    for (int i = 0; i < 3; ++i) {
        const float a = Vector3Dot(query->box->axis[i], *d);
        if (a > kTangentThreshold) {
            query->signMask |= kPlusBit[i];
        } else if (a >= -kTangentThreshold) {
            ++query->tangentCount;
        } else {
            query->signMask |= kMinusBit[i];
        }
    }
}

void ExpandBoxEdgeCodes(BoxCornerCode* code1, BoxCornerCode* code2, std::uint64_t mask) {
    *code1 = mask;
    *code2 = mask;
    for (int i = 0; i < 3; ++i) {
        if ((mask & (kMinusBit[i] | kPlusBit[i])) == 0) {
            *code1 = mask | kMinusBit[i];
            *code2 = mask | kPlusBit[i];
            return;
        }
    }
}

BoxCornerCode MoveLowestCornerBit(BoxCornerCode code) {
    for (int b = 0; b < 6; ++b) {
        if ((code & (1ull << b)) != 0) {
            if (b < 3) {
                return (code & ~(1ull << b)) | (1ull << (b + 3));
            }
            return code;
        }
    }
    return code;
}

void EncodeBoxContactFeature(S_BOX_FEATURE_QUERY* query, ContactFeatureId* word, const S_VECTOR4* p) {
    if (query->tangentCount == 2) {
        std::uint64_t w = SetClass(*word, E_CONTACT_FEATURE_FACE);
        w = (w & ~kBits8To36) | ((query->signMask << 8) & kBits8To36);
        *word = w;
        S_VECTOR4 q;
        OrientedBoxPointToLocal(query->box, &q, p);
        const S_AABB lb = LocalExtents(query->box);
        const float e = kCoincident;
        std::uint64_t mask = 0;
        int counted = 0;
        for (int i = 0; i < 3; ++i) {
            const float v = q[i], mn = lb.min[i], mx = lb.max[i];
            if (mn - e <= v && v <= mn + e) {
                mask |= kMinusBit[i];
                ++counted;
            } else if (mx - e <= v && v <= mx + e) {
                mask |= kPlusBit[i];
                ++counted;
            }
        }
        if (counted == 2) {
            query->tangentCount = 1;
            query->signMask = mask;
        } else if (counted == 3) {
            query->tangentCount = 0;
            query->signMask = mask;
        } else {
            return;
        }
    }
    if (query->tangentCount == 1) {
        BoxCornerCode c1, c2;
        ExpandBoxEdgeCodes(&c1, &c2, query->signMask);
        if (c1 > c2) {
            std::swap(c1, c2);
        }
        std::uint64_t w = SetClass(*word, E_CONTACT_FEATURE_EDGE);
        w &= ~(kBits8To21 | kBits22To36);
        w |= (c1 << 8) & kBits8To21;
        w |= (c2 << 22) & kBits22To36;
        *word = w;
    } else if (query->tangentCount == 0) {
        const BoxCornerCode second = MoveLowestCornerBit(query->signMask);
        *word = E_CONTACT_FEATURE_VERTEX | ((query->signMask << 8) & kBits8To21) | (second << 22);
    }
}

void FindBoxContactFeature(ContactFeatureId* word, const S_ORIENTED_BOX* box, const S_VECTOR4* p,
                           const S_VECTOR4* d) {
    S_BOX_FEATURE_QUERY q{0, 0, box};
    ClassifyBoxDirection(&q, d);
    EncodeBoxContactFeature(&q, word, p);
}

void FindCapsuleContactFeature(ContactFeatureId* word, const S_CAPSULE* cap, const S_VECTOR4* p,
                               const S_VECTOR4* d) {
    AxisFigureFeature(word, cap, p, d, E_CONTACT_FEATURE_VERTEX);
}

void FindCylinderContactFeature(ContactFeatureId* word, const S_CYLINDER* cyl, const S_VECTOR4* p,
                                const S_VECTOR4* d) {
    AxisFigureFeature(word, cyl, p, d, E_CONTACT_FEATURE_END_DISC);
}

void SetContactFeatureVertexZero(ContactFeatureId* word) {
    *word = (SetClass(*word, E_CONTACT_FEATURE_VERTEX) & ~kBits8To21);
}

void SetContactFeatureFaceZero(ContactFeatureId* word) {
    *word = (SetClass(*word, E_CONTACT_FEATURE_FACE) & ~kBits8To21);
}

void GetBoxFaceCornerCodes(BoxCornerCode* codes, std::uint64_t faces) {
    const S_FACE_ENTRY* f = SelectFace(faces);
    if (f == nullptr) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        codes[i] |= f->corners[i];
    }
}

void ComputeBoxCornerPoints(S_VECTOR4* points, const S_ORIENTED_BOX* box, const BoxCornerCode* codes,
                            int count) {
    const S_AABB lb = LocalExtents(box);
    for (int k = 0; k < count; ++k) {
        const std::uint64_t c = codes[k] & 0xFF;
        S_VECTOR4 p = points[k];
        for (int i = 0; i < 3; ++i) {
            if ((c & kMinusBit[i]) != 0) {
                p[i] = lb.min[i];
            }
        }
        for (int i = 0; i < 3; ++i) {
            if ((c & kPlusBit[i]) != 0) {
                p[i] = lb.max[i];
            }
        }
        p.w = 0.0f;
        OrientedBoxPointToWorld(box, &points[k], &p);
    }
}

void ComputeBoxFaceCorners(S_VECTOR4* points, const S_ORIENTED_BOX* box, std::uint64_t faces) {
    const S_FACE_ENTRY* f = SelectFace(faces);
    if (f == nullptr) {
        return;
    }
    ComputeBoxCornerPoints(points, box, f->corners, 4);
}

int BuildBoxSupportFeature(const S_BOX_FEATURE_QUERY* query, S_VECTOR4* points, BoxCornerCode* codes) {
    switch (query->tangentCount) {
    case 2:
        GetBoxFaceCornerCodes(codes, query->signMask);
        ComputeBoxFaceCorners(points, query->box, query->signMask);
        return 4;
    case 1:
        ExpandBoxEdgeCodes(&codes[0], &codes[1], query->signMask);
        ComputeBoxCornerPoints(points, query->box, codes, 2);
        return 2;
    case 0:
        codes[0] = query->signMask;
        ComputeBoxCornerPoints(points, query->box, codes, 1);
        return 1;
    default:
        return 0;
    }
}

int FindBoxSupportFeature(S_VECTOR4* points, const S_ORIENTED_BOX* box, BoxCornerCode* codes,
                          const S_VECTOR4* d) {
    S_BOX_FEATURE_QUERY q{0, 0, box};
    ClassifyBoxDirection(&q, d);
    return BuildBoxSupportFeature(&q, points, codes);
}

void ComputeAabbCornerPoints(S_VECTOR4* points, const S_AABB* box, const BoxCornerCode* codes, int count) {
    for (int k = 0; k < count; ++k) {
        const std::uint64_t c = codes[k];
        for (int i = 0; i < 3; ++i) {
            if ((c & kMinusBit[i]) != 0) {
                points[k][i] = box->min[i];
            }
            if ((c & kPlusBit[i]) != 0) {
                points[k][i] = box->max[i];
            }
        }
    }
}

} // namespace qhgl
