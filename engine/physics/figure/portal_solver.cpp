// Minkowski portal refinement over two support mappings.
#include "engine/physics/figure/portal_solver.h"

#include <cmath>
#include <utility>

#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

using namespace fig;

namespace {
constexpr float kPortalTolerance = 0.0002f;
constexpr float kDegenerateNormal = 1.1920929e-5f;
} // namespace

void CPortalSolver::Init(const ISupportMapping* first, const ISupportMapping* second) {
    m_first = first;
    m_second = second;
    first->GetCenter(&m_support1[0]);
    second->GetCenter(&m_support2[0]);
    m_m[0] = Vector4Subtract(m_support2[0], m_support1[0]);
    for (int i = 0; i < 5; ++i) {
        m_feature1[i] = -1;
        m_feature2[i] = -1;
    }
    if (IsSmall3(m_m[0], kCoincident)) {
        // The ray from m0 through the origin must be defined.
        m_m[0] = V4(0.00001f, 0.0f, 0.0f, 0.0f);
    }
}

void CPortalSolver::Support(int slot, const S_VECTOR4& n) {
    const S_VECTOR4 neg = Neg3(WithW(n, 0.0f));
    const S_VECTOR4 dir = WithW(n, 0.0f);
    m_second->GetSupport(&m_support2[slot], &dir, &m_feature2[slot]);
    m_first->GetSupport(&m_support1[slot], &neg, &m_feature1[slot]);
    m_m[slot] = Vector4Subtract(m_support2[slot], m_support1[slot]);
}

void CPortalSolver::Copy(int to, int from) {
    m_m[to] = m_m[from];
    m_support1[to] = m_support1[from];
    m_support2[to] = m_support2[from];
    m_feature1[to] = m_feature1[from];
    m_feature2[to] = m_feature2[from];
}

void CPortalSolver::Swap(int a, int b) {
    std::swap(m_m[a], m_m[b]);
    std::swap(m_support1[a], m_support1[b]);
    std::swap(m_support2[a], m_support2[b]);
    std::swap(m_feature1[a], m_feature1[b]);
    std::swap(m_feature2[a], m_feature2[b]);
}

bool CPortalSolver::Discover() {
    m_n = Normalize3(Neg3(m_m[0]));
    Support(1, m_n);
    if (!(Vector3Dot(m_m[1], m_n) > 0.0f)) {
        return false;
    }
    m_n = Vector3Cross(m_m[1], m_m[0]);
    if (IsSmall3(m_n, kCoincident)) {
        // The origin lies on the segment m0-m1.
        m_hit = 1;
        return true;
    }
    m_n = Normalize3(m_n);
    Support(2, m_n);
    if (!(Vector3Dot(m_m[2], m_n) > 0.0f)) {
        return false;
    }
    m_n = Normalize3(Vector3Cross(Vector4Subtract(m_m[1], m_m[0]), Vector4Subtract(m_m[2], m_m[0])));
    if (Vector3Dot(m_m[0], m_n) > 0.0f) {
        Swap(1, 2);
        m_n = Neg3(m_n);
    }
    for (int step = 0; step < kMaxSteps; ++step) {
        Support(3, m_n);
        if (!(Vector3Dot(m_m[3], m_n) > 0.0f)) {
            return false;
        }
        if (Vector3Dot(Vector3Cross(m_m[1], m_m[3]), m_m[0]) < 0.0f) {
            Copy(2, 3);
            m_n = Normalize3(Vector3Cross(Vector4Subtract(m_m[1], m_m[0]), Vector4Subtract(m_m[2], m_m[0])));
        } else if (Vector3Dot(Vector3Cross(m_m[3], m_m[2]), m_m[0]) < 0.0f) {
            Copy(1, 3);
            m_n = Normalize3(Vector3Cross(Vector4Subtract(m_m[1], m_m[0]), Vector4Subtract(m_m[2], m_m[0])));
        } else {
            return true;
        }
    }
    return true;
}

bool CPortalSolver::UpdatePortalNormal() {
    S_VECTOR4 n = Vector3Cross(Vector4Subtract(m_m[2], m_m[1]), Vector4Subtract(m_m[3], m_m[1]));
    if (IsSmall3(n, kDegenerateNormal) || Vector4IsAnyNaN(n)) {
        return false;
    }
    m_n = Normalize3(n);
    if (m_hit == 0 && Vector3Dot(m_n, m_m[1]) >= 0.0f) {
        m_hit = 1;
    }
    return true;
}

bool CPortalSolver::AddSupportPoint() {
    Support(4, m_n);
    if (!(Vector3Dot(m_n, m_m[4]) > 0.0f)) {
        return false;
    }
    return Vector3Dot(m_n, Vector4Subtract(m_m[4], m_m[3])) > kPortalTolerance;
}

void CPortalSolver::Refine() {
    const S_VECTOR4 t = Vector3Cross(m_m[4], m_m[0]);
    if (Vector3Dot(t, m_m[1]) > 0.0f) {
        Copy(Vector3Dot(t, m_m[2]) > 0.0f ? 1 : 3, 4);
    } else {
        Copy(Vector3Dot(t, m_m[3]) > 0.0f ? 2 : 1, 4);
    }
}

