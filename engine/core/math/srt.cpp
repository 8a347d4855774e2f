// Composition of scale-rotation-translation transforms.
#include "engine/core/math/srt.h"

#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"

namespace qhgl {

S_SRT* TransformPointBySRT(S_SRT* out, const S_SRT* parent, const S_SRT* child) {
    const S_SRT p = *parent;
    const S_SRT c = *child;
    S_SRT r;
    const S_VECTOR4 scaled = Vector4Multiply(p.scale, c.position);
    QuaternionRotateVector(&r.position, &p.rotation, &scaled);
    r.position = Vector4Add(p.position, r.position);
    QuaternionMultiply(&r.rotation, &p.rotation, &c.rotation);
    QuaternionNormalize(&r.rotation, &r.rotation);
    r.scale = Vector4Multiply(p.scale, c.scale);
    *out = r;
    return out;
}

} // namespace qhgl
