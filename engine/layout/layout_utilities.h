// Small helpers shared by the pane, render and text code: quad clipping and fading, tagged-string counts
// and copies, colour conversions, blend codes and a few maths helpers.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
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

} // namespace qhgl::scl
