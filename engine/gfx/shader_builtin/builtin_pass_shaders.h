// The built-in pass shaders: each made by the shader factory from a binary written at build time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/shader/shader_factory.h"

namespace wexo::impl_qhgl {

class CEdgePassShader;
class CEdgePass2Shader;

// In the order of the build tool's list.
enum class E_BUILTIN_PASS_SHADER {
    Edge,
    EdgeFlood,
    LightPass,
    ReflectionPass,
    Subsurface,
    NineTexture,
    Voxelize,
    AORayTrace,
    BMRayTrace,
    PBRayTrace,
    RasterUV,
    Count
};

// The binary's bytes and size.
const std::uint8_t* GetBuiltinPassShaderBinary(E_BUILTIN_PASS_SHADER shader, std::size_t* size);

// A shader of class T (its decorated form when the binary names feature modules) from a built-in binary,
// with one reference and its programs created; null on failure. Allocator null: the system's default.
template <class T>
T* CreateBuiltinPassShader(E_BUILTIN_PASS_SHADER which, qhgl::CGraphicsDevice* device,
                           qhgl::IMemoryAllocator* allocator, qhgl::CShaderContext* context);

// The shaders with one reference, programs created; null on failure. Allocator null: the system's default.
CEdgePassShader* CreateBuiltinEdgePassShader(qhgl::CGraphicsDevice* device, qhgl::IMemoryAllocator* allocator,
                                             qhgl::CShaderContext* context);
CEdgePass2Shader* CreateBuiltinEdgeFloodPassShader(qhgl::CGraphicsDevice* device,
                                                   qhgl::IMemoryAllocator* allocator,
                                                   qhgl::CShaderContext* context);

template <class T>
T* CreateBuiltinPassShader(E_BUILTIN_PASS_SHADER which, qhgl::CGraphicsDevice* device,
                           qhgl::IMemoryAllocator* allocator, qhgl::CShaderContext* context) {
    std::size_t size = 0;
    const std::uint8_t* bytes = GetBuiltinPassShaderBinary(which, &size);
    if (bytes == nullptr)
        return nullptr;
    qhgl::CMemoryInputStream stream;
    stream.Open(bytes, 0, size);
    return qhgl::CShaderDecorator<T>::CreateFromStream(device, &stream, 0, nullptr, allocator, true, context,
                                                       nullptr);
}

} // namespace wexo::impl_qhgl
