// Support adaptors of convex hulls and triangle prisms.
#include "engine/physics/figure/hull_support_mapping.h"

#include "engine/physics/figure/figure_closest.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_queries.h"

namespace qhgl {

using namespace fig;

void CHullSupportMapping::GetCenter(S_VECTOR4* out) const {
    *out = WithW(m_figure->placement.r[3], 0.0f);
}

void CHullSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction,
                                     std::int32_t* feature) const {
    std::uint32_t index = 0;
    GetConvexHullSupport(m_figure, direction, out, &index);
    if (feature != nullptr) {
        *feature = static_cast<std::int32_t>(index);
    }
}

void CHullSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    FindClosestPointOnHull(m_figure, query, out, nullptr);
}

CLocalHullSupportMapping::CLocalHullSupportMapping(CConvexHullData* data) {
    m_hull.placement = MatrixIdentity();
    ComputeHullBounds(data, &m_hull.localBounds);
    m_hull.scale = 1.0f;
    m_hull.data = data;
}

void CLocalHullSupportMapping::GetCenter(S_VECTOR4* out) const {
    *out = WithW(m_hull.placement.r[3], 0.0f);
}

void CLocalHullSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction,
                                          std::int32_t* feature) const {
    std::uint32_t index = 0;
    *out = *FindHullSupportVertex(m_hull.data, direction, &index);
    if (feature != nullptr) {
        *feature = static_cast<std::int32_t>(index);
    }
}

void CLocalHullSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    FindClosestPointOnHull(&m_hull, query, out, nullptr);
}

void CTrianglePrismSupportMapping::GetCenter(S_VECTOR4* out) const {
    const S_TRIANGLE& t = m_figure->triangle;
    const S_VECTOR4 c = TriangleCentroid(t.p);
    *out = WithW(Vector4Subtract(c, Vector4Scale(WithW(t.plane.v, 0.0f), m_figure->halfDepth)), c.w);
}

void CTrianglePrismSupportMapping::GetSupport(S_VECTOR4* out, const S_VECTOR4* direction,
                                              std::int32_t*) const {
    const S_TRIANGLE& t = m_figure->triangle;
    GetTriangleSupport(&t, out, direction);
    const S_VECTOR4 negN = Neg3(WithW(t.plane.v, 0.0f));
    if (Vector3Dot(negN, *direction) > 0.0f) {
        const float w = out->w;
        *out = WithW(Madd(*out, negN, 2.0f * m_figure->halfDepth), w);
    }
}

void CTrianglePrismSupportMapping::GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const {
    CalcClosestPointOnTriangle(&m_figure->triangle, out, query);
}

} // namespace qhgl
