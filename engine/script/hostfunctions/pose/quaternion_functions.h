// Host functions that build rotation quaternions and axis-angle vectors, convert rotations to Euler
// angles, measure lengths and dot products, and make arrays of reference vectors.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

uint16_t LengthOf(zop::CHostCallContext* context);
uint16_t LengthOfQuaternion(zop::CHostCallContext* context);
uint16_t LengthVecToVec(zop::CHostCallContext* context);
uint16_t QuaternionDot(zop::CHostCallContext* context);
uint16_t LengthBetween(zop::CHostCallContext* context);
uint16_t LengthOfArray(zop::CHostCallContext* context);
uint16_t QuaternionCreateByEulerAngles(zop::CHostCallContext* context);
uint16_t QuaternionCreateByLieVector(zop::CHostCallContext* context);
uint16_t QuaternionCreateByRotationAxisAngle(zop::CHostCallContext* context);
uint16_t QuaternionCreateByRotationAxisAngleVector(zop::CHostCallContext* context);
uint16_t QuaternionCreateByRotationAxisSinCos(zop::CHostCallContext* context);
uint16_t QuaternionCreateByRotationMatrix(zop::CHostCallContext* context);
uint16_t QuaternionCreateByVectors(zop::CHostCallContext* context);
uint16_t AxisAndAngleDegreesToVectorRotationAxisAngle(zop::CHostCallContext* context);
uint16_t AxisAngleToEulerZYXDegrees(zop::CHostCallContext* context);
uint16_t RotationToEuler(zop::CHostCallContext* context);
uint16_t RotationDirYUpToAxisAngleVector(zop::CHostCallContext* context);
uint16_t RefVectorZero(zop::CHostCallContext* context);
uint16_t RefVectorOne(zop::CHostCallContext* context);
uint16_t RefVectorUnitX(zop::CHostCallContext* context);
uint16_t RefVectorUnitY(zop::CHostCallContext* context);
uint16_t RefVectorUnitZ(zop::CHostCallContext* context);
uint16_t RefVectorUnitW(zop::CHostCallContext* context);
uint16_t RefVectorUnitSRT(zop::CHostCallContext* context);

} // namespace wexo::math
