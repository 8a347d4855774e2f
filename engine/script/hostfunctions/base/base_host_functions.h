// The registration list of the host functions on framework objects (namespace wexo::base): each with the
// type info that announces it to the framework under the hash of its type path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wexo {
struct S_HOST_FUNCTION_ENTRY;
}

namespace wexo::base {

// Every function of this library in registration order; the type infos are built on the first call and
// live until the process ends.
const S_HOST_FUNCTION_ENTRY* GetBaseHostFunctions(size_t* count);

} // namespace wexo::base
