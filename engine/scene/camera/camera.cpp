// The engine camera's matrices and attach-point operations.
#include "engine/scene/camera/camera.h"

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"

namespace qhgl {

CCamera::CCamera() {
    CameraFlags = 0;
}

int CCamera::GetAttachMatrix(int /*index*/, S_MATRIX* out) const {
    const S_MATRIX& v = RolledViewMatrix;
    out->r[0] = S_VECTOR4{v.r[0].x, v.r[1].x, v.r[2].x, 0.0f};
    out->r[1] = S_VECTOR4{v.r[0].y, v.r[1].y, v.r[2].y, 0.0f};
    out->r[2] = S_VECTOR4{v.r[0].z, v.r[1].z, v.r[2].z, 0.0f};
    out->r[3] = Eye;
    return 0;
}

void CCamera::GetAttachInverseMatrix(int /*index*/, S_MATRIX* out) const {
    *out = RolledViewMatrix;
}

void CCamera::TransformByAttachMatrix(int index, S_VECTOR4* out, const S_VECTOR4* in) const {
    S_MATRIX m;
    GetAttachMatrix(index, &m);
    const S_VECTOR4 v = *in;
    S_VECTOR4 r{};
    r = Vector4Add(r, Vector4Scale(m.r[0], v.x));
    r = Vector4Add(r, Vector4Scale(m.r[1], v.y));
    r = Vector4Add(r, Vector4Scale(m.r[2], v.z));
    r = Vector4Add(r, Vector4Scale(m.r[3], v.w));
    *out = r;
}

int CCamera::ComputeAttachMatrix(int index, S_MATRIX* out) const {
    return GetAttachMatrix(index, out);
}

const S_MATRIX* CCamera::GetAttachMatrixPointer(int /*index*/) const {
    return nullptr;
}

S_MATRIX MakeCameraPerspective(float fovY, float aspect, float zn, float zf, bool reversedDepth) {
    S_MATRIX m{};
    m.r[1].y = 1.0f / std::tan(fovY * 0.5f);
    m.r[0].x = m.r[1].y / aspect;
    m.r[2].w = 1.0f;
    const float range = zf - zn;
    if (reversedDepth) {
        m.r[2].z = -zn / range;
        m.r[3].z = zn * zf / range;
    } else {
        m.r[2].z = zf / range;
        m.r[3].z = -zn * zf / range;
    }
    return m;
}

S_MATRIX MakeCameraOrthographic(float w, float h, float zn, float zf, float orthoScale, bool reversedDepth) {
    S_MATRIX m{};
    m.r[0].x = 2.0f / w;
    m.r[1].y = 2.0f / h;
    m.r[3].w = 1.0f / orthoScale;
    const float range = zf - zn;
    if (reversedDepth) {
        m.r[2].z = -1.0f / range;
        m.r[3].z = zf / range;
    } else {
        m.r[2].z = 1.0f / range;
        m.r[3].z = -zn / range;
    }
    return m;
}

void CCamera::Update(bool view, bool projection) {
    bool rebuilt = false;
    if (ViewDirty || view) {
        ViewDirty = false;
        // A camera whose target is its eye (a focal length of 0) or without up vector still gets a view:
        // it looks along +z with y up instead of filling the matrices with NaN.
        S_VECTOR4 direction = Vector4Subtract(At, Eye);
        if (!(Vector3LengthSquared(direction) > 0.0f)) {
            direction = S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
        }
        S_VECTOR4 up = Up;
        if (!(Vector3LengthSquared(up) > 0.0f)) {
            up = S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
        }
        ViewMatrix = MatrixLookAt(&Eye, &direction, &up);
        if (RollAngle == 0.0f) {
            RolledViewMatrix = ViewMatrix;
        } else {
            // Rolling the camera by +a turns the picture by -a about the viewing axis.
            const float c = std::cos(-RollAngle);
            const float s = std::sin(-RollAngle);
            const S_MATRIX roll{{{c, s, 0.0f, 0.0f},
                                 {-s, c, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 1.0f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 1.0f}}};
            MatrixMultiply(&RolledViewMatrix, &ViewMatrix, &roll);
        }
        rebuilt = true;
    }
    if (ProjectionDirty || projection) {
        ProjectionDirty = false;
        const bool reversed = (CameraFlags & kCameraReversedDepth) != 0;
        if ((CameraFlags & kCameraOrthographic) != 0) {
            const float height = Vector3Length(Vector4Subtract(At, Eye)) * std::tan(FovY * 0.5f) * 2.0f;
            ProjectionMatrix = MakeCameraOrthographic(height * AspectRatio, height, NearDistance, FarDistance,
                                                      OrthoScale, reversed);
        } else {
            ProjectionMatrix = MakeCameraPerspective(FovY, AspectRatio, NearDistance, FarDistance, reversed);
        }
        rebuilt = true;
    }
    if (rebuilt) {
        MatrixMultiply(&ViewProjectionMatrix, &RolledViewMatrix, &ProjectionMatrix);
    }
}

void CCamera::SetOrthographic(bool orthographic) {
    if (orthographic) {
        CameraFlags |= kCameraOrthographic;
    } else {
        CameraFlags &= ~kCameraOrthographic;
    }
    ProjectionDirty = true;
}

void CCamera::MoveAlongViewAxis(float d) {
    Update(false, false);
    const S_MATRIX& v = RolledViewMatrix;
    const S_VECTOR4 axis{v.r[0].z, v.r[1].z, v.r[2].z, 0.0f};
    const S_VECTOR4 offset = Vector4Scale(axis, -d);
    const S_VECTOR4 toTarget = Vector4Subtract(At, Eye);
    if (d > 0.0f && d * d >= Vector3LengthSquared(toTarget)) {
        At = Vector4Add(At, offset);
    }
    Eye = Vector4Add(Eye, offset);
    ViewDirty = true;
}

} // namespace qhgl
