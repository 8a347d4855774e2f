// Camera gizmo geometry (wire model, view-volume shape, orientation indicator) and its drawing.
#include "engine/scene/camera/camera_gizmo.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/gfx/drawlist/view_camera.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/frustum.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

namespace {

using qhgl::S_MATRIX;
using qhgl::S_VECTOR4;

constexpr float kTiny = 1.1920929e-05f;
// Half-height of the near and third rectangles of the wire model (world units).
constexpr float kIndicatorHalfHeight = 360.0f;

S_VECTOR4 V4(float x, float y, float z, float w) {
    return S_VECTOR4{x, y, z, w};
}

// A clip-space point carried back by an inverse view-projection and divided by its w (0 for a w of 0).
S_VECTOR4 Unproject(const S_MATRIX& inverse, const S_VECTOR4& clip) {
    const S_VECTOR4 p = qhgl::Vector4Transform(clip, &inverse);
    if (p.w == 0.0f) {
        return V4(0, 0, 0, 0);
    }
    return V4(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f);
}

void PutVertex(float*& cursor, const S_VECTOR4& p) {
    *cursor++ = p.x;
    *cursor++ = p.y;
    *cursor++ = p.z;
}

} // namespace

void BuildCameraWireModel(const qhgl::S_CAMERA& camera, SCameraWireModel* out) {
    const float t = std::tan(camera.FovY * 0.5f);
    const float aspect = camera.AspectRatio;
    const S_MATRIX toWorld = qhgl::MatrixInverse(camera.RolledViewMatrix);
    const float depth[4] = {camera.NearDistance, camera.FarDistance,
                            t != 0.0f ? kIndicatorHalfHeight / t : 0.0f, camera.NearDistance};
    const float half[4] = {kIndicatorHalfHeight, camera.FarDistance * t, kIndicatorHalfHeight,
                           camera.NearDistance * t};
    S_VECTOR4 corners[4][4];
    for (int r = 0; r < 4; ++r) {
        const float h = half[r], w = h * aspect, z = -depth[r];
        const S_VECTOR4 local[4] = {V4(w, h, z, 1), V4(-w, h, z, 1), V4(-w, -h, z, 1), V4(w, -h, z, 1)};
        for (int k = 0; k < 4; ++k) {
            corners[r][k] = qhgl::Vector4Transform(local[k], &toWorld);
        }
    }
    float* cursor = out->vertices;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            PutVertex(cursor, corners[r][k]);
            PutVertex(cursor, corners[r][(k + 1) % 4]);
        }
    }
    PutVertex(cursor, camera.Eye);
    PutVertex(cursor, camera.At);
    for (int k = 0; k < 4; ++k) {
        PutVertex(cursor, camera.Eye);
        PutVertex(cursor, corners[2][k]);
    }
    PutVertex(cursor, corners[1][0]);
    PutVertex(cursor, corners[1][2]);
    PutVertex(cursor, corners[1][1]);
    PutVertex(cursor, corners[1][3]);

    qhgl::S_FRUSTUM frustum;
    qhgl::BuildFrustumFromMatrix(&frustum, &camera.ViewProjectionMatrix,
                                 (camera.CameraFlags & qhgl::kCameraReversedDepth) != 0,
                                 qhgl::kFrustumDepthZeroToOne);
    S_VECTOR4 frustumCorners[8];
    qhgl::CalcFrustumAabb(&frustum, &out->cullBox, frustumCorners);
}

bool BuildCameraShape(const qhgl::S_CAMERA& camera, SCameraShape* out) {
    const float t = std::tan(camera.FovY);
    const float a = t * camera.AspectRatio;
    const float nt = 1.0f / std::sqrt(1.0f + t * t), na = 1.0f / std::sqrt(1.0f + a * a);
    struct SFace {
        float corners[4][3];
        S_VECTOR4 normal;
    };
    const SFace faces[6] = {
        {{{1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}}, V4(0, 0, 1, 0)},
        {{{1, -1, 0}, {-1, -1, 0}, {-1, -1, 1}, {1, -1, 1}}, V4(0, -nt, t * nt, 0)},
        {{{1, -1, 0}, {1, -1, 1}, {1, 1, 1}, {1, 1, 0}}, V4(na, 0, a * na, 0)},
        {{{-1, -1, 0}, {-1, 1, 0}, {-1, 1, 1}, {-1, -1, 1}}, V4(-na, 0, a * na, 0)},
        {{{1, 1, 0}, {1, 1, 1}, {-1, 1, 1}, {-1, 1, 0}}, V4(0, nt, t * nt, 0)},
        {{{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}, V4(0, 0, -1, 0)},
    };
    const S_MATRIX fromClip = qhgl::MatrixInverse(camera.ViewProjectionMatrix);
    S_MATRIX fromView = qhgl::MatrixInverse(camera.RolledViewMatrix);
    fromView.r[3] = V4(0, 0, 0, 1); // normals take only the rotation part
    SCameraShapeVertex* v = out->vertices;
    for (const SFace& face : faces) {
        S_VECTOR4 normal = qhgl::Vector4Transform(face.normal, &fromView);
        normal.w = 0.0f;
        for (const auto& c : face.corners) {
            v->position = Unproject(fromClip, V4(c[0], c[1], c[2], 1.0f));
            v->normal = normal;
            ++v;
        }
    }
    for (int k = 0; k < 4; ++k) {
        v->position = out->vertices[20 + k].position;
        v->normal = V4(0, 0, 0, 0);
        ++v;
        v->position = camera.Eye;
        v->normal = V4(0, 0, 0, 0);
        ++v;
    }
    S_VECTOR4 lo = V4(3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0);
    S_VECTOR4 hi = V4(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 0);
    for (const SCameraShapeVertex& vertex : out->vertices) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], vertex.position[i]);
            hi[i] = std::max(hi[i], vertex.position[i]);
        }
    }
    S_VECTOR4 centre = V4(0, 0, 0, 1), halfExtents = V4(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        centre[i] = (lo[i] + hi[i]) * 0.5f;
        halfExtents[i] = (hi[i] - lo[i]) * 0.5f;
        // A flat volume (or one that did not invert) has nothing to show.
        if (!(halfExtents[i] >= kTiny)) {
            return false;
        }
    }
    const qhgl::S_QUATERNION identity = V4(0, 0, 0, 1);
    qhgl::MakeOrientedBoxFromQuaternion(&out->cullBox, &centre, &identity, &halfExtents);
    return true;
}

