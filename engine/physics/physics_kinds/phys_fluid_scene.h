// The particle-fluid scene a physics scene may carry, as the physics kinds call it. The fluid system itself
// is not in this tree: CreateFluidScene makes none, and a scene without one answers every fluid call
// neutrally (nothing to configure, no particles, ready).
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {

class CCollisionWorld;
class IMemoryAllocator;

class CFluidScene {
public:
    virtual ~CFluidScene() = default;
    virtual void Reset() = 0;
    virtual void Configure(const void* parameters) = 0;
    virtual void SetBounds(float minX, float minY, float minZ, std::uint32_t maxX, std::uint32_t maxY,
                           std::uint32_t maxZ) = 0;
    virtual void AddParticles(std::uint32_t count, const S_VECTOR4* positions, const void* parameters) = 0;
    virtual void SetTimeStep(float value) = 0;
    virtual void AddCollider(void* object) = 0;
    virtual void UpdateCollider(void* object) = 0;
    virtual void Commit() = 0;
    virtual void SetHeights(const float* samples, std::uint32_t count) = 0;
    virtual void PrepareRender() = 0;
    virtual void UpdateRenderData() = 0;
    virtual bool GetRenderBuffer(void* engine, void* context, void** out) = 0;
    virtual void* GetRenderResource() = 0;
    virtual bool GetRenderCount(std::uint32_t* out) = 0;
    virtual std::uint32_t CountParticles() const = 0;
    virtual bool IsReady() const = 0;
    virtual void DebugCall(void* pointer) = 0;
    virtual void CellCall(std::uint32_t row, std::uint32_t column) = 0;
    virtual void Call3(std::uint64_t a, std::uint64_t b, std::uint64_t c) = 0;
    virtual void Call3b(std::uint64_t a, std::uint64_t b, std::uint64_t c) = 0;
    // Runs before the last reference goes.
    virtual void Shutdown() = 0;
};

// The fluid scene of a physics scene over its collision world; none while the fluid system is absent.
CFluidScene* CreateFluidScene(IMemoryAllocator* allocator, CCollisionWorld* world);
// Shuts the scene down and frees it; null is ignored.
void DestroyFluidScene(CFluidScene* scene);

} // namespace qhgl
