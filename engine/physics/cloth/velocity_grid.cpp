// The velocity grid: set-up, the stable-fluids step, splats and sampling.
#include "engine/physics/cloth/velocity_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/math/math.h"
#include "engine/core/system.h"

namespace qhgl {

namespace {
constexpr u32 kN = CVelocityGrid::kCells;
constexpr u32 kCellCount = kN * kN * kN;
constexpr u32 kInner = kN - 2;
constexpr u32 kClothAllocationCategory = 8;
} // namespace

CVelocityGrid::CVelocityGrid(IMemoryAllocator* allocator)
    : gridToWorld(MatrixIdentity()), worldToGrid(MatrixIdentity()), m_allocator(allocator) {}

CVelocityGrid* CVelocityGrid::CreateVelocityGrid(IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr) {
        return nullptr;
    }
    const AllocationTag tag(kClothAllocationCategory);
    void* block = allocator->AllocateAligned(sizeof(CVelocityGrid), alignof(CVelocityGrid), &tag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* grid = new (block) CVelocityGrid(allocator);
    grid->SetReferenceCount(1);
    return grid;
}

void CVelocityGrid::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    allocator->Free(m_block);
    allocator->Free(m_debugVertices);
    this->~CVelocityGrid();
    allocator->Free(this);
}

bool CVelocityGrid::SetUp(S_VECTOR4* minimum, S_VECTOR4* maximum, bool debugDrawing) {
    *minimum = Vector4Scale(*minimum, 1.2f);
    *maximum = Vector4Scale(*maximum, 1.2f);
    const S_VECTOR4 e = Vector4Subtract(*maximum, *minimum);
    float l;
    if (e.x > e.y) {
        l = e.x > e.z ? e.x : e.z;
    } else {
        l = e.z > e.y ? e.z : e.y;
    }
    m_origin =
        S_VECTOR4{(minimum->x + maximum->x) * 0.5f - l * 0.5f, (minimum->y + maximum->y) * 0.5f - l * 0.5f,
                  (minimum->z + maximum->z) * 0.5f - l * 0.5f, 1.0f};
    m_cellSize = l / 7.0f;
    const float side = 8.0f * m_cellSize;
    m_far = S_VECTOR4{m_origin.x + side, m_origin.y + side, m_origin.z + side, 1.0f};
    if (m_block == nullptr) {
        const AllocationTag tag(kClothAllocationCategory);
        m_block = static_cast<float*>(
            m_allocator->AllocateAlignedCleared(static_cast<u64>(kCellCount) * 10 * sizeof(float), 16, &tag));
        if (m_block == nullptr) {
            return false;
        }
    }
    std::memset(m_block, 0, static_cast<size_t>(kCellCount) * 10 * sizeof(float));
    for (u32 a = 0; a < 6; ++a) {
        m_arrays[a] = m_block + a * kCellCount;
    }
    m_vorticity = m_block + 6 * kCellCount;
    gridToWorld = MatrixIdentity();
    worldToGrid = MatrixIdentity();
    if (debugDrawing && m_debugVertices == nullptr) {
        // Vertices and indices in one block: 72 bytes and two indices per cell.
        const AllocationTag tag(kClothAllocationCategory);
        const u64 vertexBytes = static_cast<u64>(kCellCount) * 2 * sizeof(S_VELOCITY_DEBUG_VERTEX);
        auto* debug = static_cast<u8*>(m_allocator->AllocateAligned(
            vertexBytes + static_cast<u64>(kCellCount) * 2 * sizeof(u32), 16, &tag));
        if (debug == nullptr) {
            m_allocator->Free(m_block);
            m_block = nullptr;
            for (float*& a : m_arrays) {
                a = nullptr;
            }
            m_vorticity = nullptr;
            return false;
        }
        m_debugVertices = reinterpret_cast<S_VELOCITY_DEBUG_VERTEX*>(debug);
        m_debugIndices = reinterpret_cast<u32*>(debug + vertexBytes);
        for (u32 i = 0; i < kCellCount; ++i) {
            m_debugIndices[2 * i] = i;
            m_debugIndices[2 * i + 1] = i + kCellCount;
        }
    }
    flags = debugDrawing ? (flags | 1u) : (flags & ~1u);
    return true;
}

