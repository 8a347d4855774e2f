// Fracture by cells: the collision cutter per cell, bounded by a bounding-sphere test, in caller scratch or
// its own block.
#include "engine/physics/rigid/fracture_by_cells.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine_heap.h"
#include "engine/core/math/matrix.h"
#include "engine/physics/figure/mesh_data.h"
#include "engine/physics/rigid/fracture_cells.h"
#include "engine/physics/rigid/fracture_mesh_cutter.h"
#include "engine/physics/rigid/phys_entity.h"

namespace qhgl {

namespace {

constexpr AllocationTag kFractureTag{42};
constexpr float kCellOffset = -0.0001f;

// A polyhedron's vertices and triangles as a positions-only fracture mesh.
S_FRACTURE_MESH MeshOf(const CCollisionHullData& hull) {
    S_FRACTURE_MESH mesh;
    mesh.vertexCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(hull.Header().vertexCount, 0xFFFF));
    mesh.indexCount =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(hull.Header().faceCount * 3, 0xFFFF));
    mesh.flags = FRACTURE_MESH_POSITIONS;
    mesh.positions = const_cast<S_VECTOR4*>(hull.Vertex(0));
    mesh.indices = const_cast<std::uint16_t*>(hull.Face(0)->i);
    return mesh;
}

} // namespace

float SubmeshCapacityFactor(std::int32_t planeCount, std::int32_t indexCount) {
    float factor = indexCount > 0 && indexCount / 3 < planeCount
                       ? 3.0f * static_cast<float>(planeCount) / static_cast<float>(indexCount)
                       : 1.0f;
    if (indexCount > 48) {
        factor *= 0.3f;
    } else if (indexCount > 24) {
        factor *= 0.4f;
    } else if (indexCount > 12) {
        factor *= 0.5f;
    }
    return factor;
}

bool BindModelDataShaders(CShaderRegistry* registry, CModelData* model, bool) {
    (void)registry;
    (void)model;
    return false;
}

void FractureByCells(const S_FRACTURE_BY_CELLS& request, CCollisionObject* shape, std::uint32_t* pieceCount,
                     CCollisionHullData** shapes, CModelData** models, S_VECTOR4* centroids) {
    *pieceCount = 0;
    if (shape == nullptr || shape->GetShapeKind() != kShapeConvexHull ||
        shape->Shape().hull.data == nullptr || request.cells == nullptr ||
        request.cellTransforms == nullptr) {
        return;
    }
    // The render model's submeshes are read through the model data format, which is not in the engine yet.
    if (request.model != nullptr) {
        return;
    }
    IMemoryAllocator* allocator = request.allocator != nullptr ? request.allocator : &CEngineHeap::Get();
    const CCollisionHullData& hull = *shape->Shape().hull.data;
    S_FRACTURE_MESH source = MeshOf(hull);
    if (source.vertexCount == 0 || source.indexCount == 0) {
        return;
    }
    ComputeFractureMeshRadius(&source);
    S_VECTOR4 position{};
    shape->GetCenter(&position);
    position.w = 1.0f;
    S_MATRIX placement{};
    MatrixFromQuaternionTranslation(&placement, shape->GetOrientation(), &position);

    // The source's own face ids: the shape's data is shared and is not written.
    CAllocatorBlock faceIds(allocator->Allocate(std::uint64_t{source.indexCount / 3u} * 4, &kFractureTag),
                            allocator);
    if (faceIds.Get() == nullptr) {
        return;
    }
    source.ids = static_cast<std::int32_t*>(faceIds.Get());
    AssignCoplanarFaceIds(&source);

    std::uint32_t largestPlaneCount = 0;
    for (std::uint32_t c = 0; c < request.cellCount; ++c) {
        const std::uint32_t planes = request.planeLists != nullptr ? request.planeLists[c].count
                                     : request.cells[c] != nullptr ? request.cells[c]->Header().faceCount
                                                                   : 0;
        largestPlaneCount = std::max(largestPlaneCount, planes);
    }
    CFractureMeshCutter cutter;
    cutter.Initialize();
    cutter.AddAttributeFlags(source.flags);
    const float scale = std::max(0.05f * static_cast<float>(largestPlaneCount), 1.0f) * request.capacityScale;
    const std::uint64_t blockSize =
        CFractureMeshCutter::GetWorkBlockSize(source.indexCount, source.flags, scale, false);
    // The scratch is used from its next 16-byte boundary.
    auto* scratch = static_cast<std::uint8_t*>(request.scratch);
    std::uint64_t scratchSize = request.scratchSize;
    if (scratch != nullptr) {
        const std::uint64_t skip = (16 - reinterpret_cast<std::uintptr_t>(scratch) % 16) % 16;
        scratchSize = scratchSize > skip ? scratchSize - skip : 0;
        scratch += skip;
    }
    const bool attached = scratch != nullptr && scratchSize >= blockSize;
    if (attached ? !cutter.AttachWorkBlock(source.indexCount, scratch, blockSize, scale, false)
                 : !cutter.AllocateBuffers(source.indexCount, allocator, scale, false)) {
        return;
    }
    for (std::uint32_t c = 0; c < request.cellCount; ++c) {
        if (request.cells[c] == nullptr) {
            continue;
        }
        S_FRACTURE_MESH cell = MeshOf(*request.cells[c]);
        ComputeFractureMeshRadius(&cell);
        cutter.SetMeshes(&source, &cell);
        if (request.planeLists != nullptr) {
            cutter.SetPlanes(static_cast<std::int32_t>(request.planeLists[c].count),
                             request.planeLists[c].planes);
        } else {
            cutter.ExtractMeshPlanes();
        }
        cutter.SetSourceTransform(placement);
        cutter.SetCellTransform(request.cellTransforms[c]);
        if (!cutter.BoundingSpheresOverlap()) {
            continue;
        }
        if (!cutter.CutCellByPlanes(kCellOffset)) {
            continue;
        }
        cutter.Weld();
        const S_FRACTURE_MESH& piece = *cutter.GetCurrent();
        if (piece.indexCount == 0) {
            continue;
        }
        S_VECTOR4 centroid{};
        ComputeCentroid(&centroid, piece.positions, piece.vertexCount);
        CCollisionHullData* pieceShape = CreatePolyhedronFromMesh(
            allocator, piece.positions, piece.vertexCount, piece.indices, piece.indexCount, false, 0, 72);
        if (pieceShape == nullptr) {
            continue;
        }
        const std::uint32_t j = *pieceCount;
        centroids[j] = centroid;
        if (models != nullptr) {
            models[j] = nullptr;
        }
        shapes[j] = pieceShape;
        *pieceCount = j + 1;
    }
    cutter.ReleaseBuffers();
}

void FractureByCells(const S_FRACTURE_BY_CELLS& request, CPhysEntity* entity, std::uint32_t* pieceCount,
                     CCollisionHullData** shapes, CModelData** models, S_VECTOR4* centroids) {
    FractureByCells(request, entity != nullptr ? entity->GetShape() : nullptr, pieceCount, shapes, models,
                    centroids);
}

} // namespace qhgl
