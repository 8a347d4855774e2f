// A small stable-fluids velocity field on an 8 x 8 x 8 grid in a box of the world, stirred by splats and
// sampled by the cloth solver for a moving air flow.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class IMemoryAllocator;

class CVelocityGrid final : public CResource {
public:
    static constexpr u32 kCells = 8;

    // A grid with one reference from `allocator` (null: the engine's default); null on failure.
    static CVelocityGrid* Create(IMemoryAllocator* allocator);

    // A cube about the box between the corners, each first scaled by 1.2 (in place). False when the arrays
    // cannot be allocated, or when debug drawing is asked for: this build has no device to draw with.
    bool SetUp(S_VECTOR4* minimum, S_VECTOR4* maximum, bool debugDrawing);

    void Step(float dt);
    void StepWithoutConfinement(float dt);
    void ClearSources();

    // Splats a world-space velocity into the source arrays at the eight cells about a world point.
    void AddVelocity(const S_VECTOR4& worldPoint, const S_VECTOR4& velocity);
    // Trilinear velocity times 30 at a grid-space point; zero outside.
    S_VECTOR4 SampleLocal(const S_VECTOR4& point) const;
    S_VECTOR4 SampleWorld(const S_VECTOR4& point) const;

    void DeleteThis() override;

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
    float* m_vorticity = nullptr; // four floats per cell
};

} // namespace qhgl
