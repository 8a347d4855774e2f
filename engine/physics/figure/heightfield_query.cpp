// Heightfield point queries, smooth normals and the capsule sweep against a heightfield.
#include "engine/physics/figure/heightfield_query.h"

#include <cmath>

#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"

namespace qhgl {

using namespace fig;

namespace {
// Block samples (i, j) of the covering triangle per case: V0, V1, V2.
constexpr int kQueryTriangle[4][3][2] = {
    {{1, 1}, {1, 2}, {2, 1}},
    {{2, 2}, {2, 1}, {1, 2}},
    {{1, 2}, {2, 2}, {1, 1}},
    {{2, 1}, {1, 1}, {2, 2}},
};
// Cell triangle vertices per case as offsets from the cell's lowest corner.
constexpr int kCellCase[4][3][2] = {
    {{0, 0}, {0, 1}, {1, 0}},
    {{1, 1}, {1, 0}, {0, 1}},
    {{0, 1}, {1, 1}, {0, 0}},
    {{1, 0}, {0, 0}, {1, 1}},
};

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

S_VECTOR4 PlaneNormalOf(const S_TRIANGLE& t) {
    S_TRIANGLE copy = t;
    for (auto& p : copy.p) {
        p.w = 0.0f;
    }
    UpdateTrianglePlane(&copy);
    return WithW(copy.plane.v, 0.0f);
}

// The same for the triangle through the points p[0..2].
S_VECTOR4 PlaneNormalOf(const S_VECTOR4* p) {
    S_TRIANGLE t{};
    t.p[0] = p[0];
    t.p[1] = p[1];
    t.p[2] = p[2];
    return PlaneNormalOf(t);
}

// First cell index along an axis of a position (trunc, minus one before the grid).
std::int32_t GridIndex(float coordinate, float cellSize) {
    const float f = coordinate * (1.0f / cellSize);
    if (!(f > -2.0e9f && f < 2.0e9f)) {
        return f > 0.0f ? 2000000000 : -2000000000;
    }
    std::int32_t i = static_cast<std::int32_t>(std::trunc(f));
    if (coordinate < 0.0f) {
        i -= 1;
    }
    return i;
}

} // namespace

void CHeightfieldQuery::GatherSamples(std::int32_t c, std::int32_t r) {
    const std::int32_t w = m_heightfield->Width(), d = m_heightfield->Depth();
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            m_samples[4 * j + i] = m_heightfield->Sample(Clamp(c - 1 + i, 0, w), Clamp(r - 1 + j, 0, d));
        }
    }
}

float CHeightfieldQuery::BlockHeight(int i, int j) const {
    return static_cast<float>(m_samples[4 * j + i] >> 8) * m_heightfield->m_heightStep +
           m_heightfield->MinHeight() - m_heightfield->m_originY;
}

S_VECTOR4 CHeightfieldQuery::BlockVertex(int i, int j) const {
    return V4(static_cast<float>(i) * m_cellSize, BlockHeight(i, j), static_cast<float>(j) * m_cellSize,
              0.0f);
}

void CHeightfieldQuery::Setup(float x, float z) {
    const CHeightfieldData* d = m_heightfield;
    m_cellSize = d->CellSize();
    const float cs = m_cellSize;
    const float xp = x + d->m_originX, zp = z + d->m_originZ;
    d->FindCell(&m_column, &m_row, xp, zp);
    GatherSamples(m_column, m_row);
    m_splitFlag = static_cast<std::int32_t>(m_samples[5] & 0xFFu);
    m_fx = std::fmod(xp, cs);
    m_fz = std::fmod(zp, cs);
    float a = m_fx, b = m_fz;
    if (m_fx == 0.0f && static_cast<float>(m_column) * cs < xp) {
        a = cs;
    }
    if (m_fz == 0.0f && static_cast<float>(m_row) * cs < zp) {
        b = cs;
    }
    m_blockOriginX = x - (a + cs);
    m_blockOriginZ = z - (b + cs);
    if (m_splitFlag == 0) {
        if (a + b >= cs) {
            m_triangleCase = 1;
            a = cs - a;
            b = cs - b;
        } else {
            m_triangleCase = 0;
        }
    } else if ((cs - a) + b >= cs) {
        m_triangleCase = 2;
        b = cs - b;
    } else {
        m_triangleCase = 3;
        a = cs - a;
    }
    m_legA = a;
    m_legB = b;
    for (int v = 0; v < 3; ++v) {
        const int i = kQueryTriangle[m_triangleCase][v][0], j = kQueryTriangle[m_triangleCase][v][1];
        m_triangle[v] = V4(static_cast<float>(i) * cs + m_blockOriginX, BlockHeight(i, j),
                           static_cast<float>(j) * cs + m_blockOriginZ, 0.0f);
    }
}

