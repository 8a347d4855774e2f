// Host functions that compute auxiliary bones of a skeleton from its pose: arm and leg followers,
// shoulder bones, collar and hip groups that swing towards their limbs, and joint squash factors.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

uint16_t CalcArm(zop::CHostCallContext* context);
uint16_t CalcLeg(zop::CHostCallContext* context);
uint16_t CalcShouldArm01(zop::CHostCallContext* context);
uint16_t CalculateJointScalingParam(zop::CHostCallContext* context);
uint16_t CalcCollarAndHipArm01(zop::CHostCallContext* context);
uint16_t CalcCollarAndHipArm01N(zop::CHostCallContext* context);

} // namespace wexo::math
