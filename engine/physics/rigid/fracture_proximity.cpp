// Piece proximity tests on collision meshes.
#include "engine/physics/rigid/fracture_proximity.h"

#include <cmath>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/figure/mesh_data.h"
#include "engine/physics/rigid/phys_entity.h"

namespace qhgl {

namespace {

const S_VECTOR4 kBoxPositions[8] = {{-1, -1, -1, 1}, {1, -1, -1, 1}, {1, -1, 1, 1}, {-1, -1, 1, 1},
                                    {-1, 1, -1, 1},  {1, 1, -1, 1},  {1, 1, 1, 1},  {-1, 1, 1, 1}};
const std::uint16_t kBoxIndices[36] = {0, 1, 2, 2, 3, 0, 4, 7, 6, 6, 5, 4, 0, 3, 7, 7, 4, 0,
                                       1, 5, 6, 6, 2, 1, 3, 2, 6, 6, 7, 3, 0, 4, 5, 5, 1, 0};

// A mesh, its local-to-world matrix and its bounding radius (scaled for a box).
struct S_PLACED_MESH {
    S_FRACTURE_MESH mesh;
    S_MATRIX matrix;
    float radius;
};

void MeshFromShape(S_FRACTURE_MESH* out, const CCollisionObject* shape) {
    *out = S_FRACTURE_MESH{};
    out->flags = FRACTURE_MESH_POSITIONS;
    if (shape == nullptr) {
        return;
    }
    if (shape->GetShapeKind() == kShapeBox) {
        out->vertexCount = 8;
        out->indexCount = 36;
        out->positions = const_cast<S_VECTOR4*>(kBoxPositions);
        out->indices = const_cast<std::uint16_t*>(kBoxIndices);
    } else if (shape->GetShapeKind() == kShapeConvexHull && shape->Shape().hull.data != nullptr) {
        const CConvexHullData* data = shape->Shape().hull.data;
        out->vertexCount = static_cast<std::uint16_t>(data->Header().vertexCount);
        out->indexCount = static_cast<std::uint16_t>(data->Header().faceCount * 3u);
        out->positions = const_cast<S_VECTOR4*>(data->Vertex(0));
        out->indices = const_cast<std::uint16_t*>(data->Face(0)->i);
    }
}

S_PLACED_MESH Place(const CCollisionObject* shape, const S_VECTOR4& position,
                    const S_QUATERNION& orientation) {
    S_PLACED_MESH placed{};
    MeshFromShape(&placed.mesh, shape);
    const S_VECTOR4 t{position.x, position.y, position.z, 1.0f};
    MatrixFromQuaternionTranslation(&placed.matrix, &orientation, &t);
    S_FRACTURE_MESH copy = placed.mesh;
    placed.radius = ComputeFractureMeshRadius(&copy);
    if (shape != nullptr && shape->GetShapeKind() == kShapeBox) {
        const S_ORIENTED_BOX& box = shape->Shape().box;
        S_MATRIX scaled = MatrixIdentity();
        for (int r = 0; r < 3; ++r) {
            const float h = box.halfExtents[r];
            scaled.r[r] = S_VECTOR4{box.axis[r].x * h, box.axis[r].y * h, box.axis[r].z * h, 0.0f};
        }
        placed.matrix = MatrixMultiply(scaled, &placed.matrix);
        // The unit box's radius bounds the placed box once scaled by its largest half extent.
        placed.radius *= std::fmax(box.halfExtents.x, std::fmax(box.halfExtents.y, box.halfExtents.z));
    }
    return placed;
}

S_PLACED_MESH PlaceEntity(const CPhysEntity* entity) {
    CCollisionObject* shape = entity != nullptr ? entity->GetShape() : nullptr;
    if (shape == nullptr || shape->GetShapeKind() != kShapeConvexHull) {
        S_PLACED_MESH none{};
        none.mesh.flags = FRACTURE_MESH_POSITIONS;
        none.matrix = MatrixIdentity();
        return none;
    }
    S_VECTOR4 centre{};
    shape->GetCenter(&centre);
    return Place(shape, centre, *shape->GetOrientation());
}

S_VECTOR4 ToWorld(const S_VECTOR4& p, const S_MATRIX& m) {
    return Vector4Transform(S_VECTOR4{p.x, p.y, p.z, 1.0f}, &m);
}

// Triangle t of a placed mesh in local (non-degenerate) and world form; false for a degenerate one.
bool WorldTriangle(const S_PLACED_MESH& m, std::uint32_t t, S_VECTOR4* world) {
    const S_VECTOR4* local[3];
    for (int k = 0; k < 3; ++k) {
        local[k] = &m.mesh.positions[m.mesh.indices[3 * t + k]];
    }
    if (!IsTriangleNonDegenerate(*local[0], *local[1], *local[2])) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        world[k] = ToWorld(*local[k], m.matrix);
    }
    return true;
}

bool SpheresApart(const S_PLACED_MESH& a, const S_PLACED_MESH& b, float distance) {
    const S_VECTOR4 d{b.matrix.r[3].x - a.matrix.r[3].x, b.matrix.r[3].y - a.matrix.r[3].y,
                      b.matrix.r[3].z - a.matrix.r[3].z, 0.0f};
    return Vector3Length(d) > a.radius + b.radius + distance;
}

} // namespace