void CVelocityGrid::UpdateDebugLines() {
    if ((flags & 1u) == 0 || m_debugVertices == nullptr || m_block == nullptr) {
        return;
    }
    for (u32 k = 0; k < kN; ++k) {
        for (u32 j = 0; j < kN; ++j) {
            for (u32 i = 0; i < kN; ++i) {
                const u32 c = Index(i, j, k);
                const S_VECTOR4 corner{m_origin.x + static_cast<float>(i) * m_cellSize,
                                       m_origin.y + static_cast<float>(j) * m_cellSize,
                                       m_origin.z + static_cast<float>(k) * m_cellSize, 1.0f};
                const S_VECTOR4 p = Vector4Transform(corner, &gridToWorld);
                const S_VECTOR4 v{m_arrays[0][c], m_arrays[2][c], m_arrays[4][c], 0.0f};
                const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                // Speeds above 40 wrap the shade around: only the low byte is kept.
                const u32 shade =
                    static_cast<u32>(static_cast<s64>(255.0f * std::sqrt(speed / 40.0f))) & 0xFFu;
                S_VELOCITY_DEBUG_VERTEX& start = m_debugVertices[c];
                S_VELOCITY_DEBUG_VERTEX& end = m_debugVertices[c + kCellCount];
                const float position[4] = {p.x, p.y, p.z, 1.0f};
                const float normal[4] = {0.0f, 1.0f, 0.0f, 0.0f};
                std::memcpy(start.position, position, sizeof(position));
                std::memcpy(start.normal, normal, sizeof(normal));
                start.colour = shade * 0x01000001u;
                const float moved[4] = {p.x + v.x, p.y + v.y, p.z + v.z, 1.0f};
                std::memcpy(end.position, moved, sizeof(moved));
                std::memcpy(end.normal, normal, sizeof(normal));
                end.colour = v.z > 0.0f ? 0xFF0000FFu : 0xFF00FFFFu;
            }
        }
    }
}

void CVelocityGrid::ClearBoundary(float* a) const {
    for (u32 k = 0; k < kN; ++k) {
        for (u32 j = 0; j < kN; ++j) {
            for (u32 i = 0; i < kN; ++i) {
                if (i == 0 || j == 0 || k == 0 || i == kN - 1 || j == kN - 1 || k == kN - 1) {
                    a[Index(i, j, k)] = 0.0f;
                }
            }
        }
    }
}

void CVelocityGrid::ClearSources() {
    if (m_block == nullptr) {
        return;
    }
    for (u32 a = 1; a < 6; a += 2) {
        std::memset(m_arrays[a], 0, kCellCount * sizeof(float));
    }
}

void CVelocityGrid::AddSources(float dt) {
    for (u32 axis = 0; axis < 3; ++axis) {
        float* velocity = m_arrays[2 * axis];
        const float* source = m_arrays[2 * axis + 1];
        for (u32 c = 0; c < kCellCount; ++c) {
            velocity[c] += dt * source[c];
        }
    }
}

void CVelocityGrid::Diffuse(float dt) {
    const float a = static_cast<float>(kInner * kInner * kInner) * dt * viscosity;
    const float scale = 1.0f / (1.0f + 6.0f * a);
    for (u32 axis = 0; axis < 3; ++axis) {
        const float* velocity = m_arrays[2 * axis];
        float* x = m_arrays[2 * axis + 1];
        for (int sweep = 0; sweep < 3; ++sweep) {
            for (u32 k = 1; k < kN - 1; ++k) {
                for (u32 j = 1; j < kN - 1; ++j) {
                    for (u32 i = 1; i < kN - 1; ++i) {
                        const float around = x[Index(i - 1, j, k)] + x[Index(i + 1, j, k)] +
                                             x[Index(i, j - 1, k)] + x[Index(i, j + 1, k)] +
                                             x[Index(i, j, k - 1)] + x[Index(i, j, k + 1)];
                        x[Index(i, j, k)] = (velocity[Index(i, j, k)] + a * around) * scale;
                    }
                }
            }
            ClearBoundary(x);
        }
    }
}

