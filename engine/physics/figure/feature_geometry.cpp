// Contact feature geometry per figure kind and the hull feature lookup at a surface point.
#include "engine/physics/figure/feature_geometry.h"

#include <cmath>
#include <initializer_list>

#include "engine/physics/figure/contact_feature.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/heightfield_data.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/mesh_data.h"
#include "engine/physics/figure/mesh_pair_queries.h"
#include "engine/physics/figure/segment_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {
std::uint64_t Bits(ContactFeatureId w, int from, int count) {
    return (w >> from) & ((1ull << count) - 1ull);
}

template <class T>
int AxisFigureGeometry(S_VECTOR4* points, std::uint16_t* ids, float* radius, const T* f,
                       ContactFeatureId word) {
    *radius = f->radius;
    if (ContactFeatureClass(word) == E_CONTACT_FEATURE_EDGE) {
        points[0] = WithW(Madd(f->centre, f->axis, -f->halfLength), 1.0f);
        points[1] = WithW(Madd(f->centre, f->axis, f->halfLength), 1.0f);
        ids[0] = 0;
        ids[1] = 1;
        return 2;
    }
    const bool end1 = Bits(word, 8, 8) != 0;
    points[0] = WithW(Madd(f->centre, f->axis, end1 ? f->halfLength : -f->halfLength), 1.0f);
    ids[0] = static_cast<std::uint16_t>(Bits(word, 8, 14));
    return 1;
}
} // namespace

int GetContactFeatureGeometryBox(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                 const S_ORIENTED_BOX* box, ContactFeatureId word) {
    *radius = 0.0f;
    if (ContactFeatureClass(word) == E_CONTACT_FEATURE_FACE) {
        const std::uint64_t faces = Bits(word, 8, 29);
        static constexpr struct {
            std::uint64_t bit;
            int axis;
            bool plus;
            BoxCornerCode corners[4];
        } kFaces[6] = {{1, 0, false, {7, 35, 49, 21}}, {8, 0, true, {42, 14, 28, 56}},
                       {2, 1, false, {7, 14, 42, 35}}, {16, 1, true, {49, 56, 28, 21}},
                       {4, 2, false, {14, 7, 21, 28}}, {32, 2, true, {35, 42, 56, 49}}};
        for (const auto& f : kFaces) {
            if ((faces & f.bit) == 0) {
                continue;
            }
            ComputeBoxFaceCorners(points, box, faces);
            for (int i = 0; i < 4; ++i) {
                points[i].w = 1.0f;
                ids[i] = static_cast<std::uint16_t>(f.corners[i]);
            }
            const S_VECTOR4& a = box->axis[f.axis];
            const S_VECTOR4 n = Normalize3(a);
            *normal = f.plus ? WithW(n, a.w) : V4(-n.x, -n.y, -n.z, 0.0f);
            return 4;
        }
        // No face bit: nothing names a face; fall back to the corner reading below.
    }
    BoxCornerCode codes[2] = {Bits(word, 8, 14), Bits(word, 22, 15)};
    const int count = ContactFeatureClass(word) == E_CONTACT_FEATURE_EDGE ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        points[i] = V4(0, 0, 0);
    }
    ComputeBoxCornerPoints(points, box, codes, count);
    for (int i = 0; i < count; ++i) {
        points[i].w = 1.0f;
        ids[i] = static_cast<std::uint16_t>(codes[i]);
    }
    return count;
}

int GetContactFeatureGeometrySphere(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4*, float* radius,
                                    const S_SPHERE* sphere, ContactFeatureId) {
    points[0] = WithW(sphere->centre, 1.0f);
    *radius = sphere->radius;
    ids[0] = 0;
    return 1;
}

int GetContactFeatureGeometryCylinder(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4*, float* radius,
                                      const S_CYLINDER* cyl, ContactFeatureId word) {
    return AxisFigureGeometry(points, ids, radius, cyl, word);
}

int GetContactFeatureGeometryCapsule(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4*, float* radius,
                                     const S_CAPSULE* cap, ContactFeatureId word) {
    return AxisFigureGeometry(points, ids, radius, cap, word);
}

