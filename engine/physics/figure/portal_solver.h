// Convex intersection, penetration and closest points of two support mappings by Minkowski portal
// refinement. One context per query, on the caller's stack.
#pragma once

#include <cstdint>

#include "engine/physics/figure/support_mapping.h"

namespace qhgl {

class CPortalSolver {
public:
    static constexpr int kMaxPasses = 128;
    static constexpr int kMaxSteps = 128;

    // Stores both adaptors and sets the interior point m0 = second centre - first centre.
    void Init(const ISupportMapping* first, const ISupportMapping* second);
    // True when the two figures intersect or touch.
    bool Intersects();
    // True when they intersect; then m_result[0] is the deepest point of the first figure, m_result[1] that
    // of the second and normal (w 0, may be null) points from the first toward the second.
    bool Penetrate(S_VECTOR4* normalOut);
    // False when they intersect; else true with the approximate closest points in m_result.
    bool SeparatedClosestPoints();

    // The same operations under the names the pair routines use.
    void Initialize(const ISupportMapping* first, const ISupportMapping* second) { Init(first, second); }
    bool Intersect() { return Intersects(); }
    bool ClosestPoints() { return SeparatedClosestPoints(); }

    S_VECTOR4 m_result[2]{};
    S_VECTOR4 m_m[5]{};        // m0 interior point, m1-m3 portal, m4 candidate
    S_VECTOR4 m_support1[5]{}; // first figure's support points behind m0..m4
    S_VECTOR4 m_support2[5]{}; // second figure's support points behind m0..m4
    S_VECTOR4 m_n{};
    const ISupportMapping* m_first = nullptr;
    const ISupportMapping* m_second = nullptr;
    std::uint8_t m_hit = 0;
    std::int32_t m_feature1[5]{};
    std::int32_t m_feature2[5]{};

private:
    // 1 portal found, 0 no intersection; the hit flag may be set (origin on the segment m0-m1).
    bool Discover();
    // False when the portal is degenerate.
    bool UpdatePortalNormal();
    void Support(int slot, const S_VECTOR4& n);
    // False when the portal lies on the boundary (stop).
    bool AddSupportPoint();
    void Refine();
    void Copy(int to, int from);
    void Swap(int a, int b);
    void ComputeContact(S_VECTOR4* normal);
};

} // namespace qhgl
