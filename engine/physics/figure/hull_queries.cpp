// Face queries of convex-hull figures.
#include "engine/physics/figure/hull_queries.h"

#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/hull_mesh_figure.h"

namespace qhgl {

using namespace fig;

S_TRIANGLE* GetHullFaceTriangle(const CConvexHullData* data, std::uint32_t face, S_TRIANGLE* out) {
    // The face array holds faceCount records; any other index (-1 included) would read past it.
    if (data == nullptr || face >= data->Header().faceCount) {
        return nullptr;
    }
    const S_MESH_TRIANGLE* f = data->Face(face);
    for (int k = 0; k < 3; ++k) {
        out->p[k] = WithW(*data->Vertex(f->i[k]), 0.0f);
    }
    return UpdateTrianglePlane(out);
}

bool ForEachHullFace(const CConvexHullData* data, HullFaceVisitor visitor, void* context,
                     const S_VECTOR4* direction) {
    S_TRIANGLE tri;
    if (direction != nullptr && data->HasFaceOctants()) {
        std::uint32_t count;
        const std::uint16_t* list = data->FaceOctantList(GetOctant(direction), &count);
        for (std::uint32_t k = 0; k < count; ++k) {
            if (GetHullFaceTriangle(data, list[k], &tri) == nullptr) {
                continue;
            }
            if (!visitor(context, &tri, data->Face(list[k]), list[k])) {
                return false;
            }
        }
        return true;
    }
    for (std::uint32_t f = 0; f < data->Header().faceCount; ++f) {
        GetHullFaceTriangle(data, f, &tri);
        if (!visitor(context, &tri, data->Face(f), f)) {
            return false;
        }
    }
    return true;
}

namespace {
// True when the local point is on or behind every visited face plane.
bool TestPointInsideHullFaces(const CConvexHullData* data, const S_VECTOR4* local) {
    return ForEachHullFace(
        data,
        [](void* ctx, const S_TRIANGLE* tri, const S_MESH_TRIANGLE*, std::uint32_t) {
            const S_VECTOR4* p = static_cast<const S_VECTOR4*>(ctx);
            return !(Vector3Dot(tri->plane.v, *p) + tri->plane.v.w > 0.0f);
        },
        const_cast<S_VECTOR4*>(local), local);
}
} // namespace

bool HullContainsPoint(const S_CONVEX_HULL* hull, const S_VECTOR4* point) {
    S_VECTOR4 local;
    ToFigureLocalPoint(&hull->placement, point, &local);
    local.w = 0.0f;
    return TestPointInsideHullFaces(hull->data, &local);
}

namespace {
struct S_NEAREST_FACE_SEARCH {
    S_VECTOR4 best;
    float bestDistance;
    S_VECTOR4 query;
    std::uint64_t bestFace;
    bool found;
};

// Nearest face point over the faces of the query point's octant (all faces without the table).
void SearchClosestHullFace(const CConvexHullData* data, S_NEAREST_FACE_SEARCH* s) {
    ForEachHullFace(
        data,
        [](void* ctx, const S_TRIANGLE* tri, const S_MESH_TRIANGLE*, std::uint32_t face) {
            auto* st = static_cast<S_NEAREST_FACE_SEARCH*>(ctx);
            S_VECTOR4 q;
            CalcClosestPointOnTriangle(tri, &q, &st->query);
            const float d = Vector3LengthSquared(Vector4Subtract(q, st->query));
            if (d < st->bestDistance) {
                st->bestDistance = d;
                st->best = q;
                st->bestFace = face;
                st->found = true;
            }
            return true;
        },
        s, &s->query);
}
} // namespace

S_VECTOR4* FindClosestPointOnHull(const S_CONVEX_HULL* hull, const S_VECTOR4* point, S_VECTOR4* out,
                                  std::uint64_t* faceIndex) {
    S_NEAREST_FACE_SEARCH s{};
    ToFigureLocalPoint(&hull->placement, point, &s.query);
    s.query.w = 0.0f;
    s.bestDistance = kFltMax;
    SearchClosestHullFace(hull->data, &s);
    if (!s.found) {
        // An empty face list has no nearest face: answer the first vertex, a point of the hull.
        s.best = *hull->data->Vertex(0);
        s.bestFace = 0;
    }
    *out = TransformPoint(s.best, hull->placement, 0.0f);
    if (faceIndex != nullptr) {
        *faceIndex = s.bestFace;
    }
    return out;
}

namespace {

void TakeProjection(S_HULL_FEATURE_SEARCH* s, const CConvexHullData* data, const S_MESH_TRIANGLE* face) {
    for (int k = 0; k < 3; ++k) {
        const float q = Vector3Dot(s->direction, *data->Vertex(face->i[k]));
        if (q > s->largest) {
            s->largest = q;
            s->largestIndex = face->i[k];
        }
        if (q < s->smallest) {
            s->smallest = q;
            s->smallestIndex = face->i[k];
        }
    }
}

struct S_FEATURE_VISIT {
    S_HULL_FEATURE_SEARCH* search;
    const CConvexHullData* data;
};

bool VisitHullFeatureFace(void* ctx, const S_TRIANGLE* tri, const S_MESH_TRIANGLE* face, std::uint32_t) {
    auto* v = static_cast<S_FEATURE_VISIT*>(ctx);
    S_HULL_FEATURE_SEARCH* s = v->search;
    const float a = Vector3Dot(tri->plane.v, s->direction);
    if (!(a >= 0.0f)) {
        return true;
    }
    if (a > s->bestAlignment + kCoincident) {
        s->alignedCount = 1;
        for (int k = 0; k < 3; ++k) {
            s->bestFace[k] = face->i[k];
        }
        s->bestAlignment = a;
        s->largest = -kFltMax;
        s->smallest = kFltMax;
        TakeProjection(s, v->data, face);
    } else if (a >= s->bestAlignment - kParallel && a <= s->bestAlignment + kParallel) {
        ++s->alignedCount;
        TakeProjection(s, v->data, face);
    }
    return true;
}

void BeginHullFeatureSearch(S_HULL_FEATURE_SEARCH* s, const S_CONVEX_HULL* hull, const S_VECTOR4* direction) {
    *s = S_HULL_FEATURE_SEARCH{};
    ToFigureLocalDirection(&hull->placement, direction, &s->direction);
    s->direction = Normalize3(s->direction);
    s->largest = -kFltMax;
    s->smallest = kFltMax;
    s->bestAlignment = -kFltMax;
}

void FinishHullFeature(const S_HULL_FEATURE_SEARCH& s, const S_CONVEX_HULL* hull, S_SUPPORT_FEATURE* out,
                       std::uint32_t* indices);

void RunFeatureSearch(const S_CONVEX_HULL* hull, const S_VECTOR4* direction, S_SUPPORT_FEATURE* out,
                      std::uint32_t* indices) {
    S_HULL_FEATURE_SEARCH s;
    BeginHullFeatureSearch(&s, hull, direction);
    S_FEATURE_VISIT visit{&s, hull->data};
    ForEachHullFace(hull->data, VisitHullFeatureFace, &visit, &s.direction);
    FinishHullFeature(s, hull, out, indices);
}

void FinishHullFeature(const S_HULL_FEATURE_SEARCH& s, const S_CONVEX_HULL* hull, S_SUPPORT_FEATURE* out,
                       std::uint32_t* indices) {
    std::uint32_t ids[3];
    if (s.alignedCount == 1) {
        out->count = 3;
        ids[0] = s.bestFace[0];
        ids[1] = s.bestFace[1];
        ids[2] = s.bestFace[2];
    } else if (s.largestIndex == s.smallestIndex) {
        out->count = 1;
        ids[0] = s.largestIndex;
    } else {
        out->count = 2;
        ids[0] = s.largestIndex;
        ids[1] = s.smallestIndex;
    }
    for (std::uint64_t k = 0; k < out->count; ++k) {
        out->points[k] =
            WithW(Vector4Transform(WithW(*hull->data->Vertex(ids[k]), 1.0f), &hull->placement), 0.0f);
        if (indices != nullptr) {
            indices[k] = ids[k];
        }
    }
}

} // namespace

S_SUPPORT_FEATURE* GetConvexHullSupportFeature(const S_CONVEX_HULL* hull, const S_VECTOR4* direction,
                                               S_SUPPORT_FEATURE* out) {
    RunFeatureSearch(hull, direction, out, nullptr);
    return out;
}

S_SUPPORT_FEATURE* GetConvexHullSupportFeatureIndices(const S_CONVEX_HULL* hull, const S_VECTOR4* direction,
                                                      S_SUPPORT_FEATURE* out, std::uint32_t* indices) {
    RunFeatureSearch(hull, direction, out, indices);
    return out;
}

S_SUPPORT_FEATURE* FindHullExtremeVertices(const CConvexHullData* data, const S_VECTOR4* d,
                                           S_SUPPORT_FEATURE* out) {
    float best[3] = {-kFltMax, -kFltMax, -kFltMax};
    std::uint32_t idx[3] = {0, 0, 0};
    std::uint64_t count = 0;
    for (std::uint32_t i = 0; i < data->Header().vertexCount; ++i) {
        const float q = Vector3Dot(*d, *data->Vertex(i));
        if (!(q > best[2])) {
            continue;
        }
        int pos = 2;
        while (pos > 0 && q > best[pos - 1]) {
            best[pos] = best[pos - 1];
            idx[pos] = idx[pos - 1];
            --pos;
        }
        best[pos] = q;
        idx[pos] = i;
        if (count < 3) {
            ++count;
        }
    }
    out->count = count;
    for (std::uint64_t k = 0; k < count; ++k) {
        out->points[k] = WithW(*data->Vertex(idx[k]), 0.0f);
    }
    return out;
}

} // namespace qhgl
