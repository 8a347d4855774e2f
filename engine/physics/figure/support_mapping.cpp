// Support-mapping adaptors of boxes, spheres, capsules, cylinders, segments and triangles.
#include "engine/physics/figure/support_mapping.h"

#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

using namespace fig;

void CCapsuleSupportMapping::GetCenter(S_VECTOR4* out) const {
    *out = m_figure->centre;
}
void CCapsuleSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t*) const {
    GetCapsuleSupport(m_figure, out, direction);
}
void CCapsuleSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    CalcCapsuleSurfacePoint(m_figure, out, query);
}

void CCylinderSupportMapping::GetCenter(S_VECTOR4* out) const {
    *out = m_figure->centre;
}
void CCylinderSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t*) const {
    GetCylinderSupport(m_figure, out, direction);
}
void CCylinderSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    CalcCylinderSurfacePoint(m_figure, out, query);
}

void CSegmentSupportMapping::GetCenter(S_VECTOR4* out) const {
    *out = Vector4Scale(Vector4Add(m_figure->start, m_figure->end), 0.5f);
}
void CSegmentSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t*) const {
    GetSegmentSupport(m_figure, out, direction);
}
void CSegmentSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    CalcClosestPointOnSegment(m_figure, out, query);
}

void CTriangleSupportMapping::GetCenter(S_VECTOR4* out) const {
    *out = TriangleCentroid(m_figure->p);
}
void CTriangleSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t*) const {
    GetTriangleSupport(m_figure, out, direction);
}
void CTriangleSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    CalcClosestPointOnTriangle(m_figure, out, query);
}

void CBoxSupportMapping::GetCenter(S_VECTOR4* out) const {
    *out = m_figure->centre;
}
void CBoxSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t*) const {
    GetOrientedBoxSupport(m_figure, out, direction);
}
void CBoxSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    CalcOrientedBoxSurfacePoint(m_figure, out, query);
}

void CSphereSupportMapping::GetCenter(S_VECTOR4* out) const {
    *out = m_figure->centre;
}
void CSphereSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t*) const {
    GetSphereSupport(m_figure, out, direction);
}
void CSphereSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    CalcSphereSurfacePoint(m_figure, out, query);
}

} // namespace qhgl
