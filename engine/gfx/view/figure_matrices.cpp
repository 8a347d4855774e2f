// Debug-figure matrices, scrolls and frame-setting bits.
#include "engine/gfx/view/figure_matrices.h"

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/view_object.h"
#include "engine/physics/figure/figure_ops.h"

namespace wexo::impl_qhgl {

qhgl::S_MATRIX* MakeOrientedBoxMatrix(qhgl::S_MATRIX* out, const qhgl::S_ORIENTED_BOX& box) {
    const qhgl::S_VECTOR4 scale{2.0f * box.halfExtents[0], 2.0f * box.halfExtents[1],
                                2.0f * box.halfExtents[2], 2.0f * box.halfExtents[3]};
    qhgl::S_QUATERNION rotation;
    qhgl::CalcOrientedBoxOrientation(&box, &rotation);
    return qhgl::MatrixFromScaleQuaternionTranslation(out, &scale, &rotation, &box.centre);
}

qhgl::S_MATRIX* MakeCapsuleMatrix(qhgl::S_MATRIX* out, const qhgl::S_CAPSULE& capsule) {
    const qhgl::S_VECTOR4 scale{capsule.radius, capsule.halfLength, capsule.radius, 0.0f};
    qhgl::S_QUATERNION rotation;
    qhgl::CalcCapsuleOrientation(&capsule, &rotation);
    return qhgl::MatrixFromScaleQuaternionTranslation(out, &scale, &rotation, &capsule.centre);
}

qhgl::S_MATRIX* MakeAxisFigureMatrix(qhgl::S_MATRIX* out, const qhgl::S_CYLINDER& figure) {
    const qhgl::S_VECTOR4 scale{figure.radius, figure.halfLength, figure.radius, 0.0f};
    qhgl::S_QUATERNION rotation;
    qhgl::CalcAxisFigureOrientation(&figure, &rotation);
    return qhgl::MatrixFromScaleQuaternionTranslation(out, &scale, &rotation, &figure.centre);
}

qhgl::S_MATRIX* MakeSphereMatrix(qhgl::S_MATRIX* out, const qhgl::S_SPHERE& sphere) {
    qhgl::S_MATRIX scale{};
    scale.r[0][0] = scale.r[1][1] = scale.r[2][2] = sphere.radius;
    scale.r[3][3] = 1.0f;
    return qhgl::MatrixMultiplyTranslation(out, &scale, &sphere.centre);
}

qhgl::S_MATRIX* MakeConeMatrix(qhgl::S_MATRIX* out, const qhgl::S_VECTOR4& position,
                               const qhgl::S_QUATERNION& orientation, float length, float angle) {
    const float r = length * std::tan(angle * 0.5f);
    qhgl::S_MATRIX scale{};
    scale.r[0][0] = r;
    scale.r[1][1] = length;
    scale.r[2][2] = r;
    scale.r[3][3] = 1.0f;
    const qhgl::S_VECTOR4 down{0.0f, -length, 0.0f, 0.0f};
    qhgl::S_MATRIX moved;
    qhgl::MatrixMultiplyTranslation(&moved, &scale, &down);
    qhgl::S_MATRIX turned;
    qhgl::MatrixRotateXLocal(&turned, &moved, -1.5707964f);
    qhgl::S_MATRIX pose;
    qhgl::MatrixFromQuaternionTranslation(&pose, &orientation, &position);
    return qhgl::MatrixMultiply(out, &turned, &pose);
}

void RescaleScroll(S_SCROLL* scroll, float u, float v) {
    scroll->scrollX = u / scroll->baseU * scroll->scrollX;
    scroll->scrollY = v / scroll->baseV * scroll->scrollY;
    scroll->baseU = u;
    scroll->baseV = v;
}

void SetScrollFromAngle(S_SCROLL* scroll, float angle, float value, float period) {
    scroll->scrollX = angle / 6.2831855f * scroll->baseU;
    scroll->scrollY = (period > 0.0f ? value / period : 0.0f) * scroll->baseV;
}

std::uint32_t GetFrameSettingBits(const CViewObject* view) {
    const CRenderGraphContext* context = view != nullptr ? view->GetCurrentContext() : nullptr;
    if (context == nullptr || context->m_settings == nullptr) {
        return 1;
    }
    const std::uint32_t flags = context->m_settings->FlagEX;
    return ((flags >> 30) & 3u) << 8 | ((flags >> 22) & 1u);
}

} // namespace wexo::impl_qhgl