float CHeightfieldQuery::CalcHeight() const {
    const float inv = 1.0f / m_cellSize;
    const float u = m_legA * inv, v = m_legB * inv;
    const S_VECTOR4 &v0 = m_triangle[0], &v1 = m_triangle[1], &v2 = m_triangle[2];
    if (m_splitFlag == 0) {
        return v0.y + u * (v2.y - v0.y) + v * (v1.y - v0.y);
    }
    return v0.y + u * (v1.y - v0.y) + v * (v2.y - v0.y);
}

S_TRIANGLE* CHeightfieldQuery::MakeBlockCellTriangle(S_TRIANGLE* out, int i, int j, bool first) const {
    const bool split = (m_samples[4 * j + i] & 0xFFu) != 0;
    const int k = split ? (first ? 2 : 3) : (first ? 0 : 1);
    for (int v = 0; v < 3; ++v) {
        out->p[v] = BlockVertex(i + kCellCase[k][v][0], j + kCellCase[k][v][1]);
    }
    return out;
}

void CHeightfieldQuery::MakeBlockCellTrianglePair(S_TRIANGLE* first, S_TRIANGLE* second, int i, int j) const {
    MakeBlockCellTriangle(first, i, j, true);
    MakeBlockCellTriangle(second, i, j, false);
}

void CHeightfieldQuery::CollectBlockCellTriangles(S_TRIANGLE* out) const {
    int n = 0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            MakeBlockCellTrianglePair(&out[n], &out[n + 1], i, j);
            n += 2;
        }
    }
    const S_VECTOR4 offset = V4(m_blockOriginX, 0.0f, m_blockOriginZ);
    for (int t = 0; t < 18; ++t) {
        for (auto& p : out[t].p) {
            p = Vector4Add(p, offset);
        }
        UpdateTrianglePlane(&out[t]);
    }
}

int CHeightfieldQuery::CollectNeighbourTriangles(S_TRIANGLE* out, float x, float z) const {
    const CHeightfieldData* d = m_heightfield;
    const float cs = m_cellSize;
    auto range = [](std::int32_t f, std::int32_t cells, std::int32_t* lo, std::int32_t* hi) {
        *lo = f - 1 > 0 ? f - 1 : 0;
        *hi = f + 1 < cells - 1 ? f + 1 : cells - 1;
        if (*lo > *hi) {
            *lo = *hi = f < 0 ? 0 : cells - 1;
        }
    };
    std::int32_t c0, c1, r0, r1;
    range(GridIndex(x + d->m_originX, cs), d->Width(), &c0, &c1);
    range(GridIndex(z + d->m_originZ, cs), d->Depth(), &r0, &r1);
    int n = 0;
    for (std::int32_t r = r0; r <= r1; ++r) {
        for (std::int32_t c = c0; c <= c1; ++c) {
            const int i = Clamp(c - (m_column - 1), 0, 2), j = Clamp(r - (m_row - 1), 0, 2);
            for (int which = 0; which < 2; ++which) {
                S_TRIANGLE& t = out[n++];
                MakeBlockCellTriangle(&t, i, j, which == 0);
                const float ox = static_cast<float>(c - i) * cs - d->m_originX;
                const float oz = static_cast<float>(r - j) * cs - d->m_originZ;
                for (auto& p : t.p) {
                    p.x += ox;
                    p.z += oz;
                }
                UpdateTrianglePlane(&t);
            }
        }
    }
    return n;
}

