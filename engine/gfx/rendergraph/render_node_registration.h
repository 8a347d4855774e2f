// Registration entries of the render-node kinds and their runs in the application's ordered registration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/framework/type_registration.h"

namespace wexo::impl_qhgl {

// The runs of render-node kinds, each a run of consecutive registrations in the application's list.
enum E_RENDER_NODE_RUN : std::uint32_t {
    E_RENDER_NODE_RUN_RENDER_TARGET, // category "RenderTarget" and its kinds
    E_RENDER_NODE_RUN_3D,            // category "3D" and its kinds
    E_RENDER_NODE_RUN_2D,
    E_RENDER_NODE_RUN_VIDEO,
    E_RENDER_NODE_RUN_UTIL,
    E_RENDER_NODE_RUN_POST_EFFECT,  // ... and "PrepareThinSurfaceBSDF" of "3D" after "Fade"
    E_RENDER_NODE_RUN_RENDER_BLOCK, // ... and "RenderGraph" of "3D" after "EndCheckSkip"
    E_RENDER_NODE_RUN_COUNT
};

// The creation settings of "Apply" (two values) and "StaticScreenLayout" (one value).
struct S_RENDER_NODE_SETTINGS {
    std::int32_t nodeSetting0 = -1;
    std::int32_t nodeSetting1 = 0;
};

// The two entries of each kind with creation settings: the plain one builds its type info with the defaults
// (0 and 1; 1), the other with the values at the address it is given (read on its first call only).
ResultWord RegisterApplyNodeKind(CEngine* engine);
ResultWord RegisterApplyNodeKindWithSettings(CEngine* engine, const std::int32_t* values);
ResultWord RegisterStaticScreenLayoutNodeKind(CEngine* engine);
ResultWord RegisterStaticScreenLayoutNodeKindWithSetting(CEngine* engine, const std::int32_t* value);

// The plain steps of a run, its category's entry first (the continued runs' "3D" kinds have none). The two
// kinds with settings stand as steps with no entry; RegisterRenderNodeRun puts the chosen entry there.
const S_TYPE_REGISTRATION_STEP* GetRenderNodeRegistrationSteps(E_RENDER_NODE_RUN run, std::size_t* count);

// Runs one run in order and stops at the first refusal. With null settings the plain entries of the two kinds
// are called, else their setting entries with `&nodeSetting0` and `&nodeSetting1`. Answers the result word
// of the last entry called.
ResultWord RegisterRenderNodeRun(CEngine* engine, E_RENDER_NODE_RUN run,
                                 const S_RENDER_NODE_SETTINGS* settings);
// All seven runs in their order (for tests and tools that register only the render graph).
ResultWord RegisterRenderNodeKinds(CEngine* engine, const S_RENDER_NODE_SETTINGS* settings);

} // namespace wexo::impl_qhgl