void CVelocityGrid::Project(float* u, float* v, float* w, float* p, float* divergence) {
    const float h = -0.5f / static_cast<float>(kInner);
    for (u32 k = 1; k < kN - 1; ++k) {
        for (u32 j = 1; j < kN - 1; ++j) {
            for (u32 i = 1; i < kN - 1; ++i) {
                divergence[Index(i, j, k)] = (u[Index(i + 1, j, k)] - u[Index(i - 1, j, k)]) * h +
                                             (v[Index(i, j + 1, k)] - v[Index(i, j - 1, k)]) * h +
                                             (w[Index(i, j, k + 1)] - w[Index(i, j, k - 1)]) * h;
                p[Index(i, j, k)] = 0.0f;
            }
        }
    }
    ClearBoundary(divergence);
    ClearBoundary(p);
    for (int sweep = 0; sweep < 3; ++sweep) {
        for (u32 k = 1; k < kN - 1; ++k) {
            for (u32 j = 1; j < kN - 1; ++j) {
                for (u32 i = 1; i < kN - 1; ++i) {
                    const float around = p[Index(i - 1, j, k)] + p[Index(i + 1, j, k)] +
                                         p[Index(i, j - 1, k)] + p[Index(i, j + 1, k)] +
                                         p[Index(i, j, k - 1)] + p[Index(i, j, k + 1)];
                    p[Index(i, j, k)] = (divergence[Index(i, j, k)] + around) * 0.16666667f;
                }
            }
        }
        ClearBoundary(p);
    }
    const float g = 0.5f * static_cast<float>(kInner);
    for (u32 k = 1; k < kN - 1; ++k) {
        for (u32 j = 1; j < kN - 1; ++j) {
            for (u32 i = 1; i < kN - 1; ++i) {
                u[Index(i, j, k)] -= g * (p[Index(i + 1, j, k)] - p[Index(i - 1, j, k)]);
                v[Index(i, j, k)] -= g * (p[Index(i, j + 1, k)] - p[Index(i, j - 1, k)]);
                w[Index(i, j, k)] -= g * (p[Index(i, j, k + 1)] - p[Index(i, j, k - 1)]);
            }
        }
    }
    ClearBoundary(u);
    ClearBoundary(v);
    ClearBoundary(w);
}

void CVelocityGrid::Advect(float dt) {
    const float dt0 = dt * static_cast<float>(kInner);
    const float* su = m_arrays[1];
    const float* sv = m_arrays[3];
    const float* sw = m_arrays[5];
    const float high = static_cast<float>(kInner) + 0.5f;
    for (u32 k = 1; k < kN - 1; ++k) {
        for (u32 j = 1; j < kN - 1; ++j) {
            for (u32 i = 1; i < kN - 1; ++i) {
                const u32 c = Index(i, j, k);
                const float x = std::clamp(static_cast<float>(i) - dt0 * su[c], 0.5f, high);
                const float y = std::clamp(static_cast<float>(j) - dt0 * sv[c], 0.5f, high);
                const float z = std::clamp(static_cast<float>(k) - dt0 * sw[c], 0.5f, high);
                const u32 i0 = static_cast<u32>(x);
                const u32 j0 = static_cast<u32>(y);
                const u32 k0 = static_cast<u32>(z);
                const float s1 = x - static_cast<float>(i0);
                const float t1 = y - static_cast<float>(j0);
                const float r1 = z - static_cast<float>(k0);
                for (u32 axis = 0; axis < 3; ++axis) {
                    const float* d0 = m_arrays[2 * axis + 1];
                    const auto at = [&](u32 a, u32 b, u32 e) { return d0[Index(a, b, e)]; };
                    const float low = (1.0f - t1) * ((1.0f - s1) * at(i0, j0, k0) + s1 * at(i0 + 1, j0, k0)) +
                                      t1 * ((1.0f - s1) * at(i0, j0 + 1, k0) + s1 * at(i0 + 1, j0 + 1, k0));
                    const float upper =
                        (1.0f - t1) * ((1.0f - s1) * at(i0, j0, k0 + 1) + s1 * at(i0 + 1, j0, k0 + 1)) +
                        t1 * ((1.0f - s1) * at(i0, j0 + 1, k0 + 1) + s1 * at(i0 + 1, j0 + 1, k0 + 1));
                    m_arrays[2 * axis][c] = (1.0f - r1) * low + r1 * upper;
                }
            }
        }
    }
    for (u32 axis = 0; axis < 3; ++axis) {
        ClearBoundary(m_arrays[2 * axis]);
    }
}

