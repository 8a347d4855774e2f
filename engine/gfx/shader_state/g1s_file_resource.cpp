// Loading and releasing "G1SFile" resources.
#include "engine/gfx/shader_state/g1s_file_resource.h"

#include "engine/framework/engine.h"
#include "engine/gfx/shader/shader_binary.h"

namespace wexo::impl_qhgl {

void* CG1SFileResourceTypeInfo::CreateResource(CEngine& engine, qhgl::IInputStream* stream) {
    if (stream == nullptr) {
        return nullptr;
    }
    qhgl::CShaderBinary* binary = qhgl::LoadShaderBinary(stream, nullptr, nullptr);
    if (binary == nullptr) {
        return nullptr;
    }
    auto* resource = static_cast<S_G1S_FILE_RESOURCE*>(
        engine.GetObjectAllocator()->Allocate(sizeof(S_G1S_FILE_RESOURCE), &kFrameworkTag));
    if (resource == nullptr) {
        binary->Release();
        return nullptr;
    }
    resource->m_binary = binary;
    return resource;
}

void CG1SFileResourceTypeInfo::ReleaseResource(CEngine& engine, void* resource) {
    auto* file = static_cast<S_G1S_FILE_RESOURCE*>(resource);
    if (file == nullptr) {
        return;
    }
    if (file->m_binary != nullptr) {
        file->m_binary->Release();
    }
    engine.GetObjectAllocator()->Free(file);
}

} // namespace wexo::impl_qhgl
