// All of the engine maths in one include.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/srt.h"
#include "engine/core/math/vector.h"
