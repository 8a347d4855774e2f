// The collision subsystem's thread team: a parallel loop over an index range on a few worker threads that
// are started for the loop and joined before it returns.
#pragma once

#include <functional>

#include "engine/core/types.h"

namespace qhgl {

// Number of processors; the team size of the parallel loops.
s64 GetCollisionProcessorCount();

// Runs body(i) for i in [0, count) on up to `threads` threads (the caller included). With `dynamic` the
// indices are handed out one at a time; otherwise each thread takes one contiguous share.
void RunCollisionParallelLoop(u64 count, s64 threads, bool dynamic, const std::function<void(u64)>& body);

} // namespace qhgl
