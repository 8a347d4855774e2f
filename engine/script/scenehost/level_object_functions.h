// Level host functions that need only the framework: an object's name hash, reproducible random numbers
// and reading and writing any object parameter by name hash.
#pragma once

#include <cstdint>

#include "engine/script/vm/cell.h"

namespace wexo::placeable::level {

// "ii_i": object -> the name hash of its name record, 0 without one or without the object.
std::uint16_t GetNameHash(zop::CHostCallContext* context);
// "id*_b": seed, probability, optional step count -> p > x below x = 0.5, p >= x from 0.5 on.
std::uint16_t RandomB(zop::CHostCallContext* context);
// "i*_d": seed, optional step count -> a decimal in [0, 1].
std::uint16_t RandomF(zop::CHostCallContext* context);
// "ii*_*": object hash, parameter hash, element indexes -> one value per index up to the first bad one.
std::uint16_t GetObjectParamByObjectHash(zop::CHostCallContext* context);
// "ii*_": object hash, parameter hash, (index, value) pairs, written up to the first bad pair.
std::uint16_t SetObjectParamByObjectHash(zop::CHostCallContext* context);

// The value x of the random functions after `steps` steps from `seed` (steps below 2 count as 1).
float RandomUnit(std::uint32_t seed, std::int32_t steps);

} // namespace wexo::placeable::level
