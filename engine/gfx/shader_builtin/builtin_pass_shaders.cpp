// The built-in pass shaders created from their build-time binaries.
#include "engine/gfx/shader_builtin/builtin_pass_shaders.h"

#include "engine/gfx/shader/edge_pass_shader.h"

namespace qhgl::blobs {
extern const std::uint8_t* const kBuiltinPassShaderBinaries[];
extern const std::size_t kBuiltinPassShaderBinarySizes[];
extern const std::size_t kBuiltinPassShaderCount;
} // namespace qhgl::blobs

namespace wexo::impl_qhgl {

const std::uint8_t* GetBuiltinPassShaderBinary(E_BUILTIN_PASS_SHADER shader, std::size_t* size) {
    const int i = int(shader);
    // The tool's list and the enumeration must agree; a shorter list answers nothing past its end.
    if (i < 0 || i >= int(E_BUILTIN_PASS_SHADER::Count) ||
        std::size_t(i) >= qhgl::blobs::kBuiltinPassShaderCount) {
        *size = 0;
        return nullptr;
    }
    *size = qhgl::blobs::kBuiltinPassShaderBinarySizes[i];
    return qhgl::blobs::kBuiltinPassShaderBinaries[i];
}

CEdgePassShader* CreateBuiltinEdgePassShader(qhgl::CGraphicsDevice* device, qhgl::IMemoryAllocator* allocator,
                                             qhgl::CShaderContext* context) {
    return CreateBuiltinPassShader<CEdgePassShader>(E_BUILTIN_PASS_SHADER::Edge, device, allocator, context);
}

CEdgePass2Shader* CreateBuiltinEdgeFloodPassShader(qhgl::CGraphicsDevice* device,
                                                   qhgl::IMemoryAllocator* allocator,
                                                   qhgl::CShaderContext* context) {
    return CreateBuiltinPassShader<CEdgePass2Shader>(E_BUILTIN_PASS_SHADER::EdgeFlood, device, allocator,
                                                     context);
}

} // namespace wexo::impl_qhgl
