// Figure operations and support mappings of convex hulls and triangle meshes.
#include "engine/physics/figure/hull_mesh_figure.h"

#include <cmath>

#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

using namespace fig;

namespace {

S_AABB MeshRootBox(const S_TRIANGLE_MESH* fig) {
    const S_MESH_NODE* root = fig->data->Root();
    return S_AABB{WithW(root->max, 0.0f), WithW(root->min, 0.0f)};
}

S_AABB HullLocalBox(const S_CONVEX_HULL* fig) {
    return S_AABB{WithW(fig->localBounds.max, 0.0f), WithW(fig->localBounds.min, 0.0f)};
}

S_ORIENTED_BOX WorldBox(const S_AABB& local, const S_MATRIX& m) {
    S_ORIENTED_BOX box;
    MakeOrientedBoxFromAabb(&local, &box);
    TransformOrientedBox(&box, &m);
    return box;
}

S_VECTOR4 HalfSize(const S_AABB& b) {
    return Vector4Scale(Vector4Subtract(b.max, b.min), 0.5f);
}

S_AABB ScaledLocal(S_AABB box, float s) {
    InflateDegenerateAabb(&box);
    const S_VECTOR4 c = Vector4Scale(Vector4Add(box.max, box.min), 0.5f);
    S_VECTOR4 h = Vector4Subtract(box.max, c);
    h = V4(h.x * s, h.y * s, h.z * s, box.max.w - c.w);
    return S_AABB{Vector4Add(c, h), Vector4Subtract(c, h)};
}

S_QUATERNION RotationOf(const S_MATRIX& m, float s) {
    const float inv = 1.0f / s;
    const S_MATRIX r = MatrixScaleAxes(m, V4(inv, inv, inv));
    S_QUATERNION q;
    QuaternionFromMatrix(&q, &r);
    return q;
}

// Rotation q scaled by s on the axis rows, translation t. The axis rows keep w exactly 0 (the engine
// builder scales w too, which gives -0 for a negative scale and NaN for an infinite one).
S_MATRIX ScaledPlacement(float s, const S_QUATERNION& q, const S_VECTOR4& t) {
    const S_VECTOR4 scale = V4(s, s, s);
    S_MATRIX m;
    MatrixFromScaleQuaternionTranslation(&m, &scale, &q, &t);
    m.r[0].w = m.r[1].w = m.r[2].w = 0.0f;
    return m;
}

void ScaleRows(S_MATRIX* m, float* s, const S_VECTOR4* k) {
    *s *= k->x;
    m->r[0] = Vector4Scale(m->r[0], k->x);
    m->r[1] = Vector4Scale(m->r[1], k->y);
    m->r[2] = Vector4Scale(m->r[2], k->z);
}

} // namespace

S_AABB* CalcHullFigureWorldAabb(const S_CONVEX_HULL* fig, S_AABB* out) {
    const S_ORIENTED_BOX b = WorldBox(HullLocalBox(fig), fig->placement);
    return CalcOrientedBoxAabb(&b, out);
}

S_AABB* CalcMeshFigureWorldAabb(const S_TRIANGLE_MESH* fig, S_AABB* out) {
    const S_ORIENTED_BOX b = WorldBox(MeshRootBox(fig), fig->placement);
    return CalcOrientedBoxAabb(&b, out);
}

S_ORIENTED_BOX* CalcHullFigureWorldBox(const S_CONVEX_HULL* fig, S_ORIENTED_BOX* out) {
    *out = WorldBox(HullLocalBox(fig), fig->placement);
    return out;
}

S_ORIENTED_BOX* CalcMeshFigureWorldBox(const S_TRIANGLE_MESH* fig, S_ORIENTED_BOX* out) {
    *out = WorldBox(MeshRootBox(fig), fig->placement);
    return out;
}

S_VECTOR4* CalcHullFigureHalfExtents(const S_CONVEX_HULL* fig, S_VECTOR4* out) {
    // The box routines write x, y, z only: start from zeros so that w comes out 0, not from the stack.
    S_AABB b{};
    CalcHullFigureWorldAabb(fig, &b);
    *out = HalfSize(b);
    return out;
}

S_VECTOR4* CalcMeshFigureHalfExtents(const S_TRIANGLE_MESH* fig, S_VECTOR4* out) {
    S_AABB b{};
    CalcMeshFigureWorldAabb(fig, &b);
    *out = HalfSize(b);
    return out;
}

S_AABB* CalcHullFigureScaledLocalAabb(const S_CONVEX_HULL* fig, S_AABB* out) {
    *out = ScaledLocal(HullLocalBox(fig), fig->scale);
    return out;
}

S_AABB* CalcMeshFigureScaledLocalAabb(const S_TRIANGLE_MESH* fig, S_AABB* out) {
    *out = ScaledLocal(MeshRootBox(fig), fig->scale);
    return out;
}

