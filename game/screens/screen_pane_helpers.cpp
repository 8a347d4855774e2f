// Projection into layout space and the pane setters screens use every frame.
#include "game/screens/screen_pane_helpers.h"

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane.h"
#include "game/screens/screen_layout_base.h"

using qhgl::S_MATRIX;
using qhgl::S_VECTOR3;
using qhgl::S_VECTOR4;

namespace {

const SGameViewMatrices* g_views = nullptr;

// (x, y, z, w) times a row-vector matrix.
S_VECTOR4 Transform(float x, float y, float z, float w, const S_MATRIX& m) {
    S_VECTOR4 out;
    out.x = x * m.r[0].x + y * m.r[1].x + z * m.r[2].x + w * m.r[3].x;
    out.y = x * m.r[0].y + y * m.r[1].y + z * m.r[2].y + w * m.r[3].y;
    out.z = x * m.r[0].z + y * m.r[1].z + z * m.r[2].z + w * m.r[3].z;
    out.w = x * m.r[0].w + y * m.r[1].w + z * m.r[2].w + w * m.r[3].w;
    return out;
}

qhgl::scl::CPane* FindPane(CScreenLayoutBase& screen, int32_t paneId) {
    qhgl::scl::CLayout* layout = screen.GetLayout();
    return layout ? layout->FindPaneById(paneId) : nullptr;
}

} // namespace

void SetGameViewMatrices(const SGameViewMatrices* views) {
    g_views = views;
}

const SGameViewMatrices* GetGameViewMatrices() {
    return g_views;
}

S_VECTOR4 ProjectToLayoutSpace(int32_t viewIndex, const S_VECTOR3& position, int32_t width, int32_t height) {
    S_VECTOR4 result{0.0f, 0.0f, 0.0f, 0.0f};
    if (!g_views || viewIndex < 0 || viewIndex > 1) {
        return result;
    }
    const S_MATRIX& m = g_views->viewProjection[viewIndex];
    const S_VECTOR4 clip = Transform(position.x, position.y, position.z, 1.0f, m);
    if (clip.w == 0.0f) {
        return result;
    }
    const float nx = clip.x / clip.w;
    const float ny = clip.y / clip.w;
    const float nz = clip.z / clip.w;
    result.x = (nx + 1.0f) * static_cast<float>(width) * 0.5f - static_cast<float>(width / 2);
    result.y = (ny + 1.0f) * static_cast<float>(height) * 0.5f - static_cast<float>(height / 2);
    S_MATRIX inverse;
    qhgl::MatrixInverseTo(&inverse, &m);
    result.z = Transform(0.0f, 0.0f, nz, 1.0f, inverse).z;
    return result;
}

float GetDistanceScale(const S_VECTOR3& a, const S_VECTOR3& b, float minimum, float maximum, float divisor) {
    if (divisor <= 0.0f) {
        return 0.0f;
    }
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    float value = std::sqrt(dx * dx + dy * dy + dz * dz) / divisor;
    if (value < minimum) {
        value = minimum;
    }
    if (value > maximum) {
        value = maximum;
    }
    return value;
}

void SetPaneWorldPosition(CScreenLayoutBase& screen, int32_t viewIndex, const S_VECTOR3& position,
                          int32_t paneId) {
    qhgl::scl::CPane* pane = FindPane(screen, paneId);
    if (!pane || !g_views || viewIndex < 0 || viewIndex > 1) {
        return;
    }
    const S_VECTOR4 placed = ProjectToLayoutSpace(viewIndex, position, 1920, 1080);
    pane->SetTranslation(placed.x, placed.y, placed.z);
    // The depth from the layout camera comes with the camera set-up of the screen manager.
}

bool PlacePaneIfOnScreen(CScreenLayoutBase& screen, const S_VECTOR3& position, int32_t paneId) {
    if (!g_views) {
        return false;
    }
    const S_VECTOR4 p = Transform(position.x, position.y, position.z, 1.0f, g_views->screenSpace);
    if (p.w == 0.0f) {
        return false;
    }
    const float x = p.x / p.w;
    const float y = p.y / p.w;
    const float z = p.z / p.w;
    if (x < 0.0f || x > 1920.0f || y < 0.0f || y > 1080.0f || z < 0.0f || z > 1.0f) {
        return false;
    }
    SetPaneWorldPosition(screen, 0, position, paneId);
    return true;
}

void SetPaneTranslate(CScreenLayoutBase& screen, int32_t viewIndex, const S_VECTOR3& position,
                      int32_t paneId) {
    if (viewIndex < 0 || viewIndex > 1) {
        return;
    }
    if (qhgl::scl::CPane* pane = FindPane(screen, paneId)) {
        pane->SetTranslation(position.x, position.y, position.z);
    }
}

void SetRootPaneCentered(CScreenLayoutBase& screen, int32_t viewIndex, const S_VECTOR3& point) {
    qhgl::scl::CPane* root = FindPane(screen, 0);
    if (!root || viewIndex < 0 || viewIndex > 1) {
        return;
    }
    const qhgl::scl::SLayoutSettings& settings = screen.GetLayout()->Settings();
    const int32_t halfWidth = static_cast<int32_t>(settings.currentSize[0]) / 2;
    const int32_t halfHeight = static_cast<int32_t>(settings.currentSize[1]) / 2;
    root->SetTranslation(point.x - static_cast<float>(halfWidth), point.y - static_cast<float>(halfHeight),
                         point.z);
}

void SetPaneScale(CScreenLayoutBase& screen, float scale, int32_t paneId) {
    if (qhgl::scl::CPane* pane = FindPane(screen, paneId)) {
        pane->SetScale(scale, scale);
    }
}

void SetPaneScaleXY(CScreenLayoutBase& screen, float x, float y, int32_t paneId) {
    if (qhgl::scl::CPane* pane = FindPane(screen, paneId)) {
        pane->SetScale(x, y);
    }
}

void SetPaneRotation(CScreenLayoutBase& screen, const S_VECTOR3& degrees, int32_t paneId) {
    if (qhgl::scl::CPane* pane = FindPane(screen, paneId)) {
        pane->SetRotation(degrees.x, degrees.y, degrees.z);
    }
}

void SetPaneVertexColor(CScreenLayoutBase& screen, uint8_t red, uint8_t green, uint8_t blue, int32_t paneId) {
    qhgl::scl::CPane* pane = FindPane(screen, paneId);
    if (!pane) {
        return;
    }
    const uint32_t colour =
        0xFF000000u | (static_cast<uint32_t>(blue) << 16) | (static_cast<uint32_t>(green) << 8) | red;
    for (uint32_t corner = 0; corner < 4; ++corner) {
        pane->SetColor(corner, colour);
    }
}
