// TGA images into device textures.
#include "engine/layout/render/tga_texture.h"

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/layout/tga_reader.h"

namespace qhgl::scl {

CTexture* CreateTextureFromTga(CGraphicsDevice* device, IInputStream* stream, IMemoryAllocator* allocator) {
    if (!device || !stream) {
        return nullptr;
    }
    CTgaReader reader;
    if (!reader.ReadHeader(stream, false, allocator)) {
        return nullptr;
    }
    const s32 width = reader.GetWidth();
    const s32 height = reader.GetHeight();
    CTexture* texture =
        device->CreateEmptyTexture2D(static_cast<u32>(width), static_cast<u32>(height), 1, 1, 0);
    if (!texture) {
        return nullptr;
    }
    // Read as sRGB. (The record's 16-bit word here holds the format, kind and mip count of the texture:
    // it is left as the creation made it.)
    texture->SetSRGBRead(1);
    void* pixels = nullptr;
    const u32 pitch = texture->Lock(&pixels, 0, 3);
    if (pitch == 0 || !pixels) {
        texture->Release();
        return nullptr;
    }
    const bool read =
        reader.ReadPixels(pixels, u64{pitch} * static_cast<u64>(height), pitch, E_TGA_FORMAT_BGRA);
    texture->Unlock(0);
    if (!read) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

} // namespace qhgl::scl
