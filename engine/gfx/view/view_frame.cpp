// The per-view frame record: construction from the prepared camera, frustum test and the light table.
#include "engine/gfx/view/view_frame.h"

#include "engine/gfx/view/culling_objects.h"

#include <cmath>

namespace wexo::impl_qhgl {

void ExtractFrustumPlanes(const qhgl::S_MATRIX& m, float (&planes)[6][4]) {
    // With row vectors clip = v * M, so clip component j is the dot product of (x, y, z, 1) with column j.
    auto column = [&m](int j, int row) { return m.r[row][j]; };
    for (int i = 0; i < 4; ++i) {
        const float c0 = column(0, i);
        const float c1 = column(1, i);
        const float c2 = column(2, i);
        const float c3 = column(3, i);
        planes[0][i] = c3 + c0; // left:   x >= -w
        planes[1][i] = c3 - c0; // right:  x <= w
        planes[2][i] = c3 + c1; // bottom: y >= -w
        planes[3][i] = c3 - c1; // top:    y <= w
        planes[4][i] = c2;      // near:   z >= 0
        planes[5][i] = c3 - c2; // far:    z <= w
    }
    for (auto& plane : planes) {
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length > 0.0f) {
            for (float& value : plane) {
                value /= length;
            }
        }
    }
}

CViewFrame::CViewFrame(const CWEXOCamera& camera, float detailCullingRef, void** lightTable,
                       std::uint32_t maxLights, CViewItemList* const* lists,
                       COcclusionCullingManagerObject* occlusionManager)
    : m_camera(camera), m_detailCullingRef(detailCullingRef), m_lightTable(lightTable),
      m_lightCapacity(lightTable != nullptr ? maxLights : 0), m_occlusionManager(occlusionManager) {
    ExtractFrustumPlanes(camera.ViewProjectionMatrix, m_frustum);
    m_viewport[0] = camera.Params.ViewportX;
    m_viewport[1] = camera.Params.ViewportY;
    m_viewport[2] = camera.Params.ViewportWidth;
    m_viewport[3] = camera.Params.ViewportHeight;
    m_depthRange = camera.FarDistance - camera.NearDistance + 1.0f;
    // 2^64 / (2 x range): the factor that spreads the view's depth range over a 64-bit sort key.
    m_sortScale = m_depthRange > 0.0f ? 18446744073709551616.0f / (2.0f * m_depthRange) : 0.0f;
    if (lists != nullptr) {
        for (std::uint32_t i = 0; i < kItemListPoolCount; ++i) {
            m_lists[i] = lists[i];
        }
    }
}

bool CViewFrame::IsSphereHidden(const S_SPHERE_RECORD& sphere, std::uint32_t /*frustumTestMode*/) const {
    for (const auto& plane : m_frustum) {
        const float distance = plane[0] * sphere.x + plane[1] * sphere.y + plane[2] * sphere.z + plane[3];
        if (distance < -sphere.radius) {
            return true;
        }
    }
    if (m_occlusionManager != nullptr) {
        const qhgl::S_SPHERE figure{qhgl::S_VECTOR4{sphere.x, sphere.y, sphere.z, 1.0f}, sphere.radius};
        return m_occlusionManager->IsSphereHidden(figure);
    }
    return false;
}

bool CViewFrame::IsBoxHidden(const qhgl::S_ORIENTED_BOX& box, std::uint32_t /*frustumTestMode*/) const {
    for (const auto& plane : m_frustum) {
        const float distance =
            plane[0] * box.centre[0] + plane[1] * box.centre[1] + plane[2] * box.centre[2] + plane[3];
        float reach = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float along =
                plane[0] * box.axis[i][0] + plane[1] * box.axis[i][1] + plane[2] * box.axis[i][2];
            reach += std::fabs(along) * box.halfExtents[i];
        }
        if (distance < -reach) {
            return true;
        }
    }
    return false;
}

bool CViewFrame::AppendLight(void* light) {
    const std::int32_t word = m_lightCountWord.fetch_sub(1, std::memory_order_acq_rel);
    const auto index = static_cast<std::uint32_t>(-1 - word);
    if (index >= m_lightCapacity) {
        return false;
    }
    m_lightTable[index] = light;
    return true;
}

std::uint32_t CViewFrame::GetLightCount() const {
    const auto appended = static_cast<std::uint32_t>(-1 - m_lightCountWord.load(std::memory_order_acquire));
    return appended < m_lightCapacity ? appended : m_lightCapacity;
}

} // namespace wexo::impl_qhgl
