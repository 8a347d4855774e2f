// Host functions that rotate vector arrays and convert between quaternions, axis-angle vectors and
// Euler angles in degrees.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

uint16_t VectorRotateX(zop::CHostCallContext* context);
uint16_t VectorRotateY(zop::CHostCallContext* context);
uint16_t VectorRotateZ(zop::CHostCallContext* context);
uint16_t VectorRotateAxisAngle(zop::CHostCallContext* context);
uint16_t VectorRotateAxisSinCos(zop::CHostCallContext* context);
uint16_t VectorApplyQuaternion(zop::CHostCallContext* context);
uint16_t VectorApplyAxisAngleVector(zop::CHostCallContext* context);
uint16_t VectorMultiplyQuaternion(zop::CHostCallContext* context);
uint16_t VectorInverseQuaternion(zop::CHostCallContext* context);
uint16_t VectorScaleQuaternion(zop::CHostCallContext* context);
uint16_t VectorInterpolateSphericalQuaternion(zop::CHostCallContext* context);
uint16_t VectorInterpolateSphericalQuaternionFloat(zop::CHostCallContext* context);
uint16_t VectorRotationAxisAngleFromQuaternion(zop::CHostCallContext* context);
uint16_t VectorRotationAxisAngleAdd(zop::CHostCallContext* context);
uint16_t VectorRotationAxisAngleSubtract(zop::CHostCallContext* context);
uint16_t VectorScaleAddAxisAngle(zop::CHostCallContext* context);
uint16_t VectorRotationAxisAngleToAxisAndAngleDegrees(zop::CHostCallContext* context);
uint16_t VectorEulerDegreesToQuaternion(zop::CHostCallContext* context);
uint16_t VectorEulerDegreesToAxisAngle(zop::CHostCallContext* context);
uint16_t VectorEulerDegreesToQuaternionArbitraryOrder(zop::CHostCallContext* context);
uint16_t VectorEulerDegreesToAxisAngleArbitraryOrder(zop::CHostCallContext* context);

} // namespace wexo::math