bool CPortalSolver::Intersects() {
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        m_hit = 0;
        if (!Discover()) {
            return false;
        }
        if (m_hit != 0) {
            return true;
        }
        bool degenerate = false;
        for (int step = 0; step < kMaxSteps; ++step) {
            if (!UpdatePortalNormal()) {
                degenerate = true;
                break;
            }
            if (m_hit != 0) {
                return true;
            }
            if (!AddSupportPoint()) {
                return false;
            }
            Refine();
        }
        if (!degenerate) {
            return m_hit != 0;
        }
    }
    return m_hit != 0;
}

void CPortalSolver::ComputeContact(S_VECTOR4* normal) {
    const float d = Vector3Dot(m_m[4], m_n);
    for (int i = 0; i < 4; ++i) {
        m_support1[i] = Madd(m_support1[i], WithW(m_n, 0.0f), d);
        m_m[i] = Vector4Subtract(m_support2[i], m_support1[i]);
    }
    const S_VECTOR4 &q0 = m_m[0], &q1 = m_m[1], &q2 = m_m[2], &q3 = m_m[3];
    float b0 = Vector3Dot(Vector3Cross(q1, q2), q3);
    float b1 = Vector3Dot(Vector3Cross(q3, q2), q0);
    float b2 = Vector3Dot(Vector3Cross(q0, q1), q3);
    float b3 = Vector3Dot(Vector3Cross(q2, q1), q0);
    float sum = b0 + b1 + b2 + b3;
    if (!(sum > 0.0f)) {
        b0 = 0.0f;
        b1 = Vector3Dot(Vector3Cross(q2, q3), m_n);
        b2 = Vector3Dot(Vector3Cross(q3, q1), m_n);
        b3 = Vector3Dot(Vector3Cross(q1, q2), m_n);
        sum = b1 + b2 + b3;
    }
    S_VECTOR4 p = Vector4Scale(m_support1[0], b0);
    p = Madd(p, m_support1[1], b1);
    p = Madd(p, m_support1[2], b2);
    p = Madd(p, m_support1[3], b3);
    m_result[1] = Vector4Scale(p, 1.0f / sum);
    m_result[0] = Madd(m_result[1], WithW(m_n, 0.0f), -d);
    if (normal != nullptr) {
        *normal = V4(-m_n.x, -m_n.y, -m_n.z, 0.0f);
    }
}

bool CPortalSolver::Penetrate(S_VECTOR4* normalOut) {
    S_VECTOR4* normal = normalOut;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        m_hit = 0;
        if (!Discover()) {
            return false;
        }
        if (m_hit != 0) {
            m_result[0] = m_support1[1];
            m_result[1] = m_support2[1];
            if (normal != nullptr) {
                const S_VECTOR4 diff = Vector4Subtract(m_support1[1], m_support2[1]);
                if (std::fabs(diff.x) <= kCoincident && std::fabs(diff.y) <= kCoincident &&
                    std::fabs(diff.z) <= kCoincident) {
                    *normal = V4(0.0f, 1.0f, 0.0f, 0.0f);
                } else {
                    NormalizeVector3KeepW(normal, &diff);
                }
            }
            return true;
        }
        bool nextPass = false;
        for (int step = 0; step < kMaxSteps && !nextPass; ++step) {
            if (!UpdatePortalNormal()) {
                nextPass = true;
                break;
            }
            if (!AddSupportPoint()) {
                if (m_hit == 0) {
                    return false;
                }
                S_TRIANGLE portal{};
                portal.p[0] = m_m[1];
                portal.p[1] = m_m[2];
                portal.p[2] = m_m[3];
                UpdateTrianglePlane(&portal);
                const S_VECTOR4 origin = V4(0, 0, 0, 0);
                if (IsPointInTriangle(&portal, &origin)) {
                    ComputeContact(normal);
                    return true;
                }
                // Move the interior point onto the normal line and search again.
                m_m[0] = Vector4Scale(WithW(m_n, 0.0f), Vector3Dot(m_m[0], m_n));
                m_support2[0] = Vector4Add(m_support1[0], m_m[0]);
                nextPass = true;
                break;
            }
            Refine();
        }
        if (!nextPass) {
            ComputeContact(normal);
            return m_hit != 0;
        }
    }
    m_n = Normalize3(m_n);
    ComputeContact(normal);
    return m_hit != 0;
}

bool CPortalSolver::SeparatedClosestPoints() {
    if (Intersects()) {
        return false;
    }
    S_VECTOR4 p;
    const S_VECTOR4 dir = WithW(m_n, 0.0f);
    std::int32_t feature = -1;
    m_second->GetSupport(&p, &dir, &feature);
    m_first->GetClosestPoint(&m_result[0], &p);
    for (int i = 0; i < 3; ++i) {
        m_second->GetClosestPoint(&m_result[1], &m_result[0]);
        m_first->GetClosestPoint(&m_result[0], &m_result[1]);
    }
    return true;
}

} // namespace qhgl
