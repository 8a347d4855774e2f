// Composition of scale-rotation-translation transforms.
#pragma once

#include "engine/core/math/math_types.h"

namespace qhgl {

inline S_SRT SRTIdentity() {
    return S_SRT{{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
}

// out = parent o child: position = parent.position + rotate(parent.rotation, parent.scale * child.position);
// rotation = normalise(parent.rotation x child.rotation); scale = parent.scale * child.scale (four lanes).
// out may be parent or child.
S_SRT* TransformPointBySRT(S_SRT* out, const S_SRT* parent, const S_SRT* child);

} // namespace qhgl
