// Support adaptors of convex hulls (placed and in their own frame) and of triangle prisms.
#pragma once

#include "engine/physics/figure/support_mapping.h"

namespace qhgl {

// A mesh triangle swept backwards (against its plane normal) over 2 x half-depth.
struct S_TRIANGLE_PRISM {
    S_TRIANGLE triangle;
    float halfDepth;
};

class CHullSupportMapping : public ISupportMapping {
public:
    explicit CHullSupportMapping(const S_CONVEX_HULL* figure) : m_figure(figure) {}
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;

private:
    const S_CONVEX_HULL* m_figure;
};

// Holds its own hull record with the identity placement: support queries need no matrix work.
class CLocalHullSupportMapping : public ISupportMapping {
public:
    explicit CLocalHullSupportMapping(CConvexHullData* data);
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;
    const S_CONVEX_HULL& Hull() const { return m_hull; }

private:
    alignas(16) S_CONVEX_HULL m_hull;
};

class CTrianglePrismSupportMapping : public ISupportMapping {
public:
    explicit CTrianglePrismSupportMapping(const S_TRIANGLE_PRISM* figure) : m_figure(figure) {}
    void GetCenter(S_VECTOR4* out) const override;
    void GetSupport(S_VECTOR4* out, const S_VECTOR4* direction, std::int32_t* feature) const override;
    void GetClosestPoint(S_VECTOR4* out, const S_VECTOR4* query) const override;

private:
    const S_TRIANGLE_PRISM* m_figure;
};

} // namespace qhgl
