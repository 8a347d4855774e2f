// Shared helpers of the special-purpose shader classes.
#include "engine/gfx/shaders/shader_inputs.h"

#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_binary.h"

namespace qhgl {

s32 SamplerSlotOfKind(CShader* shader, s32 kind) {
    const S_SAMPLER_DESCRIPTION* entry = FindSamplerDescription(shader->m_samplerDescriptions.t, kind);
    if (entry == nullptr || entry->samplerRegister < 0 || entry->samplerRegister > s32(kShaderSamplerSlots))
        return s32(kShaderSamplerSlots);
    return entry->samplerRegister;
}

u32 SwitchRowSize(const CShader* shader) {
    return shader->m_shaderBinary != nullptr ? shader->m_shaderBinary->Header().switchRowSize : 0;
}

s32 RequestedSwitchWord(const CShader* shader, u32 index) {
    s32 v = 0;
    if (shader->m_requestedVariation != nullptr && 4 * index + 4 <= SwitchRowSize(shader))
        std::memcpy(&v, shader->m_requestedVariation + 4 * index, 4);
    return v;
}

bool RequestSwitchWord(CShader* shader, u32 index, s32 value) {
    if (shader->m_requestedVariation == nullptr || 4 * index + 4 > SwitchRowSize(shader) ||
        RequestedSwitchWord(shader, index) == value)
        return false;
    std::memcpy(shader->m_requestedVariation + 4 * index, &value, 4);
    shader->m_flags |= kShaderFlagVariationPending;
    return true;
}

void RecordBufferResource(CGraphicsDevice* device, u32 stage, s32 slot, CGPUBuffer* buffer) {
    if (device == nullptr || slot < 0 || slot > 0xFF)
        return;
    u32 words[2];
    WritePointer(words, buffer);
    device->WriteCommand(dl::SetShaderResource, stage | u32(slot) << 8, words, 2);
}

void RecordComputeUnorderedView(CGraphicsDevice* device, u32 slot, CGPUBuffer* buffer) {
    if (device == nullptr)
        return;
    u32 words[2];
    WritePointer(words, buffer != nullptr ? buffer->m_uav : nullptr);
    device->WriteCommand(dl::SetComputeUAV, slot, words, 2);
}

} // namespace qhgl
