// The categories of the kind tree: null types that place kinds by their paths. Each has a named registration
// entry; the steps below register the chain the shader render-state kinds hang from.
#pragma once

#include <cstddef>

#include "engine/framework/type_registration.h"

namespace wexo {

constexpr std::uint32_t kRenderCategoryHash = TypeHash("TypeInfo::Object::Render");
constexpr std::uint32_t kRenderStateCategoryHash = TypeHash("TypeInfo::Object::Render::State");
constexpr std::uint32_t kRenderState3DCategoryHash = TypeHash("TypeInfo::Object::Render::State::3D");
constexpr std::uint32_t kRenderState3DShaderCategoryHash =
    TypeHash("TypeInfo::Object::Render::State::3D::Shader");
static_assert(kRenderState3DShaderCategoryHash == 0xADC31EB6u);

// "TypeInfo", "Object", "Render", "State", "3D", "Shader", root first.
const S_TYPE_REGISTRATION_STEP* GetShaderCategoryChainSteps(std::size_t* count);

} // namespace wexo
