// Host functions of vector geometry on vector arrays: cross products, normalisation, projection,
// perpendicular vectors, directions, transforms by matrices, plane-line intersection and curves.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

uint16_t VectorCross(zop::CHostCallContext* context);
uint16_t Vector3Normalize(zop::CHostCallContext* context);
uint16_t VectorNormalize(zop::CHostCallContext* context);
uint16_t Vector4Normalize(zop::CHostCallContext* context);
uint16_t VectorNormalizeQuaternion(zop::CHostCallContext* context);
uint16_t VectorProjectParallel(zop::CHostCallContext* context);
uint16_t VectorProjectPerpendicular(zop::CHostCallContext* context);
uint16_t VectorPerpendicularity1Out(zop::CHostCallContext* context);
uint16_t VectorPerpendicularity2Out(zop::CHostCallContext* context);
uint16_t VectorDirection(zop::CHostCallContext* context);
uint16_t VectorTransform(zop::CHostCallContext* context);
uint16_t VectorTransformNormal(zop::CHostCallContext* context);
uint16_t Vector3DFromMatrix(zop::CHostCallContext* context);
uint16_t VectorAnglesFromRotationZYX(zop::CHostCallContext* context);
uint16_t VectorIntersectPlaneLine(zop::CHostCallContext* context);
uint16_t VectorInterpolateLinear(zop::CHostCallContext* context);
uint16_t VectorInterpolateLinearXYZ(zop::CHostCallContext* context);
uint16_t VectorInterpolateSpherical(zop::CHostCallContext* context);
uint16_t VectorCatmullRom(zop::CHostCallContext* context);
uint16_t VectorHermite(zop::CHostCallContext* context);

} // namespace wexo::math
