// Debug meshes of the collision kinds: render primitives ("TriangleList", "LineList") made through the
// framework from a position array and built in place.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

// Shader object that the debug meshes name (a setting of the renderer's figure resources).
inline constexpr std::uint32_t kDebugMeshShaderHash = 0x5D0E4E41u;

// Creates a primitive of `typeHash` from `floatCount` floats (three per vertex) in colour (1, 1, 1, 1) and
// builds it to completion; the caller receives the creation reference. Null when the kind is not
// registered, has fewer than three properties, memory runs out or the kind refuses the object.
CObject* CreateDebugMesh(CEngine* engine, CWorkerContext* context, std::uint32_t typeHash,
                         const float* positions, std::uint32_t floatCount);

// Drops a held framework object: through its holding name record when it has a creation child, else a
// strong release.
void DropObject(CObject* object, CWorkerContext* context, CEngine* engine);

} // namespace wexo::impl_qhgl
