// Small services of the view unit: oriented boxes from bounds, object kind codes, the sort-key chain walk,
// value-triple tables and the frame counter query.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace wexo::impl_qhgl {

class CRenderGraphContext;
struct CWEXOCamera;

// The point at the camera's far distance against `direction` (normalised), transformed by the camera's
// view-projection matrix, x, y and z divided by w: (x, y, z, w).
void ProjectAlongDirection(float out[4], const float direction[3], const CWEXOCamera& camera);

// The shortest-arc rotation (x, y, z, w) that turns (0, 1, 0) into `direction`, normalised; the identity for
// a zero or non-finite direction, a half turn about x for straight down.
qhgl::S_QUATERNION GetUpToDirectionRotation(const float direction[3]);

// Half-extent axes and centre of an axis-aligned box, optionally carried by a world matrix (row vectors).
struct S_BOUNDS_BOX {
    qhgl::S_VECTOR4 axis[3];
    qhgl::S_VECTOR4 centre;
};
S_BOUNDS_BOX MakeBoundsBox(const qhgl::S_VECTOR4& minimum, const qhgl::S_VECTOR4& maximum,
                           const qhgl::S_MATRIX* world);

// The 8-bit kind field when it is 1, 2, 3, 8, 9 or 108, else 0.
std::uint32_t GetCodedKind(std::uint8_t kind);

// The active keys of a sort-key chain (16-bit entries: bits 13-15 mode, 8-12 next key index, 0-7 priority;
// active above 8191) in chain order; answers their number.
std::uint32_t ReadSortKeyChain(const std::uint16_t* entries, std::uint32_t entryCount, std::uint8_t* out);

// A table of at most 32 value triples, its count first.
struct S_VALUE_TRIPLE_TABLE {
    std::uint32_t count;
    std::uint32_t values[32][3];
};
bool AppendValueTriple(S_VALUE_TRIPLE_TABLE* table, std::uint32_t a, std::uint32_t b, std::uint32_t c);

// Four running maxima and the count of values given.
struct S_RUNNING_MAXIMUM {
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t count = 0;
};
// Entry i = max(values[0..i]); below four values the rest repeat the last maximum. n above 4 uses four.
void StoreRunningMaximum(S_RUNNING_MAXIMUM& record, std::uint32_t n, const float* values);

// The draw-item counter of view `index`: the counter when not negative, else min(limit, NOT counter); 0
// without a frame.
std::uint32_t GetFrameCounter(const CRenderGraphContext* context, std::uint32_t index);

} // namespace wexo::impl_qhgl
