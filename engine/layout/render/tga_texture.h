// TGA images read from a stream into new textures of the graphics device.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"

namespace qhgl {
class CGraphicsDevice;
class CTexture;
} // namespace qhgl

namespace qhgl::scl {

// A texture of the image's size (one mip level, layout pixel format, read as sRGB) holding its pixels,
// with its creation reference; null when the header is refused, the texture cannot be made or mapped,
// or the pixels cannot be read (the texture is then released).
CTexture* CreateTextureFromTga(CGraphicsDevice* device, IInputStream* stream, IMemoryAllocator* allocator);

} // namespace qhgl::scl
