// The "HLVertexShader" and "HLPixelShader" kinds: a device shader built from the compiled byte code given
// as the "ByteCode" creation parameter, held as an interned render value.
#pragma once

#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kHLVertexShaderKindHash =
    TypeHash("TypeInfo::Object::Render::State::HLVertexShader");
inline constexpr std::uint32_t kHLPixelShaderKindHash =
    TypeHash("TypeInfo::Object::Render::State::HLPixelShader");
static_assert(kHLVertexShaderKindHash == 0xD4E265BFu && kHLPixelShaderKindHash == 0x847BF693u);

// Registers both kinds; stops at the first refusal.
ResultWord RegisterByteCodeShaderKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