// ---- smooth normals ----

void BlendEdgeNormals(S_VECTOR4* out, const S_VECTOR4* na, const S_VECTOR4* nb, const S_VECTOR4* axis,
                      const S_VECTOR4* direction) {
    if (Vector3Dot(*na, *axis) * Vector3Dot(*nb, *axis) >= 0.0f) {
        *out = WithW(Normalize3(Vector4Add(*na, *nb)), na->w + nb->w);
    } else {
        *out = Vector3Cross(*axis, *direction);
    }
}

void CHeightfieldQuery::CalcEdgeDirection(S_VECTOR4* direction, int i0, int j0, int i1, int j1) const {
    *direction = Normalize3(Vector4Subtract(BlockVertex(i1, j1), BlockVertex(i0, j0)));
}

void CHeightfieldQuery::CalcVertexNormal(S_VECTOR4* normal, int i, int j) const {
    const S_VECTOR4 p = BlockVertex(i, j);
    const S_VECTOR4 e = Normalize3(Vector4Subtract(BlockVertex(i + 1, j), p));
    const S_VECTOR4 w = Normalize3(Vector4Subtract(p, BlockVertex(i - 1, j)));
    const S_VECTOR4 tx = e.y * w.y >= 0.0f ? Normalize3(Vector4Add(e, w)) : V4(1, 0, 0);
    const S_VECTOR4 n = Normalize3(Vector4Subtract(BlockVertex(i, j + 1), p));
    const S_VECTOR4 s = Normalize3(Vector4Subtract(p, BlockVertex(i, j - 1)));
    const S_VECTOR4 tz = n.y * s.y >= 0.0f ? Normalize3(Vector4Add(n, s)) : V4(0, 0, 1);
    *normal = Vector3Cross(tz, tx);
}

void CHeightfieldQuery::CalcDiagonalNormal(S_VECTOR4* normal) const {
    S_TRIANGLE first, second;
    MakeBlockCellTrianglePair(&first, &second, 1, 1);
    const S_VECTOR4 na = PlaneNormalOf(first), nb = PlaneNormalOf(second);
    S_VECTOR4 axis, dir;
    if (m_splitFlag == 0) {
        axis = V4(0.7071f, 0.0f, 0.7071f);
        CalcEdgeDirection(&dir, 1, 2, 2, 1);
    } else {
        axis = V4(-0.7071f, 0.0f, 0.7071f);
        CalcEdgeDirection(&dir, 1, 1, 2, 2);
    }
    BlendEdgeNormals(normal, &na, &nb, &axis, &dir);
}

void CHeightfieldQuery::CalcColumnEdgeNormal(S_VECTOR4* normal) const {
    const S_VECTOR4 na = PlaneNormalOf(m_triangle);
    S_VECTOR4 dir;
    S_TRIANGLE neighbour;
    if (m_triangleCase == 1 || m_triangleCase == 3) {
        CalcEdgeDirection(&dir, 2, 1, 2, 2);
        MakeBlockCellTriangle(&neighbour, 2, 1, true);
    } else {
        CalcEdgeDirection(&dir, 1, 1, 1, 2);
        MakeBlockCellTriangle(&neighbour, 0, 1, false);
    }
    const S_VECTOR4 nb = PlaneNormalOf(neighbour);
    const S_VECTOR4 axis = V4(-1, 0, 0);
    BlendEdgeNormals(normal, &na, &nb, &axis, &dir);
}

