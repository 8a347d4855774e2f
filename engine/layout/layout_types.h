// Shared constants of the layout library: pane kinds, pane state flags and the float tolerance.
#pragma once

#include "engine/core/types.h"

namespace qhgl::scl {

// Floats are compared with this tolerance; a scale counts as 1 within [1 - t, 1 + t].
inline constexpr float kLayoutTolerance = 0.0011920929f;
inline constexpr float kScaleOneLow = 0.9988079f;
inline constexpr float kScaleOneHigh = 1.0011921f;
inline constexpr float kRadiansToDegrees = 57.29578f;
inline constexpr float kDegreesToRadians = 0.017453292f;

// Pane kinds. 5 and 9 exist only at run time and never come from a file.
enum E_PANE_KIND : u8 {
    E_PANE_KIND_NULL = 0,
    E_PANE_KIND_PICTURE = 1,
    E_PANE_KIND_TEXT_BOX = 2,
    E_PANE_KIND_WINDOW = 3,
    E_PANE_KIND_ATTACH = 4,
    E_PANE_KIND_RUNTIME_5 = 5, // text-based pane made at run time
    E_PANE_KIND_BLUR = 6,
    E_PANE_KIND_CYLINDER = 7,
    E_PANE_KIND_POLYGON = 8,
    E_PANE_KIND_RUNTIME_9 = 9,
    E_PANE_KIND_EFFECT_PICTURE = 10,
    E_PANE_KIND_FXAA = 11,
    E_PANE_KIND_RADIAL_BLUR = 12,
    E_PANE_KIND_DEPTH_OF_FIELD = 13,
    E_PANE_KIND_COUNT = 14,
    E_PANE_KIND_RESET = 14, // the kind a pane reports before its creator stores one
};

// Pane state flags.
inline constexpr u32 kPaneFlagAlphaToChildren = 0x1;
inline constexpr u32 kPaneFlagDefaultStateOff = 0x2;
inline constexpr u32 kPaneFlagLocalValid = 0x4;
inline constexpr u32 kPaneFlagWorldValid = 0x8;
inline constexpr u32 kPaneFlagTranslationChanged = 0x10;
inline constexpr u32 kPaneFlagDrawn = 0x20;
inline constexpr u32 kPaneFlagHidden = 0x40;
inline constexpr u32 kPaneFlagListsReady = 0x100;
inline constexpr u32 kPaneFlagDrawable = 0x100; // drawn when visible in its tree
inline constexpr u32 kPaneFlagLayoutOption = 0x200;
inline constexpr u32 kPaneFlagRotated = 0x400;
inline constexpr u32 kPaneFlagScaled = 0x800;
inline constexpr u32 kPaneFlagBuilt = 0x1000;
inline constexpr u32 kPaneFlagHandleNotify = 0x2000;
inline constexpr u32 kPaneFlagAlwaysDraw = 0x4000;
inline constexpr u32 kPaneFlagSeparateStorage = 0x8000;
inline constexpr u32 kPaneFlagListsReserved = 0x10000;
inline constexpr u32 kPaneFlagRotScaleChanged = 0x20000;
inline constexpr u32 kPaneFlagParentMoved = 0x40000;
inline constexpr u32 kPaneFlagParentRecomputed = 0x80000;

// True when a and b differ by more than the layout tolerance.
inline bool DiffersBeyondTolerance(float a, float b) {
    const float d = a - b;
    return d > kLayoutTolerance || d < -kLayoutTolerance;
}

inline bool IsScaleOne(float s) {
    return s >= kScaleOneLow && s <= kScaleOneHigh;
}

} // namespace qhgl::scl
