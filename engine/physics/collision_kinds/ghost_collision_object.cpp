// Ghost collision placeable: edit rule and preview drawing.
#include "engine/physics/collision_kinds/ghost_collision_object.h"

#include "engine/physics/collision_kinds/collision_kind_hashes.h"
#include "engine/physics/collision_kinds/internal/kind_math.h"

namespace wexo::impl_qhgl {

using namespace kmath;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

qhgl::CCollisionObject*
CGhostCollisionPlaceableObject::CreateEngineObject(qhgl::CCollisionObjectManager* manager, const S_VECTOR4&,
                                                   const S_QUATERNION&) {
    qhgl::S_BOX_DESC desc{V(0, 0, 0, 1), {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}, V(1, 1, 1)};
    return manager->CreateBox(&desc);
}

bool CGhostCollisionPlaceableObject::AddEditOffset(const S_VECTOR4& worldDelta) {
    const S_VECTOR4 turned = Rotate(QConj(GetWorldQuaternion()), worldDelta);
    const S_VECTOR4 ws = GetWorldScale();
    m_editOffset.x += turned.x / ws.x;
    m_editOffset.y += turned.y / ws.y;
    m_editOffset.z += turned.z / ws.z;
    m_editOffset.w += worldDelta.w;
    return true;
}

void CGhostCollisionPlaceableObject::ApplyEditRule(std::uint32_t k) {
    if (m_positions == nullptr || m_controlIds == nullptr) {
        return;
    }
    float* p = m_positions + static_cast<std::size_t>(k) * 3;
    const std::uint32_t c = m_controlIds[k];
    const std::uint32_t t = m_targetId;
    const S_VECTOR4& o = m_editOffset;
    const bool edge = m_operationFlag == kEdgeMode;
    if (m_targetKind == kCollisionPrismTypeHash) {
        const std::uint32_t n = m_controlIdCount / 12 + 1;
        auto twin = [n](std::uint32_t id) { return id < n ? id + n : id - n; };
        bool selected = c == t || c == twin(t);
        if (edge) {
            const std::uint32_t level = t < n ? 0 : n;
            const std::uint32_t next = level + ((t - level) + 1) % n;
            selected = selected || c == next || c == twin(next);
        }
        if (selected) {
            p[0] += o.x;
            p[2] += o.z;
        }
        if ((c < n) == (t < n)) {
            p[1] += o.y;
        }
    } else if (m_targetKind == kCollisionLineTypeHash) {
        if (c == t || (edge && c == m_targetId2)) {
            p[0] += o.x;
            p[1] += o.y;
            p[2] += o.z;
        }
    } else if (m_targetKind == kCollisionBoxTypeHash) {
        if (((c >> 1) & 1u) == ((t >> 1) & 1u)) {
            p[0] += o.x;
        }
        if (((c >> 2) & 1u) == ((t >> 2) & 1u)) {
            p[1] += o.y;
        }
        auto plusZ = [](std::uint32_t id) {
            const std::uint32_t low = id & 3u;
            return low == 0 || low == 3;
        };
        if (plusZ(c) == plusZ(t)) {
            p[2] += o.z;
        }
    }
}

bool CGhostCollisionPlaceableObject::Draw(CEngine*, ICollisionDebugDrawer* drawer) {
    if (drawer == nullptr) {
        return true;
    }
    // Culling box: the engine object's centre and orientation with the target's half-extents.
    qhgl::S_ORIENTED_BOX cull{};
    cull.centre = WithW1(EngineCentre());
    const S_QUATERNION q = EngineOrientation();
    cull.axis[0] = Rotate(q, V(1, 0, 0));
    cull.axis[1] = Rotate(q, V(0, 1, 0));
    cull.axis[2] = Rotate(q, V(0, 0, 1));
    cull.halfExtents = m_targetHalfExtents;
    qhgl::S_MATRIX world{};
    const S_VECTOR4 ws = GetWorldScale();
    const S_QUATERNION wr = GetWorldQuaternion();
    world.r[0] = ScaleKeepW(Rotate(wr, V(1, 0, 0)), ws.x);
    world.r[1] = ScaleKeepW(Rotate(wr, V(0, 1, 0)), ws.y);
    world.r[2] = ScaleKeepW(Rotate(wr, V(0, 0, 1)), ws.z);
    world.r[3] = WithW1(GetWorldPosition());
    const std::uint32_t entries = drawer->BeginMeshVertices(m_mesh, cull);
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        // The first entry moves the copied vertices; the move stays in `positions` for later frames.
        for (std::uint32_t k = 0; k < m_controlIdCount; ++k) {
            ApplyEditRule(k);
        }
        drawer->WriteMeshVertices(entry, world, m_positions, m_normals, m_controlIdCount);
        m_editOffset = V(0, 0, 0, 0);
    }
    return true;
}

void CGhostCollisionPlaceableObject::DrawBoundingFigure(CEngine*, ICollisionDebugDrawer* drawer,
                                                        std::uint32_t colour) {
    qhgl::S_ORIENTED_BOX box{};
    const S_QUATERNION q = GetWorldQuaternion();
    box.centre = GetWorldPosition();
    box.axis[0] = Rotate(q, V(1, 0, 0));
    box.axis[1] = Rotate(q, V(0, 1, 0));
    box.axis[2] = Rotate(q, V(0, 0, 1));
    box.halfExtents = WithW0(MultiplyKeepW(m_targetHalfExtents, GetWorldScale()));
    drawer->DrawBox(box, colour, true);
}

void CGhostCollisionPlaceableObject::DrawShapeFigure(CEngine* engine, ICollisionDebugDrawer* drawer,
                                                     std::uint32_t colour) {
    DrawBoundingFigure(engine, drawer, colour);
}

} // namespace wexo::impl_qhgl
