// Host functions that sample rounded non-uniform splines through control points by length, with an
// optional rotation frame carried along the curve and an optional limit on the length covered.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

uint16_t RoundedNonuniformSpline(zop::CHostCallContext* context);
uint16_t RoundedNonuniformSplineWithRotation(zop::CHostCallContext* context);
uint16_t RoundedNonuniformSplineLengthConstraintWithRotation(zop::CHostCallContext* context);

} // namespace wexo::math
