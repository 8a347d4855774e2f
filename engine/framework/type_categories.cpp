// Registration entries of the categories.
#include "engine/framework/type_categories.h"

namespace wexo {

const S_TYPE_REGISTRATION_STEP* GetShaderCategoryChainSteps(std::size_t* count) {
    static const S_TYPE_REGISTRATION_STEP kSteps[] = {
        NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
        NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
        NamedStep(&RegisterCategory<kRenderCategoryHash, kObjectCategoryHash>, "Render"),
        NamedStep(&RegisterCategory<kRenderStateCategoryHash, kRenderCategoryHash>, "State"),
        NamedStep(&RegisterCategory<kRenderState3DCategoryHash, kRenderStateCategoryHash>, "3D"),
        NamedStep(&RegisterCategory<kRenderState3DShaderCategoryHash, kRenderState3DCategoryHash>, "Shader"),
    };
    *count = sizeof(kSteps) / sizeof(kSteps[0]);
    return kSteps;
}

} // namespace wexo