void FractureMeshFromCollisionObject(S_FRACTURE_MESH* out, const S_CLUSTER_PIECE& piece) {
    MeshFromShape(out, piece.shape);
}

void FractureMatrixFromCollisionObject(S_MATRIX* out, const S_CLUSTER_PIECE& piece) {
    *out = MatrixIdentity();
    if (piece.shape != nullptr &&
        (piece.shape->GetShapeKind() == kShapeBox || piece.shape->GetShapeKind() == kShapeConvexHull)) {
        *out = Place(piece.shape, piece.position, piece.orientation).matrix;
    }
}

bool AreCollisionShapesWithin(const S_CLUSTER_PIECE& a, const S_CLUSTER_PIECE& b, float distance) {
    const S_PLACED_MESH ma = Place(a.shape, a.position, a.orientation);
    const S_PLACED_MESH mb = Place(b.shape, b.position, b.orientation);
    if (SpheresApart(ma, mb, distance)) {
        return false;
    }
    const S_VECTOR4 ta = ma.matrix.r[3], tb = mb.matrix.r[3];
    const S_VECTOR4 d{ta.x - tb.x, ta.y - tb.y, ta.z - tb.z, 0.0f};
    const std::uint32_t trianglesA = ma.mesh.indexCount / 3u, trianglesB = mb.mesh.indexCount / 3u;
    // Triangles of B found to face away from A are remembered here, not marked in the shape's shared
    // index data: other threads may read that shape at the same time.
    std::vector<bool> facesAway(trianglesB, false);
    for (std::uint32_t i = 0; i < trianglesA; ++i) {
        S_VECTOR4 wa[3];
        if (!WorldTriangle(ma, i, wa)) {
            continue;
        }
        bool awayFromB = true;
        for (const S_VECTOR4& v : wa) {
            awayFromB = awayFromB && Vector3Dot(S_VECTOR4{v.x - ta.x, v.y - ta.y, v.z - ta.z, 0}, d) > 0.0f;
        }
        if (awayFromB) {
            continue;
        }
        for (std::uint32_t j = 0; j < trianglesB; ++j) {
            S_VECTOR4 wb[3];
            if (facesAway[j] || !WorldTriangle(mb, j, wb)) {
                continue;
            }
            bool facing = false;
            for (const S_VECTOR4& w : wb) {
                if (Vector3Dot(S_VECTOR4{w.x - tb.x, w.y - tb.y, w.z - tb.z, 0}, d) >= 0.0f) {
                    facing = true;
                    break;
                }
            }
            if (!facing) {
                facesAway[j] = true;
                continue;
            }
            if (TriangleTriangleDistance(wa, wb) < distance) {
                return true;
            }
        }
    }
    return false;
}

bool AreMeshCollisionObjectsWithin(const CPhysEntity* a, const CPhysEntity* b, float distance) {
    const S_PLACED_MESH ma = PlaceEntity(a);
    const S_PLACED_MESH mb = PlaceEntity(b);
    if (ma.mesh.indexCount < 3 || SpheresApart(ma, mb, distance)) {
        return false;
    }
    for (std::uint32_t i = 0; i < ma.mesh.indexCount / 3u; ++i) {
        S_VECTOR4 wa[3];
        if (!WorldTriangle(ma, i, wa)) {
            continue;
        }
        for (std::uint32_t j = 0; j < mb.mesh.indexCount / 3u; ++j) {
            S_VECTOR4 wb[3];
            if (WorldTriangle(mb, j, wb) && TriangleTriangleDistance(wa, wb) < distance) {
                return true;
            }
        }
    }
    return false;
}

bool HaveOpposedCoplanarFaces(const CPhysEntity* a, const CPhysEntity* b, float tolerance) {
    const S_PLACED_MESH ma = PlaceEntity(a);
    const S_PLACED_MESH mb = PlaceEntity(b);
    auto plane = [](const S_PLACED_MESH& m, std::uint32_t t, S_FRACTURE_PLANE* out) {
        S_VECTOR4 w[3];
        for (int k = 0; k < 3; ++k) {
            w[k] = ToWorld(m.mesh.positions[m.mesh.indices[3 * t + k]], m.matrix);
        }
        if (!IsTriangleNonDegenerate(w[0], w[1], w[2])) {
            return false;
        }
        MakePlaneFromTriangle(out, w[0], w[1], w[2]);
        return true;
    };
    for (std::uint32_t i = 0; i < ma.mesh.indexCount / 3u; ++i) {
        S_FRACTURE_PLANE pa{};
        if (!plane(ma, i, &pa)) {
            continue;
        }
        for (std::uint32_t j = 0; j < mb.mesh.indexCount / 3u; ++j) {
            S_FRACTURE_PLANE pb{};
            if (!plane(mb, j, &pb)) {
                continue;
            }
            const float facing = Vector3Dot(pa.normal, pb.normal);
            const S_VECTOR4 ab{pb.point.x - pa.point.x, pb.point.y - pa.point.y, pb.point.z - pa.point.z, 0};
            if (facing >= -1.0000119f && facing <= -0.9999881f &&
                std::fabs(Vector3Dot(pa.normal, ab)) < tolerance &&
                std::fabs(Vector3Dot(pb.normal, ab)) < tolerance) {
                return true;
            }
        }
    }
    return false;
}

} // namespace qhgl
