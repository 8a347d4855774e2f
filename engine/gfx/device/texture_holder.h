// The texture holder a texture or render-target object keeps as its instance: the device objects it
// samples from and renders into. One type for every reader of such objects (the renderer's kinds, the
// shader set-ups and the render graph), so no reader has to know the kind behind an object.
#pragma once

#include <cstdint>

namespace qhgl {
class CResource;
struct S_TEXTURE;
} // namespace qhgl

namespace wexo::impl_qhgl {

class CTextureResource {
public:
    virtual ~CTextureResource() = default;
    virtual std::uint32_t GetTargetCount() const = 0;
    // The device texture the holder samples from (for a reference of its own), or null when the holder owns
    // none or samples another object's texture.
    virtual qhgl::CResource* GetTexture() = 0;
    // The record to sample: the texture's own or a view record the holder fills; null when there is none
    // (yet).
    virtual qhgl::S_TEXTURE* GetTextureRecord() = 0;
    virtual qhgl::CResource* GetTarget(std::uint32_t index) = 0;
    // Detaches the next device object the holder owns; null when none is left.
    virtual qhgl::CResource* TakeDeviceObject() = 0;
};

} // namespace wexo::impl_qhgl
