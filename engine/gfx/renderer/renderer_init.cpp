// Renderer initialisation: every step fills only what is still empty, so a second call completes a
// partial initialisation without replacing anything.
#include "engine/gfx/renderer/render_device.h"
#include "engine/gfx/renderer/renderer.h"

namespace wexo::impl_qhgl {

namespace {

struct SDefaultTexture {
    E_DEFAULT_TEXTURE_SHAPE shape;
    std::int32_t format;
    std::uint32_t fill;
};

// 1: 2D float 1.0; 2: white; 3: black; 4: black cube; 5, 6: white and black arrays; 7: white cube array;
// 8: white volume.
constexpr SDefaultTexture kDefaultTextures[kDefaultTextureCount] = {
    {E_DEFAULT_TEXTURE_2D, 2, 0x3F800000u},
    {E_DEFAULT_TEXTURE_2D, 1, 0xFFFFFFFFu},
    {E_DEFAULT_TEXTURE_2D, 1, 0u},
    {E_DEFAULT_TEXTURE_CUBE, 1, 0u},
    {E_DEFAULT_TEXTURE_2D_ARRAY, 1, 0xFFFFFFFFu},
    {E_DEFAULT_TEXTURE_2D_ARRAY, 1, 0u},
    {E_DEFAULT_TEXTURE_CUBE_ARRAY, 1, 0xFFFFFFFFu},
    {E_DEFAULT_TEXTURE_VOLUME, 1, 0xFFFFFFFFu},
};

// Readback channels opened by initialisation.
constexpr std::uint32_t kInitialReadbackChannels[2] = {0, 6};

} // namespace

bool CRenderer::Initialise(const SRendererInitParams& params) {
    // The effect system, layout manager with its main screen, post-effect set and pipeline builder are
    // engine services not built yet: their slots stay empty and their accessors answer null.
    if (m_layoutWords[0] == 0 && m_layoutWords[1] == 0 && m_layoutWords[2] == 0) {
        if (params.backBufferSize != nullptr && params.backBufferSize[0] > 4 &&
            params.backBufferSize[1] > 4) {
            m_backBufferSize[0] = params.backBufferSize[0];
            m_backBufferSize[1] = params.backBufferSize[1];
        }
        for (int i = 0; i < 3; ++i) {
            m_layoutWords[i] = params.layoutWords[i];
        }
        m_virtualScreen[0] = params.virtualScreenSize != nullptr ? params.virtualScreenSize[0] : 1920;
        m_virtualScreen[1] = params.virtualScreenSize != nullptr ? params.virtualScreenSize[1] : 1080;
    }
    if (m_device == nullptr) {
        return true;
    }
    for (std::uint32_t channel : kInitialReadbackChannels) {
        for (qhgl::CResource*& staging : m_readbackStaging[channel]) {
            if (staging == nullptr) {
                staging = m_device->CreateReadbackBuffer(true, 1.0f);
            }
        }
        if (m_readbackBuffers[channel] == nullptr) {
            m_readbackBuffers[channel] = m_device->CreateReadbackBuffer(false, 1.0f);
        }
    }
    // The built-in shader slots and the default-texture slots of the common view settings are filled by
    // the view kind that owns them; the renderer keeps its own default textures.
    for (std::uint32_t i = 0; i < kDefaultTextureCount; ++i) {
        if (m_defaultTextures[i] == nullptr) {
            const SDefaultTexture& texture = kDefaultTextures[i];
            m_defaultTextures[i] = m_device->CreateFilledTexture(texture.shape, texture.format, texture.fill);
        }
    }
    return true;
}

} // namespace wexo::impl_qhgl
