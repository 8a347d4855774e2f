// G-buffer layout record lookup and the material table buffer.
#include "engine/gfx/shaders/gbuffer_layout.h"

#include <cstring>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_feature.h"

namespace qhgl {

const S_SHADER_FEATURE_PARAMS* FindGBufferLayoutRecord(const CShader* shader) {
    const CShaderBinary* binary = shader != nullptr ? shader->m_shaderBinary : nullptr;
    if (binary == nullptr)
        return nullptr;
    for (u32 i = 0; i < binary->GetFeatureCount(); ++i) {
        const S_SHADER_FEATURE_PARAMS* record = binary->GetFeatureRecord(i);
        if (record != nullptr && std::strcmp(CShaderBinary::GetFeatureName(record), "GBufferLayout") == 0)
            return record;
    }
    return nullptr;
}

s32 GetMaterialTableSlot(const CShader* shader) {
    const S_SHADER_FEATURE_PARAMS* record = FindGBufferLayoutRecord(shader);
    if (record == nullptr)
        return -1;
    const S_SHADER_FEATURE_KEY* key = CShaderFeatureDesc::FindParameter(record, "MaterialTableSlot");
    return key != nullptr ? s32(key->value) : -1;
}

CGPUBuffer* CreateMaterialTableBuffer(CGraphicsDevice* device, u32 count, const CShader* shader, u32 usage,
                                      u32 flags) {
    if (device == nullptr || FindGBufferLayoutRecord(shader) == nullptr)
        return nullptr;
    return device->CreateTypedBuffer(nullptr, count * 4, kMaterialTableFormat, usage, flags, false);
}

void WriteMaterialTableEntry(CGPUBuffer*, u32* elements, u32 i, u8 b0, u8 b1, u8 b2, u8 b3) {
    elements[i] = u32(b0) | u32(b1) << 8 | u32(b2) << 16 | u32(b3) << 24;
}

} // namespace qhgl
