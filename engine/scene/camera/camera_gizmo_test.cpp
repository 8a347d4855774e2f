// Tests of the camera gizmo: wire model and view-volume shape against a hand-built perspective camera, the
// flat-volume refusal, and which drawings the view settings flags select.
#include "engine/scene/camera/camera_gizmo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_VECTOR4;

// Eye at the origin looking down -z, depth 0 at the near plane and 1 at the far plane.
std::unique_ptr<CWEXOCamera> MakeCamera(float fovY, float aspect, float nearDistance, float farDistance) {
    auto c = std::make_unique<CWEXOCamera>();
    c->FovY = fovY;
    c->AspectRatio = aspect;
    c->NearDistance = nearDistance;
    c->FarDistance = farDistance;
    c->Eye = S_VECTOR4{0, 0, 0, 1};
    c->At = S_VECTOR4{0, 0, -10, 1};
    c->RolledViewMatrix = qhgl::MatrixIdentity();
    c->CameraFlags = 0;
    const float f = 1.0f / std::tan(fovY * 0.5f);
    const float range = farDistance / (nearDistance - farDistance);
    qhgl::S_MATRIX& m = c->ViewProjectionMatrix;
    m.r[0] = S_VECTOR4{f / aspect, 0, 0, 0};
    m.r[1] = S_VECTOR4{0, f, 0, 0};
    m.r[2] = S_VECTOR4{0, 0, range, -1};
    m.r[3] = S_VECTOR4{0, 0, range * nearDistance, 0};
    return c;
}

void ExpectPoint(const float* v, float x, float y, float z) {
    EXPECT_NEAR(v[0], x, 1e-3f);
    EXPECT_NEAR(v[1], y, 1e-3f);
    EXPECT_NEAR(v[2], z, 1e-3f);
}

TEST(CameraGizmo, WireModelRectanglesSegmentsAndCullBox) {
    const auto camera = MakeCamera(1.0f, 2.0f, 1.0f, 100.0f);
    SCameraWireModel wire;
    BuildCameraWireModel(*camera, &wire);
    const float t = std::tan(0.5f); // half the stored angle
    // Far rectangle (the second), corner 0 first.
    ExpectPoint(&wire.vertices[8 * 3], 100 * t * 2, 100 * t, -100);
    // The third rectangle lies where 360 units fill half the view height.
    ExpectPoint(&wire.vertices[16 * 3], 720, 360, -360 / t);
    // Eye to target, then eye to the third rectangle's corners, then the far diagonals.
    ExpectPoint(&wire.vertices[32 * 3], 0, 0, 0);
    ExpectPoint(&wire.vertices[33 * 3], 0, 0, -10);
    ExpectPoint(&wire.vertices[35 * 3], 720, 360, -360 / t);
    ExpectPoint(&wire.vertices[42 * 3], 100 * t * 2, 100 * t, -100);
    ExpectPoint(&wire.vertices[43 * 3], -100 * t * 2, -100 * t, -100);
    ExpectPoint(&wire.vertices[45 * 3], 100 * t * 2, -100 * t, -100);
    // The culling box holds the view volume.
    EXPECT_NEAR(wire.cullBox.max.x, 200 * t, 1e-2f);
    EXPECT_NEAR(wire.cullBox.min.z, -100.0f, 1e-2f);
    EXPECT_NEAR(wire.cullBox.max.z, -1.0f, 1e-3f);
}

TEST(CameraGizmo, ShapeFacesNormalsAndEdges) {
    const auto camera = MakeCamera(1.0f, 1.0f, 1.0f, 100.0f);
    SCameraShape shape;
    ASSERT_TRUE(BuildCameraShape(*camera, &shape));
    const float t = std::tan(0.5f);
    const S_VECTOR4& nearCorner = shape.vertices[0].position;
    EXPECT_NEAR(nearCorner.x, t, 1e-4f);
    EXPECT_NEAR(nearCorner.y, -t, 1e-4f);
    EXPECT_NEAR(nearCorner.z, -1.0f, 1e-4f);
    EXPECT_NEAR(shape.vertices[20].position.z, -100.0f, 1e-2f);
    // Side normals tilt by the tangent of the whole stored angle.
    const float whole = std::tan(1.0f), length = std::sqrt(1 + whole * whole);
    EXPECT_NEAR(shape.vertices[4].normal.y, -1.0f / length, 1e-5f);
    EXPECT_NEAR(shape.vertices[4].normal.z, whole / length, 1e-5f);
    EXPECT_EQ(shape.vertices[0].normal.z, 1.0f);
    // Far corners to the eye.
    EXPECT_NEAR(shape.vertices[24].position.x, shape.vertices[20].position.x, 1e-5f);
    EXPECT_EQ(shape.vertices[25].position.z, 0.0f);
    EXPECT_EQ(shape.vertices[31].normal.x, 0.0f);
    EXPECT_NEAR(shape.cullBox.halfExtents.z, 50.0f, 1e-2f);
    EXPECT_NEAR(shape.cullBox.centre.z, -50.0f, 1e-2f);

    // Coinciding near and far planes: nothing to draw.
    EXPECT_FALSE(BuildCameraShape(*MakeCamera(1.0f, 1.0f, 10.0f, 10.0f), &shape));
}

