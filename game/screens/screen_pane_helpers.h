// What screens do to single panes of their layouts: the projection of world positions into the 1920 x
// 1080 layout space (origin at the centre, y up), placement over world positions, and the transform and
// colour setters. The game views the projection reads are set by the game's view modules; while none are
// set every projection answers zero and placement does nothing.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

class CScreenLayoutBase;

// The matrices of the two game views: row-vector view-projection (world to clip) per view, and the
// screen-space matrix of view 0 (world to 0..1920, 0..1080, depth 0..1 after division by w).
struct SGameViewMatrices {
    qhgl::S_MATRIX viewProjection[2];
    qhgl::S_MATRIX screenSpace;
};
// Null (the default) while the game views do not exist.
void SetGameViewMatrices(const SGameViewMatrices* views);
const SGameViewMatrices* GetGameViewMatrices();

// (x, y, z, 0) in layout space; zero without game views or for a view index above 1.
qhgl::S_VECTOR4 ProjectToLayoutSpace(int32_t viewIndex, const qhgl::S_VECTOR3& position, int32_t width,
                                     int32_t height);
// The distance between a and b over the divisor, clamped to [minimum, maximum] (maximum wins when the
// two cross); 0 when the divisor is 0 or less.
float GetDistanceScale(const qhgl::S_VECTOR3& a, const qhgl::S_VECTOR3& b, float minimum, float maximum,
                       float divisor);

// Pane setters of a screen; each does nothing without a layout or a pane of that id. Transform setters
// leave the pane untouched while every component is within the change tolerance.
void SetPaneWorldPosition(CScreenLayoutBase& screen, int32_t viewIndex, const qhgl::S_VECTOR3& position,
                          int32_t paneId);
bool PlacePaneIfOnScreen(CScreenLayoutBase& screen, const qhgl::S_VECTOR3& position, int32_t paneId);
void SetPaneTranslate(CScreenLayoutBase& screen, int32_t viewIndex, const qhgl::S_VECTOR3& position,
                      int32_t paneId);
void SetRootPaneCentered(CScreenLayoutBase& screen, int32_t viewIndex, const qhgl::S_VECTOR3& point);
void SetPaneScale(CScreenLayoutBase& screen, float scale, int32_t paneId);
void SetPaneScaleXY(CScreenLayoutBase& screen, float x, float y, int32_t paneId);
void SetPaneRotation(CScreenLayoutBase& screen, const qhgl::S_VECTOR3& degrees, int32_t paneId);
// Alpha 255, then blue, green and red down to the low byte, on all four corners.
void SetPaneVertexColor(CScreenLayoutBase& screen, uint8_t red, uint8_t green, uint8_t blue, int32_t paneId);
