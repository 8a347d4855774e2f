// Mutexes shared by name within the process: creating a name that is already open returns the same mutex
// and says so. (Exclusion between processes is the single-instance lock's job.)
#pragma once

#include <memory>
#include <string_view>

#include "platform/kernel/mutex.h"

namespace plat {

// Returns the mutex of name, creating it (owned by the caller when initiallyOwned) when no holder has it
// open. When it was open already, initiallyOwned is ignored and *alreadyExists is set to true. An empty
// name gives a new unnamed mutex. The name is forgotten when its last holder lets go.
std::shared_ptr<CMutex> CreateNamedMutex(std::string_view name, bool initiallyOwned, bool* alreadyExists);

} // namespace plat
