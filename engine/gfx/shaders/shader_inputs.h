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
// The first sampler slot behind the material's own slots (stages, special map, shadow maps): where the
// terrain classes place their extra textures; 16 for a shader without binary.
s32 ExtraTextureBase(const CShader* shader);
// Bytes of one static-switch row of the shader's binary; 0 without a binary.
u32 SwitchRowSize(const CShader* shader);
// Reads word `index` of the shader's requested row (0 when the row does not hold it).
s32 RequestedSwitchWord(const CShader* shader, u32 index);
// Writes word `index` of the requested row when the binary's rows hold it; flags the variation pending
// when it changed. Returns whether the word changed.
bool RequestSwitchWord(CShader* shader, u32 index, s32 value);

// The device's screen size (its committed back-buffer size).
void DeviceScreenSize(const CGraphicsDevice* device, u32* width, u32* height);
// The time row of the shader context's shared block: {time within the period, completed periods, period
// length, frame delta}; zeros without a context.
void ReadShaderTimeRow(const CShader* shader, f32 out[4]);

// The sampler state a pass forces on a texture it reads as a height map: flag bit 7, the filter field of
// bits 4 to 6 and the three address fields of bits 10 to 15.
inline constexpr u32 kForcedSamplerMask = 0x80 | 0x70 | 0xFC00;
inline constexpr u32 kForcedSamplerBits = 0x80 | 0x60 | 0x1400;
// Saves those bits of the record's sampler word into *saved and forces the height-map state.
void ForceHeightMapSampler(S_TEXTURE* record, u32* saved);
void RestoreSampler(S_TEXTURE* record, u32 saved);
// Replaces bits 10 to 15 of a record's sampler word.
void SetSamplerAddressBits(S_TEXTURE* record, u32 bits);

// Device stage numbers of the per-stage resource commands (vertex, hull, domain, geometry, pixel, compute).
inline constexpr u32 kDeviceStagePixel = 4;
inline constexpr u32 kDeviceStageCompute = 5;
// Records a buffer (or null) as the shader resource of a stage slot.
void RecordBufferResource(CGraphicsDevice* device, u32 stage, s32 slot, CGPUBuffer* buffer);
// Records a buffer's unordered-access view (null for a null buffer) at a compute slot.
void RecordComputeUnorderedView(CGraphicsDevice* device, u32 slot, CGPUBuffer* buffer);

} // namespace qhgl
