// Texture and render-target objects of the renderer's kinds behind the render graph's object access.
#include "engine/gfx/rendergraph/bridge/render_resource_object_access.h"

#include "engine/framework/object.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/gfx/renderresource/render_target_kinds.h"
#include "engine/gfx/renderresource/static_texture_kinds.h"
#include "engine/gfx/renderresource/texture_kinds.h"
#include "engine/gfx/shader_state/shader_render_state.h"

namespace wexo::impl_qhgl {

namespace {

bool IsTargetKind(std::uint32_t hash) {
    return hash == kPlaneTargetKindHash || hash == kCubeTargetKindHash || hash == kArrayTargetKindHash ||
           hash == kCubeArrayTargetKindHash || hash == kSurfaceKindHash;
}

bool IsTextureKind(std::uint32_t hash) {
    return hash == kPlaneTextureKindHash || hash == kCubeTextureKindHash || hash == kVolumeTextureKindHash ||
           hash == kStaticTextureKindHash || hash == kStaticForSLEKindHash || hash == kVideoTextureKindHash;
}

std::uint32_t KindHash(const CObject* object) {
    return object != nullptr && object->m_typeInfo != nullptr ? object->m_typeInfo->GetTypeHash() : 0;
}

} // namespace

CTextureResource* CRenderResourceObjectAccess::GetHolder(CObject* object) {
    const std::uint32_t hash = KindHash(object);
    if (!IsTargetKind(hash) && !IsTextureKind(hash)) {
        return nullptr;
    }
    // These kinds keep their texture holder as the object's instance.
    return static_cast<CTextureResource*>(object->m_instance);
}

std::uint32_t CRenderResourceObjectAccess::GetSurfaceCount(CObject* object) {
    CTextureResource* holder = IsTargetKind(KindHash(object)) ? GetHolder(object) : nullptr;
    return holder != nullptr ? holder->GetTargetCount() : 0;
}

qhgl::CRenderTarget* CRenderResourceObjectAccess::GetSurface(CEngine*, CRenderGraphRenderer*, CObject* object,
                                                             std::uint32_t index, float) {
    CTextureResource* holder = IsTargetKind(KindHash(object)) ? GetHolder(object) : nullptr;
    return holder != nullptr ? static_cast<qhgl::CRenderTarget*>(holder->GetTarget(index)) : nullptr;
}

const qhgl::S_TEXTURE* CRenderResourceObjectAccess::GetTexture(CEngine*, CObject* object, std::uint32_t,
                                                               CRenderGraphFrameContext*) {
    CTextureResource* holder = GetHolder(object);
    return holder != nullptr ? holder->GetTextureRecord() : nullptr;
}

qhgl::CTexture* CRenderResourceObjectAccess::GetDeviceTexture(CObject* object) {
    CTextureResource* holder = GetHolder(object);
    return holder != nullptr ? static_cast<qhgl::CTexture*>(holder->GetTexture()) : nullptr;
}

qhgl::CShader* CRenderResourceObjectAccess::GetShader(CObject* object) {
    // Only the shader kinds (children of the shader category) keep a shader list as their instance.
    const ITypeInfo* info = object != nullptr ? object->m_typeInfo : nullptr;
    const bool shaderKind =
        info != nullptr && info->GetParentCount() > 0 && info->GetParentTypeHash(0) == kShaderCategoryHash;
    return shaderKind && object->m_instance != nullptr ? GetRenderStateShader(object) : nullptr;
}

bool CRenderResourceObjectAccess::IsRenderTargetTexture(CObject* object) {
    return IsTargetKind(KindHash(object));
}

std::uint32_t CRenderResourceObjectAccess::GetTextureLevelCount(CObject* object) {
    const qhgl::S_TEXTURE* texture = GetTexture(nullptr, object, 0, nullptr);
    return texture != nullptr ? texture->MipCount() : 0;
}

} // namespace wexo::impl_qhgl