bool BuildOrientationIndicator(const qhgl::S_CAMERA& view0, const S_MATRIX& indicatorMatrix,
                               SOrientationIndicator* out) {
    const S_MATRIX inverse = qhgl::MatrixInverse(view0.ViewProjectionMatrix);
    const S_VECTOR4 a = Unproject(inverse, V4(-0.7f, -0.7f, 0.8f, 1.0f));
    const S_VECTOR4 b = Unproject(inverse, V4(-0.6f, -0.6f, 0.8f, 1.0f));
    const float size = qhgl::Vector3Length(qhgl::Vector4Subtract(a, b));

    const S_VECTOR4 d = V4(indicatorMatrix.r[0].x, indicatorMatrix.r[0].y, indicatorMatrix.r[0].z, 0.0f);
    S_VECTOR4 r;
    qhgl::NormalizeVector3KeepW(&r, &d);
    const S_VECTOR4 aux = std::fabs(std::fabs(d.z) - 1.0f) < kTiny ? V4(1, 0, 0, 0) : V4(0, 0, 1, 0);
    const S_VECTOR4 rx = qhgl::Vector3Cross(r, aux);
    S_MATRIX rows = qhgl::MatrixIdentity();
    if (std::isfinite(rx.x) && std::isfinite(rx.y) && std::isfinite(rx.z)) {
        S_VECTOR4 x, y;
        qhgl::NormalizeVector3KeepW(&x, &rx);
        const S_VECTOR4 ry = qhgl::Vector3Cross(r, x);
        qhgl::NormalizeVector3KeepW(&y, &ry);
        rows.r[0] = V4(x.x, x.y, x.z, 0);
        rows.r[1] = V4(y.x, y.y, y.z, 0);
        rows.r[2] = V4(r.x, r.y, r.z, 0);
    }
    qhgl::S_QUATERNION q;
    qhgl::QuaternionFromMatrix(&q, &rows);
    const float lengthSquared = qhgl::Vector4Dot(q, q) - 1.0f;
    if (!(lengthSquared > -0.0011920929f && lengthSquared < 0.0011920929f)) {
        return false;
    }
    out->position = a;
    out->rotation = q;
    out->size = size;
    out->angle = 0.5235988f;
    return true;
}

void DrawCameraDebugOverlays(const CWEXOCamera& committed, ICameraGizmoDrawer* drawer,
                             const SGizmoViewMasks& masks) {
    std::uint32_t flags = 0;
    if (drawer == nullptr || masks.a == 0 || !drawer->GetViewSettingsFlags(&flags)) {
        return;
    }
    if ((flags & kGizmoFlagIndicator) != 0) {
        const qhgl::S_CAMERA* view0 = drawer->GetViewCamera();
        S_MATRIX indicatorMatrix;
        SOrientationIndicator figure;
        if (view0 != nullptr && drawer->GetIndicatorMatrix(&indicatorMatrix) &&
            BuildOrientationIndicator(*view0, indicatorMatrix, &figure)) {
            drawer->DrawFigureBox(figure, kIndicatorColour, masks);
            drawer->RegisterDrawItem(masks, figure.position, figure.rotation);
        }
    }
    if ((flags & kGizmoFlagWireModel) != 0) {
        SCameraWireModel wire;
        BuildCameraWireModel(committed, &wire);
        drawer->DrawLineList(kCameraWireObjectNameHash, SGizmoViewMasks{masks.a, 0, 0}, wire.cullBox,
                             wire.vertices, kWireVertexCount, kGizmoColour, kGizmoSortKey);
    }
}

void DrawCameraShape(const CWEXOCamera& committed, ICameraGizmoDrawer* drawer, const SGizmoViewMasks& masks) {
    SCameraShape shape;
    if (drawer == nullptr || !BuildCameraShape(committed, &shape)) {
        return;
    }
    drawer->DrawShape(kCameraShapeObjectNameHash, masks, shape.cullBox, shape.vertices, kShapeFaceVertexCount,
                      kShapeEdgeVertexCount, kGizmoColour, kGizmoSortKey);
}

} // namespace wexo::impl_qhgl