S_QUATERNION* GetHullFigureRotation(const S_CONVEX_HULL* fig, S_QUATERNION* out) {
    *out = RotationOf(fig->placement, fig->scale);
    return out;
}

S_QUATERNION* GetMeshFigureRotation(const S_TRIANGLE_MESH* fig, S_QUATERNION* out) {
    *out = RotationOf(fig->placement, fig->scale);
    return out;
}

void SetHullFigureRotation(S_CONVEX_HULL* fig, const S_QUATERNION* q) {
    fig->placement = ScaledPlacement(fig->scale, *q, fig->placement.r[3]);
}

void SetMeshFigureRotation(S_TRIANGLE_MESH* fig, const S_QUATERNION* q) {
    S_QUATERNION unit;
    QuaternionNormalize(&unit, q);
    fig->placement = ScaledPlacement(fig->scale, unit, fig->placement.r[3]);
}

void ScaleHullFigure(S_CONVEX_HULL* fig, const S_VECTOR4* k) {
    ScaleRows(&fig->placement, &fig->scale, k);
}
void ScaleMeshFigure(S_TRIANGLE_MESH* fig, const S_VECTOR4* k) {
    ScaleRows(&fig->placement, &fig->scale, k);
}

bool CopyHullFigure(const S_CONVEX_HULL* source, S_CONVEX_HULL* out) {
    *out = S_CONVEX_HULL{MatrixIdentity(), S_AABB{V4(0, 0, 0), V4(0, 0, 0)}, 1.0f, nullptr};
    *out = *source;
    if (source->data != nullptr) {
        out->data = source->data->Clone(nullptr);
        return out->data != nullptr;
    }
    return true;
}

bool CopyMeshFigure(const S_TRIANGLE_MESH* source, S_TRIANGLE_MESH* out) {
    *out = S_TRIANGLE_MESH{MatrixIdentity(), S_AABB{V4(0, 0, 0), V4(0, 0, 0)}, 1.0f, 0, nullptr};
    *out = *source;
    if (source->data != nullptr) {
        out->data = source->data->Clone(nullptr);
        return out->data != nullptr;
    }
    return true;
}

S_VECTOR4* ToFigureLocalDirection(const S_MATRIX* placement, const S_VECTOR4* d, S_VECTOR4* out) {
    S_MATRIX inv{};
    InvertPlacement(&inv, *placement);
    const float w = d->w;
    *out = WithW(Vector4Transform(WithW(*d, 0.0f), &inv), w);
    return out;
}

S_VECTOR4* ToFigureLocalPoint(const S_MATRIX* placement, const S_VECTOR4* p, S_VECTOR4* out) {
    S_MATRIX inv{};
    InvertPlacement(&inv, *placement);
    *out = Vector4Transform(WithW(*p, 1.0f), &inv);
    return out;
}

S_AABB* ComputeHullBounds(const CConvexHullData* data, S_AABB* out) {
    S_VECTOR4 mx = V4(-kFltMax, -kFltMax, -kFltMax, 0.0f);
    S_VECTOR4 mn = V4(kFltMax, kFltMax, kFltMax, 0.0f);
    for (std::uint32_t i = 0; i < data->Header().vertexCount; ++i) {
        const S_VECTOR4& v = *data->Vertex(i);
        for (int k = 0; k < 3; ++k) {
            if (v[k] > mx[k]) {
                mx[k] = v[k];
            }
            if (v[k] < mn[k]) {
                mn[k] = v[k];
            }
        }
    }
    const S_VECTOR4 c = Vector4Scale(Vector4Add(mx, mn), 0.5f);
    const S_VECTOR4 h = Vector4Scale(Vector4Scale(Vector4Subtract(mx, mn), 0.5f), 1.001f);
    out->max = Vector4Add(c, h);
    out->min = Vector4Subtract(c, h);
    return out;
}

S_VECTOR4* RotateHullDirection(const S_CONVEX_HULL* hull, S_VECTOR4* out, const S_VECTOR4* v) {
    const float w = v->w;
    const S_MATRIX& m = hull->placement;
    S_VECTOR4 r = Vector4Scale(m.r[0], v->x);
    r = Madd(r, m.r[1], v->y);
    r = Madd(r, m.r[2], v->z);
    *out = WithW(r, w);
    return out;
}

// ---- support mappings ----

const S_VECTOR4* FindHullSupportVertex(const CConvexHullData* data, const S_VECTOR4* d,
                                       std::uint32_t* index) {
    float best = -kFltMax;
    std::uint32_t bestIndex = 0;
    auto consider = [&](std::uint32_t i) {
        const S_VECTOR4& v = *data->Vertex(i);
        const float dot = Vector3Dot(*d, v);
        if (dot > best) {
            best = dot;
            bestIndex = i;
        }
    };
    if (data->HasVertexOctants()) {
        std::uint32_t count;
        const std::uint16_t* list = data->VertexOctantList(GetOctant(d), &count);
        for (std::uint32_t k = 0; k < count; ++k) {
            consider(list[k]);
        }
    } else {
        for (std::uint32_t i = 0; i < data->Header().vertexCount; ++i) {
            consider(i);
        }
    }
    if (index != nullptr) {
        *index = bestIndex;
    }
    return data->Vertex(bestIndex);
}