void CVelocityGrid::ConfineVorticity() {
    const float s = vorticityStrength;
    float* u = m_arrays[0];
    float* v = m_arrays[2];
    float* w = m_arrays[4];
    for (u32 k = 1; k < kN - 1; ++k) {
        for (u32 j = 1; j < kN - 1; ++j) {
            for (u32 i = 1; i < kN - 1; ++i) {
                float* o = m_vorticity + 4 * Index(i, j, k);
                o[0] = (w[Index(i, j + 1, k)] - w[Index(i, j - 1, k)]) -
                       (v[Index(i, j, k + 1)] - v[Index(i, j, k - 1)]);
                o[1] = (u[Index(i, j, k + 1)] - u[Index(i, j, k - 1)]) -
                       (w[Index(i + 1, j, k)] - w[Index(i - 1, j, k)]);
                o[2] = (v[Index(i + 1, j, k)] - v[Index(i - 1, j, k)]) -
                       (u[Index(i, j + 1, k)] - u[Index(i, j - 1, k)]);
                o[3] = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
            }
        }
    }
    const auto length = [&](u32 i, u32 j, u32 k) { return m_vorticity[4 * Index(i, j, k) + 3]; };
    for (u32 k = 1; k < kN - 1; ++k) {
        for (u32 j = 1; j < kN - 1; ++j) {
            for (u32 i = 1; i < kN - 1; ++i) {
                const float gx = length(i + 1, j, k) - length(i - 1, j, k);
                const float gy = length(i, j + 1, k) - length(i, j - 1, k);
                const float gz = length(i, j, k + 1) - length(i, j, k - 1);
                const float gSq = gx * gx + gy * gy + gz * gz;
                if (std::fabs(gSq) <= 0.000011920929f) {
                    continue;
                }
                const float inv = 1.0f / std::sqrt(gSq);
                const float nx = gx * inv, ny = gy * inv, nz = gz * inv;
                const float* o = m_vorticity + 4 * Index(i, j, k);
                const u32 c = Index(i, j, k);
                m_arrays[1][c] += s * (ny * o[2] - nz * o[1]);
                m_arrays[3][c] += s * (nz * o[0] - nx * o[2]);
                m_arrays[5][c] += s * (nx * o[1] - ny * o[0]);
            }
        }
    }
}

void CVelocityGrid::StepWithoutConfinement(float dt) {
    if (m_block == nullptr) {
        return;
    }
    AddSources(dt);
    Diffuse(dt);
    Project(m_arrays[1], m_arrays[3], m_arrays[5], m_arrays[0], m_arrays[2]);
    Advect(dt);
    Project(m_arrays[0], m_arrays[2], m_arrays[4], m_arrays[1], m_arrays[3]);
}

void CVelocityGrid::Step(float dt) {
    if (m_block == nullptr) {
        return;
    }
    if (vorticityStrength > 0.0f) {
        ConfineVorticity();
    }
    StepWithoutConfinement(dt);
    ClearSources();
}

