// The registration list of the host functions of vector geometry and rotations, quaternions, poses and
// skeleton rigs (namespaces wexo::math and wexo::pose), for the application's host-function list.
#pragma once

#include <cstddef>

namespace wexo {
struct S_HOST_FUNCTION_ENTRY;
}

namespace wexo::pose {

// Every function's type info with its registration hash (the name hash of its type path), in
// registration order. The type infos are built on the first call and live until the process ends.
const S_HOST_FUNCTION_ENTRY* GetPoseHostFunctions(size_t* count);

} // namespace wexo::pose