S_VECTOR4* GetConvexHullSupport(const S_CONVEX_HULL* hull, const S_VECTOR4* d, S_VECTOR4* out,
                                std::uint32_t* index) {
    S_VECTOR4 local;
    ToFigureLocalDirection(&hull->placement, d, &local);
    const S_VECTOR4 v = *FindHullSupportVertex(hull->data, &local, index);
    *out = TransformPoint(v, hull->placement, 0.0f);
    return out;
}

S_MESH_SUPPORT_RESULT SearchMeshLeafSupport(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* leaf,
                                            const S_VECTOR4* d) {
    S_MESH_SUPPORT_RESULT r{};
    r.value = -kFltMax;
    for (std::uint32_t t = leaf->firstTriangle; t < leaf->firstTriangle + leaf->triangleCount; ++t) {
        S_TRIANGLE tri;
        GetMeshTriangle(mesh->data, t, &tri, mesh->flip != 0);
        S_VECTOR4 p;
        GetTriangleSupport(&tri, &p, d);
        const float value = Vector3Dot(p, *d);
        if (value > r.value) {
            r.value = value;
            r.point = p;
            r.triangle = tri;
        }
    }
    r.point.w = 1.0f;
    return r;
}

S_MESH_SUPPORT_RESULT SearchMeshSupport(const S_TRIANGLE_MESH* mesh, const S_MESH_NODE* node,
                                        const S_VECTOR4* d) {
    struct S_CANDIDATE {
        float key;
        const S_MESH_NODE* node;
        S_MESH_SUPPORT_RESULT found;
    };
    S_CANDIDATE list[8];
    int n = static_cast<int>(node->childCount);
    for (int i = 0; i < n; ++i) {
        const S_MESH_NODE* child = mesh->data->Child(node, static_cast<std::uint32_t>(i));
        const S_AABB box{child->max, child->min};
        S_VECTOR4 p;
        GetAabbSupport(&box, &p, d);
        list[i].key = Vector3Dot(*d, p);
        list[i].node = child;
        list[i].found = S_MESH_SUPPORT_RESULT{};
        list[i].found.point = p;
    }
    auto sort = [&]() {
        // Stable insertion sort, largest key first: only a strictly greater key moves ahead.
        for (int i = 1; i < n; ++i) {
            S_CANDIDATE c = list[i];
            int j = i;
            while (j > 0 && c.key > list[j - 1].key) {
                list[j] = list[j - 1];
                --j;
            }
            list[j] = c;
        }
    };
    sort();
    while (n > 0 && list[0].node != nullptr) {
        const S_MESH_NODE* open = list[0].node;
        list[0].found =
            open->childCount == 0 ? SearchMeshLeafSupport(mesh, open, d) : SearchMeshSupport(mesh, open, d);
        list[0].key = list[0].found.value;
        list[0].node = nullptr;
        for (int i = 1; i < n; ++i) {
            if (list[i].key < list[0].key) {
                n = i;
                break;
            }
        }
        sort();
    }
    if (n == 0) {
        S_MESH_SUPPORT_RESULT none{};
        none.value = -kFltMax;
        none.point.w = 1.0f;
        return none;
    }
    S_MESH_SUPPORT_RESULT r = list[0].found;
    r.value = list[0].key;
    return r;
}

namespace {
S_MESH_SUPPORT_RESULT MeshSupport(const S_TRIANGLE_MESH* mesh, const S_VECTOR4* d) {
    S_VECTOR4 local;
    ToFigureLocalDirection(&mesh->placement, d, &local);
    local = Normalize3(local);
    const S_MESH_NODE* root = mesh->data->Root();
    return root->childCount == 0 ? SearchMeshLeafSupport(mesh, root, &local)
                                 : SearchMeshSupport(mesh, root, &local);
}
} // namespace

S_VECTOR4* GetTriangleMeshSupport(const S_TRIANGLE_MESH* mesh, const S_VECTOR4* d, S_VECTOR4* out) {
    const S_MESH_SUPPORT_RESULT r = MeshSupport(mesh, d);
    *out = WithW(Vector4Transform(WithW(r.point, 1.0f), &mesh->placement), 0.0f);
    return out;
}

S_VECTOR4* GetTriangleMeshSupportTriangle(const S_TRIANGLE_MESH* mesh, const S_VECTOR4* d,
                                          S_TRIANGLE* triangle, S_VECTOR4* out) {
    const S_MESH_SUPPORT_RESULT r = MeshSupport(mesh, d);
    *triangle = r.triangle;
    *out = WithW(Vector4Transform(WithW(r.point, 1.0f), &mesh->placement), 0.0f);
    return out;
}

} // namespace qhgl
