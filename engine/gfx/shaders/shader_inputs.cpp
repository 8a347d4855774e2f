// Shared helpers of the special-purpose shader classes.
#include "engine/gfx/shaders/shader_inputs.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

s32 SamplerSlotOfKind(CShader* shader, s32 kind) {
    const S_SAMPLER_DESCRIPTION* entry = FindSamplerDescription(shader->m_samplerDescriptions.t, kind);
    if (entry == nullptr || entry->samplerRegister < 0 || entry->samplerRegister > s32(kShaderSamplerSlots))
        return s32(kShaderSamplerSlots);
    return entry->samplerRegister;
}

s32 ExtraTextureBase(const CShader* shader) {
    const s32 extra = shader->m_bindingList != nullptr ? s32(shader->m_bindingList->extraSamplerSlots) : 0;
    return std::clamp(shader->m_totalSlotCount - extra, 0, s32(kShaderSamplerSlots));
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

void DeviceScreenSize(const CGraphicsDevice* device, u32* width, u32* height) {
    *width = device != nullptr ? u32(std::max(device->CommittedParams().width, 0)) : 0;
    *height = device != nullptr ? u32(std::max(device->CommittedParams().height, 0)) : 0;
}

void ReadShaderTimeRow(const CShader* shader, f32 out[4]) {
    std::fill(out, out + 4, 0.0f);
    const CShaderParameterBlock* global =
        shader->m_context != nullptr ? shader->m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL) : nullptr;
    if (global == nullptr)
        return;
    const s32 row = global->FindParameter("vTimer");
    if (global->IsValidIndex(row) && global->Record(row).source == E_SHADER_PARAMETER_SOURCE_INLINE)
        std::memcpy(out, global->Record(row).value, 4 * sizeof(f32));
}

namespace {
void SetSamplerWord(S_TEXTURE* record, u32 word) {
    record->samplerKey = (record->samplerKey & ~u64(0xFFFFFFFF)) | word;
}
} // namespace

void ForceHeightMapSampler(S_TEXTURE* record, u32* saved) {
    const u32 word = u32(record->samplerKey);
    *saved = word & kForcedSamplerMask;
    SetSamplerWord(record, (word & ~kForcedSamplerMask) | kForcedSamplerBits);
}

void RestoreSampler(S_TEXTURE* record, u32 saved) {
    SetSamplerWord(record, (u32(record->samplerKey) & ~kForcedSamplerMask) | (saved & kForcedSamplerMask));
}

void SetSamplerAddressBits(S_TEXTURE* record, u32 bits) {
    SetSamplerWord(record, (u32(record->samplerKey) & ~0xFC00u) | (bits & 0xFC00u));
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
