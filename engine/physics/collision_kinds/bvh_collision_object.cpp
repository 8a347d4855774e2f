// BVH collision placeable: triangle-mesh engine object from a BVH file resource.
#include "engine/physics/collision_kinds/bvh_collision_object.h"

#include "engine/physics/collision_kinds/internal/kind_math.h"
#include "engine/physics/figure/ray_queries.h"

namespace wexo::impl_qhgl {

using namespace kmath;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

CBVHCollisionPlaceableObject::CBVHCollisionPlaceableObject(const S_VECTOR4& position,
                                                           const S_QUATERNION& rotation,
                                                           const S_VECTOR4& scale, CObject* displayset)
    : CCollisionPlaceableObject(nullptr, nullptr, nullptr, 0, 0), m_displayset(displayset) {
    m_localPosition = WithW1(position);
    m_localRotation = rotation;
    m_localScale = WithW0(scale);
}

bool CBVHCollisionPlaceableObject::GetMeshFigure(qhgl::S_TRIANGLE_MESH* out) const {
    if (m_bvhResource == nullptr) {
        return false;
    }
    qhgl::CCollisionMeshData* data = *static_cast<qhgl::CCollisionMeshData* const*>(m_bvhResource);
    if (data == nullptr || data->Root() == nullptr) {
        return false;
    }
    *out = qhgl::S_TRIANGLE_MESH{};
    out->placement.r[0] = V(1, 0, 0);
    out->placement.r[1] = V(0, 1, 0);
    out->placement.r[2] = V(0, 0, 1);
    out->placement.r[3] = V(0, 0, 0, 1);
    out->bounds.max = data->Root()->max;
    out->bounds.min = data->Root()->min;
    out->scale = 1.0f;
    out->flip = 0;
    out->data = data;
    return true;
}

qhgl::CCollisionObject*
CBVHCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager* manager, const S_VECTOR4&,
                                                 const S_QUATERNION&) {
    if (m_bvhResource == nullptr) {
        return nullptr;
    }
    return manager->CreateTriangleMeshFromData(*static_cast<qhgl::CCollisionMeshData* const*>(m_bvhResource));
}

void CBVHCollisionPlaceableObject::SetWorldScale(const S_VECTOR4& s) {
    ApplyWorldScaleToEngine(s);
}

bool CBVHCollisionPlaceableObject::GetLocalBounds(CEngine*, S_VECTOR4* min, S_VECTOR4* max) {
    if (m_engineObject == nullptr) {
        return false;
    }
    qhgl::S_AABB box{};
    m_engineObject->CalcAabb(&box);
    const S_VECTOR4 half = ScaleKeepW(SubtractW0(box.max, box.min), 0.5f);
    *min = V(-half.x, -half.y, -half.z, 1.0f);
    *max = V(half.x, half.y, half.z, 1.0f);
    return true;
}

bool CBVHCollisionPlaceableObject::IsHitRay(CEngine*, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                                            const qhgl::S_RAY& ray) {
    qhgl::S_TRIANGLE_MESH mesh{};
    if (!GetMeshFigure(&mesh)) {
        return false;
    }
    const qhgl::S_RAY r{WithW1(ray.origin), NormalizeKeepWByReciprocal(WithW0(ray.direction))};
    S_VECTOR4 point{};
    S_VECTOR4 normal{};
    if (!qhgl::RaycastMesh(&point, &normal, &mesh, &r, nullptr)) {
        return false;
    }
    *hitPoint = WithW1(point);
    *hitNormal = normal;
    return true;
}

bool CBVHCollisionPlaceableObject::IsInFrustum(CEngine*, const qhgl::S_FRUSTUM& frustum) {
    qhgl::S_TRIANGLE_MESH mesh{};
    return GetMeshFigure(&mesh) && qhgl::TestTriangleMeshAgainstFrustum(&mesh, &frustum);
}

void CBVHCollisionPlaceableObject::DrawBoundingFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                      std::uint32_t colour) {
    qhgl::S_TRIANGLE_MESH mesh{};
    if (!GetMeshFigure(&mesh)) {
        return;
    }
    qhgl::S_ORIENTED_BOX box{};
    box.centre = WithW1(ScaleKeepW(AddKeepW(WithW0(mesh.bounds.max), WithW0(mesh.bounds.min)), 0.5f));
    box.axis[0] = V(1, 0, 0);
    box.axis[1] = V(0, 1, 0);
    box.axis[2] = V(0, 0, 1);
    box.halfExtents = ScaleKeepW(SubtractW0(mesh.bounds.max, mesh.bounds.min), 0.5f);
    drawer->DrawBox(box, colour, true);
}

} // namespace wexo::impl_qhgl
