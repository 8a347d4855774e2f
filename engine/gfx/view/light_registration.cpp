// Shadow-map sizes of the camera's resolution modes.
#include "engine/gfx/view/light_registration.h"

namespace wexo::impl_qhgl {

void GetShadowMapSizeForMode(std::int32_t mode, std::int32_t viewWidth, std::int32_t viewHeight,
                             std::int32_t* width, std::int32_t* height) {
    struct S_SIZE {
        std::int32_t width;
        std::int32_t height;
    };
    static constexpr S_SIZE kSizes[] = {
        {1024, 1024}, {2048, 2048}, {4096, 4096}, {1024, 2048}, {2048, 4096}, // modes 1-5 (6-10)
        {256, 256},   {512, 512},   {256, 512},   {512, 1024},                // modes 11-14 (15-18)
    };
    std::int32_t index = -1;
    if (mode >= 1 && mode <= 10) {
        index = (mode - 1) % 5;
    } else if (mode >= 11 && mode <= 18) {
        index = 5 + (mode - 11) % 4;
    }
    if (index < 0) {
        *width = viewWidth;
        *height = viewHeight;
        return;
    }
    *width = kSizes[index].width;
    *height = kSizes[index].height;
}

} // namespace wexo::impl_qhgl
