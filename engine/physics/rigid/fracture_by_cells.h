// Breaking a rigid body's convex collision object into pieces along convex cells: per piece a polyhedron
// shape, its centroid and, with a render model, the piece's model data.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/rigid/fracture_geometry.h"

namespace qhgl {

class CGraphicsDevice;
class CModelData;
class CPhysEntity;
struct S_CAP_UV_PROJECTION;

// A block that goes back to the allocator it came from exactly once, on every exit path.
class CAllocatorBlock {
public:
    CAllocatorBlock() = default;
    CAllocatorBlock(void* block, IMemoryAllocator* allocator) : m_block(block), m_allocator(allocator) {}
    ~CAllocatorBlock() { Release(); }
    CAllocatorBlock(const CAllocatorBlock&) = delete;
    CAllocatorBlock& operator=(const CAllocatorBlock&) = delete;
    void Release() {
        if (m_block != nullptr && m_allocator != nullptr) {
            m_allocator->Free(m_block);
        }
        m_block = nullptr;
        m_allocator = nullptr;
    }
    void* Get() const { return m_block; }

private:
    void* m_block = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
};

// The capacity factor of a submesh cutter for P planes per cell and I indices.
float SubmeshCapacityFactor(std::int32_t planeCount, std::int32_t indexCount);

// The byte budget of all piece model data: a limit (0 = none) and the bytes already in use.
struct S_FRACTURE_BUDGET {
    std::uint32_t limit = 0;
    std::uint32_t used = 0;
};

// A cell's own plane list.
struct S_FRACTURE_PLANE_LIST {
    std::uint32_t count = 0;
    const S_FRACTURE_PLANE* planes = nullptr;
};

class CShaderRegistry;

// Looks up each mesh's material of the model data by name hash in the shader registry (its fallback when
// absent) and binds it; false when a material stays unbound. The model data format is not in the engine
// yet, so no material can be read and the answer is false.
bool BindModelDataShaders(CShaderRegistry* registry, CModelData* model, bool flag);

struct S_FRACTURE_BY_CELLS {
    CGraphicsDevice* device = nullptr;
    CShaderRegistry* shaderRegistry = nullptr; // optional: each piece's model data is bound to it
    S_FRACTURE_BUDGET* budget = nullptr;
    CModelData* model = nullptr;
    S_MATRIX modelMatrix{};
    const S_CAP_UV_PROJECTION* capProjection = nullptr;
    std::uint32_t cellCount = 0;
    CCollisionHullData* const* cells = nullptr;
    const S_MATRIX* cellTransforms = nullptr;
    const S_FRACTURE_PLANE_LIST* planeLists = nullptr; // null: the planes of each cell's faces
    IMemoryAllocator* allocator = nullptr;
    float capacityScale = 1.0f;
    std::uint64_t scratchSize = 0;
    void* scratch = nullptr;
};

// Cuts the convex polyhedron `shape` by every cell. Pieces are written densely: piece j's shape, model
// (null without a model) and centroid share index j of the out arrays (each at least cell count long).
// With a model, the model's submeshes must be readable: until the model data format is in the engine no
// model is, and the operation gives no piece.
void FractureByCells(const S_FRACTURE_BY_CELLS& request, CCollisionObject* shape, std::uint32_t* pieceCount,
                     CCollisionHullData** shapes, CModelData** models, S_VECTOR4* centroids);
// The same on the entity's collision object.
void FractureByCells(const S_FRACTURE_BY_CELLS& request, CPhysEntity* entity, std::uint32_t* pieceCount,
                     CCollisionHullData** shapes, CModelData** models, S_VECTOR4* centroids);

} // namespace qhgl
