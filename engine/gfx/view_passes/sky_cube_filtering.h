// The filtering of the sky cube's levels, spread over frames: numbered (level, face) items rendered into the
// destination cube within a budget, or all levels of the six faces at once.
#pragma once

#include <cstdint>

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
struct CWEXOCamera;

inline constexpr std::uint32_t kSkyCubeFaces = 6;
inline constexpr std::uint32_t kSkyCubeLevels = 7;
inline constexpr std::uint32_t kSkyCubeItems = kSkyCubeFaces * kSkyCubeLevels;

// The sky's render context as far as the filtering touches it: the update value in the first word of its
// first parameter record and that record's change flag.
struct S_SKY_RENDER_CONTEXT {
    std::uint32_t updateValue = 0;
    bool firstRecordChanged = false;
};

// What the filtering needs of the renderer's shader context and of the sky object; the nature object's sky
// implements it.
class ISkyCubeServices {
public:
    // Switches the shader context's six render-state switches on and hands it a render-context record that
    // names only the camera.
    virtual void PrepareShaderContext(const CWEXOCamera& camera) = 0;
    virtual void BindRenderContext(S_SKY_RENDER_CONTEXT* context) = 0; // the other three references cleared
    virtual void UnbindAll() = 0;
    virtual void RenderItem(void* cube, std::uint32_t level, std::uint32_t face) = 0;
    virtual void RenderFaceLevels(void* cube, std::uint32_t face, float top) = 0;

protected:
    ~ISkyCubeServices() = default;
};

// Items from `firstItem` (level = item / 6, face = item % 6) until `budget` are done or the levels end;
// answers the number rendered (0 without view 0's frame or the render context).
std::uint32_t RenderSkyCubeLevelItems(CRenderGraphContext* context, qhgl::CGraphicsDevice* device, void* cube,
                                      ISkyCubeServices* sky, S_SKY_RENDER_CONTEXT* skyContext,
                                      std::uint32_t updateValue, std::uint32_t firstItem,
                                      std::uint32_t budget);
// Every level of the six faces; answers 6, or 0 when it did nothing.
std::uint32_t RenderSkyCubeFacesWithLevels(CRenderGraphContext* context, qhgl::CGraphicsDevice* device,
                                           void* cube, ISkyCubeServices* sky,
                                           S_SKY_RENDER_CONTEXT* skyContext, std::uint32_t updateValue);

} // namespace wexo::impl_qhgl
