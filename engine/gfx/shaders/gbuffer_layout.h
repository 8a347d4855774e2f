// The G-buffer layout record of a deferred-shading binary and the material table buffer that its
// "MaterialTableSlot" names: one 32-bit element of four material bytes per material.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

class CGPUBuffer;
class CGraphicsDevice;
class CShader;
struct S_SHADER_FEATURE_PARAMS;

// Typed-buffer format of the material table's elements.
inline constexpr u32 kMaterialTableFormat = 24;

// The first feature record of the shader's binary named "GBufferLayout"; null without one.
const S_SHADER_FEATURE_PARAMS* FindGBufferLayoutRecord(const CShader* shader);
// The texture slot of the material table; -1 without the record or its key.
s32 GetMaterialTableSlot(const CShader* shader);
// A table of `count` elements, without initial data; null when the binary was not built for the layout.
CGPUBuffer* CreateMaterialTableBuffer(CGraphicsDevice* device, u32 count, const CShader* shader, u32 usage,
                                      u32 flags);
// Element i of a mapped table.
void WriteMaterialTableEntry(CGPUBuffer* buffer, u32* elements, u32 i, u8 b0, u8 b1, u8 b2, u8 b3);

} // namespace qhgl