void CHeightfieldQuery::CalcRowEdgeNormal(S_VECTOR4* normal) const {
    const S_VECTOR4 na = PlaneNormalOf(m_triangle);
    S_VECTOR4 dir;
    S_TRIANGLE neighbour;
    const float diff = m_legB - m_fz;
    if (diff < -kCoincident || diff > kCoincident) {
        CalcEdgeDirection(&dir, 1, 2, 2, 2);
        MakeBlockCellTriangle(&neighbour, 1, 2, (m_samples[4 * 2 + 1] & 0xFFu) != 1);
    } else {
        CalcEdgeDirection(&dir, 1, 1, 2, 1);
        MakeBlockCellTriangle(&neighbour, 1, 0, (m_samples[1] & 0xFFu) != 0);
    }
    const S_VECTOR4 nb = PlaneNormalOf(neighbour);
    const S_VECTOR4 axis = V4(0, 0, 1);
    BlendEdgeNormals(normal, &na, &nb, &axis, &dir);
}

void CHeightfieldQuery::CalcNormal(S_VECTOR4* normal) const {
    const float m = 0.05f * m_cellSize, hi = m_cellSize - m;
    S_VECTOR4 n;
    if (m_fx < m && m_fz < m) {
        CalcVertexNormal(&n, 1, 1);
    } else if (m_fx < m && m_fz > hi) {
        CalcVertexNormal(&n, 1, 2);
    } else if (m_fx > hi && m_fz < m) {
        CalcVertexNormal(&n, 2, 1);
    } else if (m_fx > hi && m_fz > hi) {
        CalcVertexNormal(&n, 2, 2);
    } else if (m_legA + m_legB > hi) {
        CalcDiagonalNormal(&n);
    } else if (m_legA < m) {
        CalcColumnEdgeNormal(&n);
    } else if (m_legB < m) {
        CalcRowEdgeNormal(&n);
    } else {
        n = PlaneNormalOf(m_triangle);
    }
    *normal = WithW(Normalize3(n), 0.0f);
}

// ---- public point queries ----

bool IsInsideHeightfieldGrid(const CHeightfieldData* data, float x, float z) {
    const std::int32_t c = GridIndex(x + data->m_originX, data->CellSize());
    const std::int32_t r = GridIndex(z + data->m_originZ, data->CellSize());
    return !(c < 0 || c >= data->Width() || r < 0 || r >= data->Depth());
}

float CalcHeightfieldHeightAndNormal(const CHeightfieldData* data, S_VECTOR4* normal, float x, float z) {
    CHeightfieldQuery q(data);
    q.Setup(x, z);
    q.CalcNormal(normal);
    return q.CalcHeight();
}

void CalcHeightfieldNormal(const CHeightfieldData* data, S_VECTOR4* normal, float x, float z) {
    CHeightfieldQuery q(data);
    q.Setup(x, z);
    q.CalcNormal(normal);
}

float GetHeightfieldTriangleAndHeight(const CHeightfieldData* data, S_TRIANGLE* out, float x, float z) {
    CHeightfieldQuery q(data);
    q.Setup(x, z);
    out->p[0] = q.m_triangle[0];
    out->p[1] = q.m_triangle[1];
    out->p[2] = q.m_triangle[2];
    UpdateTrianglePlane(out);
    return q.CalcHeight();
}

bool FindHeightfieldTriangle(const CHeightfieldData* data, float* height, S_TRIANGLE* out, float x, float z) {
    if (!IsInsideHeightfieldGrid(data, x, z)) {
        return false;
    }
    *height = GetHeightfieldTriangleAndHeight(data, out, x, z);
    return true;
}

void GetHeightfieldTriangle(const CHeightfieldData* data, S_TRIANGLE* out, float x, float z) {
    GetHeightfieldTriangleAndHeight(data, out, x, z);
}

int CollectHeightfieldTriangles(const CHeightfieldData* data, S_TRIANGLE* out, float x, float z) {
    CHeightfieldQuery q(data);
    q.Setup(x, z);
    return q.CollectNeighbourTriangles(out, x, z);
}

void CollectHeightfieldBlockCellTriangles(const CHeightfieldData* data, S_TRIANGLE* out, float x, float z) {
    CHeightfieldQuery q(data);
    q.Setup(x, z);
    q.CollectBlockCellTriangles(out);
}