int GetContactFeatureGeometryTriangle(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4*, float* radius,
                                      const S_TRIANGLE* tri, ContactFeatureId) {
    points[0] = WithW(TriangleCentroid(tri->p), 1.0f);
    ids[0] = 0;
    *radius = 0.0f;
    return 1;
}

namespace {
// Vertex indices past the image's arrays name nothing: clamp them onto the last vertex.
template <class Data> std::uint32_t ClampVertex(const Data* data, std::uint64_t v, std::uint32_t count) {
    (void)data;
    return v < count ? static_cast<std::uint32_t>(v) : (count == 0 ? 0u : count - 1u);
}

S_VECTOR4 RotateNormal(const S_MATRIX& m, const S_VECTOR4& n) {
    S_VECTOR4 r = Vector4Scale(m.r[0], n.x);
    r = Madd(r, m.r[1], n.y);
    r = Madd(r, m.r[2], n.z);
    return WithW(Normalize3(r), 0.0f);
}

// The feature's vertices v[0..count) placed in the world (w 1) with their ids, and for a face the
// placed normal of its plane. Returns count.
template <class Data>
int PlaceFeatureVertices(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, const Data* data,
                         const S_MATRIX& placement, const std::uint32_t* v, int count, bool face) {
    S_TRIANGLE t{};
    for (int k = 0; k < count; ++k) {
        ids[k] = static_cast<std::uint16_t>(v[k]);
        t.p[k] = WithW(*data->Vertex(v[k]), 0.0f);
        points[k] = Vector4Transform(WithW(t.p[k], 1.0f), &placement);
    }
    if (face) {
        UpdateTrianglePlane(&t);
        *normal = RotateNormal(placement, t.plane.v);
    }
    return count;
}

// The vertex indices a feature word names, into v; returns how many. A face gives its three corners (an index
// past the last face is clamped onto it), an edge its two ends, a vertex list its three vertices where the
// kind keeps such lists, and anything else one vertex. *face is set where the vertices span a face.
template <class Data, class FaceAt>
int ReadFeatureVertices(std::uint32_t* v, bool* face, const Data* data, ContactFeatureId word,
                        std::uint32_t vertexCount, std::uint32_t faceCount, FaceAt faceAt,
                        bool listsVertices) {
    *face = false;
    switch (ContactFeatureClass(word)) {
    case E_CONTACT_FEATURE_FACE: {
        std::uint64_t f = Bits(word, 8, 29);
        if (f >= faceCount) {
            f = faceCount == 0 ? 0 : faceCount - 1;
        }
        const S_MESH_TRIANGLE* t = faceAt(static_cast<std::uint32_t>(f));
        for (int k = 0; k < 3; ++k) {
            v[k] = t->i[k];
        }
        *face = true;
        return 3;
    }
    case E_CONTACT_FEATURE_EDGE:
        v[0] = ClampVertex(data, Bits(word, 8, 14), vertexCount);
        v[1] = ClampVertex(data, Bits(word, 22, 15), vertexCount);
        return 2;
    case E_CONTACT_FEATURE_TRIANGLE_VERTICES:
        if (listsVertices) {
            v[0] = ClampVertex(data, Bits(word, 8, 16), vertexCount);
            v[1] = ClampVertex(data, Bits(word, 24, 16), vertexCount);
            v[2] = ClampVertex(data, Bits(word, 40, 16), vertexCount);
            *face = true;
            return 3;
        }
        break;
    default:
        break;
    }
    v[0] = ClampVertex(data, Bits(word, 8, 14), vertexCount);
    return 1;
}
} // namespace

int GetContactFeatureGeometryHull(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                  const S_CONVEX_HULL* hull, ContactFeatureId word) {
    *radius = 0.0f;
    const CConvexHullData* data = hull->data;
    std::uint32_t v[3];
    bool face;
    const int count = ReadFeatureVertices(
        v, &face, data, word, data->Header().vertexCount, data->Header().faceCount,
        [data](std::uint32_t f) { return data->Face(f); }, true);
    return PlaceFeatureVertices(points, ids, normal, data, hull->placement, v, count, face);
}

