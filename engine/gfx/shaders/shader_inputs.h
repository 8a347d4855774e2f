// Small helpers the special-purpose shader classes share: counted-owner swaps, the sampler slot of a
// texture kind, the binary's static-switch row size and recorded resource bindings.
#pragma once

#include <type_traits>

#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGPUBuffer;

// The new reference first, then the old one goes, then the pointer is stored.
template <class T> void SwapCounted(T** held, std::type_identity_t<T>* object) {
    if (object != nullptr)
        object->AddReference();
    if (*held != nullptr)
        (*held)->Release();
    *held = object;
}

// The sampler slot of a texture kind in the shader's current binding list; 16 when its programs do not
// sample it.
s32 SamplerSlotOfKind(CShader* shader, s32 kind);
// Bytes of one static-switch row of the shader's binary; 0 without a binary.
u32 SwitchRowSize(const CShader* shader);
// Reads word `index` of the shader's requested row (0 when the row does not hold it).
s32 RequestedSwitchWord(const CShader* shader, u32 index);
// Writes word `index` of the requested row when the binary's rows hold it; flags the variation pending
// when it changed. Returns whether the word changed.
bool RequestSwitchWord(CShader* shader, u32 index, s32 value);

// Device stage numbers of the per-stage resource commands (vertex, hull, domain, geometry, pixel, compute).
inline constexpr u32 kDeviceStagePixel = 4;
inline constexpr u32 kDeviceStageCompute = 5;
// Records a buffer (or null) as the shader resource of a stage slot.
void RecordBufferResource(CGraphicsDevice* device, u32 stage, s32 slot, CGPUBuffer* buffer);
// Records a buffer's unordered-access view (null for a null buffer) at a compute slot.
void RecordComputeUnorderedView(CGraphicsDevice* device, u32 slot, CGPUBuffer* buffer);

} // namespace qhgl
