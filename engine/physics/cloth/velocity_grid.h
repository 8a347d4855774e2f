// A small stable-fluids velocity field on an 8 x 8 x 8 grid in a box of the world, stirred by splats and
// sampled by the cloth solver for a moving air flow.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class IMemoryAllocator;

// One vertex of the debug lines: position (w 1), normal, packed colour.
struct S_VELOCITY_DEBUG_VERTEX {
    float position[4];
    float normal[4];
    u32 colour;
};
static_assert(sizeof(S_VELOCITY_DEBUG_VERTEX) == 36);

class CVelocityGrid final : public CResource {
public:
    static constexpr u32 kCells = 8;

    // A grid with one reference from `allocator` (null: the engine's default); null on failure.
    static CVelocityGrid* CreateVelocityGrid(IMemoryAllocator* allocator);

    // A cube about the box between the corners, each first scaled by 1.2 (in place). False when the arrays
    // or the debug line buffers cannot be allocated (nothing is kept then).
    bool SetUp(S_VECTOR4* minimum, S_VECTOR4* maximum, bool debugDrawing);

    // Writes the debug lines while debug drawing is on: every cell's start vertex in index order, then every
    // cell's end vertex; line i joins vertex i and vertex i + 512. The buffers stay in memory: the grid has
    // no device of its own, so whoever draws them uploads them.
    void UpdateDebugLines();
    bool IsDebugDrawing() const { return (flags & 1u) != 0; }
    const S_VELOCITY_DEBUG_VERTEX* GetDebugVertices() const { return m_debugVertices; }
    const u32* GetDebugIndices() const { return m_debugIndices; }

    void Step(float dt);
    void StepWithoutConfinement(float dt);
    void ClearSources();

    // Splats a world-space velocity into the source arrays at the eight cells about a world point.
    void AddVelocity(const S_VECTOR4& worldPoint, const S_VECTOR4& velocity);
    // Trilinear velocity times 30 at a grid-space point; zero outside.
    S_VECTOR4 SampleLocal(const S_VECTOR4& point) const;
    S_VECTOR4 SampleWorld(const S_VECTOR4& point) const;

    void DeleteThis() override;

    u32 flags = 0; // bit 0: debug drawing
    float viscosity = 0.0f;
    float vorticityStrength = 0.0f;
    S_MATRIX gridToWorld;
    S_MATRIX worldToGrid;

    const S_VECTOR4& GetOrigin() const { return m_origin; }
    float GetCellSize() const { return m_cellSize; }
    // Cell (i, j, k) of one of the six arrays: 0 velocity x, 1 source x, 2 velocity y, 3 source y,
    // 4 velocity z, 5 source z.
    float& Cell(u32 array, u32 i, u32 j, u32 k) { return m_arrays[array][Index(i, j, k)]; }

private:
    explicit CVelocityGrid(IMemoryAllocator* allocator);
    ~CVelocityGrid() override = default;

    static u32 Index(u32 i, u32 j, u32 k) { return i + kCells * (j + kCells * k); }
    void ClearBoundary(float* a) const;
    void Diffuse(float dt);
    void Project(float* u, float* v, float* w, float* p, float* divergence);
    void Advect(float dt);
    void AddSources(float dt);
    void ConfineVorticity();

    IMemoryAllocator* m_allocator;
    S_VECTOR4 m_origin{};
    S_VECTOR4 m_far{};
    float m_cellSize = 0.0f;
    float* m_block = nullptr;
    float* m_arrays[6] = {};
    float* m_vorticity = nullptr;                       // four floats per cell
    S_VELOCITY_DEBUG_VERTEX* m_debugVertices = nullptr; // two per cell
    u32* m_debugIndices = nullptr;                      // two per cell
};

} // namespace qhgl