int GetContactFeatureGeometryMesh(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                  const S_TRIANGLE_MESH* mesh, ContactFeatureId word) {
    *radius = 0.0f;
    const CTriangleMeshData* data = mesh->data;
    const std::uint64_t vertexRoom = (data->Header().imageSize - data->Header().vertexOffset) / 16u;
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(vertexRoom);
    std::uint32_t v[3];
    bool face;
    const int count = ReadFeatureVertices(
        v, &face, data, word, vertexCount, data->Header().triangleCount,
        [data](std::uint32_t f) { return data->Triangle(f); }, false);
    return PlaceFeatureVertices(points, ids, normal, data, mesh->placement, v, count, face);
}

int GetContactFeatureGeometryHeightfield(S_VECTOR4* points, std::uint16_t*, S_VECTOR4* normal, float*,
                                         const S_HEIGHTFIELD* hf, ContactFeatureId word) {
    S_HEIGHTFIELD_CELL_FEATURE f{};
    f.cellIndex = Bits(word, 8, 25);
    f.triangleCase = static_cast<std::int32_t>(Bits(word, 33, 4));
    hf->data->GetCellFeature(&f);
    for (int k = 0; k < 4; ++k) {
        points[k] = f.corners[k];
    }
    *normal = f.normal;
    return 4;
}

// ---- hull feature at a surface point ----

namespace {

constexpr std::uint64_t kEmpty = 6;

void SetClass(ContactFeatureId* w, std::uint64_t cls) {
    *w = (*w & ~0xFFull) | cls;
}

bool ExactFace(S_HULL_FEATURE_QUERY* q, const S_TRIANGLE* tri, std::uint32_t face) {
    if (!IsPointOnTriangle(tri, &q->point)) {
        return false;
    }
    const S_VECTOR4& n = tri->plane.v;
    if (std::fabs(n.x - q->direction.x) > kCoincident || std::fabs(n.y - q->direction.y) > kCoincident ||
        std::fabs(n.z - q->direction.z) > kCoincident) {
        return false;
    }
    q->exactFace = E_CONTACT_FEATURE_FACE | ((std::uint64_t(face) & 0x1FFFFFFFu) << 8);
    q->candidate = q->exactFace;
    return true;
}

void ClassifyPointOnFace(S_HULL_FEATURE_QUERY* q, const S_TRIANGLE* tri, const S_MESH_TRIANGLE* f) {
    for (int k = 0; k < 3; ++k) {
        const int next = (k + 1) % 3;
        if (ArePointsWithin(&q->point, &tri->p[k], kCoincident)) {
            q->candidate = E_CONTACT_FEATURE_VERTEX | ((std::uint64_t(f->i[k]) & 0x3FFFu) << 8) |
                           ((std::uint64_t(f->i[next]) & 0xFFFFu) << 22);
            return;
        }
        const S_VECTOR4 e = Normalize3(Vector4Subtract(tri->p[next], tri->p[k]));
        if (std::fabs(Vector3Dot(e, q->direction)) <= 0.0016f) {
            const S_VECTOR4 s = Normalize3(Vector3Cross(tri->plane.v, e));
            if (std::fabs(Vector3Dot(s, q->point) - Vector3Dot(s, tri->p[k])) <= kCoincident) {
                q->candidate = E_CONTACT_FEATURE_EDGE | ((std::uint64_t(f->i[k]) & 0x3FFFu) << 8) |
                               ((std::uint64_t(f->i[next]) & 0x7FFFu) << 22);
                SortEdgeFeatureIndices(&q->candidate);
                return;
            }
        }
    }
}

// Answers false to stop the face visit.
bool FaceTest(S_HULL_FEATURE_QUERY* q, const S_TRIANGLE* tri, const S_MESH_TRIANGLE* f, std::uint32_t face) {
    const float dist = Vector3Dot(tri->plane.v, q->point) + tri->plane.v.w;
    if (std::fabs(dist) > kCoincident) {
        return true;
    }
    q->candidate = E_CONTACT_FEATURE_FACE | ((std::uint64_t(face) & 0x1FFFFFFFu) << 8);
    ClassifyPointOnFace(q, tri, f);
    const std::uint64_t s = q->state & 0xFF;
    const std::uint8_t k = ContactFeatureClass(q->candidate);
    bool toStep5 = false;
    if (s == kEmpty) {
        toStep5 = true;
    } else if (s == 0) {
        if (ExactFace(q, tri, face)) {
            q->faceMatch = q->candidate;
            return true;
        }
        if (k == E_CONTACT_FEATURE_EDGE) {
            q->edgeInStateZero = q->candidate;
            return true;
        }
        if (k == E_CONTACT_FEATURE_VERTEX) {
            q->vertexSeen = q->candidate;
            return true;
        }
        toStep5 = true;
    } else if (s == 1) {
        if (k == E_CONTACT_FEATURE_EDGE || k == E_CONTACT_FEATURE_VERTEX) {
            SetClass(&q->candidate, E_CONTACT_FEATURE_EDGE);
            q->edge = q->candidate;
            return true;
        }
        toStep5 = true;
    } else {
        if (k == E_CONTACT_FEATURE_EDGE || k == E_CONTACT_FEATURE_VERTEX) {
            SetClass(&q->state, E_CONTACT_FEATURE_EDGE);
            SetClass(&q->candidate, E_CONTACT_FEATURE_EDGE);
            q->edge = q->candidate;
            return true;
        }
        toStep5 = true;
    }
    if (toStep5) {
        if (ContactFeatureClass(q->candidate) != E_CONTACT_FEATURE_FACE) {
            return false;
        }
        return !ExactFace(q, tri, face);
    }
    return true;
}

} // namespace

