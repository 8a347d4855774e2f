// Host functions that place or reshape bone matrices: joints along two bones, frames on a plane, axis
// swaps, scale pulled towards reference bones by distance, and shifts along a bone's own axes.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

uint16_t MatrixAlignAlong2Bones(zop::CHostCallContext* context);
uint16_t MatrixAlignOnPlane(zop::CHostCallContext* context);
uint16_t MatrixConvertAxis(zop::CHostCallContext* context);
uint16_t MatrixGraduallyScaleByDistance(zop::CHostCallContext* context);
uint16_t MatrixLocalTranslateFromRotation(zop::CHostCallContext* context);
uint16_t MatrixLocalTranslateFromRotation2(zop::CHostCallContext* context);

} // namespace wexo::math
