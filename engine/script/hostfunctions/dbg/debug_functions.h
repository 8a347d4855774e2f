// Host functions of the debug and timeline groups: the trace entry point, the clipping of a timeline list
// through the script of a "Script" object, and the collision-drawing query; with their registration list.
#pragma once

#include "engine/script/vm/cell.h"

#include <cstddef>
#include <cstdint>

namespace wexo {
struct S_HOST_FUNCTION_ENTRY;
}

namespace wexo::dbg {

namespace enum_ {
// Trace channels a script names in its first Trace argument; the engine attaches no behaviour to them.
enum TraceId : int32_t { Default = 0 };
} // namespace enum_

uint16_t Trace(zop::CHostCallContext* context);

// The debug and timeline functions in registration order (type infos built on the first call).
const S_HOST_FUNCTION_ENTRY* GetDebugHostFunctions(size_t* count);

} // namespace wexo::dbg

namespace wexo::timeline {

// Slots the timeline-list record has (8-byte fields) and the field that carries the target object.
inline constexpr uint32_t kTimelineListFields = 8;
inline constexpr uint32_t kTimelineListTargetField = 4;

uint16_t ClipTimelineList(zop::CHostCallContext* context);
uint16_t IsNeedDrawCollision(zop::CHostCallContext* context);

} // namespace wexo::timeline