void FindHullFeatureAtPoint(ContactFeatureId* feature, const S_CONVEX_HULL* hull, const S_VECTOR4* point,
                            const S_VECTOR4* direction, std::uint64_t* state) {
    S_HULL_FEATURE_QUERY q{};
    q.point = WithW(*point, 0.0f);
    ToFigureLocalPoint(&hull->placement, point, &q.point);
    q.point.w = 0.0f;
    S_VECTOR4 d;
    ToFigureLocalDirection(&hull->placement, direction, &d);
    q.direction = WithW(Normalize3(d), direction->w);
    q.hull = hull;
    q.state = state != nullptr ? *state : kEmpty;
    q.candidate = q.faceMatch = q.vertexSeen = q.edge = q.edgeInStateZero = q.exactFace = kEmpty;
    const CConvexHullData* data = hull->data;
    const bool octants = data->HasFaceOctants();
    ForEachHullFace(
        data,
        [](void* ctx, const S_TRIANGLE* tri, const S_MESH_TRIANGLE* f, std::uint32_t face) {
            auto* qq = static_cast<S_HULL_FEATURE_QUERY*>(ctx);
            if (!qq->hull->data->HasFaceOctants() && Vector3Dot(tri->plane.v, qq->direction) < 0.0f) {
                return true;
            }
            return FaceTest(qq, tri, f, face);
        },
        &q, octants ? &q.point : nullptr);
    if ((q.state & 0xFF) != kEmpty) {
        for (ContactFeatureId w : {q.faceMatch, q.vertexSeen, q.edge, q.edgeInStateZero}) {
            if (ContactFeatureClass(w) != kEmpty) {
                q.candidate = w;
                break;
            }
        }
    }
    if (ContactFeatureClass(q.candidate) == kEmpty) {
        q.candidate = q.exactFace;
        if (ContactFeatureClass(q.candidate) == kEmpty) {
            S_VECTOR4 out;
            std::uint64_t face = 0;
            FindClosestPointOnHull(hull, point, &out, &face);
            q.candidate = E_CONTACT_FEATURE_FACE | ((face & 0x1FFFFFFFu) << 8);
        }
    }
    *feature = q.candidate;
    if (state != nullptr) {
        *state = q.state;
    }
}

} // namespace qhgl
