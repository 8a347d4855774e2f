// Host functions that blend bone rotations: rotation and translation blends, blends chosen by stretch,
// twist blends about one axis, the twist angle between two bones, and per-axis rotation blends.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

uint16_t MatrixBlendRotAndTrans(zop::CHostCallContext* context);
uint16_t MatrixBlendAlongStretch(zop::CHostCallContext* context);
uint16_t MatrixBlendTwistAndTrans(zop::CHostCallContext* context);
uint16_t MatrixBlendTwistAndTrans2(zop::CHostCallContext* context);
uint16_t MatrixBlendTwistAroundXAxis(zop::CHostCallContext* context);
uint16_t MatrixBrendRotationEachAxis(zop::CHostCallContext* context);
uint16_t QuaternionInterpolateTwist(zop::CHostCallContext* context);
uint16_t TwistDegreeAroundAxis(zop::CHostCallContext* context);

} // namespace wexo::math