class CRecordingDrawer final : public ICameraGizmoDrawer {
public:
    bool hasSettings = true;
    std::uint32_t flags = 0;
    std::unique_ptr<CWEXOCamera> view0 = MakeCamera(1.0f, 1.0f, 1.0f, 100.0f);
    std::vector<std::string> calls;
    SOrientationIndicator figure{};
    SGizmoViewMasks lineMasks{};

    bool GetViewSettingsFlags(std::uint32_t* out) const override {
        *out = flags;
        return hasSettings;
    }
    const qhgl::S_CAMERA* GetViewCamera() const override { return view0.get(); }
    bool GetIndicatorMatrix(qhgl::S_MATRIX* matrix) const override {
        *matrix = qhgl::MatrixIdentity();
        return true;
    }
    void DrawFigureBox(const SOrientationIndicator& f, std::uint32_t colour,
                       const SGizmoViewMasks&) override {
        figure = f;
        calls.push_back(colour == kIndicatorColour ? "figure" : "figure?");
    }
    void RegisterDrawItem(const SGizmoViewMasks&, const S_VECTOR4&, const qhgl::S_QUATERNION&) override {
        calls.push_back("item");
    }
    bool DrawLineList(std::uint32_t hash, const SGizmoViewMasks& masks, const qhgl::S_AABB&, const float*,
                      std::uint32_t count, std::uint32_t, std::uint32_t) override {
        lineMasks = masks;
        calls.push_back(hash == kCameraWireObjectNameHash && count == 46 ? "lines" : "lines?");
        return true;
    }
    bool DrawShape(std::uint32_t hash, const SGizmoViewMasks&, const qhgl::S_ORIENTED_BOX&,
                   const SCameraShapeVertex*, std::uint32_t faces, std::uint32_t edges, std::uint32_t,
                   std::uint32_t) override {
        calls.push_back(hash == kCameraShapeObjectNameHash && faces == 24 && edges == 8 ? "shape" : "shape?");
        return true;
    }
};

TEST(CameraGizmo, SettingsFlagsSelectTheOverlays) {
    const auto camera = MakeCamera(1.0f, 1.0f, 1.0f, 100.0f);
    const SGizmoViewMasks masks{1, 2, 4};
    struct SCase {
        std::uint32_t flags;
        bool settings;
        std::uint32_t maskA;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {0x40000u, true, 1, {"lines"}},
        {0x80000000u, true, 1, {"figure", "item"}},
        {0x80040000u, true, 1, {"figure", "item", "lines"}},
        {0x00000001u, true, 1, {}},
        {0x80040000u, false, 1, {}},
        {0x80040000u, true, 0, {}},
    };
    for (const SCase& c : cases) {
        CRecordingDrawer drawer;
        drawer.flags = c.flags;
        drawer.hasSettings = c.settings;
        DrawCameraDebugOverlays(*camera, &drawer, SGizmoViewMasks{c.maskA, masks.b, masks.c});
        EXPECT_EQ(drawer.calls, c.expected) << std::hex << c.flags;
        if (c.expected.size() == 1) {
            EXPECT_EQ(drawer.lineMasks.a, 1u); // the wire model goes to mask a only
            EXPECT_EQ(drawer.lineMasks.b, 0u);
        }
        if (!c.expected.empty() && c.expected[0] == "figure") {
            EXPECT_NEAR(drawer.figure.angle, 0.5235988f, 1e-7f);
            EXPECT_GT(drawer.figure.size, 0.0f);
        }
    }
    CRecordingDrawer drawer;
    DrawCameraShape(*camera, &drawer, masks);
    EXPECT_EQ(drawer.calls, std::vector<std::string>{"shape"});
    DrawCameraShape(*camera, nullptr, masks); // no view layer: nothing
}

} // namespace
} // namespace wexo::impl_qhgl