void ProbeHeightfieldUnchecked(const CHeightfieldData* data, S_HEIGHTFIELD_PROBE* probe) {
    CHeightfieldQuery q(data);
    q.Setup(probe->x, probe->z);
    q.CalcNormal(&probe->normal);
    probe->height = q.CalcHeight();
    probe->cellIndex = static_cast<std::int64_t>(data->Width()) * q.m_row + q.m_column;
    probe->triangleCase = q.m_triangleCase;
    probe->splitFlag = q.m_splitFlag;
}

bool ProbeHeightfield(const CHeightfieldData* data, S_HEIGHTFIELD_PROBE* probe) {
    if (!IsInsideHeightfieldGrid(data, probe->x, probe->z)) {
        return false;
    }
    ProbeHeightfieldUnchecked(data, probe);
    return true;
}

// ---- capsule sweep ----

bool SweepCapsuleAgainstHeightfield(const CHeightfieldData* data, float* time, S_VECTOR4* normal,
                                    const S_CAPSULE* cap, const S_VECTOR4* motion) {
    *time = 1.0f;
    const float mLen = Vector3Length(*motion);
    if (!(mLen > 0.0f)) {
        // A zero motion has no direction to sweep along.
        return false;
    }
    const S_VECTOR4 c = cap->centre;
    S_CAPSULE work{V4(0, 0, 0, c.w), cap->axis, cap->halfLength, cap->radius};
    const S_VECTOR4 start = work.centre;
    S_TRIANGLE tris[18];
    CollectHeightfieldBlockCellTriangles(data, tris, c.x, c.z);
    const S_VECTOR4 back = V4(-c.x, -c.y, -c.z, 0.0f);
    for (auto& t : tris) {
        TranslateTriangle(&t, &back);
    }
    const S_VECTOR4 u = Vector4Scale(*motion, 1.0f / mLen);
    bool hit = false;
    S_VECTOR4 best{};
    for (const auto& t : tris) {
        if (!(Vector3Dot(u, t.plane.v) <= -kCoincident)) {
            continue;
        }
        float s = 0.0f;
        work.centre = start;
        S_VECTOR4 contact{};
        bool touching = false;
        for (int steps = 0; steps < 5;) {
            S_VECTOR4 p, r;
            if (!FindClosestPointsCapsuleTriangle(&p, &r, &work, &t)) {
                S_VECTOR4 dummy;
                FindPenetrationCapsuleTriangle(&p, &dummy, &work, &t, nullptr);
                contact = p;
                touching = true;
                break;
            }
            const float d = Vector3Length(Vector4Subtract(r, p));
            if (d < kCoincident) {
                contact = p;
                touching = true;
                break;
            }
            const float v = Vector3Dot(*motion, Vector4Scale(Vector4Subtract(r, p), 1.0f / d));
            if (v < 0.04f * mLen + kCoincident) {
                break;
            }
            s += d / v;
            if (s > 1.0f) {
                break;
            }
            work.centre = Madd(start, *motion, s);
            ++steps;
        }
        if (!touching) {
            continue;
        }
        S_SEGMENT axis;
        GetAxisSegment(&work, &axis);
        S_VECTOR4 q;
        CalcClosestPointOnSegment(&axis, &q, &contact);
        const S_VECTOR4 n = WithW(Neg3(Normalize3(Vector4Subtract(contact, q))), 0.0f);
        if (s < *time && Vector3Dot(n, u) < -kCoincident) {
            *time = s;
            best = n;
            hit = true;
        }
    }
    if (hit) {
        *normal = WithW(Normalize3(best), 0.0f);
    }
    return hit;
}

bool SweepCapsuleAgainstHeightfieldFigure(const S_HEIGHTFIELD* hf, float* time, S_VECTOR4* normal,
                                          const S_CAPSULE* cap, const S_VECTOR4* motion) {
    return SweepCapsuleAgainstHeightfield(hf->data, time, normal, cap, motion);
}

} // namespace qhgl