void CVelocityGrid::AddVelocity(const S_VECTOR4& worldPoint, const S_VECTOR4& velocity) {
    if (m_block == nullptr || !(m_cellSize > 0.0f)) {
        return;
    }
    const S_VECTOR4 p =
        Vector4Transform(S_VECTOR4{worldPoint.x, worldPoint.y, worldPoint.z, 1.0f}, &worldToGrid);
    const float fx = (p.x - m_origin.x) / m_cellSize;
    const float fy = (p.y - m_origin.y) / m_cellSize;
    const float fz = (p.z - m_origin.z) / m_cellSize;
    // Checked as floats first, so a point far outside never overflows the index.
    if (!(fx >= 0.0f && fy >= 0.0f && fz >= 0.0f && fx < kN - 1 && fy < kN - 1 && fz < kN - 1)) {
        return;
    }
    const u32 i = static_cast<u32>(fx), j = static_cast<u32>(fy), k = static_cast<u32>(fz);
    const S_VECTOR4 v = Vector4Scale(Vector4Add(Vector4Add(Vector4Scale(worldToGrid.r[0], velocity.x),
                                                           Vector4Scale(worldToGrid.r[1], velocity.y)),
                                                Vector4Scale(worldToGrid.r[2], velocity.z)),
                                     0.5f);
    for (u32 dk = 0; dk < 2; ++dk) {
        for (u32 dj = 0; dj < 2; ++dj) {
            for (u32 di = 0; di < 2; ++di) {
                const u32 c = Index(i + di, j + dj, k + dk);
                m_arrays[1][c] += v.x;
                m_arrays[3][c] += v.y;
                m_arrays[5][c] += v.z;
            }
        }
    }
}

S_VECTOR4 CVelocityGrid::SampleLocal(const S_VECTOR4& point) const {
    const S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_block == nullptr || !(m_cellSize > 0.0f)) {
        return zero;
    }
    const float fx = (point.x - m_origin.x) / m_cellSize;
    const float fy = (point.y - m_origin.y) / m_cellSize;
    const float fz = (point.z - m_origin.z) / m_cellSize;
    // Truncation toward zero: a point just below the origin truncates to cell 0 and is sampled there.
    if (!(fx > -1.0f && fy > -1.0f && fz > -1.0f && fx < kN - 1 && fy < kN - 1 && fz < kN - 1)) {
        return zero;
    }
    const u32 i = static_cast<u32>(static_cast<s32>(fx));
    const u32 j = static_cast<u32>(static_cast<s32>(fy));
    const u32 k = static_cast<u32>(static_cast<s32>(fz));
    const float s1 = (point.x - m_origin.x - static_cast<float>(i) * m_cellSize) / m_cellSize;
    const float t1 = (point.y - m_origin.y - static_cast<float>(j) * m_cellSize) / m_cellSize;
    const float r1 = (point.z - m_origin.z - static_cast<float>(k) * m_cellSize) / m_cellSize;
    float out[3];
    for (u32 axis = 0; axis < 3; ++axis) {
        const float* d = m_arrays[2 * axis];
        const auto at = [&](u32 a, u32 b, u32 e) { return d[Index(a, b, e)]; };
        const float low = (1.0f - t1) * ((1.0f - s1) * at(i, j, k) + s1 * at(i + 1, j, k)) +
                          t1 * ((1.0f - s1) * at(i, j + 1, k) + s1 * at(i + 1, j + 1, k));
        const float upper = (1.0f - t1) * ((1.0f - s1) * at(i, j, k + 1) + s1 * at(i + 1, j, k + 1)) +
                            t1 * ((1.0f - s1) * at(i, j + 1, k + 1) + s1 * at(i + 1, j + 1, k + 1));
        out[axis] = ((1.0f - r1) * low + r1 * upper) * 30.0f;
    }
    return S_VECTOR4{out[0], out[1], out[2], 0.0f};
}

S_VECTOR4 CVelocityGrid::SampleWorld(const S_VECTOR4& point) const {
    const S_VECTOR4 local = Vector4Transform(S_VECTOR4{point.x, point.y, point.z, 1.0f}, &worldToGrid);
    const S_VECTOR4 v = SampleLocal(local);
    S_VECTOR4 out =
        Vector4Add(Vector4Add(Vector4Scale(gridToWorld.r[0], v.x), Vector4Scale(gridToWorld.r[1], v.y)),
                   Vector4Scale(gridToWorld.r[2], v.z));
    out.w = 0.0f;
    return out;
}

} // namespace qhgl
