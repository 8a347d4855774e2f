// Small helpers shared by the pane, render and text code: quad clipping and fading, tagged-string counts
// and copies, colour conversions, blend codes and a few maths helpers.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/layout/gp_container.h"
#include "engine/layout/layout_containers.h"
#include "engine/layout/layout_heap.h"

namespace qhgl::scl {

// Quad vertices in the order top-left, top-right, bottom-left, bottom-right; y grows downwards.
struct SClipRect {
    s32 left;
    s32 top;
    s32 right;
    s32 bottom;
};

// Moves the edges lying outside the clip rectangle onto it and the texture coordinates of those edges by
// the same fraction; false (nothing changed) when the quad and the rectangle do not overlap.
bool ClipQuad(S_VECTOR2 positions[4], S_VECTOR2 uvs[4], const SClipRect& clip);
// Multiplies each vertex's alpha (byte 3 of its RGBA bytes) by its fade factor towards the clip edges.
void FadeQuadEdges(const S_VECTOR2 positions[4], const SClipRect& clip, float fadeLeft, float fadeTop,
                   float fadeRight, float fadeBottom, u8 colors[4][4]);
// 2 when the corners are exactly (0, 0), (1, 0), (0, 1), (1, 1), else 3.
s32 IsIdentityUv(const S_VECTOR2& c0, const S_VECTOR2& c1, const S_VECTOR2& c2, const S_VECTOR2& c3);
s32 GetDefaultQuadUv(S_VECTOR2* c0, S_VECTOR2* c1, S_VECTOR2* c2, S_VECTOR2* c3);

// Code units of a NUL-terminated text, or of one of its lines (line >= 0; CR takes the unit after it),
// with caret tags skipped unless raw: "^^" counts one, "^" and two units are skipped, and a tilde after
// them skips through the closing tilde. Never reads past the terminating zero.
u32 CountTaggedChars(const char16_t* text, s32 line, bool raw);
// Copies dropping LF and CR with the unit after it; false when capacityBytes < 2 * (length + 1).
bool CopyWithoutLineBreaks(char16_t* dst, const char16_t* src, u32 capacityBytes);
// Copies turning "^^" into "^" and dropping tags; the same capacity test.
bool CopyWithoutTags(char16_t* dst, const char16_t* src, u32 capacityBytes);

// Replaces byte 0 to 3 of a colour with the low byte of value; other indexes change nothing.
u32 SetColorByte(u32 color, u32 index, u32 value);
void ColorToFloat4(S_VECTOR4* out, u32 color);
// Raises each colour byte (as 0 to 1) to the power 0.454545; alpha is kept.
u32 GammaEncodeColor(u32 color);
s32 BlendCodeToIndex(s32 code);
s32 BlendIndexToCode(s32 index);

// Rotation angles in degrees to a quaternion.
S_QUATERNION* QuaternionFromEulerDegrees(S_QUATERNION* out, const S_VECTOR4* angles);
// Lengths of the first two (three) rows of a matrix; the three-row form sets w = 1.
void AxisScale2(S_VECTOR2* out, const S_MATRIX& matrix);
void AxisScale3(S_VECTOR4* out, const S_MATRIX& matrix);
// Exchanges the two 16-byte halves of a 32-byte record.
void SwapHalves(void* record);
// The own heap when its allocator has a free block larger than size, else the fallback heap under the same
// test, else null.
CLayoutHeap* ChooseHeap(CLayoutHeap* own, CLayoutHeap* fallback, u64 size);

// (0, 1, 0) and (0, 0, 1) rotated by the rotation and normalised over x, y, z; w as the rotation gives it.
S_VECTOR4* UpVectorOf(S_VECTOR4* out, const S_QUATERNION* rotation);
S_VECTOR4* ForwardVectorOf(S_VECTOR4* out, const S_QUATERNION* rotation);

// A width x height box around the origin placed by the anchor nibbles (high: 0 right of it, 2 left of it,
// else centred; low: 0 below it on screen, 2 above it, else centred), its corners transformed by the world
// matrix and the view-projection matrix (row vectors), divided by w and mapped to pixels. outRect gets the
// top-left and bottom-right corners' pixels rounded half away from zero (left, top, right, bottom);
// outCorners the four corners' pixels divided by the screen size. False when a corner has w = 0.
bool ProjectPaneBox(s32 outRect[4], S_VECTOR2 outCorners[4], s32 width, s32 height, u8 anchor,
                    s32 screenWidth, s32 screenHeight, const S_MATRIX& world, const S_MATRIX& viewProjection);

// The text fills a container: length 0 (UTF-16: 0 or less) takes the terminated length; the container
// is released, reserved for length + 1 and filled, then terminated. With reuse (narrow form) it is only
// cleared and filled in its storage, and nothing happens when that is smaller than the length + 1.
// Text and a terminating 0 into the array; length 0 means the text's own length. Fixed storage keeps its
// buffer and refuses (nothing changes) a text that does not fit with its terminator; growable storage is
// released and sized to the text.
void AssignString(CGpArray<char>* container, const char* text, s32 length, bool fixed);
void AssignString(CGpArray<char16_t>* container, const char16_t* text, s32 length);
// The same for the text code's arrays: a borrowed buffer is their fixed storage.
void AssignString(CArray<char>* container, const char* text, s32 length, bool fixed);
void AssignString(CArray<char16_t>* container, const char16_t* text, s32 length);

// Entry index of the outline table GetOutlineOffset works from, as a 32-bit word: 4 and 0, then the eight
// directions' factors (1.0 for the four axes, 0.7171 for the diagonals) as float bits; 0 past entry 9.
u32 LookupOutlineTableWord(u32 index);

// The light terms the layout's lit panes use.
struct SLayoutLightFalloff {
    float constant = 1.0f;
    float rangeSquared = 0.0f;
    float quadratic = 0.0f; // 1 / (1 + quadratic d^2) is the remaining share at distance d
    float coneAngles[2] = {};
    float coneScale = 0.0f;
    float coneOffset = 0.0f;
};
// The distance term leaving `remaining` of the light at `range`.
void SetDistanceFalloff(SLayoutLightFalloff* light, float range, float remaining);
// The cone between the inner (first) and outer (second) angles, in radians.
void SetConeFalloff(SLayoutLightFalloff* light, float first, float second);

} // namespace qhgl::scl
