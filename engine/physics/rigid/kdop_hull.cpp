// Bevelled hull: box, twenty support-plane cuts, weld, polyhedron shape.
#include "engine/physics/rigid/kdop_hull.h"

#include <cmath>

#include "engine/core/engine_heap.h"
#include "engine/physics/rigid/fracture_cells.h"
#include "engine/physics/rigid/fracture_mesh_cutter.h"
#include "engine/physics/rigid/model_data_callback.h"

namespace qhgl {

namespace {

constexpr AllocationTag kHullTag{42};

// The eight corner directions, then the twelve edge directions, in the order the cuts are made.
constexpr float kBevelDirections[20][3] = {
    {1, 1, 1},   {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1},
    {-1, -1, 1}, {1, 1, 0},  {-1, 1, 0},  {0, 1, -1}, {0, 1, 1},  {1, -1, 0},  {-1, -1, 0},
    {0, -1, -1}, {0, -1, 1}, {1, 0, 1},   {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
};

constexpr std::uint16_t kBoxIndices[36] = {0, 1, 2, 2, 3, 0, 4, 7, 6, 6, 5, 4, 0, 3, 7, 7, 4, 0,
                                           1, 5, 2, 5, 6, 2, 3, 2, 6, 6, 7, 3, 0, 4, 5, 5, 1, 0};
constexpr std::int32_t kBoxFaceIds[12] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

CCollisionHullData* BuildKDopHullFromPoints(const S_VECTOR4& boxMinimum, const S_VECTOR4& boxMaximum,
                                            const S_VECTOR4* points, std::uint32_t pointCount,
                                            const S_VECTOR4& scale, IMemoryAllocator* allocator) {
    if (allocator == nullptr) {
        allocator = &CEngineHeap::Get();
    }
    const S_VECTOR4 a{boxMinimum.x * scale.x, boxMinimum.y * scale.y, boxMinimum.z * scale.z, 1.0f};
    const S_VECTOR4 b{boxMaximum.x * scale.x, boxMaximum.y * scale.y, boxMaximum.z * scale.z, 1.0f};
    S_VECTOR4 corners[8] = {{a.x, a.y, a.z, 1}, {b.x, a.y, a.z, 1}, {b.x, a.y, b.z, 1}, {a.x, a.y, b.z, 1},
                            {a.x, b.y, a.z, 1}, {b.x, b.y, a.z, 1}, {b.x, b.y, b.z, 1}, {a.x, b.y, b.z, 1}};
    std::uint16_t indices[36];
    std::int32_t ids[12];
    for (int i = 0; i < 36; ++i) {
        indices[i] = kBoxIndices[i];
    }
    for (int i = 0; i < 12; ++i) {
        ids[i] = kBoxFaceIds[i];
    }
    S_FRACTURE_MESH box;
    box.vertexCount = 8;
    box.indexCount = 36;
    box.flags = FRACTURE_MESH_POSITIONS;
    box.positions = corners;
    box.indices = indices;
    box.ids = ids;

    CFractureMeshCutter cutter;
    cutter.Initialize();
    cutter.AddAttributeFlags(FRACTURE_MESH_POSITIONS);
    if (!cutter.AllocateBuffers(5 * box.indexCount, allocator, 1.0f, false)) {
        return nullptr;
    }
    cutter.SetMeshes(&box, nullptr);
    cutter.SetSourceTransform(MatrixIdentity());
    if (!cutter.ResetToSource(true)) {
        return nullptr;
    }
    cutter.ClearPlanes();
    for (const auto& direction : kBevelDirections) {
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        const S_VECTOR4 d{direction[0] / length, direction[1] / length, direction[2] / length, 0.0f};
        S_VECTOR4 support{0, 0, 0, 1};
        float best = 0.0f;
        for (std::uint32_t i = 0; i < pointCount; ++i) {
            const float along = Dot3(points[i], d);
            if (i == 0 || along > best) { // the first point wins ties
                best = along;
                support = points[i];
            }
        }
        const S_FRACTURE_PLANE plane{
            S_VECTOR4{support.x * scale.x, support.y * scale.y, support.z * scale.z, 1.0f}, d};
        cutter.AppendPlane(plane);
        if (!cutter.CutConvexCell(plane)) {
            return nullptr; // the cutter's buffers go with it
        }
    }
    cutter.Weld();
    const S_FRACTURE_MESH& hull = *cutter.GetCurrent();
    return CreatePolyhedronFromMesh(allocator, hull.positions, hull.vertexCount, hull.indices,
                                    hull.indexCount, false, 0, 72);
}

CCollisionHullData* BuildKDopHull(CModelData* model, const S_VECTOR4& scale, IMemoryAllocator* allocator) {
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    S_MODEL_POSITIONS positions;
    if (model == nullptr || !GetModelDataPositions(model, owner, &kHullTag, &positions)) {
        return nullptr;
    }
    CCollisionHullData* shape = BuildKDopHullFromPoints(positions.boxMinimum, positions.boxMaximum,
                                                        positions.points, positions.count, scale, owner);
    if (positions.points != nullptr) {
        owner->Free(positions.points);
    }
    return shape;
}

} // namespace qhgl
