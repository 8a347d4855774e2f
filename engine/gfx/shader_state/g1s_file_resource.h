// The "G1SFile" resource kind: a shader-binary file loaded into a counted shader binary, which render-state
// objects build their shaders from.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"

namespace qhgl {
class CShaderBinary;
}

namespace wexo::impl_qhgl {

constexpr std::uint32_t kQhglResourceCategoryHash = TypeHash("TypeInfo::Resource::QHGL");
constexpr std::uint32_t kG1SFileResourceKindHash = TypeHash("TypeInfo::Resource::QHGL::G1SFile");

// The built instance: one field, the binary, on which the resource holds one reference until released.
struct S_G1S_FILE_RESOURCE {
    qhgl::CShaderBinary* m_binary;
};

class CG1SFileResourceTypeInfo final : public IResourceTypeInfo {
public:
    const char* GetKindName() const override { return "G1SFile"; }
    std::uint32_t GetTypeHash() const override { return kG1SFileResourceKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kQhglResourceCategoryHash : 0;
    }
    // Null when the binary is refused (the loader logs why).
    void* CreateResource(CEngine& engine, qhgl::IInputStream* stream) override;
    void ReleaseResource(CEngine& engine, void* resource) override;
};

} // namespace wexo::impl_qhgl
